#pragma once

// Which photo-book product a finished PDF of a photo application is: the
// application that wrote it (the PDF's "Creator" entry) and the set of its
// page sizes name the product, the format and the page count. Pure rules,
// without files or windows; any thread.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

struct QBKPDFImportRecognition
{
    enum class Outcome {
        // The creator is none of the supported photo applications.
        UnsupportedSoftware,
        // A supported application, but no product has these page sizes.
        UnsupportedFormat,
        Recognised,
    };

    Outcome outcome = Outcome::UnsupportedSoftware;
    // 0 to 3, the rows of the recognition table; -1 for an unknown creator.
    qint64 applicationCode = -1;
    qint64 productType = -1;
    qint64 formatType = -1;
    // The pages of the document to make: the PDF's page count for a
    // calendar, two less (the cover pages) for a book, cut to the product's
    // maximum.
    qint64 pageCount = 0;

    // The application code of a creator text, -1 when no supported
    // application wrote it. The first test in order wins.
    static qint64 applicationCodeForCreator(const QString &creator);
    // The distinct media boxes of the pages, in page order (origin and size
    // both count).
    static QList<QRectF> distinctMediaBoxes(const QList<QRectF> &pageMediaBoxes);
    // Whether some box has a width from from.width to to.width and a height
    // from from.height to to.height, both ends included. NaN never matches.
    static bool containsSizeInRange(const QList<QRectF> &boxes, const QSizeF &from,
                                    const QSizeF &to);
    // Recognises a PDF from its creator and the media box of every page.
    static QBKPDFImportRecognition recognise(const QString &creator,
                                             const QList<QRectF> &pageMediaBoxes);

    // The size ranges of a recognised book's cover (first) and of its pages
    // (last): the PDF's pages of these sizes are placed on the cover and the
    // pages. Empty for a calendar and for anything not recognised.
    struct SizeRange
    {
        QSizeF from, to;
        bool contains(const QSizeF &size) const;
    };
    QList<SizeRange> sizeRanges;
};
