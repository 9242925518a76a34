/*
 * Checks how a PDF's creator text and page boxes are turned into a product, a format and a page
 * count. The creator is first reduced to an application code; that code then decides which page
 * sizes make a book, while calendar sizes are accepted with creators of different applications.
 * The table of cases runs whole recognitions, and the last test calls the range check and the
 * removal of duplicate boxes on their own. All input is plain strings and rectangles built here,
 * so no PDF is opened and the tests share no state.
 */
#include "QBKPDFImportRecognition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Outcome = QBKPDFImportRecognition::Outcome;

// Page boxes at the origin, count pages of each size in order.
QList<QRectF> recognitionPages(const QList<std::pair<QSizeF, int>> &runs)
{
    // Runs are expanded in order, so the position of a size in the document can be varied. Boxes
    // of one run are equal rectangles: {936, 750} with 13 gives thirteen boxes but one distinct
    // media box.
    QList<QRectF> boxes;
    for (const auto &[size, count] : runs)
        for (int i = 0; i < count; ++i)
            boxes << QRectF(QPointF(0, 0), size);
    return boxes;
}

// One row of the table in PageSizesNameTheProduct. The name is printed when an expectation fails,
// as that is what tells the rows apart. The three numbers are read only for recognised rows; the
// -1, -1, 0 of the others are fillers that no expectation compares.
struct RecognitionCase
{
    const char *name;
    QString creator;
    QList<QRectF> pages;
    Outcome outcome;
    qint64 product;
    qint64 format;
    // Not simply the number of boxes. For a book the two other required pages are left out: 1 + 1
    // + 22 boxes give 22. Pages of unrelated sizes do count: 1 + 1 + 2 + 20 boxes also give 22.
    // The product's maximum caps it, so 120 becomes 100. A calendar counts every page: 13 boxes
    // give 13.
    qint64 pageCount;
};

} // namespace

TEST(PDFImportRecognition, CreatorsNameTheApplicationFirstTestWinning)
{
    // The code -1 means that no known application was found. In the row naming both programs
    // Aperture stands first in the text and 1 is still expected, so the order of the tests decides
    // and not the position in the string.
    const QList<std::pair<QString, qint64>> creators = {
        {"iPhoto (7.1.5)", 0},
        {"iPhoto (8.1.2)", 1},
        {"iPhoto 9.4.3", 2},
        {"Aperture (3.6)", 3},
        // Both: the first test in order wins.
        {"Aperture (3.2) / iPhoto (8.1)", 1},
        // Version 9 written in parentheses as 7 and 8 are is not accepted.
        {"iPhoto (9.1)", -1},
        {"cairo 1.18.0 (https://cairographics.org)", -1},
        {"", -1},
    };
    for (const auto &[creator, code] : creators)
        EXPECT_EQ(QBKPDFImportRecognition::applicationCodeForCreator(creator), code)
            << creator.toStdString();
}

TEST(PDFImportRecognition, PageSizesNameTheProduct)
{
    const QSizeF calendar(936, 750);
    // A book needs a page in each of three size ranges, in whatever order the pages come, and the
    // ranges depend on the application: the sizes of the first row are refused when the creator is
    // Aperture. The ends belong to the range, so a height of 613 passes in the second row while
    // 613.01 fails further down.
    const QList<RecognitionCase> cases = {
        {"book of application 1, lower ends", "iPhoto (8.1)",
         recognitionPages({{{2300, 632}, 1}, {{1640.93, 683}, 1}, {{762, 611}, 22}}),
         Outcome::Recognised, 7, 35, 22},
        {"book of application 1, upper ends, pages with bleed first", "iPhoto (8.1)",
         recognitionPages({{{822, 613}, 30}, {{2440, 633}, 1}, {{1770.93, 686}, 1}}),
         Outcome::Recognised, 7, 35, 30},
        {"larger book of application 1", "iPhoto (8.0)",
         recognitionPages({{{2700, 722}, 1}, {{1900, 774}, 1}, {{910, 702}, 40}}),
         Outcome::Recognised, 7, 34, 40},
        {"book of application 2", "iPhoto 9.2",
         recognitionPages({{{2300, 642}, 1}, {{1700, 693}, 1}, {{800, 621}, 24}}),
         Outcome::Recognised, 7, 35, 24},
        {"larger book of application 2", "iPhoto 9.2",
         recognitionPages({{{2700, 731}, 1}, {{1900, 783}, 1}, {{900, 711}, 24}}),
         Outcome::Recognised, 7, 34, 24},
        {"book of application 3", "Aperture (3.1)",
         recognitionPages({{{2300, 642}, 1}, {{1700, 693}, 1}, {{800, 621}, 24}}),
         Outcome::Recognised, 12, 37, 24},
        {"larger book of application 3", "Aperture (3.1)",
         recognitionPages({{{2700, 731}, 1}, {{1900, 783}, 1}, {{900, 711}, 24}}),
         Outcome::Recognised, 12, 36, 24},
        {"book of application 0", "iPhoto (7.1)",
         recognitionPages({{{2300, 632}, 1}, {{570, 144}, 1}, {{790, 612}, 20}}),
         Outcome::Recognised, 7, 32, 20},
        {"extra pages of other sizes do not matter", "iPhoto (8.1)",
         recognitionPages({{{2300, 632}, 1}, {{1700, 684}, 1}, {{595, 842}, 2}, {{792, 612}, 20}}),
         Outcome::Recognised, 7, 35, 22},
        {"more pages than the product allows: its maximum", "iPhoto (8.1)",
         recognitionPages({{{2300, 632}, 1}, {{1700, 684}, 1}, {{792, 612}, 120}}),
         Outcome::Recognised, 7, 35, 100},
        {"a calendar, sizes on the range's ends, of any application", "iPhoto 9.1",
         recognitionPages({{calendar, 13}}), Outcome::Recognised, 8, 22, 13},
        {"the other calendar size", "Aperture (3.0)", recognitionPages({{{945.5, 758.5}, 25}}),
         Outcome::Recognised, 8, 22, 25},
        // Equal sizes at another origin are another media box: no calendar.
        {"calendar pages of two media boxes",
         "iPhoto (8.1)",
         {QRectF(QPointF(0, 0), calendar), QRectF(QPointF(10, 0), calendar)},
         Outcome::UnsupportedFormat,
         -1,
         -1,
         0},
        {"sizes of application 1 from application 3", "Aperture (3.1)",
         recognitionPages({{{2300, 632}, 1}, {{1640.93, 683}, 1}, {{762, 611}, 22}}),
         Outcome::UnsupportedFormat, -1, -1, 0},
        {"one of the three sizes missing", "iPhoto (8.1)",
         recognitionPages({{{2300, 632}, 1}, {{792, 612}, 22}}), Outcome::UnsupportedFormat, -1, -1,
         0},
        {"just outside a range", "iPhoto (8.1)",
         recognitionPages({{{2300, 632}, 1}, {{1700, 684}, 1}, {{792, 613.01}, 22}}),
         Outcome::UnsupportedFormat, -1, -1, 0},
        {"an A4 document", "iPhoto (8.1)", recognitionPages({{{595.28, 841.89}, 4}}),
         Outcome::UnsupportedFormat, -1, -1, 0},
        {"book sizes from another program", "Writer",
         recognitionPages({{{2300, 632}, 1}, {{1640.93, 683}, 1}, {{762, 611}, 22}}),
         Outcome::UnsupportedSoftware, -1, -1, 0},
    };
    for (const RecognitionCase &c : cases) {
        const QBKPDFImportRecognition result =
            QBKPDFImportRecognition::recognise(c.creator, c.pages);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        // A refused document is judged by its outcome alone; its numbers are not part of what is
        // tested.
        if (c.outcome != Outcome::Recognised)
            continue;
        EXPECT_EQ(result.productType, c.product) << c.name;
        EXPECT_EQ(result.formatType, c.format) << c.name;
        EXPECT_EQ(result.pageCount, c.pageCount) << c.name;
    }
}

TEST(PDFImportRecognition, RangesIncludeTheirEndsAndNeverMatchNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ordered comparisons with NaN are false, so a check written as "not below and not above"
    // would accept these boxes. Each box has NaN in one dimension and a fitting value in the
    // other, so both dimensions are tested separately.
    const QList<QRectF> boxes = {QRectF(0, 0, nan, 750), QRectF(0, 0, 936, nan)};
    EXPECT_FALSE(QBKPDFImportRecognition::containsSizeInRange(boxes, {0, 0}, {10000, 10000}));
    // The origin is off zero to show that only the size counts: the right edge lies at 941,
    // outside the width range of 936 to 937, yet the box must match.
    const QList<QRectF> edge = {QRectF(5, 5, 936, 750)};
    EXPECT_TRUE(QBKPDFImportRecognition::containsSizeInRange(edge, {936, 749}, {937, 750}));
    // Only the lower width end moved, by 0.01, so the width alone causes the refusal.
    EXPECT_FALSE(QBKPDFImportRecognition::containsSizeInRange(edge, {936.01, 749}, {937, 750}));
    // Distinct boxes keep their first order; equal ones count once.
    const QList<QRectF> pages = {QRectF(0, 0, 10, 10), QRectF(0, 0, 20, 10), QRectF(0, 0, 10, 10)};
    // The parentheses around the expected list keep the macro from splitting it at its commas.
    EXPECT_EQ(QBKPDFImportRecognition::distinctMediaBoxes(pages),
              (QList<QRectF>{QRectF(0, 0, 10, 10), QRectF(0, 0, 20, 10)}));
}
