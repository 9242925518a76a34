// Preparing a document of the photo-book domain after it was made.

#include "QBKDocumentDomain.h"
#include "QBKCatalogue.h"
#include "QBKPDFImportRecognition.h"

#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPages.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Geometry/BezierPath.h"

#include "PDF/PDFImportedDocument.h"

#include <QFileInfo>

namespace {

// Checks a newly made document's product and, for products that come from a photo application,
// fills its pages from the imported PDF. prepareCreatedDocument decides which case applies;
// prepareDocumentFromImportedPDF opens and recognises the PDF again, sorts its pages into book
// pages and cover, adds missing pages and places one PDF page on each target page. What to do is
// read from the model's attributes, which the import must have set before. A failure returns false
// with an error and leaves the document as far as it got, so the caller has to close it.
platform::Error qbkImportedPDFError(const QString &fileName, const QString &reason = QString())
{
    platform::Error error = platform::Error::withDescription(
        QBKDocumentDomainErrorDomain, QBKImportedPDFCannotBePlacedError,
        QBKLocalizedString(QStringLiteral("QBKPDFImportFailed")).arg(fileName));
    // An empty reason is left out, so the error doesn't carry a blank one.
    if (!reason.isEmpty())
        error.userInfo().insert(platform::LocalizedFailureReasonKey, reason);
    return error;
}

// A frame of the PDF page's size, centred on the page, showing that page.
bool qbkPlacePDFPage(KPLDoc &model, const KPLPageLayoutManager &manager,
                     const KPLPageRepresentationPtr &page, const QString &pdfPath, int pdfPage,
                     const QSizeF &size, platform::Error *error)
{
    // The page is reached through the spread it lies on, since the layers belong to the spread's
    // container and not to the page.
    const auto spread = manager.pageContainerRepresentationOfPage(*page);
    const auto container = spread ? spread->pageContainer() : nullptr;
    if (!container)
        return false;
    const auto layers = container->containerLayerRepresentationsOfDocumentLayers();
    // The frame goes where the frames a user draws go: into the layer's
    // content, which moves, removes and saves them. Held by the layer's
    // representation instead, it would show but no command could find it.
    const KPLPageContainerLayerPtr layer =
        layers.isEmpty() ? nullptr : layers.first()->pageContainerLayer();
    if (!layer)
        return false;
    const auto type = model.contentTypeForKey(KPLPDFContentType);
    const auto content = type ? KPLContent::contentOfContentType(type) : nullptr;
    if (!content)
        return false;
    // The callback writes to locals by reference and the result is tested straight after the call,
    // so the read has to report back before it returns.
    bool read = false;
    content->contentTypeHandler()->contentReadDataAtURL(
        content.get(), QUrl::fromLocalFile(pdfPath), {},
        [&](bool success, const platform::Error &failure) {
            read = success;
            if (!success && error)
                *error = failure;
        });
    if (!read)
        return false;

    // A graphics frame of the document, as one the user draws: it can be
    // selected, moved, given other content and removed, and it counts as
    // the page's content (the page's label goes).
    const platform::Rect pageBounds = page->bounds();
    // The shape is drawn around the origin and the prefix moves that origin to the page's centre.
    // On a page of 600 by 400 at 0, 0 the centre is 300, 200; a PDF page of 620 by 420 spans -310
    // to 310 and -210 to 210, and so overlaps the page by 10 on each side.
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(platform::Point(pageBounds.origin.x + pageBounds.size.width / 2,
                                        pageBounds.origin.y + pageBounds.size.height / 2));
    const auto frame = KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(
            {-size.width() / 2, -size.height() / 2, size.width(), size.height()})),
        prefix, model.selfObject());
    if (!frame)
        return false;
    layer->addSubRepresentation(frame);
    frame->setContentRepresentation(
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    // The pipe is fetched from the frame after the content was set on it, as the page to show is
    // stored through the pipe.
    const auto representation = frame->contentRepresentation();
    const auto pipe = representation ? representation->contentPipe() : nullptr;
    auto *handler = dynamic_cast<KPLPDFFrameTypeHandler *>(content->contentTypeHandler());
    if (!pipe || !handler)
        return false;
    // The index counts from zero, like the indexes collected from the PDF. Without this step the
    // frame would not be told which page of the file is its own.
    handler->setPDFStartPageIndex(pdfPage, pipe.get());
    return true;
}

} // namespace

// The one entry for preparing a created document. Products not made from a photo application's PDF
// need no more than a known product and format, and succeed without a change to the model.
bool QBKDocumentDomain::prepareCreatedDocument(KPLDoc &model, platform::Error *error)
{
    qint64 type = QBKNotFound, format = QBKNotFound;
    if (!QBKGetProductAndFormatTypeFromDocument(model, &type, &format)) {
        platform::setError(error, platform::Error::withDescription(
                                      QBKDocumentDomainErrorDomain, QBKProductCannotBeCreatedError,
                                      QBKLocalizedString(QStringLiteral("QBKNoProductError"))));
        return false;
    }
    // These products are laid out in a photo application: their pages come
    // from its PDF, through the PDF import, never from a blank document.
    if (QBKProductIsMadeFromPhotoApplicationPDF(type)) {
        const QString pdfURL = model.attribute(QBKPDFImportAssistantPDFURLKey).toString();
        // An import has stored the PDF's URL in the model. Without it the product can't be made,
        // and the error names the product.
        if (!pdfURL.isEmpty())
            return prepareDocumentFromImportedPDF(model, QUrl(pdfURL), error);
        platform::setError(error, platform::Error::withDescription(
                                      QBKDocumentDomainErrorDomain, QBKProductCannotBeCreatedError,
                                      QBKLocalizedString(QStringLiteral("QBKProductFromPDFError"))
                                          .arg(QBKGetNameOfProductType(type))));
        return false;
    }
    return true;
}

// Does the whole placing for an import. It trusts neither the earlier recognition nor the file to
// be unchanged, since it gets the PDF by its URL alone.
bool QBKDocumentDomain::prepareDocumentFromImportedPDF(KPLDoc &model, const QUrl &pdfURL,
                                                       platform::Error *error)
{
    // A URL that isn't a local file gives an empty path, which skips the opening and ends in the
    // error below. As there is no file name then, the error shows the URL itself.
    const QString path = pdfURL.isLocalFile() ? pdfURL.toLocalFile() : QString();
    const QString fileName = QFileInfo(path).fileName();
    platform::Error failure;
    const std::unique_ptr<platform::PDFImportedDocument> pdf =
        path.isEmpty() ? nullptr : platform::PDFImportedDocument::openFile(path, &failure);
    if (!pdf) {
        platform::setError(error,
                           qbkImportedPDFError(fileName.isEmpty() ? pdfURL.toString() : fileName,
                                               failure.localizedDescription()));
        return false;
    }
    QList<QRectF> mediaBoxes;
    for (int index = 0; index < pdf->pageCount(); ++index)
        mediaBoxes << pdf->pageBox(index, platform::PDFImportedDocument::Box::Media);
    const QBKPDFImportRecognition recognition = QBKPDFImportRecognition::recognise(
        pdf->documentInfoText(QStringLiteral("Creator")), mediaBoxes);
    qint64 type = QBKNotFound, format = QBKNotFound;
    QBKGetProductAndFormatTypeFromDocument(model, &type, &format);
    // The file must still be recognised as the product and format stored in the model; otherwise
    // its pages would not fit the document that was made for it.
    if (recognition.outcome != QBKPDFImportRecognition::Outcome::Recognised ||
        recognition.productType != type || recognition.formatType != format) {
        platform::setError(error, qbkImportedPDFError(fileName, QBKLocalizedString(QStringLiteral(
                                                                    "QBKPDFImportChangedReason"))));
        return false;
    }

    // Which of the PDF's pages go on the pages, and on the cover: a
    // calendar's every page; a book's pages of the page size, and its first
    // page of the cover size.
    QList<int> pagePDFPages;
    // Minus one means that no cover page was found.
    int coverPDFPage = -1;
    for (int index = 0; index < mediaBoxes.size(); ++index) {
        const QSizeF size = mediaBoxes[index].size();
        // The last range is the page size, the first the cover size. With both given and PDF pages
        // sized cover, page, page, the book pages are 1 and 2 and the cover is 0. A page that fits
        // neither range is skipped, as is a second one of cover size. With a single range,
        // matching pages go to the book, because the last range is tested first.
        if (recognition.sizeRanges.isEmpty() || recognition.sizeRanges.last().contains(size))
            pagePDFPages << index;
        else if (coverPDFPage < 0 && recognition.sizeRanges.first().contains(size))
            coverPDFPage = index;
    }

    const auto document = std::dynamic_pointer_cast<VRNDocument>(model.baseDocument());
    const auto layout = std::dynamic_pointer_cast<KPLPageLayoutManager>(model.layoutPageManager());
    if (!document || !layout) {
        platform::setError(error, qbkImportedPDFError(fileName));
        return false;
    }
    const qint64 wanted = model.attribute(QBKKPLPhotoBookNumberOfPagesToCreate).toLongLong();
    const qint64 present = layout->countOfPageRepresentations();
    // Adds just the missing pages behind the last one. The import starts with one page, so 26
    // wanted pages give 25 new ones, after index 0 and page number 1. If enough pages are present,
    // none is added or removed.
    if (wanted > present) {
        VRNKPLAddPages pages;
        pages.prepare(*document, quint64(present - 1));
        pages.numberOfPages = quint64(wanted - present);
        pages.after = true;
        pages.pageNumber = quint64(present);
        // The new pages get the catalogue's size and no margins, to match the first page, which
        // importedDocumentSettings set up in the same way.
        const platform::Size pageSize = QBKPageSizeForProductAndFormat(type, format);
        pages.pageWidth = pageSize.width;
        pages.pageHeight = pageSize.height;
        pages.borderTop = pages.borderLeft = pages.borderBottom = pages.borderRight = 0;
        platform::Error added;
        if (!pages.apply(*document, &added)) {
            platform::setError(error, qbkImportedPDFError(fileName, added.localizedDescription()));
            return false;
        }
    }

    // Fetched after the pages were added, and sorted, because the PDF's pages are matched to them
    // by position.
    const QList<KPLPageRepresentationPtr> pages =
        KPLPageLayoutManager::sortedPageRepresentations(layout->pageRepresentations());
    // Stops at the end of the shorter list: spare pages stay empty and spare PDF pages are not
    // placed.
    for (qsizetype index = 0; index < pages.size() && index < pagePDFPages.size(); ++index) {
        const int pdfPage = pagePDFPages[index];
        platform::Error placed;
        if (!qbkPlacePDFPage(model, *layout, pages[index], path, pdfPage,
                             pdf->pageBox(pdfPage, platform::PDFImportedDocument::Box::Crop).size(),
                             &placed)) {
            platform::setError(error, qbkImportedPDFError(fileName, placed.localizedDescription()));
            return false;
        }
    }
    // The cover has a layout manager of its own. Without one the list stays empty and the cover
    // step is passed over, which isn't an error.
    const auto cover = std::dynamic_pointer_cast<KPLPageLayoutManager>(model.coverPageManager());
    const QList<KPLPageRepresentationPtr> coverPages =
        cover ? KPLPageLayoutManager::sortedPageRepresentations(cover->pageRepresentations())
              : QList<KPLPageRepresentationPtr>{};
    // One PDF page of cover size goes on the first cover page; further cover pages get nothing
    // here.
    if (coverPDFPage >= 0 && !coverPages.isEmpty()) {
        platform::Error placed;
        if (!qbkPlacePDFPage(
                model, *cover, coverPages.first(), path, coverPDFPage,
                pdf->pageBox(coverPDFPage, platform::PDFImportedDocument::Box::Crop).size(),
                &placed)) {
            platform::setError(error, qbkImportedPDFError(fileName, placed.localizedDescription()));
            return false;
        }
    }
    return true;
}
