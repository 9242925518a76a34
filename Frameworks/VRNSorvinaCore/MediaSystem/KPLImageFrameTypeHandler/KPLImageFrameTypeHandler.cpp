/*
 * Serves contents that are pictures: it finds a content's medium, decodes and caches its image,
 * keeps the settings as attributes, derives sizes and resolution, imports files or data, and
 * draws. Decoded images are cached under one key on the medium and on the content, while geometry
 * comes from the medium's stated measures and needs no decoding. Imports examine a picture before
 * the content is changed. Drawing splits by target: the screen shows cached previews, a bitmap
 * first tries a decode at its own size, and other output uses the selected picture of the file.
 */
#include "KPLImageFrameTypeHandler.h"

#include "Graphics/BitmapImageRep.h"
#include "KPLImageResolutionWarning.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/Transformations/VRNMoveAbsoluteCmd.h"
#include "DocumentModelCommands/Transformations/VRNScaleItemCmd.h"
#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"
#include "MediaSystem/VRNMediaPreviewCache/VRNMediaPreviewCache.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "VRNSorvinaCore.h"

#include "Commands/ApplicationCommands.h"
#include "Foundation/TypeIdentifier.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/PictureReading.h"
#include "Runtime/Exception.h"
#include "Runtime/FileReadError.h"
#include "Runtime/Log.h"
#include "Runtime/Range.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

PLATFORM_DEFINE_CLASS(KPLImageFrameTypeHandler, [](platform::Class &c) {
    c.setVersion(1);
    // The class registers while the program's globals are made: the type
    // identifier is spelled out.
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("KPLImageContentType"), &KPLContentType::staticClass()}));
})

namespace {

// The attribute keys share the prefix "TH:", by which willBeRemovedFromObject finds them. A new
// attribute needs the same prefix, or it would stay behind when the content changes its type.
const QString ImageKey = QStringLiteral("TH:Image");
const QString FractionKey = QStringLiteral("TH:Fraction");
const QString ImageRepIndexKey = QStringLiteral("TH:ImageRepIndex");
const QString ImageFilteringKey = QStringLiteral("TH:ImageFiltering");
// Used on the medium and on the content alike; imageForContent looks in both places.
const QString ImageCacheKey = QStringLiteral("KPLImageFrameTypeHandler:Image");
// Set by the preview callback in drawScreenPreview and read by drawContentsRect, which then shows
// the invalid-media picture.
const QString PreviewFailedCacheKey = QStringLiteral("KPLImageFrameTypeHandler:PreviewFailed");
const QString StringsTable = QStringLiteral("KPLImageFrameTypeHandler");
constexpr double PicturePointsPerInch = 72.0;
constexpr int MaximumScreenPreviewSide = 4096;

// Every picture of the file: the first through the full reader (keeps
// JPEG bytes, CMYK, 16-bit grey and profiles; a large PNG is read from its
// header, for output by rows), the others as Qt reads them.
QList<platform::Image> decodedPictures(const QByteArray &bytes, const QString &name,
                                       platform::Error *error)
{
    // If the first picture fails, the list is empty and the error is the reader's. The later ones
    // are not tried.
    const platform::Image first = platform::pictureForOutput(bytes, name, error);
    if (first.isNull())
        return {};
    QList<platform::Image> pictures{first};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // QImageReader may report 0 when a format cannot tell its count, or a negative number on
    // failure. Both become 1, so the loop below does not run, and a file that claims 200 pictures
    // is cut to 64.
    const int count = std::clamp(reader.imageCount(), 1, 64);
    // Starts at 1 because the first picture is already in the list.
    for (int index = 1; index < count && reader.jumpToImage(index); ++index) {
        const platform::Image next = platform::Image::fromQImage(reader.read());
        // A later picture that cannot be read ends the list without an error, and the ones before
        // it are kept.
        if (next.isNull())
            break;
        pictures.append(next);
    }
    return pictures;
}

// Loaded at the first call and kept for the life of the program. Without a path it stays a null
// image, which drawInvalidMediaImage skips.
const platform::Image &invalidMediaPicture()
{
    static const platform::Image picture = [] {
        const QString path = VRNMediaProxy::invalidMediaImageFilePath();
        return path.isEmpty() ? platform::Image() : platform::Image::fromQImage(QImage(path));
    }();
    return picture;
}

// Logs the error only when the application has installed no hook to show it.
void presentCommandError(const platform::Error &error)
{
    if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
        present(error);
    else
        platform::log(error.localizedDescription());
}

} // namespace

// The medium's key has the "TH:" prefix too, so the medium leaves the content together with the
// other settings.
QString KPLImageFrameTypeHandler::mediaAttributeKey() const
{
    return ImageKey;
}

// ---- The picture

platform::RepresentedImagePtr KPLImageFrameTypeHandler::imageForContent(KPLContent *content,
                                                                        platform::Error *error)
{
    if (!content)
        return nullptr;
    // The content's own cache is asked first, then the medium's, and only then is the file
    // decoded.
    if (auto cached = std::dynamic_pointer_cast<platform::RepresentedImage>(
            content->cachedObjectForKey(ImageCacheKey).value<platform::ObjectPtr>()))
        return cached;
    // A content without a medium gives null and leaves the error untouched, so a caller must not
    // take an unset error for success.
    const auto proxy = mediaProxyOfContent(content);
    if (!proxy)
        return nullptr;
    // Contents that share a medium share its decoded picture, so output
    // embeds it once.
    if (auto shared = std::dynamic_pointer_cast<platform::RepresentedImage>(
            proxy->cachedObjectForKey(ImageCacheKey).value<platform::ObjectPtr>())) {
        // Kept on the content as well, so its next request ends at the first lookup.
        content->setCachedObject(QVariant::fromValue(platform::ObjectPtr(shared)), ImageCacheKey);
        return shared;
    }
    // A missing file and a file without data are reported as different errors. The test stands
    // before the data is asked for, so a missing picture is not called corrupt.
    if (proxy->isMissing()) {
        platform::setError(
            error, platform::Error::withDescription(
                       platform::PlatformErrorDomain, platform::FileNoSuchFileError,
                       QStringLiteral("The picture “%1” is missing.").arg(proxy->fileName())));
        return nullptr;
    }
    const QByteArray bytes = proxy->data();
    if (bytes.isEmpty()) {
        platform::setError(
            error, platform::corruptFileError(
                       QStringLiteral("The picture “%1” has no data.").arg(proxy->fileName())));
        return nullptr;
    }
    platform::Error readError;
    const QList<platform::Image> pictures = decodedPictures(bytes, proxy->fileName(), &readError);
    if (pictures.isEmpty()) {
        // The reader's own reason is placed inside the message next to the file name, since the
        // caller sees just this outer error.
        platform::setError(error,
                           platform::corruptFileError(
                               QStringLiteral("The picture “%1” cannot be read: %2")
                                   .arg(proxy->fileName(), readError.localizedDescription())));
        return nullptr;
    }
    auto image = platform::create<platform::RepresentedImage>();
    for (const platform::Image &picture : pictures) {
        auto rep = platform::BitmapImageRep::withImage(picture);
        // The size in points follows from the pixels and the resolution: 600 pixels at 300 per
        // inch make 600 * 72 / 300 = 144 points.
        rep->setSize({picture.width() * PicturePointsPerInch / picture.horizontalResolution(),
                      picture.height() * PicturePointsPerInch / picture.verticalResolution()});
        image->addRepresentation(rep);
    }
    // Cached after success alone. A failed read leaves no trace here, so the next call tries the
    // file again.
    proxy->setCachedObjectForKey(QVariant::fromValue(platform::ObjectPtr(image)), ImageCacheKey);
    content->setCachedObject(QVariant::fromValue(platform::ObjectPtr(image)), ImageCacheKey);
    return image;
}

// Asking for the count decodes the picture if it is not cached yet, so it is no cheap test.
qint64 KPLImageFrameTypeHandler::numberOfImageRepresentationsOfContent(KPLContent *content)
{
    const auto image = imageForContent(content);
    return image ? image->representations().size() : 0;
}

qint64 KPLImageFrameTypeHandler::indexOfSelectedImageRepresentationOfContent(KPLContent *content)
{
    const qint64 count = numberOfImageRepresentationsOfContent(content);
    const QVariant stored = content ? content->attribute(ImageRepIndexKey) : QVariant();
    // Without a stored choice the first picture is the selected one, provided there is a picture
    // at all.
    if (!stored.isValid())
        return count > 0 ? 0 : platform::Range::NotFound;
    const qint64 index = stored.toLongLong();
    // A stored index that no longer fits, such as 3 for a file with two pictures, gives NotFound
    // and does not fall back to the first. No picture is then selected.
    return index >= 0 && index < count ? index : platform::Range::NotFound;
}

void KPLImageFrameTypeHandler::setIndexOfSelectedImageRepresentation(qint64 index,
                                                                     KPLContent *content)
{
    // An index out of range is ignored without notice. The check needs the count, so it may decode
    // the picture.
    if (!content || index < 0 || index >= numberOfImageRepresentationsOfContent(content))
        return;
    content->setAttribute(ImageRepIndexKey, index);
    // What was cached for the content may have been made from the picture selected before.
    content->invalidateAllCaches();
}

platform::BitmapImageRepPtr
KPLImageFrameTypeHandler::selectedImageRepresentationOfContent(KPLContent *content)
{
    const qint64 index = indexOfSelectedImageRepresentationOfContent(content);
    // The NotFound test stands before the image is fetched, so the index used below has been
    // checked against the number of pictures.
    const auto image = index == platform::Range::NotFound ? nullptr : imageForContent(content);
    if (!image)
        return nullptr;
    const auto reps = image->representations();
    return std::dynamic_pointer_cast<platform::BitmapImageRep>(
        reps.value(index < reps.size() ? index : 0));
}

void KPLImageFrameTypeHandler::setSelectedImageRepresentation(const platform::ImageRepPtr &rep,
                                                              KPLContent *content)
{
    const auto image = imageForContent(content);
    // Finds the representation by pointer, so an equal picture from another image is not found and
    // the selection stays as it is.
    const qint64 index = image ? image->representations().indexOf(rep) : -1;
    if (index >= 0)
        setIndexOfSelectedImageRepresentation(index, content);
}

platform::Image KPLImageFrameTypeHandler::bitmapImageOfContent(KPLContent *content)
{
    // Yields a null image when nothing is selected or the selected representation is no bitmap, so
    // callers test isNull and not a pointer.
    const auto rep = selectedImageRepresentationOfContent(content);
    return rep ? rep->image() : platform::Image();
}

QImage KPLImageFrameTypeHandler::pictureForPasteboard(KPLContent *content) const
{
    // Decoding only reads the content (the decoded picture is cached).
    const platform::Image image = platform::wholePicture(
        const_cast<KPLImageFrameTypeHandler *>(this)->bitmapImageOfContent(content));
    // wholePicture comes before the conversion because the selected image may be known from its
    // header alone, with its pixels still in the file.
    return image.isNull() ? QImage() : image.toQImage();
}

// ---- Settings

double KPLImageFrameTypeHandler::imageFractionOfContent(const KPLContent *content) const
{
    // A content without the attribute reads as 0.0, which is why hasBeenAddedToObject stores 1.0
    // for new ones.
    return content ? content->attribute(FractionKey).toDouble() : 0.0;
}

void KPLImageFrameTypeHandler::setImageFraction(double fraction, KPLContent *content)
{
    // The default passed here has to equal what the getter reports for a missing attribute.
    setOptionalAttribute(content, FractionKey, fraction, 0.0);
}

bool KPLImageFrameTypeHandler::enabledImageFilteringOfContent(const KPLContent *content) const
{
    return content && content->attribute(ImageFilteringKey).toBool();
}

void KPLImageFrameTypeHandler::setEnabledImageFiltering(bool enabled, KPLContent *content)
{
    if (!content)
        return;
    // Off is expressed by the absence of the attribute, which the getter reads as false, so no
    // false value is stored.
    if (enabled)
        content->setAttribute(ImageFilteringKey, true);
    else
        content->removeAttribute(ImageFilteringKey);
    // Caches are dropped before the owners are told, so that owners who react at once do not get
    // results made with the old setting.
    content->invalidateAllCaches();
    content->informOwnersAboutChange();
}

// ---- Sizes and resolution

platform::Size
KPLImageFrameTypeHandler::sizeInPixelsOfContentRepresentation(KPLContentRepresentation *rep)
{
    // The pixel count comes from the medium's properties, so nothing is decoded. Without a
    // representation or a medium the size is a default one, which callers test as not positive.
    const auto proxy = rep ? mediaProxyOfContent(rep->content().get()) : nullptr;
    return proxy ? platform::Size(proxy->pixelWidth(), proxy->pixelHeight()) : platform::Size();
}

platform::Size KPLImageFrameTypeHandler::DPIOfContentRepresentation(KPLContentRepresentation *rep)
{
    const auto proxy = rep ? mediaProxyOfContent(rep->content().get()) : nullptr;
    // The resolution stated by the medium, in contrast to dpiForSize, which gives the one that
    // results from a placed size.
    return proxy ? platform::Size(proxy->DPIWidth(), proxy->DPIHeight()) : platform::Size();
}

// Pixels divided by the placed size in inches: 600 pixels over 144 points are 600 / (144 / 72) =
// 300. The guard keeps an empty size from causing a division by zero, and its zero result tells
// callers that the resolution is unknown.
platform::Size KPLImageFrameTypeHandler::dpiForSize(const platform::Size &size,
                                                    const KPLContent *content) const
{
    const auto proxy = mediaProxyOfContent(content);
    if (!proxy || size.width <= 0 || size.height <= 0)
        return {};
    return {proxy->pixelWidth() / (size.width / PicturePointsPerInch),
            proxy->pixelHeight() / (size.height / PicturePointsPerInch)};
}

QString KPLImageFrameTypeHandler::colorModelNameForContent(const KPLContent *content) const
{
    const auto proxy = mediaProxyOfContent(content);
    return proxy ? proxy->colorModel() : QString();
}

platform::Size
KPLImageFrameTypeHandler::originalSizeForContentRepresentation(KPLContentRepresentation *rep)
{
    const platform::Size dpi = DPIOfContentRepresentation(rep);
    const platform::Size pixels = sizeInPixelsOfContentRepresentation(rep);
    // An unknown resolution gives an empty size here, while boundsOfContent falls back to 72 per
    // inch for the same medium.
    if (dpi.width <= 0 || dpi.height <= 0 || pixels.width <= 0 || pixels.height <= 0)
        return {};
    return {pixels.width / dpi.width * PicturePointsPerInch,
            pixels.height / dpi.height * PicturePointsPerInch};
}

platform::Rect KPLImageFrameTypeHandler::boundsOfContent(KPLContent *content,
                                                         KPLContentRepresentation *)
{
    // From the medium's properties: no picture is decoded for geometry.
    const auto proxy = mediaProxyOfContent(content);
    if (!isContentValid(content) || proxy->pixelWidth() <= 0 || proxy->pixelHeight() <= 0)
        return {};
    // A medium without a resolution is laid out at 72 per inch, which makes one pixel one point.
    const double dpiX = proxy->DPIWidth() > 0 ? proxy->DPIWidth() : PicturePointsPerInch;
    const double dpiY = proxy->DPIHeight() > 0 ? proxy->DPIHeight() : PicturePointsPerInch;
    const double width = proxy->pixelWidth() * PicturePointsPerInch / dpiX;
    const double height = proxy->pixelHeight() * PicturePointsPerInch / dpiY;
    // The origin lies in the centre of the picture. With 600 by 300 pixels at 300 per inch the
    // rectangle is {-72, -36, 144, 72}.
    return {-width / 2, -height / 2, width, height};
}

// ---- Lifecycle

void KPLImageFrameTypeHandler::hasBeenAddedToObject(KPLObject *object)
{
    Super::hasBeenAddedToObject(object);
    if (auto *content = dynamic_cast<KPLContent *>(object)) {
        // The opacity must be stored outright, because a missing value reads as 0.0 and the
        // picture would be drawn fully transparent. The blend mode -1 leaves the context's mode as
        // it is.
        setImageFraction(1.0, content);
        setBlendModeOfContent(-1, content);
    }
}

void KPLImageFrameTypeHandler::willBeRemovedFromObject(KPLObject *object)
{
    if (object) {
        // Iterates over a copy, since removeAttribute changes the object's own dictionary during
        // the loop.
        const QVariantMap attributes = object->attributes();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            if (it.key().startsWith(QLatin1String("TH:")))
                object->removeAttribute(it.key());
    }
    // The base class has its turn after the image attributes are gone, the reverse of the order in
    // hasBeenAddedToObject.
    Super::willBeRemovedFromObject(object);
}

void KPLImageFrameTypeHandler::contentHasBeenInitedWithCoder(KPLContent *content,
                                                             platform::KeyedUnarchiver &)
{
    const auto proxy = mediaProxyOfContent(content);
    // A medium read from a document is dropped when it has no type, or when it is embedded but has
    // no file name. The content then stays without a picture.
    if (proxy && (proxy->mediaUTI().isEmpty() || (proxy->type() == VRNMediaProxyEmbeddedType &&
                                                  proxy->embeddedFileName().isEmpty())))
        setMediaProxy(nullptr, content);
}

// ---- Import

QStringList KPLImageFrameTypeHandler::supportedUTIsForImport() const
{
    // The picture types the readers take, less the ones placed as PDF.
    static const QStringList types = [] {
        // Several extensions can lead to one type, as "jpg" and "jpeg" do, so duplicates are
        // skipped. Identifiers that begin with "dyn." are made up by the system for extensions it
        // does not know and are of no use for an import list.
        QStringList found;
        const QStringList pdfTypes = KPLPDFFrameTypeHandler::supportedUTIsForImportList();
        for (const QByteArray &format : QImageReader::supportedImageFormats()) {
            const QString type = platform::TypeIdentifier::identifierForFilenameExtension(
                QString::fromLatin1(format), platform::TypeImage);
            if (!type.isEmpty() && !type.startsWith(QLatin1String("dyn.")) &&
                !pdfTypes.contains(type) && !found.contains(type))
                found.append(type);
        }
        return found;
    }();
    // The list is worked out at the first call and reused afterwards.
    return types;
}

QString KPLImageFrameTypeHandler::pasteActionName() const
{
    return VRNSorvinaCore::localizedString(QStringLiteral("PasteImage"), StringsTable);
}

QString KPLImageFrameTypeHandler::importActionName() const
{
    return VRNSorvinaCore::localizedString(QStringLiteral("ImportImageFile"), StringsTable);
}

void KPLImageFrameTypeHandler::contentReadDataAtURL(KPLContent *content, const QUrl &url,
                                                    const QVariantMap &,
                                                    const ReadCompletion &completion)
{
    PLATFORM_ASSERT(!url.isEmpty(),
                    QStringLiteral("Invalid parameter not satisfying: aURL != nil"));
    PLATFORM_ASSERT(content != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aContent != nil"));
    platform::Error error;
    const auto proxy = VRNMediaProxy::proxyWithURL(url, &error);
    // The completion is optional, so it is tested before each call. It runs before this method
    // returns, and each path calls it at most once.
    if (!proxy) {
        if (completion)
            completion(false, error);
        return;
    }
    // A picture that claims more than can be drawn, or whose data cannot be
    // decoded, is refused with the reason rather than placed to draw nothing.
    if (const platform::Error refusal = proxy->pictureError(); !refusal.isNull()) {
        if (completion)
            completion(false, refusal);
        return;
    }
    // Reached after both checks, so a refused picture leaves the content's medium alone. What is
    // set is the result of mediaProxyWithProposedProxy, which need not be the proxy proposed.
    setMediaProxy(mediaProxyWithProposedProxy(proxy, content), content);
    if (completion)
        completion(true, platform::Error());
}

bool KPLImageFrameTypeHandler::setContentData(const QVariant &data, const QString &type,
                                              const QUrl &sourceURL, KPLContent *content,
                                              platform::Error *error)
{
    // A wrong kind of data or a null content returns false without filling in the error.
    if (data.typeId() != QMetaType::QByteArray || !content)
        return false;
    // Bytes that are no picture make no medium, and a picture that claims
    // more than the budget is refused from its header.
    const QByteArray bytes = data.toByteArray();
    // Empty when the data comes without a source URL; the messages below allow for that.
    const QString name = sourceURL.fileName();
    // The size is taken from the header before the pixels are touched, so an oversized picture
    // costs no decoding memory. This has to stay ahead of the steps that read the picture.
    if (const QString refusal =
            platform::pictureSizeRefusal(platform::statedPictureSize(bytes), name);
        !refusal.isEmpty()) {
        platform::setError(error, platform::Error::withDescription(platform::PlatformErrorDomain,
                                                                   platform::PictureTooLargeError,
                                                                   refusal));
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // canRead looks at the format and size at the stated dimensions. Passing both does not yet
    // prove that the pixels decode, which pictureError checks further down.
    if (!reader.canRead() || !reader.size().isValid()) {
        platform::setError(
            error, platform::corruptFileError(QStringLiteral("The data is no picture that can be "
                                                             "read: %1")
                                                  .arg(reader.errorString())));
        return false;
    }
    const auto proxy =
        VRNMediaProxy::proxyWithData(data.toByteArray(), QString(), type, sourceURL, error);
    if (!proxy)
        return false;
    // Data whose picture cannot be decoded is refused, the content as it was,
    // naming the file the data came from (the medium has a name of its own).
    if (const platform::Error refusal = proxy->pictureError(); !refusal.isNull()) {
        // Puts the source's file name in place of the medium's own in the message, so the user
        // sees a name they know. If either name is empty, the refusal is passed on as it is.
        const QString own = proxy->embeddedFileName();
        platform::setError(error, name.isEmpty() || own.isEmpty()
                                      ? refusal
                                      : platform::Error::withDescription(
                                            refusal.domain(), refusal.code(),
                                            refusal.localizedDescription().replace(own, name)));
        return false;
    }
    setMediaProxy(mediaProxyWithProposedProxy(proxy, content), content);
    return true;
}

bool KPLImageFrameTypeHandler::setContentDataAsSubContent(const QVariant &data, KPLContent *parent,
                                                          KPLContent *content,
                                                          platform::Error *error)
{
    return setSubContentMediumData(data, parent, content, error);
}

void KPLImageFrameTypeHandler::didSetContentUsingCommand(VRNCommand *command)
{
    // A threshold of zero, a negative one or NaN turns the whole adjustment off.
    const double threshold = VRNSorvinaCore::imageResolutionThreshold();
    if (!command || !(threshold > 0))
        return;
    bool warned = false;
    for (const platform::ObjectPtr &item : command->items()) {
        const auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(item);
        const auto representation = frame ? frame->contentRepresentation() : nullptr;
        const auto content = representation ? representation->content() : nullptr;
        // Leaves out items that are no frames, frames without content, and contents that another
        // handler serves.
        if (!content || content->contentTypeHandler() != this)
            continue;
        const platform::Size dpi =
            dpiForSize(representation->transformedBounds().size, content.get());
        // A picture is left alone when both axes lie above the threshold. One axis at or below it
        // is enough to go on, and a resolution that is not positive is skipped as unknown.
        if (dpi.width <= 0 || dpi.height <= 0 || (dpi.width > threshold && dpi.height > threshold))
            continue;
        // One command can place many pictures, but the warning is given once, at the first one
        // that gets scaled.
        if (!warned) {
            warned = true;
            KPLImageResolutionWarning::current()->picturesWereScaledToThreshold(threshold);
        }
        const platform::ObjectPtr target = command->target();
        platform::Error error;
        bool done = VRNAppKit::createAndProcessCommandOfClass(
            VRNScaleItemCmd::staticClass(),
            [&](const VRNCommandPtr &created, platform::Error *e) {
                auto scale = std::static_pointer_cast<VRNScaleItemCmd>(created);
                scale->setTarget(target);
                // Scaling by resolution over threshold brings both axes exactly to the threshold.
                // At a threshold of 200, a picture with 100 by 100 is scaled by 0.5, and one with
                // 300 by 100 by 1.5 and 0.5, so its width grows while its height shrinks.
                if (!scale->prepareWithItem(representation, dpi.width / threshold,
                                            dpi.height / threshold, {0, 0}, e))
                    return false;
                scale->setTransformMode(KPLTransformMode::Carry);
                return true;
            },
            &error);
        // The move runs only if the scaling succeeded, and places the scaled representation at {0,
        // 0}.
        done = done && VRNAppKit::createAndProcessCommandOfClass(
                           VRNMoveAbsoluteCmd::staticClass(),
                           [&](const VRNCommandPtr &created, platform::Error *e) {
                               auto move = std::static_pointer_cast<VRNMoveAbsoluteCmd>(created);
                               move->setTarget(target);
                               return move->prepareWithItems({representation}, {{0, 0}},
                                                             KPLTransformMode::Keep, e);
                           },
                           &error);
        // The first failure is shown and ends the loop. Pictures handled before it keep their new
        // scale, and those after it are not looked at.
        if (!done) {
            presentCommandError(error);
            return;
        }
    }
}

// ---- Drawing

void KPLImageFrameTypeHandler::drawContentsRect(const platform::Rect &, quint64 flags, int phase,
                                                KPXAbstractView *,
                                                KPLContentRepresentation *representation)
{
    // Phase 1 draws the overprint fill and nothing else, phase 0 draws the picture, and other
    // phases draw nothing.
    if (phase == 1) {
        drawOverprintFill(flags, representation);
        return;
    }
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (phase != 0 || !gc || !representation)
        return;
    const auto content = representation->content();
    // The flag lets a caller get output quality in a screen context, for instance without previews
    // or the invalid-media picture.
    const bool onScreen = gc->isDrawingToScreen() && !(flags & KPLDrawNotOnScreen);
    if (!isContentValid(content.get())) {
        // The placeholder needs a medium that is there but not valid. An empty content draws
        // nothing, and output does not show the placeholder in either case.
        if (onScreen && mediaProxyOfContent(content.get()))
            drawInvalidMediaImage(*gc, invalidMediaRect(representation));
        return;
    }
    const platform::Rect rect = representation->bounds();
    // A medium whose picture cannot be read has no size, or its preview
    // failed: the invalid-media picture tells the user on the screen.
    if (rect.width() <= 0 || rect.height() <= 0 ||
        content->cachedObjectForKey(PreviewFailedCacheKey).toBool()) {
        if (onScreen)
            drawInvalidMediaImage(*gc, invalidMediaRect(representation));
        return;
    }
    gc->setAlpha(drawingAlphaForContent(content.get()));
    const qint64 blendMode = blendModeOfContent(content.get());
    // Values outside the enumeration, -1 among them, leave the context's blend mode as it was. The
    // check has to precede the cast, which would accept a number that names no mode.
    if (blendMode >= 0 && blendMode <= qint64(platform::BlendMode::Luminosity))
        gc->setBlendMode(platform::BlendMode(blendMode));
    if (onScreen) {
        drawScreenPreview(*gc, rect, content.get());
        return;
    }
    const bool filtered = needsFilteringForContent(content.get());
    // The scaled path takes unfiltered pictures for bitmaps. If it returns false, it has drawn
    // nothing and the full picture is used below.
    if (!gc->isPDFContext() && !filtered && drawScaledForBitmap(*gc, rect, content.get()))
        return;
    platform::Image image = bitmapImageOfContent(content.get());
    if (image.isNull())
        return;
    // A JPEG read from its header is decoded only where its pixels are
    // drawn: a PDF takes its bytes as they stand, and a large PNG's rows
    // from its file (a bitmap decodes it at the size it is drawn). Pixels
    // that cannot be decoded after all draw nothing, as an unreadable
    // picture never has.
    if (filtered)
        image = platform::wholePicture(image);
    // Decoding is forced for bitmaps and for filtered pictures. An unfiltered picture for a PDF
    // skips it, so its original bytes can be embedded.
    if ((filtered || !gc->isPDFContext()) && !platform::isPictureByRows(image) &&
        !image.decodePixels())
        return;
    // Filters come after decoding because they work on pixels, and before the drawing so the
    // result is what gets placed.
    if (filtered)
        image = printedImage(image, content.get());
    unflipRect(*gc, rect);
    gc->drawImage(rect, image);
}

void KPLImageFrameTypeHandler::drawScreenPreview(platform::GraphicsContext &context,
                                                 const platform::Rect &rect, KPLContent *content)
{
    const auto proxy = mediaProxyOfContent(content);
    // The preview may be finished long after this paint, so the callback holds the content weakly
    // and does nothing if it is gone by then.
    const std::weak_ptr<KPLContent> weakContent =
        std::static_pointer_cast<KPLContent>(content->selfObject());
    // At most MaximumScreenPreviewSide pixels: a picture larger than the
    // screen shows, zoomed in, is shown from that (drawn at every paint, a
    // preview of the whole picture at full size would cost seconds).
    QImage preview = VRNMediaPreviewCache::sharedCache().previewForMediaProxy(
        proxy, std::min(deviceLongSide(context, rect), MaximumScreenPreviewSide),
        [weakContent](const QImage &made) {
            if (const auto owner = weakContent.lock()) {
                // A null result marks the content as failed. The change notice after it leads to
                // another paint, in which drawContentsRect shows the invalid-media picture.
                if (made.isNull())
                    owner->setCachedObject(true, PreviewFailedCacheKey);
                owner->informOwnersAboutChange();
            }
        });
    // While the preview is decoded, the medium's thumbnail stands in when it
    // has one (drawing never waits for a decode).
    if (preview.isNull())
        preview = proxy->decodedThumbnail();
    // Neither a preview nor a thumbnail is there yet, so this paint leaves the area empty. The
    // callback's notice brings the next one.
    if (preview.isNull())
        return;
    // The cached preview stays unfiltered, as it belongs to the medium, which other contents may
    // share with other settings. The corrections go on this content's copy.
    if (needsFilteringForContent(content))
        preview = filteredPreview(preview, content);
    unflipRect(context, rect);
    context.drawImage(rect, platform::Image::fromQImage(preview));
}

// True means that the picture is dealt with, including the case where none of it shows. False
// sends the caller on to the full picture.
bool KPLImageFrameTypeHandler::drawScaledForBitmap(platform::GraphicsContext &context,
                                                   const platform::Rect &rect, KPLContent *content)
{
    // A bitmap holds the picture at its own resolution, and only the part
    // its clip shows: a larger picture is decoded at that size (by rows),
    // never whole. The first picture of the file only; a picture the bitmap
    // shows whole at full size or more keeps the full reader (profiles,
    // CMYK, 16 bits).
    const auto proxy = mediaProxyOfContent(content);
    const qint64 pixelsWide = proxy ? proxy->pixelWidth() : 0;
    const qint64 pixelsHigh = proxy ? proxy->pixelHeight() : 0;
    // The readers used below deliver the first picture of the file, so a content that selected a
    // later one must take the full path.
    if (!proxy || pixelsWide <= 0 || pixelsHigh <= 0 || rect.isEmpty() ||
        indexOfSelectedImageRepresentationOfContent(content) > 0)
        return false;
    // unflipRect changes the context's coordinates, so each return from here on has to restore the
    // state first.
    context.saveGState();
    unflipRect(context, rect);
    // The part of the picture the clip shows, in whole pixels (rows counted
    // from the top, which is drawn at the rectangle's top).
    // (PNG files only: they are read by rows and have no orientation tag.)
    const platform::Rect clip = context.clipBoundingBox();
    const bool byRows = proxy->mediaUTI() == platform::TypePNG;
    // For types other than PNG the whole rectangle counts as visible, so the region below covers
    // the full picture.
    const platform::Rect visible = clip.isEmpty() || !byRows ? rect : rect.intersected(clip);
    // Edges are rounded outwards so that pixels cut by the clip are included. For a picture 1000
    // pixels wide in a rectangle 100 wide, a visible span from 33.33 to 50.01 gives columns 333 to
    // 501.
    const int x0 = int(std::floor((visible.minX() - rect.minX()) / rect.width() * pixelsWide));
    const int x1 = int(std::ceil((visible.maxX() - rect.minX()) / rect.width() * pixelsWide));
    // Rows count from the top while y grows upwards, hence the distance from maxY. With a height
    // of 100 for 1000 rows, a visible top at 80 starts at row 200.
    const int y0 = int(std::floor((rect.maxY() - visible.maxY()) / rect.height() * pixelsHigh));
    const int y1 = int(std::ceil((rect.maxY() - visible.minY()) / rect.height() * pixelsHigh));
    // Clips the outward rounding to the picture, so the reader is not asked for pixels beyond its
    // edges.
    const QRect region =
        QRect(x0, y0, x1 - x0, y1 - y0) & QRect(0, 0, int(pixelsWide), int(pixelsHigh));
    if (visible.isEmpty() || region.isEmpty()) {
        context.restoreGState();
        return true; // nothing of it shows
    }
    // The target follows the whole-pixel region, not the clip; otherwise the rounded-out pixels
    // would be squeezed and shifted. QRect's bottom is the last row inside, hence the + 1: rows
    // 200 to 499 of 1000 in a rectangle from 0 to 100 are drawn from y 50 to 80.
    const platform::Rect part(rect.minX() + rect.width() * region.left() / pixelsWide,
                              rect.maxY() - rect.height() * (region.bottom() + 1) / pixelsHigh,
                              rect.width() * region.width() / pixelsWide,
                              rect.height() * region.height() / pixelsHigh);
    const int longSide = deviceLongSide(context, part);
    const bool whole = region == QRect(0, 0, int(pixelsWide), int(pixelsHigh));
    // The full reader takes over when the complete picture is shown at its own size or larger,
    // since scaling down would gain nothing. A visible part goes on to the region reader
    // regardless of its scale.
    if (longSide <= 0 || (whole && std::max(pixelsWide, pixelsHigh) <= longSide)) {
        context.restoreGState();
        return false;
    }
    // The complete picture comes from the shared preview cache. A part depends on the clip of this
    // one drawing, so it is read straight from the file's data.
    const QImage picture =
        whole ? VRNMediaPreviewCache::sharedCache().previewForOutput(proxy, longSide)
              : platform::readScaledPicture(proxy->data(), longSide, proxy->embeddedFileName(),
                                            nullptr, region);
    if (!picture.isNull())
        context.drawImage(part, platform::Image::fromQImage(picture));
    context.restoreGState();
    // A failed read has drawn nothing, so the caller still gets its chance with the full reader.
    return !picture.isNull();
}

platform::Rect KPLImageFrameTypeHandler::invalidMediaRect(KPLContentRepresentation *representation)
{
    const platform::Rect bounds = representation->bounds();
    if (bounds.width() > 0 && bounds.height() > 0)
        return bounds;
    // A medium without size: the frame's extent, in the representation's space.
    const auto frame = representation->shapeRepresentation();
    if (!frame)
        return {};
    const platform::Rect outline = frame->bounds();
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    // All four corners are transformed because the representation may be rotated, and two opposite
    // ones would then not give the full extent.
    for (const platform::Point &corner :
         {outline.origin, platform::Point(outline.maxX(), outline.minY()),
          platform::Point(outline.minX(), outline.maxY()),
          platform::Point(outline.maxX(), outline.maxY())}) {
        const platform::Point p = representation->inverseTransformPoint(corner);
        // The first corner sets the limits. Starting from the zeros above would stretch the
        // rectangle to the origin even when the frame lies elsewhere.
        minX = first ? p.x : std::min(minX, p.x);
        minY = first ? p.y : std::min(minY, p.y);
        maxX = first ? p.x : std::max(maxX, p.x);
        maxY = first ? p.y : std::max(maxY, p.y);
        first = false;
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

void KPLImageFrameTypeHandler::drawInvalidMediaImage(platform::GraphicsContext &context,
                                                     const platform::Rect &rect)
{
    const platform::Image &picture = invalidMediaPicture();
    if (picture.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return;
    // The picture keeps its proportions, centred in the rectangle.
    const double scale = std::min(rect.width() / picture.width(), rect.height() / picture.height());
    const platform::Size size(picture.width() * scale, picture.height() * scale);
    const platform::Rect target(rect.midX() - size.width / 2, rect.midY() - size.height / 2,
                                size.width, size.height);
    // Saved and restored because unflipRect alters the coordinates, which the caller's later
    // drawing must not inherit.
    context.saveGState();
    unflipRect(context, target);
    context.drawImage(target, picture);
    context.restoreGState();
}
