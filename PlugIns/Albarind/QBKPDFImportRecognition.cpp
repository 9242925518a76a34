/*
 * Names the product of a finished PDF from its creator text and its page sizes. recognise maps the
 * creator to an application code, reduces the media boxes to the distinct ones, tries the calendar
 * sizes if a single box is left, and otherwise searches the book table for rows of that code. The
 * first full match wins, and its page count is cut to the catalogue's maximum. The outcome is set
 * before each stage that can fail, so an early return already carries the right one.
 */
#include "QBKPDFImportRecognition.h"

#include "QBKCatalogue.h"

#include <algorithm>
#include <cmath>

namespace {

using SizeRange = QBKPDFImportRecognition::SizeRange;

struct QBKPDFImportRow
{
    qint64 applicationCode;
    // The order matters: recognise hands entries 0 and 2 on as sizeRanges, while entry 1 serves
    // for matching alone.
    SizeRange sizes[3];
    qint64 productType;
    qint64 formatType;
};

// The books, tried in this order for the application that wrote the PDF.
// Each row needs one page of each of its three sizes: the cover, the cover
// without its turn-ins and the pages.
const QBKPDFImportRow qbkPDFImportRows[] = {
    {1,
     {{{2300, 632}, {2440, 633}}, {{1640.93, 683}, {1770.93, 686}}, {{762, 611}, {822, 613}}},
     7,
     35},
    {1,
     {{{2629.47, 721}, {2789.47, 723}}, {{1874.93, 773}, {1994.93, 775}}, {{889, 701}, {939, 703}}},
     7,
     34},
    {2,
     {{{2291.19, 640}, {2431.19, 643.16}},
      {{1659.93, 692}, {1759.93, 694}},
      {{776, 620}, {826.93, 623}}},
     7,
     35},
    {2,
     {{{2637.47, 730}, {2798.47, 733.124}},
      {{1884, 782}, {2001.21, 784}},
      {{891, 710}, {945, 712}}},
     7,
     34},
    {3,
     {{{2291.19, 640}, {2431.19, 643.16}},
      {{1659.93, 692}, {1759.93, 694}},
      {{776, 620}, {826.93, 623}}},
     12,
     37},
    {3,
     {{{2637.47, 730}, {2798.47, 733.124}},
      {{1884, 782}, {2001.21, 784}},
      {{891, 710}, {945, 712}}},
     12,
     36},
    {0, {{{2282, 630}, {2422, 635}}, {{557, 143}, {593, 145}}, {{768, 611}, {814, 613}}}, 7, 32},
};

// A calendar: every page of one media box of one of these sizes.
const SizeRange qbkPDFImportCalendarSizes[] = {{{936, 749}, {937, 750}}, {{945, 758}, {946, 759}}};
// The calendar test does not look at the application code, so this pair is the result for each
// supported application.
constexpr qint64 QBKImportedCalendarProduct = 8;
constexpr qint64 QBKImportedCalendarFormat = 22;

} // namespace

// For the range from 936 x 749 to 937 x 750, a size of 937 x 750 still matches, while 937.2 x 750
// does not.
bool QBKPDFImportRecognition::SizeRange::contains(const QSizeF &size) const
{
    // Comparisons with NaN are false: such a size never matches.
    return size.width() >= from.width() && size.width() <= to.width() &&
           size.height() >= from.height() && size.height() <= to.height();
}

// The match is case-sensitive and may begin anywhere in the text. The version 9 text has no
// parenthesis before its number, unlike the other three, so a creator with "(9." gives -1.
qint64 QBKPDFImportRecognition::applicationCodeForCreator(const QString &creator)
{
    // The creator texts the supported photo applications write, with the
    // version they start with.
    static const QString version7 = QStringLiteral("iPhoto (7.");
    static const QString version8 = QStringLiteral("iPhoto (8.");
    static const QString version9 = QStringLiteral("iPhoto 9.");
    static const QString professional3 = QStringLiteral("Aperture (3.");
    if (creator.contains(version8))
        return 1;
    if (creator.contains(version9))
        return 2;
    if (creator.contains(professional3))
        return 3;
    if (creator.contains(version7))
        return 0;
    return -1;
}

QList<QRectF> QBKPDFImportRecognition::distinctMediaBoxes(const QList<QRectF> &pageMediaBoxes)
{
    // Exactly equal boxes only (QRectF's own comparison is fuzzy).
    auto same = [](const QRectF &a, const QRectF &b) {
        return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() &&
               a.height() == b.height();
    };
    QList<QRectF> distinct;
    for (const QRectF &box : pageMediaBoxes) {
        // Pages with boxes A, A, B, A give A, B. A box with a NaN is not equal even to itself, so
        // each one is kept as a further entry.
        if (std::none_of(distinct.cbegin(), distinct.cend(),
                         [&](const QRectF &known) { return same(known, box); }))
            distinct << box;
    }
    return distinct;
}

bool QBKPDFImportRecognition::containsSizeInRange(const QList<QRectF> &boxes, const QSizeF &from,
                                                  const QSizeF &to)
{
    const SizeRange range{from, to};
    return std::any_of(boxes.cbegin(), boxes.cend(),
                       [&](const QRectF &box) { return range.contains(box.size()); });
}

QBKPDFImportRecognition QBKPDFImportRecognition::recognise(const QString &creator,
                                                           const QList<QRectF> &pageMediaBoxes)
{
    QBKPDFImportRecognition result;
    result.applicationCode = applicationCodeForCreator(creator);
    // The outcome is still UnsupportedSoftware here, its initial value.
    if (result.applicationCode < 0)
        return result;
    // From here on a failure means the sizes did not fit; the outcome changes again only after a
    // match.
    result.outcome = Outcome::UnsupportedFormat;
    const QList<QRectF> boxes = distinctMediaBoxes(pageMediaBoxes);
    // Counted from all pages, not from the distinct boxes.
    const qint64 pdfPages = pageMediaBoxes.size();

    bool found = false;
    // Two pages of equal size but different origin count as two boxes and rule a calendar out. A
    // PDF without pages skips this test and then fails every book row, as no box can meet a range.
    if (boxes.size() == 1) {
        for (const SizeRange &calendar : qbkPDFImportCalendarSizes) {
            if (calendar.contains(boxes.first().size())) {
                result.productType = QBKImportedCalendarProduct;
                result.formatType = QBKImportedCalendarFormat;
                result.pageCount = pdfPages;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        for (const QBKPDFImportRow &row : qbkPDFImportRows) {
            // The code is needed besides the sizes: codes 2 and 3 have the same ranges but lead to
            // products 7 and 12.
            if (row.applicationCode != result.applicationCode)
                continue;
            // Each of the three ranges needs some box. Further boxes that fit none of them do not
            // prevent a match.
            const bool all = std::all_of(
                std::begin(row.sizes), std::end(row.sizes), [&](const SizeRange &range) {
                    return containsSizeInRange(boxes, range.from, range.to);
                });
            if (!all)
                continue;
            result.productType = row.productType;
            result.formatType = row.formatType;
            // A PDF of 26 pages gives a book of 24.
            result.pageCount = pdfPages - 2;
            result.sizeRanges = {row.sizes[0], row.sizes[2]};
            found = true;
            break;
        }
    }
    if (!found) {
        result.productType = -1;
        result.formatType = -1;
        return result;
    }
    // A longer PDF is cut rather than refused: the calendar, product 8 with format 22, has a
    // maximum of 25, so 27 pages become 25. QBKNotFound means the catalogue has no limit for the
    // pair, and the count stays as it is.
    const qint64 maximum = QBKGetNumberOfMaximumPages(result.productType, result.formatType);
    if (maximum != QBKNotFound && maximum < result.pageCount)
        result.pageCount = maximum;
    result.outcome = Outcome::Recognised;
    return result;
}
