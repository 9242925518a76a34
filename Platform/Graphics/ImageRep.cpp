/*
 * Builds drawable representations from bitmaps or PDF pages and draws them stretched over a
 * rectangle. Both PDF factories go through load(), which checks the document and records the
 * page's path, crop box and rotation; drawInRect() later works from those values and hands the
 * path to the context. Changing a representation's size does not affect drawInRect(), which
 * follows the rectangle it is given.
 */
#include "Graphics/ImageRep.h"

#include "Foundation/TemporaryFiles.h"
#include "Graphics/BitmapImageRep.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/PDFImageRep.h"
#include "Graphics/PlacedPDFPage.h"
#include "PDF/PDFImportedDocument.h"
#include "Runtime/FileReadError.h"

#include <QFileInfo>
#include <QTemporaryFile>

namespace platform {

PLATFORM_DEFINE_CLASS(ImageRep, [](Class &) {})
PLATFORM_DEFINE_CLASS(BitmapImageRep, [](Class &) {})
PLATFORM_DEFINE_CLASS(PDFImageRep, [](Class &) {})

// --- bitmaps

std::shared_ptr<BitmapImageRep> BitmapImageRep::withImage(const Image &image)
{
    if (image.isNull())
        return nullptr;
    auto rep = create<BitmapImageRep>();
    rep->m_image = image;
    // Pixels become points through the resolution: 600 pixels at 300 per inch give 600 * 72 / 300
    // = 144 points.
    rep->m_size = Size(image.width() * 72.0 / image.horizontalResolution(),
                       image.height() * 72.0 / image.verticalResolution());
    return rep;
}

bool BitmapImageRep::drawInRect(GraphicsContext &context, const Rect &rect) const
{
    if (m_image.isNull() || rect.isEmpty())
        return false;
    context.drawImage(rect, m_image);
    return true;
}

// --- PDF pages

PDFImageRep::PDFImageRep() = default;
// Defined here, where QTemporaryFile is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
PDFImageRep::~PDFImageRep() = default;

// Fills the members only after every check has passed, so a failed load leaves the representation
// as it was. The page index counts from 0, while messages count from 1: index 3 is reported as
// page 4.
bool PDFImageRep::load(const QString &path, int pageIndex, Error *error, const QString &shownName)
{
    // Messages name what the user knows: the file, or the data's own name.
    const QString name = shownName.isEmpty() ? path : shownName;
    Error openError;
    const auto document = PDFImportedDocument::openFile(path, &openError);
    // For PDF data the path is the temporary copy's, so it is replaced by the shown name in the
    // message; domain and code stay the same.
    if (!document && !openError.isNull() && name != path &&
        openError.localizedDescription().contains(path))
        openError = Error::withDescription(openError.domain(), openError.code(),
                                           openError.localizedDescription().replace(path, name));
    if (!document) {
        setError(error, openError.isNull()
                            ? corruptFileError(
                                  QStringLiteral("The file “%1” is not a PDF document.").arg(name))
                            : openError);
        return false;
    }
    if (pageIndex < 0 || pageIndex >= document->pageCount()) {
        setError(error, corruptFileError(QStringLiteral("The PDF document “%1” has no page %2.")
                                             .arg(name)
                                             .arg(pageIndex + 1)));
        return false;
    }
    const QRectF box = document->pageBox(pageIndex, PDFImportedDocument::Box::Crop);
    // Written as a negated comparison so that a NaN width or height is refused too.
    if (!(box.width() > 0) || !(box.height() > 0)) {
        setError(error,
                 corruptFileError(QStringLiteral("Page %1 of the PDF document “%2” has no area.")
                                      .arg(pageIndex + 1)
                                      .arg(name)));
        return false;
    }
    m_filePath = path;
    m_pageIndex = pageIndex;
    m_pageCount = document->pageCount();
    m_cropBox = Rect(box.x(), box.y(), box.width(), box.height());
    m_rotation = document->pageRotation(pageIndex);
    // A quarter turn swaps the sides: a 612 x 792 crop box rotated by 90 shows as 792 x 612.
    m_displaySize = (m_rotation == 90 || m_rotation == 270) ? Size(box.height(), box.width())
                                                            : Size(box.width(), box.height());
    m_size = m_displaySize;
    return true;
}

std::shared_ptr<PDFImageRep> PDFImageRep::fromFile(const QString &path, int pageIndex, Error *error)
{
    auto rep = create<PDFImageRep>();
    if (!rep->load(path, pageIndex, error))
        return nullptr;
    return rep;
}

std::shared_ptr<PDFImageRep> PDFImageRep::fromData(const QByteArray &data, int pageIndex,
                                                   Error *error, const QString &name)
{
    // In the process's own temporary folder, which is removed at exit (and
    // at the next launch after a crash).
    auto file =
        std::make_unique<QTemporaryFile>(temporaryFileTemplate(QStringLiteral("image-XXXXXX.pdf")));
    // The flush matters because load() opens the file again by name and would miss bytes still in
    // the buffer.
    if (!file->open() || file->write(data) != data.size() || !file->flush()) {
        setError(error, Error::withDescription(
                            PlatformErrorDomain, FileWriteUnknownError,
                            QStringLiteral("The PDF data cannot be kept in a temporary file: %1")
                                .arg(file->errorString())));
        return nullptr;
    }
    auto rep = create<PDFImageRep>();
    if (!rep->load(file->fileName(), pageIndex, error,
                   name.isEmpty() ? QStringLiteral("PDF data") : name))
        return nullptr;
    // Ownership moves only after a successful load. On the earlier returns the local pointer
    // deletes the temporary file; from here on it lasts as long as the representation.
    rep->m_dataFile = std::move(file);
    return rep;
}

bool PDFImageRep::drawInRect(GraphicsContext &context, const Rect &rect) const
{
    if (m_filePath.isEmpty() || rect.isEmpty() || m_displaySize.width <= 0 ||
        m_displaySize.height <= 0)
        return false;
    const double w = m_cropBox.width(), h = m_cropBox.height();
    // Turns the crop box (moved to the origin) the way the page shows, into
    // (0, 0, display width, display height), y up.
    AffineTransform turn;
    // For 90, with a 612 x 792 box, the corner (0, 0) goes to (0, 612) and (612, 0) goes to (0,
    // 0), so the result fills 792 x 612 from the origin.
    switch (m_rotation) {
    case 90: // clockwise
        turn = AffineTransform(0, -1, 1, 0, 0, w);
        break;
    case 180:
        turn = AffineTransform(-1, 0, 0, -1, w, h);
        break;
    case 270:
        turn = AffineTransform(0, 1, -1, 0, h, 0);
        break;
    default:
        break;
    }
    // The last transform added acts first on the page: crop origin to zero, turn, scale from
    // display size to the rectangle, then move to its corner. Scaling uses the turned size, so it
    // must come before the turn here.
    context.saveGState();
    context.translateCTM(rect.minX(), rect.minY());
    context.scaleCTM(rect.width() / m_displaySize.width, rect.height() / m_displaySize.height);
    context.concatCTM(turn);
    context.translateCTM(-m_cropBox.minX(), -m_cropBox.minY());
    context.drawPDFPage(PlacedPDFPage{m_filePath, m_pageIndex, PDFBox::Crop});
    context.restoreGState();
    return true;
}

} // namespace platform
