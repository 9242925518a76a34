/*
 * Lets layout frames show PDF documents: it turns placed files, pasted bytes and converted
 * PostScript or SVG drawings into a content's medium and spreads the pages along a pipe of frames.
 * Incoming PDF data is opened once as a check, set as the medium and then cached as an image, in
 * that order. Drawing, sizes and page counts go through imageForContent, which returns the cached
 * image or reads the medium, and pageRepresentation adds further pages to that image on demand. A
 * frame's page is the pipe's first page plus the frame's place in the pipe, both counted from 0.
 * Merging and splitting pipes join or cut the PDF data itself and put the result into
 * sub-contents.
 */
#include "KPLPDFFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "Graphics/PDFImageRep.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "VRNSorvinaCore.h"

#include "Foundation/RegularFile.h"
#include "Foundation/TypeIdentifier.h"
#include "Graphics/CairoContext.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/RepresentedImage.h"
#include "PDF/PDFFileModule.h"
#include "PDF/PostScriptConverter.h"
#include "Runtime/Exception.h"
#include "Runtime/FileReadError.h"
#include "Runtime/LoadedLibrary.h"
#include "Runtime/Log.h"
#include "Runtime/Range.h"

#include <QFile>
#include <QFileInfo>

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

// Ties the handler to the content type named KPLPDFContentType and to the class its type objects
// have.
PLATFORM_DEFINE_CLASS(KPLPDFFrameTypeHandler, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("KPLPDFContentType"), &KPLContentType::staticClass()}));
})

namespace {

const QString PDFKey = QStringLiteral("TH:PDF");
const QString TransparencyKey = QStringLiteral("TH:Transparency");
const QString FirstPageKey = QStringLiteral("PDFH:firstPage");
const QString PDFImageCacheKey = QStringLiteral("KPLPDFFrameTypeHandler:Image");
// Why the content's PDF cannot be read, kept until its medium changes, so an
// unsound file is refused once and not again at every drawing.
const QString PDFFailureCacheKey = QStringLiteral("KPLPDFFrameTypeHandler:Failure");
const QString PDFStringsTable = QStringLiteral("KPLPDFFrameTypeHandler");
const QString IllustratorType = QStringLiteral("com.adobe.illustrator.ai-image");
const QString URLErrorDomain = QStringLiteral("NSURLErrorDomain");
constexpr qint64 UnsupportedURLError = -3001;

// Pages of one content are read by the frames of several views.
std::mutex pageLock;

// Null for a null view and for a view whose controller does not handle content representations.
// The callers turn that into an empty flow state or NotFound. The result is a raw pointer that
// carries no ownership.
KPLContentRepresentation *representationOfPDFView(KPXAbstractView *view)
{
    auto *controller =
        view ? dynamic_cast<KPLContentRepresentationController *>(view->controller()) : nullptr;
    return controller ? controller->contentRepresentation().get() : nullptr;
}

// The drawing's image of PDF data about to be placed from the file named
// (pasted or dropped data may have no name); null with an error that names
// the file when drawing would refuse it.
platform::RepresentedImagePtr checkedImage(const QByteArray &pdf, const QString &fileName,
                                           platform::Error *error)
{
    platform::Error readError;
    // Page 0 stands for the whole document: if it opens, the data is accepted. It also becomes the
    // image's first representation, the place where pageRepresentation and PDFPageCountOfContent
    // look for it.
    const auto first = platform::PDFImageRep::fromData(pdf, 0, &readError, fileName);
    if (!first) {
        const QString subject = fileName.isEmpty() ? QStringLiteral("The PDF data")
                                                   : QStringLiteral("\u201c%1\u201d").arg(fileName);
        platform::setError(
            error, platform::Error(
                       platform::PlatformErrorDomain, platform::FileReadCorruptFileError,
                       {{platform::LocalizedDescriptionKey,
                         QStringLiteral("%1 cannot be placed because it cannot be read as a "
                                        "PDF document.")
                             .arg(subject)},
                        {platform::LocalizedFailureReasonKey, readError.localizedDescription()}}));
        return nullptr;
    }
    auto image = platform::create<platform::RepresentedImage>();
    image->addRepresentation(first);
    return image;
}

// The image checked at placing serves the first drawing, when the content
// shows that medium.
void keepCheckedImage(const platform::RepresentedImagePtr &image, KPLContent *content)
{
    // Call this after the medium is set, not before: what is cached under these keys describes the
    // current medium and has to give way when the medium changes.
    std::lock_guard guard(pageLock);
    content->setCachedObject(QVariant::fromValue(platform::ObjectPtr(image)), PDFImageCacheKey);
}

// The PDF module's functions; null, with the reason given as the failure
// of what was asked (described by the start of its message), when the
// module cannot be had.
const platform::PDFFileFunctions *pdfFunctions(const QString &cannot, platform::Error *error)
{
    QString unavailable;
    const platform::PDFFileFunctions *functions = platform::pdfFileFunctions(&unavailable);
    if (!functions)
        platform::setError(
            error, platform::corruptFileError(QStringLiteral("%1: %2").arg(cannot, unavailable)));
    return functions;
}

// A drawing that could not be placed, told with the file's name: what went
// wrong becomes the reason below it.
platform::Error placementErrorNamingFile(const platform::Error &error, const QString &fileName)
{
    platform::Error named = error;
    // The reason is taken from the error as it came, before the copy's texts are replaced. With
    // the description "The SVG drawing cannot be placed." and the reason "The drawing has no
    // size.", a file plan.svg gives “plan.svg” cannot be placed. with "The drawing has no size."
    // below it. An error without a reason moves its description there instead.
    const QString reason = error.localizedFailureReason();
    named.userInfo().insert(platform::LocalizedDescriptionKey,
                            QStringLiteral("“%1” cannot be placed.").arg(fileName));
    named.userInfo().insert(platform::LocalizedFailureReasonKey,
                            reason.isEmpty() ? error.localizedDescription() : reason);
    return named;
}

} // namespace

QString KPLPDFFrameTypeHandler::mediaAttributeKey() const
{
    return PDFKey;
}

// These types match the branches of contentReadDataAtURL: PDF and Illustrator files are taken as
// they are, while EPS, PostScript and SVG are converted first. A type added here without a branch
// there ends in that method's last error.
QStringList KPLPDFFrameTypeHandler::supportedUTIsForImportList()
{
    return {platform::TypePDF, platform::TypeEncapsulatedPostScript, IllustratorType,
            platform::TypeSVG, platform::TypePostScript};
}

QStringList KPLPDFFrameTypeHandler::readableTypesForPasteboard(const platform::Pasteboard &) const
{
    return {platform::TypePDF, QStringLiteral("public.url"), platform::TypeImage};
}

QStringList KPLPDFFrameTypeHandler::supportedObjectClassNamesForImport() const
{
    return {QStringLiteral("PDFImageRep")};
}

QString KPLPDFFrameTypeHandler::pasteActionName() const
{
    return VRNSorvinaCore::localizedString(QStringLiteral("PastePDF"), PDFStringsTable);
}

QString KPLPDFFrameTypeHandler::importActionName() const
{
    return VRNSorvinaCore::localizedString(QStringLiteral("ImportPDFFile"), PDFStringsTable);
}

// ---- The document

QImage KPLPDFFrameTypeHandler::pictureForPasteboard(KPLContent *content) const
{
    // Reading the page only fills the content's caches.
    const auto page = const_cast<KPLPDFFrameTypeHandler *>(this)->imageForContent(content);
    const platform::Size size = page ? page->size() : platform::Size();
    // Two pixels per point, a page of at most 4,000 pixels a side.
    const double scale = std::min(2.0, 4000 / std::max({size.width, size.height, 1.0}));
    // Rounding up keeps a fraction of a point at the edge. A page of 612 by 792 points gives scale
    // 2 and 1224 by 1584 pixels; one 8,000 points high gives scale 0.5 and 4,000 pixels. The 1.0
    // in the maximum keeps the division defined when there is no page and the size is zero.
    const int width = int(std::ceil(size.width * scale)),
              height = int(std::ceil(size.height * scale));
    if (!page || width <= 0 || height <= 0)
        return {};
    const auto bitmap = platform::CairoContext::forBitmap(width, height, scale);
    if (!bitmap)
        return {};
    // On white: a page has no transparent paper.
    bitmap->setFillColor(platform::Color::white());
    // The fill and the page use points, not pixels, because the bitmap context was made with the
    // scale.
    bitmap->fillRect(platform::Rect(0, 0, size.width, size.height));
    if (!page->drawInRect(*bitmap, platform::Rect(0, 0, size.width, size.height)))
        return {};
    return bitmap->image();
}

// Looks for the cached image first, then for a remembered failure, and opens the medium when
// neither is there. A returned image has page 0 as its first representation. A null content gives
// null without an error, so callers that report errors must test for it themselves.
platform::RepresentedImagePtr KPLPDFFrameTypeHandler::imageForContent(KPLContent *content,
                                                                      platform::Error *error)
{
    if (!content)
        return nullptr;
    // Held through the whole read, so that two views asking at the same time do not both open the
    // file: the second waits and then finds the cached image or failure.
    std::lock_guard guard(pageLock);
    if (auto cached = std::dynamic_pointer_cast<platform::RepresentedImage>(
            content->cachedObjectForKey(PDFImageCacheKey).value<platform::ObjectPtr>()))
        return cached;
    if (const QVariant failure = content->cachedObjectForKey(PDFFailureCacheKey);
        failure.isValid()) {
        platform::setError(error, failure.value<platform::Error>());
        return nullptr;
    }
    const auto proxy = mediaProxyOfContent(content);
    // A missing file is reported but not put in the failure cache, so the next call looks again
    // and a file that has come back is drawn.
    if (!proxy || proxy->isMissing()) {
        platform::setError(error, platform::Error::withDescription(
                                      platform::PlatformErrorDomain, platform::FileNoSuchFileError,
                                      QStringLiteral("The PDF file “%1” is missing.")
                                          .arg(proxy ? proxy->fileName() : QString())));
        return nullptr;
    }
    platform::PDFImageRepPtr first;
    platform::Error readError;
    const QUrl url =
        proxy->type() == VRNMediaProxyEmbeddedType ? proxy->embeddedFileURL() : proxy->fileURL();
    // A regular file on disk is opened by its path. In-memory media, and URLs that do not lead to
    // a regular file, are read through the proxy's bytes, with its file name passed along for
    // messages.
    if (proxy->type() != VRNMediaProxyInMemoryType && url.isLocalFile() &&
        QFileInfo(url.toLocalFile()).isFile())
        first = platform::PDFImageRep::fromFile(url.toLocalFile(), 0, &readError);
    else
        first = platform::PDFImageRep::fromData(proxy->data(), 0, &readError, proxy->fileName());
    if (!first) {
        // Said once; the frame shows as unreadable until the medium changes.
        const platform::Error failure =
            !readError.isNull()
                ? readError
                : platform::corruptFileError(QStringLiteral("The PDF file \u201c%1\u201d cannot "
                                                            "be read.")
                                                 .arg(proxy->fileName()));
        platform::setError(error, failure);
        platform::log(QStringLiteral("Warning: the PDF \u201c%1\u201d cannot be drawn: %2")
                          .arg(proxy->fileName(), failure.localizedDescription()));
        // Later calls return this same error from the cache without opening the file or writing
        // the log line again.
        content->setCachedObject(QVariant::fromValue(failure), PDFFailureCacheKey);
        return nullptr;
    }
    auto image = platform::create<platform::RepresentedImage>();
    image->addRepresentation(first);
    content->setCachedObject(QVariant::fromValue(platform::ObjectPtr(image)), PDFImageCacheKey);
    return image;
}

// Finds the page among the representations already in the image, or opens it and adds it there.
// Null for a negative index, an index at or past the page count, or a document that cannot be
// read.
platform::PDFImageRepPtr KPLPDFFrameTypeHandler::pageRepresentation(KPLContent *content,
                                                                    qint64 pageIndex)
{
    const auto image = imageForContent(content);
    if (!image || pageIndex < 0)
        return nullptr;
    // Taken after imageForContent has returned, since that method locks the same mutex; locking
    // earlier would block this thread on itself.
    std::lock_guard guard(pageLock);
    const auto reps = image->representations();
    const auto first = std::dynamic_pointer_cast<platform::PDFImageRep>(reps.value(0));
    if (!first || pageIndex >= first->pageCount())
        return nullptr;
    // Representations stand in the order in which pages were first asked for, not in page order,
    // so the page index is compared. If page 0, then 7, then 3 were shown, page 3 is the third
    // entry.
    for (const platform::ImageRepPtr &rep : reps) {
        auto page = std::dynamic_pointer_cast<platform::PDFImageRep>(rep);
        if (page && page->pageIndex() == pageIndex)
            return page;
    }
    // The first page's file (its own temporary copy for data) lives as long
    // as the image that holds both.
    auto page = platform::PDFImageRep::fromFile(first->filePath(), int(pageIndex));
    // Appending keeps page 0 in first place. A page that fails to open is not added and is tried
    // again at the next request.
    if (page)
        image->addRepresentation(page);
    return page;
}

// 0 means invalid or unreadable content. The range tests elsewhere compare with less-than, so a
// count of 0 rejects every index without a test of its own.
qint64 KPLPDFFrameTypeHandler::PDFPageCountOfContent(KPLContent *content)
{
    if (!isContentValid(content))
        return 0;
    const auto image = imageForContent(content);
    const auto first =
        image ? std::dynamic_pointer_cast<platform::PDFImageRep>(image->representations().value(0))
              : nullptr;
    return first ? first->pageCount() : 0;
}

QByteArray KPLPDFFrameTypeHandler::PDFDataOfContent(const KPLContent *content) const
{
    // A missing file gives empty data rather than an error, so a caller sees it as data that
    // cannot be joined or cut.
    const auto proxy = mediaProxyOfContent(content);
    return proxy && !proxy->isMissing() ? proxy->data() : QByteArray();
}

bool KPLPDFFrameTypeHandler::setPDFData(const QByteArray &data, const QString &name,
                                        KPLContent *content, platform::Error *error)
{
    // Empty data is a request to take the medium away, not a failure. Otherwise the old medium
    // stays in place until a proxy for the new data exists.
    if (data.isEmpty()) {
        setMediaProxy(nullptr, content);
        return true;
    }
    const auto proxy = VRNMediaProxy::proxyWithData(data, name, platform::TypePDF, {}, error);
    if (!proxy)
        return false;
    setMediaProxy(proxy, content);
    return true;
}

// ---- Pages of pipes

qint64 KPLPDFFrameTypeHandler::PDFStartPageIndexOfContentPipe(const KPLContentPipe *pipe) const
{
    // An unset attribute converts to 0, the first page, and a negative stored value is raised to
    // 0.
    return pipe ? std::max<qint64>(0, pipe->attribute(FirstPageKey).toLongLong()) : 0;
}

// An index outside the document is ignored without notice. That includes index 0 while the content
// cannot be read, because its page count is then 0.
void KPLPDFFrameTypeHandler::setPDFStartPageIndex(qint64 index, KPLContentPipe *pipe)
{
    const auto content = pipe ? pipe->content() : nullptr;
    if (!content || !isContentValid(content.get()) || index < 0 ||
        index >= PDFPageCountOfContent(content.get()))
        return;
    pipe->setAttribute(FirstPageKey, index);
    // A new first page moves the whole pipe to other pages, so the caches are dropped before the
    // owners are told and begin to redraw.
    content->invalidateAllCaches();
    content->informOwnersAboutChange();
}

// NotFound stands for a frame without a pipe, without a place in it, or past the last page.
// Callers treat such a frame as empty.
qint64 KPLPDFFrameTypeHandler::PDFPageIndexForContentRepresentation(KPLContentRepresentation *rep)
{
    const auto pipe = rep ? rep->contentPipe() : nullptr;
    const qint64 place = rep ? rep->indexInPipe() : platform::Range::NotFound;
    if (!pipe || place == platform::Range::NotFound || place < 0)
        return platform::Range::NotFound;
    // With a start page of 2, the frame at place 1 shows page 3. In a document of five pages that
    // is valid; in one of three pages it gives NotFound.
    const qint64 page = PDFStartPageIndexOfContentPipe(pipe.get()) + place;
    return page < PDFPageCountOfContent(rep->content().get()) ? page : platform::Range::NotFound;
}

// ---- Settings

double KPLPDFFrameTypeHandler::opacityOfContent(const KPLContent *content) const
{
    const QVariant value = content ? content->attribute(TransparencyKey) : QVariant();
    // Validity is tested because an unset value would convert to 0, which would make the page
    // invisible, while unset has to mean opaque.
    return value.isValid() ? value.toDouble() : 1.0;
}

void KPLPDFFrameTypeHandler::setOpacityOfContent(double opacity, KPLContent *content)
{
    setOptionalAttribute(content, TransparencyKey, opacity, 1.0);
}

// ---- Content type handler

platform::Size
KPLPDFFrameTypeHandler::originalSizeForContentRepresentation(KPLContentRepresentation *rep)
{
    // A frame without a page to show gives a null page here and so a zero size, which
    // boundsOfContent turns into an empty rectangle at the origin.
    const auto page =
        rep ? pageRepresentation(rep->content().get(), PDFPageIndexForContentRepresentation(rep))
            : nullptr;
    return page ? page->bounds().size : platform::Size();
}

platform::Rect KPLPDFFrameTypeHandler::boundsOfContent(KPLContent *content,
                                                       KPLContentRepresentation *rep)
{
    if (!rep || !isContentValid(content))
        return {};
    const platform::Size size = originalSizeForContentRepresentation(rep);
    // The origin lies at the centre of the page: 612 by 792 points gives a rectangle that starts
    // at -306, -396.
    return {-size.width / 2, -size.height / 2, size.width, size.height};
}

// Opacity and blend mode start from their neutral values when this handler takes over a content.
// Objects other than contents get no PDF settings. The base class goes first.
void KPLPDFFrameTypeHandler::hasBeenAddedToObject(KPLObject *object)
{
    Super::hasBeenAddedToObject(object);
    if (auto *content = dynamic_cast<KPLContent *>(object)) {
        setOpacityOfContent(1.0, content);
        setBlendModeOfContent(-1, content);
    }
}

void KPLPDFFrameTypeHandler::willBeRemovedFromObject(KPLObject *object)
{
    // Both settings are taken away before the base class lets go of the object, so that they do
    // not stay behind for the next type handler.
    if (object) {
        object->removeAttribute(TransparencyKey);
        object->removeAttribute(QStringLiteral("TH:BlendMode"));
    }
    Super::willBeRemovedFromObject(object);
}

// Calls the completion before it returns, once on each path, with either success or an error. The
// content's medium is set only after the data has passed checkedImage, so a refused file leaves
// the former medium in place.
void KPLPDFFrameTypeHandler::contentReadDataAtURL(KPLContent *content, const QUrl &url,
                                                  const QVariantMap &,
                                                  const ReadCompletion &completion)
{
    PLATFORM_ASSERT(content != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aContent != nil"));
    // Captures by reference, which is sound because it is used only while this method runs.
    const auto finish = [&](bool success, const platform::Error &error) {
        if (completion)
            completion(success, error);
    };
    // A URL that is not local gives an empty path and an empty type.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    const QString type =
        path.isEmpty() ? QString() : platform::TypeIdentifier::identifierForPath(path);
    using platform::TypeIdentifier;
    // Illustrator files take the same way as PDF files, so one whose data does not open as a PDF
    // is refused by checkedImage.
    if (TypeIdentifier::conformsTo(type, platform::TypePDF) ||
        TypeIdentifier::conformsTo(type, IllustratorType)) {
        platform::Error error;
        const auto proxy = VRNMediaProxy::proxyWithURL(url, &error);
        if (!proxy)
            return finish(false, error);
        // Opened once now, with the checks of drawing: an unsound file is
        // refused here, and a sound one is not opened again to be drawn.
        const auto image = checkedImage(proxy->data(), url.fileName(), &error);
        if (!image)
            return finish(false, error);
        // The image is cached after the medium is set, as keepCheckedImage requires. The proxy
        // passed on may be another one than the one just made, since mediaProxyWithProposedProxy
        // has the last word.
        setMediaProxy(mediaProxyWithProposedProxy(proxy, content), content);
        keepCheckedImage(image, content);
        return finish(true, {});
    }
    const bool postScript =
        TypeIdentifier::conformsTo(type, platform::TypeEncapsulatedPostScript) ||
        TypeIdentifier::conformsTo(type, platform::TypePostScript);
    if (postScript || TypeIdentifier::conformsTo(type, platform::TypeSVG)) {
        QByteArray pdf;
        platform::Error error;
        platform::Error readError;
        const QByteArray source =
            platform::readRegularFile(path, std::numeric_limits<qint64>::max(), &readError);
        // The error is tested, not the data: an empty file reads without an error and is left for
        // the converter to refuse.
        if (!readError.isNull())
            return finish(false,
                          platform::corruptFileError(QStringLiteral("“%1” cannot be read: %2")
                                                         .arg(QFileInfo(path).fileName(),
                                                              readError.localizedFailureReason())));
        if (postScript) {
            // Ghostscript runs in a process of its own with a time limit.
            platform::PostScriptConverter converter;
            if (!converter.convertData(source, &pdf, &error))
                return finish(false, placementErrorNamingFile(error, QFileInfo(path).fileName()));
        } else {
            // pdfDataForSVG reports failure by empty data, while the PostScript converter returns
            // a flag.
            pdf = pdfDataForSVG(source, &error);
            if (pdf.isEmpty())
                return finish(false, placementErrorNamingFile(error, QFileInfo(path).fileName()));
        }
        // The complete base name drops just the last suffix, so logo.v2.svg keeps logo.v2 and gets
        // the PDF suffix. The medium has to carry a PDF name because its data is no longer the
        // source drawing.
        const QString name = QFileInfo(path).completeBaseName() + QLatin1Char('.') +
                             TypeIdentifier::preferredFilenameExtension(platform::TypePDF);
        // Checked under the name of the placed file, not the new PDF name, so that an error names
        // the file the user chose.
        const auto image = checkedImage(pdf, url.fileName(), &error);
        if (!image)
            return finish(false, error);
        const auto proxy =
            VRNMediaProxy::proxyWithData(pdf, name, platform::TypePDF, QUrl(), &error);
        if (!proxy)
            return finish(false, error);
        setMediaProxy(mediaProxyWithProposedProxy(proxy, content), content);
        keepCheckedImage(image, content);
        return finish(true, {});
    }
    finish(false, platform::Error::withDescription(
                      URLErrorDomain, UnsupportedURLError,
                      QStringLiteral("“%1” cannot be placed as a PDF.").arg(url.fileName())));
}

bool KPLPDFFrameTypeHandler::setContentData(const QVariant &data, const QString &type,
                                            const QUrl &sourceURL, KPLContent *content,
                                            platform::Error *error)
{
    // Data that comes without a type is taken to be PDF.
    const QString dataType = type.isEmpty() ? platform::TypePDF : type;
    using platform::TypeIdentifier;
    // A value that is not a byte array, or bytes of another type, goes straight to setMediumData
    // without the PDF check, and no image is cached for it.
    if (!content || data.typeId() != QMetaType::QByteArray ||
        !(TypeIdentifier::conformsTo(dataType, platform::TypePDF) ||
          TypeIdentifier::conformsTo(dataType, IllustratorType)))
        return setMediumData(data, dataType, sourceURL, content, error);
    // Pasted or dropped PDF data is read once now, as a placed file is: an
    // unsound one is refused before any frame holds it, a sound one is not
    // read again for its first drawing.
    const auto image = checkedImage(data.toByteArray(), sourceURL.fileName(), error);
    // The order matters: check, then set the medium, then cache. If either of the first two fails,
    // no image is kept, and the error comes from the step that failed.
    if (!image || !setMediumData(data, dataType, sourceURL, content, error))
        return false;
    keepCheckedImage(image, content);
    return true;
}

bool KPLPDFFrameTypeHandler::setContentDataAsSubContent(const QVariant &data, KPLContent *parent,
                                                        KPLContent *content, platform::Error *error)
{
    return setSubContentMediumData(data, parent, content, error);
}

void KPLPDFFrameTypeHandler::drawContentsRect(const platform::Rect &, quint64 flags, int phase,
                                              KPXAbstractView *,
                                              KPLContentRepresentation *representation)
{
    // Phase 1 draws the overprint fill and needs no graphics context here; phase 0 draws the page.
    // Other phases draw nothing.
    if (phase == 1) {
        drawOverprintFill(flags, representation);
        return;
    }
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (phase != 0 || !gc || !representation)
        return;
    const auto content = representation->content();
    if (!isContentValid(content.get()))
        return;
    // A frame past the last page has no page and draws nothing, and the graphics state has not
    // been touched at that point.
    const auto page =
        pageRepresentation(content.get(), PDFPageIndexForContentRepresentation(representation));
    if (!page)
        return;
    const platform::Rect rect = representation->bounds();
    // Alpha and blend mode are set before the layer begins, so that they act on the finished page
    // as one group. Set inside the layer, they would act on its objects one by one, and
    // overlapping parts would show through each other.
    gc->setAlpha(drawingAlphaForContent(content.get()));
    const qint64 blendMode = blendModeOfContent(content.get());
    // The stored number is checked against the enum's range before the cast. -1, or a number past
    // Luminosity, draws as Normal.
    gc->setBlendMode(blendMode >= 0 && blendMode <= qint64(platform::BlendMode::Luminosity)
                         ? platform::BlendMode(blendMode)
                         : platform::BlendMode::Normal);
    gc->beginTransparencyLayer();
    unflipRect(*gc, rect);
    page->drawInRect(*gc, rect);
    gc->endTransparencyLayer();
}

// ---- PDF documents

namespace {

// librsvg, loaded with the first SVG drawing placed: it and the libraries
// it brings are large, and most sessions never place one. GIO, which makes
// the stream it reads, is one of them.
struct SVGLibrary : platform::LoadedFunctions
{
    // The members take their types from the library's headers, so a call is checked by the
    // compiler although the address is looked up at run time. Member, name and type have to agree,
    // because resolve works from the name given as text.
    decltype(&g_memory_input_stream_new_from_data) memoryInputStream = nullptr;
    decltype(&rsvg_handle_new_from_stream_sync) newFromStreamSync = nullptr;
    decltype(&rsvg_handle_set_dpi) setDPI = nullptr;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsicSizeInPixels = nullptr;
    decltype(&rsvg_handle_get_intrinsic_dimensions) intrinsicDimensions = nullptr;
    decltype(&rsvg_handle_render_document) renderDocument = nullptr;

    SVGLibrary() : LoadedFunctions(SORVINA_RSVG_SONAME)
    {
        resolve(memoryInputStream, "g_memory_input_stream_new_from_data");
        resolve(newFromStreamSync, "rsvg_handle_new_from_stream_sync");
        resolve(setDPI, "rsvg_handle_set_dpi");
        resolve(intrinsicSizeInPixels, "rsvg_handle_get_intrinsic_size_in_pixels");
        resolve(intrinsicDimensions, "rsvg_handle_get_intrinsic_dimensions");
        resolve(renderDocument, "rsvg_handle_render_document");
    }
};

} // namespace

// Reads the drawing, settles its size in points and draws it into a one-page PDF held in memory.
// Empty data means failure, with the reason in the error.
QByteArray KPLPDFFrameTypeHandler::pdfDataForSVG(const QByteArray &svg, platform::Error *error)
{
    QString unavailable;
    const SVGLibrary *rsvg = platform::loadedOnce<SVGLibrary>(&unavailable);
    if (!rsvg) {
        platform::setError(
            error, platform::corruptFileError(
                       QStringLiteral("SVG drawings cannot be placed: %1").arg(unavailable)));
        return {};
    }
    // No base file: the drawing cannot reach files beside it or elsewhere.
    GInputStream *stream = rsvg->memoryInputStream(svg.constData(), svg.size(), nullptr);
    GError *failure = nullptr;
    RsvgHandle *handle =
        rsvg->newFromStreamSync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &failure);
    g_object_unref(stream);
    // Sets the error and releases the GError and the handle, whichever exist. It has to be the
    // last step on its path, since the handle is gone afterwards. The message is built from the
    // GError before the call, so freeing it here is in order.
    const auto fail = [&](const QString &why) {
        platform::setError(error,
                           platform::Error(platform::PlatformErrorDomain,
                                           platform::FileReadCorruptFileError,
                                           {{platform::LocalizedDescriptionKey,
                                             QStringLiteral("The SVG drawing cannot be placed.")},
                                            {platform::LocalizedFailureReasonKey, why}}));
        if (failure)
            g_error_free(failure);
        if (handle)
            g_object_unref(handle);
        return QByteArray();
    };
    if (!handle)
        return fail(failure ? QStringLiteral("It is not an SVG drawing that can be read (the SVG "
                                             "reader says: %1).")
                                  .arg(QString::fromUtf8(failure->message).trimmed())
                            : QStringLiteral("It is not an SVG drawing that can be read."));
    // One pixel a point.
    rsvg->setDPI(handle, 72);
    double width = 0, height = 0;
    // An SVG whose width and height cannot be turned into pixels, such as percentages, takes its
    // size from the viewBox: viewBox="0 0 300 200" makes a page of 300 by 200 points. Without a
    // viewBox the size stays unusable and is refused below.
    if (!rsvg->intrinsicSizeInPixels(handle, &width, &height)) {
        gboolean hasViewBox = false;
        RsvgRectangle viewBox{};
        rsvg->intrinsicDimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox,
                                  &viewBox);
        if (hasViewBox) {
            width = viewBox.width;
            height = viewBox.height;
        }
    }
    // Written as not greater than zero so that NaN is refused as well as zero and negative sizes.
    // The upper limit is 100,000 points a side.
    if (!(width > 0) || !(height > 0) || width > 1e5 || height > 1e5)
        return fail(QStringLiteral("The drawing has no size."));
    QByteArray pdf;
    // Cairo hands over the PDF piece by piece and the callback appends each piece to pdf, which
    // therefore has to outlive the surface.
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
        [](void *closure, const unsigned char *data, unsigned int length) {
            static_cast<QByteArray *>(closure)->append(reinterpret_cast<const char *>(data),
                                                       qsizetype(length));
            return CAIRO_STATUS_SUCCESS;
        },
        &pdf, width, height);
    cairo_t *cairo = cairo_create(surface);
    // The viewport covers the whole page from its corner, so the drawing fills the PDF page at the
    // size found above.
    const RsvgRectangle viewport{0, 0, width, height};
    const bool drawn = rsvg->renderDocument(handle, cairo, &viewport, &failure);
    cairo_destroy(cairo);
    // Finishing writes the rest of the document through the callback, so pdf is complete only from
    // here on. The surface is released before the result is tested, so the failure path has just
    // the handle and the GError left to free.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (!drawn)
        return fail(failure ? QStringLiteral("It cannot be drawn (the SVG reader says: %1).")
                                  .arg(QString::fromUtf8(failure->message).trimmed())
                            : QStringLiteral("It cannot be drawn."));
    g_object_unref(handle);
    return pdf;
}

// Puts the pages of second after those of first. Without the PDF module the result is empty and
// the error already set by pdfFunctions; mergeContentPipe takes empty data as failure.
QByteArray KPLPDFFrameTypeHandler::mergedPDFData(const QByteArray &first, const QByteArray &second,
                                                 platform::Error *error)
{
    const QString cannot = QStringLiteral("The PDF files cannot be joined");
    const platform::PDFFileFunctions *functions = pdfFunctions(cannot, error);
    QByteArray joined;
    QString failure;
    if (functions && !functions->joinPages(first, second, &joined, &failure))
        platform::setError(
            error, platform::corruptFileError(QStringLiteral("%1: %2").arg(cannot, failure)));
    return joined;
}

// pageIndex counts from 0 and names the page at which the document is cut; head and tail receive
// the two parts. False means that an error was set and the outputs are not to be used.
bool KPLPDFFrameTypeHandler::cutPDFData(const QByteArray &data, qint64 pageIndex, QByteArray *head,
                                        QByteArray *tail, platform::Error *error)
{
    const QString cannot = QStringLiteral("The PDF file cannot be cut");
    const platform::PDFFileFunctions *functions = pdfFunctions(cannot, error);
    if (!functions)
        return false;
    qint64 pageCount = 0;
    QString failure;
    switch (functions->cutPages(data, pageIndex, head, tail, &pageCount, &failure)) {
    case 1:
        return true;
    case platform::PDFPagesOutOfRange:
        // The message counts pages from 1 as readers do, so index 4 is reported as page 5.
        platform::setError(
            error,
            platform::corruptFileError(
                QStringLiteral("The PDF file has no page %1 to be cut at.").arg(pageIndex + 1)));
        return false;
    default:
        platform::setError(
            error, platform::corruptFileError(QStringLiteral("%1: %2").arg(cannot, failure)));
        return false;
    }
}

QByteArray KPLPDFFrameTypeHandler::PDFDataWithoutPages(const QByteArray &data, qint64 first,
                                                       qint64 last, platform::Error *error)
{
    // The two ends may come in either order; 5 and 2 mean the same pages as 2 and 5.
    if (last < first)
        std::swap(first, last);
    const QString cannot = QStringLiteral("Pages cannot be removed from the PDF file");
    const platform::PDFFileFunctions *functions = pdfFunctions(cannot, error);
    if (!functions)
        return {};
    qint64 count = 0;
    QString failure;
    QByteArray rest;
    switch (functions->removePages(data, first, last, &rest, &count, &failure)) {
    case 1:
        return rest;
    case platform::PDFPagesOutOfRange:
        // The module returns the same code for two refusals, told apart by the page count. In a
        // file of three pages, 1 to 3 runs past the end and is reported as pages 2 to 4. 0 to 2
        // lies within the file but would remove all of it, which gives the second message.
        if (first < 0 || last >= count)
            platform::setError(error, platform::corruptFileError(
                                          QStringLiteral("The PDF file has no pages %1 to %2.")
                                              .arg(first + 1)
                                              .arg(last + 1)));
        else
            platform::setError(
                error, platform::corruptFileError(QStringLiteral("A PDF file keeps at least one "
                                                                 "page: not every page can be "
                                                                 "removed.")));
        return {};
    default:
        platform::setError(
            error, platform::corruptFileError(QStringLiteral("%1: %2").arg(cannot, failure)));
        return {};
    }
}

// ---- Piping

KPLContentFlowState
KPLPDFFrameTypeHandler::flowStateOfPipeableContentRepresentationView(KPXAbstractView *view)
{
    // A view without a content representation passes null on, which comes out as the empty state.
    return flowStateOfContentRepresentation(representationOfPDFView(view));
}

KPLContentFlowState
KPLPDFFrameTypeHandler::flowStateOfContentRepresentation(KPLContentRepresentation *rep)
{
    // A null representation gives NotFound here, so the lines after the test can use rep without a
    // check of their own.
    const qint64 page = PDFPageIndexForContentRepresentation(rep);
    if (page == platform::Range::NotFound)
        return KPLContentFlowStateEmpty;
    // Overflow is reported at the pipe's last frame, when pages remain after the one it shows.
    // With five pages, a last frame on page 3 overflows because 3 is less than 4; on page 4 it
    // shows the end of the document.
    if (rep->isLastInPipe() && page < PDFPageCountOfContent(rep->content().get()) - 1)
        return KPLContentFlowStateOverflow;
    return KPLContentFlowStateShowsContent;
}

unsigned KPLPDFFrameTypeHandler::flagsOfPipeableContentRepresentation(KPLContentRepresentation *rep)
{
    if (!rep)
        return 0;
    // A frame alone in its pipe is both first and last and gives 0; one in the middle gets both
    // flags.
    return (rep->isFirstInPipe() ? 0 : KPLPipeableHasPredecessor) |
           (rep->isLastInPipe() ? 0 : KPLPipeableHasSuccessor);
}

void KPLPDFFrameTypeHandler::setTypeDependentValuesToContentPipe(KPLContentPipe *pipe)
{
    // Goes through the setter with its range test, so a pipe whose content has no readable pages
    // is left as it is.
    setPDFStartPageIndex(0, pipe);
}

std::shared_ptr<KPLContentPipe>
KPLPDFFrameTypeHandler::mergeContentPipe(const std::shared_ptr<KPLContentPipe> &first,
                                         const std::shared_ptr<KPLContentPipe> &second,
                                         qint64 *contentCutIndex, platform::Error *error)
{
    const auto firstContent = first ? first->content() : nullptr;
    const auto secondContent = second ? second->content() : nullptr;
    const bool firstValid = firstContent && isContentValid(firstContent.get());
    const bool secondValid = secondContent && isContentValid(secondContent.get());
    // With fewer than two valid contents there is nothing to join: the valid pipe is returned, or
    // the first when neither is valid. contentCutIndex is not written in that case, so the caller
    // should give it a value beforehand.
    if (!firstValid || !secondValid)
        return firstValid || !secondValid ? first : second;
    // The first document's page count is the index at which the second begins. Three pages joined
    // with two give a cut index of 3, and pages 3 and 4 come from the second; splitting the joined
    // pipe at 3 parts them again.
    const qint64 cut = PDFPageCountOfContent(firstContent.get());
    const QByteArray merged = mergedPDFData(PDFDataOfContent(firstContent.get()),
                                            PDFDataOfContent(secondContent.get()), error);
    if (merged.isEmpty())
        return nullptr;
    // The joined pages go into a new sub-content of the first one, so neither of the two original
    // contents is changed.
    const auto joined = KPLContent::subContentOfContent(firstContent.get(), merged, error);
    if (!joined)
        return nullptr;
    if (contentCutIndex)
        *contentCutIndex = cut;
    return KPLContentPipe::contentPipeForContent(joined);
}

bool KPLPDFFrameTypeHandler::splitContentPipe(const std::shared_ptr<KPLContentPipe> &pipe,
                                              qint64 contentIndex,
                                              std::shared_ptr<KPLContentPipe> *leftPipe,
                                              std::shared_ptr<KPLContentPipe> *rightPipe,
                                              unsigned preferredContentPart, platform::Error *error)
{
    const auto content = pipe ? pipe->content() : nullptr;
    if (!content)
        return false;
    std::shared_ptr<KPLContentPipe> left, right;
    // NotFound means that there is no page to cut at. The document then stays whole on one side
    // and the other gets an empty pipe of the same type; a preferredContentPart of 0 puts the
    // document on the right.
    if (contentIndex == platform::Range::NotFound) {
        auto empty = KPLContentPipe::emptyPipeOfType(content->contentType());
        left = preferredContentPart == 0 ? empty : pipe;
        right = preferredContentPart == 0 ? pipe : empty;
    } else {
        QByteArray head, tail;
        // Both parts are made before the content is touched, so a failed cut leaves the pipe as it
        // was.
        if (!cutPDFData(PDFDataOfContent(content.get()), contentIndex, &head, &tail, error))
            return false;
        const auto proxy = mediaProxyOfContent(content.get());
        // A linked file stays linked: the frames before the cut show its
        // first pages still. Data in the document keeps only those pages.
        if (proxy->type() != VRNMediaProxyLinkType &&
            !setPDFData(head, proxy->fileName(), content.get(), error))
            return false;
        // The pages after the cut become a sub-content with a pipe of its own, while the left side
        // keeps the original pipe and content.
        const auto rest = KPLContent::subContentOfContent(content.get(), tail, error);
        if (!rest)
            return false;
        left = pipe;
        right = KPLContentPipe::contentPipeForContent(rest);
    }
    // Either output may be null when the caller does not need that side. Both are written at the
    // end, so a failed split leaves them as they were.
    if (leftPipe)
        *leftPipe = left;
    if (rightPipe)
        *rightPipe = right;
    return true;
}

qint64 KPLPDFFrameTypeHandler::contentCutIndexForContentRepresentationView(KPXAbstractView *view,
                                                                           unsigned cutMode)
{
    KPLContentRepresentation *rep = representationOfPDFView(view);
    const qint64 place = rep ? rep->indexInPipe() : platform::Range::NotFound;
    // Also covers a view without a representation, so rep is not null below.
    if (place == platform::Range::NotFound || place < 0)
        return platform::Range::NotFound;
    // Cutting before the frame at place 2 gives 2, and cutting after it gives 3, the place of the
    // next frame.
    const qint64 index = place + (cutMode == KPLContentCutAfter ? 1 : 0);
    // An index at or past the page count has no page to begin the second part with. In a document
    // of five pages, cutting after place 4 gives 5 and so NotFound, which splitContentPipe answers
    // with an empty pipe on one side.
    return index < PDFPageCountOfContent(rep->content().get()) ? index : platform::Range::NotFound;
}
