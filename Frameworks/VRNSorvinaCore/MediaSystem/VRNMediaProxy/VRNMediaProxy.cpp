/*
 * Keeps one medium of a document as bytes in memory, as an entry in the document package or as a
 * link to an outside file, and answers for its bytes, properties, thumbnail and state. Creation
 * starts in memory; embed() and unembed() move the medium into and out of the package. A change of
 * bytes refreshes the properties, clears the caches and raises the data version, by which late
 * answers from workers are recognised and dropped. The recursive m_lock guards the shared fields,
 * so methods can call each other while holding it. The outside file is remembered as a bookmark,
 * resolved once and cached.
 */
#include "VRNMediaProxy.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "VRNSorvinaCore.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotification.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"

#include "Foundation/Bundle.h"
#include "Foundation/Notification.h"
#include "Foundation/NotificationQueue.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/RegularFile.h"
#include "Foundation/Threading.h"
#include "Foundation/TypeIdentifier.h"
#include "Graphics/PictureReading.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/FileReadError.h"
#include "Runtime/Log.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <limits>
#include <optional>
#include <thread>

// Derived values are tied here to the stored ones they depend on, so a setter announces just its
// own key: a change of bookmarkIsStale, for instance, also concerns observers of
// hasAccessibleBookmark. A new derived value needs its entry here.
PLATFORM_DEFINE_CLASS(VRNMediaProxy, [](platform::Class &c) {
    c.addKeyPathsAffecting(QStringLiteral("fileName"),
                           {QStringLiteral("embeddedFileName"), QStringLiteral("embeddedFileURL"),
                            QStringLiteral("resolvedBookmarkURL")});
    c.addKeyPathsAffecting(QStringLiteral("fileURL"), {QStringLiteral("embeddedFileURL"),
                                                       QStringLiteral("resolvedBookmarkURL")});
    c.addKeyPathsAffecting(QStringLiteral("data"), {QStringLiteral("embeddedFileURL"),
                                                    QStringLiteral("resolvedBookmarkURL")});
    c.addKeyPathsAffecting(
        QStringLiteral("hasAccessibleBookmark"),
        {QStringLiteral("bookmarkIsStale"), QStringLiteral("resolvedBookmarkURL")});
    c.addProperty(QStringLiteral("dataVersion"), &VRNMediaProxy::dataVersion);
    c.addProperty(QStringLiteral("mediaState"), &VRNMediaProxy::mediaState);
    c.addProperty(QStringLiteral("mediaWarnings"), &VRNMediaProxy::mediaWarnings);
    c.addProperty(QStringLiteral("fileName"), &VRNMediaProxy::fileName);
    c.addProperty(QStringLiteral("mediaProperties"), &VRNMediaProxy::mediaProperties);
    c.addProperty(QStringLiteral("embeddedFileName"), &VRNMediaProxy::embeddedFileName);
})

const QString VRNMediaPropertyFileName = QStringLiteral("FileName");
const QString VRNMediaPropertyFileSize = QStringLiteral("FileSize");
const QString VRNMediaPropertyFileUTI = QStringLiteral("FileUTI");
const QString VRNMediaPropertyOriginalFilePath = QStringLiteral("OriginalFilePath");
// The value under this key is a map of its own with the image property keys below. It is replaced
// as a whole, so no figure of an earlier picture lingers in it.
const QString VRNMediaPropertyImageProperties = QStringLiteral("CGImageProperties");
const QString VRNMediaPropertyModificationDate = QStringLiteral("ModificationDate");
const QString VRNMediaPropertyCreationDate = QStringLiteral("CreationDate");
const QStringList VRNMediaProperties = {
    VRNMediaPropertyFileName,        VRNMediaPropertyFileSize,
    VRNMediaPropertyFileUTI,         VRNMediaPropertyOriginalFilePath,
    VRNMediaPropertyImageProperties, VRNMediaPropertyModificationDate,
    VRNMediaPropertyCreationDate};
// Width and height are those of the picture as shown, after its orientation tag is applied.
const QString VRNImagePropertyPixelWidth = QStringLiteral("PixelWidth");
const QString VRNImagePropertyPixelHeight = QStringLiteral("PixelHeight");
const QString VRNImagePropertyDPIWidth = QStringLiteral("DPIWidth");
const QString VRNImagePropertyDPIHeight = QStringLiteral("DPIHeight");
const QString VRNImagePropertyColorModel = QStringLiteral("ColorModel");
const QString VRNInvalidMediaImage = QStringLiteral("InvalidMediaImage.pdf");
const QString VRNMediaProxyPathsResource = QStringLiteral("Paths");

namespace {

constexpr int ThumbnailSize = 128;
// Also the resolution assumed for a picture that states none, which makes one pixel one point.
constexpr double PointsPerInch = 72;
// The resolution at which preferredSizeWithProposedSize() places pictures, whatever the file
// itself states.
constexpr double PreferredPixelsPerInch = 300;
constexpr double MetersPerInch = 0.0254;
// What Qt's readers leave in an image whose file states no resolution.
constexpr int UnstatedDotsPerMeter = 3780;
// How much of a file is searched for its stated resolution.
constexpr qint64 HeadSize = 64 * 1024;

// A bookmark is a small JSON object with these keys; resolving it goes by the URL.
const QString BookmarkURLKey = QStringLiteral("URL");
const QString BookmarkTypeKey = QStringLiteral("type");

using Guard = std::lock_guard<std::recursive_mutex>;

// The constant exists for its initialiser, which registers the class with the unarchiver during
// static initialisation, before a document can be read.
[[maybe_unused]] const bool registeredMediaProxyClass = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNMediaProxy::staticClass());
    return true;
}();

// An empty path stands for "not a local file", which the callers test for.
QString localFilePath(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// A folder is not reachable in this sense, nor is a file that may not be read.
bool isReachableFile(const QUrl &url)
{
    const QString path = localFilePath(url);
    return !path.isEmpty() && QFileInfo(path).isFile() && QFileInfo(path).isReadable();
}

// The worker on which embedded media are compared with their source files,
// one at a time, so that opening a document never waits for those reads.
platform::OperationQueue &sourceComparisonQueue()
{
    // The queue is never deleted, so a comparison still running at exit does not meet a destroyed
    // queue.
    static platform::OperationQueue *queue = [] {
        auto *made = new platform::OperationQueue;
        made->setName(QStringLiteral("Media source comparison"));
        made->setMaxConcurrentOperationCount(1);
        return made;
    }();
    return *queue;
}

} // namespace

// Waits for the file comparisons alone. Their answers are passed on to the main thread and may
// arrive after this returns, and a comparison still to be queued by a later main-thread turn is
// not covered.
void VRNMediaProxy::waitForSourceComparisons()
{
    sourceComparisonQueue().waitUntilAllOperationsAreFinished();
}

// Looks for the picture once and keeps the answer, including an empty one, so the warning is
// logged a single time. The bundle is asked for InvalidMediaImage.pdf first, then for
// InvalidMediaImage with the extension svg.
QString VRNMediaProxy::invalidMediaImageFilePath()
{
    static const QString path = [] {
        const platform::BundlePtr bundle = VRNSorvinaCore::bundle();
        QString found;
        if (bundle) {
            found = bundle->pathForResource(VRNInvalidMediaImage, QString());
            if (found.isEmpty())
                found = bundle->pathForResource(QFileInfo(VRNInvalidMediaImage).completeBaseName(),
                                                QStringLiteral("svg"));
        }
        if (found.isEmpty())
            platform::log(QStringLiteral("Warning: VRNMediaProxy could not find error image "
                                         "atURL (%1).")
                              .arg(VRNInvalidMediaImage));
        return found;
    }();
    return path;
}

namespace {

// The image is null when the bundle has no such picture, so callers can still end up with nothing
// to draw.
QImage invalidMediaImage()
{
    const QString path = VRNMediaProxy::invalidMediaImageFilePath();
    return path.isEmpty() ? QImage() : QImage(path);
}

// The resolution a PNG (pHYs) or JPEG (JFIF density) file states in its
// first bytes, in pixels per inch; empty when it states none. Readers give
// the resolution of the picture they decode, which a scaled decode scales
// and rounds, so the file's own figure is read here.
std::optional<std::pair<double, double>> statedResolution(const QByteArray &head)
{
    // Reads four bytes, most significant first: 00 00 2E 23 gives 11811. It checks no bounds, so
    // each caller must have made sure that the four bytes lie within the head.
    const auto bigEndian32 = [&head](qsizetype at) {
        return (quint32(quint8(head[at])) << 24) | (quint32(quint8(head[at + 1])) << 16) |
               (quint32(quint8(head[at + 2])) << 8) | quint32(quint8(head[at + 3]));
    };
    if (head.startsWith("\x89PNG\r\n\x1a\n")) {
        // After the 8-byte signature a PNG is a row of chunks: four bytes of length, four of kind,
        // the data, four of checksum. The loop condition guarantees that length and kind can be
        // read.
        for (qsizetype at = 8; at + 8 <= head.size();) {
            const quint32 length = bigEndian32(at);
            const QByteArray kind = head.mid(at + 4, 4);
            // The chunk holds nine bytes: pixels per unit across, then down, four bytes each, and
            // the unit. From the chunk's start these lie at 8, 12 and 16, and all nine must be
            // within the head.
            if (kind == "pHYs" && length >= 9 && at + 8 + 9 <= head.size()) {
                if (quint8(head[at + 16]) != 1) // unit: metre
                    return std::nullopt;
                // 11811 pixels per metre times 0.0254 gives 299.9994 pixels per inch.
                return std::pair{bigEndian32(at + 8) * MetersPerInch,
                                 bigEndian32(at + 12) * MetersPerInch};
            }
            // The resolution has to stand before the picture data, so reaching IDAT ends the
            // search. A chunk longer than the whole head leads past it, and stopping here also
            // keeps a huge length out of the addition below.
            if (kind == "IDAT" || length > quint32(head.size()))
                return std::nullopt;
            // The 12 covers length, kind and checksum: a first chunk with 13 data bytes moves the
            // position from 8 to 33.
            at += 12 + qsizetype(length);
        }
        return std::nullopt;
    }
    // The JFIF segment follows the two-byte start marker directly, with its identifier at byte 6.
    // The explicit length of 5 keeps the closing zero byte in the comparison, and the size test
    // covers the reads up to byte 17.
    if (head.startsWith("\xff\xd8") && head.size() >= 20 &&
        head.mid(6, 5) == QByteArray("JFIF\0", 5)) {
        // Past the identifier and two version bytes come the unit at 13, the horizontal density at
        // 14 and the vertical one at 16.
        const int unit = quint8(head[13]);
        const double x = (quint8(head[14]) << 8) | quint8(head[15]);
        const double y = (quint8(head[16]) << 8) | quint8(head[17]);
        // Unit 0 means that the two numbers give just a pixel aspect ratio, not a resolution.
        if (unit == 0 || x <= 0 || y <= 0)
            return std::nullopt;
        // Unit 1 is dots per inch; otherwise the figure is taken per centimetre, so 118 becomes
        // 118 * 2.54 = 299.72.
        return unit == 1 ? std::pair{x, y} : std::pair{x * 2.54, y * 2.54};
    }
    return std::nullopt;
}

// Properties of image 0 and a thumbnail (when wanted) of what the reader
// reads; empty when it reads no picture.
// The thumbnail is decoded from bytes at its own size (a picture is never
// decoded whole for it); a picture that claims more pixels than the budget,
// or whose data cannot be decoded, fills *failure (naming the file).
QVariantMap readImageProperties(QImageReader &reader, QImage *thumbnail, const QByteArray *head,
                                const QByteArray &bytes, const QString &name,
                                platform::Error *failure)
{
    reader.setAutoTransform(true);
    // Both sizes are kept: a picture stored as 4000 by 3000 with a quarter-turn tag is shown as
    // 3000 by 4000, and the properties, the size check and the scale factors go by the shown size.
    QSize size = reader.size();
    // The reader states the stored size: a picture that its orientation tag
    // turns a quarter shows the other way round.
    QSize shown = reader.transformation() & QImageIOHandler::TransformationRotate90
                      ? size.transposed()
                      : size;
    if (!size.isValid() || size.isEmpty()) {
        // A header the reader will not state (a PNG claiming more than it
        // decodes) still states its size.
        size = shown = platform::statedPictureSize(bytes);
        if (!size.isValid() || size.isEmpty())
            return {};
    }
    // The size is recorded before anything can fail, so a picture that is refused or cannot be
    // decoded still has its dimensions.
    QVariantMap properties{{VRNImagePropertyPixelWidth, qint64(shown.width())},
                           {VRNImagePropertyPixelHeight, qint64(shown.height())}};
    if (const QString refusal = platform::pictureSizeRefusal(shown, name); !refusal.isEmpty()) {
        // Nothing of it is decoded.
        platform::setError(failure, platform::Error::withDescription(platform::PlatformErrorDomain,
                                                                     platform::PictureTooLargeError,
                                                                     refusal));
        return properties;
    }
    // JPEG and PNG files state their resolution in their head and their
    // colour model in their header: with no thumbnail to make, nothing of the
    // picture is decoded (a palette can hold greys only: it is decoded).
    const bool statesItsOwn = head && (head->startsWith("\x89PNG") || head->startsWith("\xff\xd8"));
    // An invalid format means that the picture must be decoded: a thumbnail is wanted, the file is
    // neither PNG nor JPEG, or the reader cannot tell the format from the header.
    const QImage::Format headerFormat =
        thumbnail || !statesItsOwn ? QImage::Format_Invalid : reader.imageFormat();
    if (headerFormat != QImage::Format_Invalid && headerFormat != QImage::Format_Indexed8) {
        // With no stated resolution the two keys are left out, and DPIWidth() and DPIHeight()
        // answer 72.
        if (const auto stated = statedResolution(*head)) {
            properties.insert(VRNImagePropertyDPIWidth, stated->first);
            properties.insert(VRNImagePropertyDPIHeight, stated->second);
        }
        // One-bit pictures count as grey too.
        const bool grey = headerFormat == QImage::Format_Grayscale8 ||
                          headerFormat == QImage::Format_Grayscale16 ||
                          headerFormat == QImage::Format_Mono ||
                          headerFormat == QImage::Format_MonoLSB;
        properties.insert(VRNImagePropertyColorModel,
                          grey ? QStringLiteral("Gray") : QStringLiteral("RGB"));
        return properties;
    }
    // The resolution comes with the decoded picture; a small one is decoded
    // (JPEG decodes scaled, PNG by rows, the others scale after decoding).
    platform::Error decodeError;
    // Decoded even when no thumbnail is wanted, because for these files the resolution and colour
    // model can be learned only from a decoded picture.
    const QImage small = platform::readScaledPicture(bytes, ThumbnailSize, name, &decodeError);
    if (small.isNull())
        platform::setError(failure, decodeError);
    if (!small.isNull()) {
        // Readers scale the resolution with the picture (and round it); the
        // file's own figure is used when the file states one.
        const double scaleX = double(shown.width()) / small.width();
        const double scaleY = double(shown.height()) / small.height();
        // The head is searched again here because this branch also handles PNG and JPEG files when
        // a thumbnail is wanted.
        const auto stated = head ? statedResolution(*head) : std::nullopt;
        // For a PNG or JPEG, finding nothing in the head means that the file states nothing. The
        // reader's figure would then be a default and must not be recorded as the file's own.
        const bool readsItsOwn = statesItsOwn;
        // For other formats the reader's figure is scaled back and compared with the default of
        // 3780, allowing for rounding. At a scale of 10, a small picture with 379 dots per metre
        // gives 3790, which is 10 away and within the margin of 20, so it counts as unstated.
        if (stated) {
            properties.insert(VRNImagePropertyDPIWidth, stated->first);
            properties.insert(VRNImagePropertyDPIHeight, stated->second);
        } else if (!readsItsOwn &&
                   std::abs(small.dotsPerMeterX() * scaleX - UnstatedDotsPerMeter) > 2 * scaleX &&
                   small.dotsPerMeterX() > 0 && small.dotsPerMeterY() > 0) {
            // A picture 1280 wide and decoded at 128 has a scale of 10: 1181 dots per metre in the
            // small one give 1181 * 10 * 0.0254, about 299.97 pixels per inch.
            properties.insert(VRNImagePropertyDPIWidth,
                              small.dotsPerMeterX() * scaleX * MetersPerInch);
            properties.insert(VRNImagePropertyDPIHeight,
                              small.dotsPerMeterY() * scaleY * MetersPerInch);
        }
        // This goes by the decoded pixels, so a colour file that holds only greys counts as Gray,
        // while the header branch above goes by the pixel format alone.
        properties.insert(VRNImagePropertyColorModel,
                          small.isGrayscale() ? QStringLiteral("Gray") : QStringLiteral("RGB"));
        if (thumbnail)
            *thumbnail = small;
    }
    return properties;
}

} // namespace

// Ends the file watch first, since the watcher's entry is keyed by this object's address, and then
// disposes of the queue without waiting for it.
VRNMediaProxy::~VRNMediaProxy()
{
    unregisterAsFilePresenter();
    std::shared_ptr<platform::OperationQueue> queue;
    {
        // The queue is taken out under the lock but dealt with outside it, so running work that
        // needs the lock is not held up.
        std::lock_guard guard(m_lock);
        queue = std::move(m_operationQueue);
    }
    if (queue) {
        // Work not started is dropped. The queue waits for running work as
        // it goes, which may be where the proxy's last reference was let
        // go: it goes on a thread of its own.
        queue->cancelAllOperations();
        // The queue's last reference moves into the new thread, which does the waiting in place of
        // the thread that destroys the proxy.
        std::thread([queue = std::move(queue)]() mutable { queue.reset(); }).detach();
    }
}

// The queue is made on first use, so a proxy without background work has none. The reference is
// good only as long as the proxy lives.
platform::OperationQueue &VRNMediaProxy::operationQueue()
{
    std::lock_guard guard(m_lock);
    if (!m_operationQueue)
        m_operationQueue = std::make_shared<platform::OperationQueue>();
    return *m_operationQueue;
}

// Does not create a queue just to cancel nothing.
void VRNMediaProxy::cancelAllOperations()
{
    std::lock_guard guard(m_lock);
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

// The document comes first, so that changes are announced where the medium belongs. A proxy
// without a document, or whose document provides no centre, falls back to the application, and
// null means that there is neither.
platform::ObjectPtr VRNMediaProxy::modelChangeNotificationCenterProvider() const
{
    platform::ObjectPtr document = this->document();
    if (platform::cachedCast<VRNModelChangeNotificationCenterProvider>(document.get()))
        return document;
    platform::ObjectPtr application = VRNAppKit::application();
    if (platform::cachedCast<VRNModelChangeNotificationCenterProvider>(application.get()))
        return application;
    return nullptr;
}

// Coalescing is turned off, so two changes of the same name in a row are posted as two notices.
// Without a provider the change is logged and dropped.
void VRNMediaProxy::postModelChangeNotificationWithName(const QString &name,
                                                        const QVariantMap &userInfo)
{
    if (!VRNModelChangeNotification::postNamedChange(modelChangeNotificationCenterProvider(), name,
                                                     shared_from_this(), userInfo,
                                                     platform::NotificationNoCoalescing))
        platform::log(QStringLiteral("Warning: KPLObject Cannot send model change note. No "
                                     "notification center provider found."));
}

// ---- Creation

QString VRNMediaProxy::safeFileName(const QString &name)
{
    // Keeps what follows the last slash: "../a/b.png" becomes "b.png", while "a/", ".." and a name
    // with a null character become empty. Callers either use the result or compare it with the
    // input, which lets plain names alone pass.
    QString last = name.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") ||
        last.contains(QChar(0)))
        return {};
    return last;
}

std::shared_ptr<VRNMediaProxy>
VRNMediaProxy::proxyWithData(const QByteArray &data, const QString &proposedFileName,
                             const QString &fileUTI, const QUrl &sourceURL, platform::Error *error)
{
    // A name that cannot be used is replaced by a random one, since the medium needs a name to be
    // embedded later.
    QString name = safeFileName(proposedFileName);
    if (name.isEmpty())
        name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // A name without a suffix gets the one its type prefers: "photo" of a PNG type becomes
    // "photo.png". A suffix already there is kept, even if it does not fit the type.
    if (QFileInfo(name).suffix().isEmpty() && !fileUTI.isEmpty()) {
        const QString extension = platform::TypeIdentifier::preferredFilenameExtension(fileUTI);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
    }
    return proxyWithFileWrapper(platform::FileWrapper::regularFile(data, name), fileUTI, sourceURL,
                                error);
}

// Builds an in-memory proxy around the wrapper itself, not a copy of it, and may rename it. A
// local source is bookmarked and watched, and the result is null when it cannot be bookmarked; a
// remote source is just remembered. The wrapper must not be null and needs a preferred name.
std::shared_ptr<VRNMediaProxy>
VRNMediaProxy::proxyWithFileWrapper(const platform::FileWrapperPtr &wrapper, const QString &fileUTI,
                                    const QUrl &sourceURL, platform::Error *error)
{
    PLATFORM_ASSERT(wrapper != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aFileWrapper != nil"));
    PLATFORM_ASSERT(!wrapper->preferredFilename().isEmpty(),
                    QStringLiteral("No preferred file name specified!"));
    auto proxy = platform::create<VRNMediaProxy>();
    proxy->initAsInMemory(wrapper, fileUTI);
    if (sourceURL.isLocalFile()) {
        const QByteArray bookmark = bookmarkDataForURL(sourceURL, error);
        if (bookmark.isEmpty())
            return nullptr;
        // The bookmark has to be in place before the calls below: the watch asks for the file it
        // leads to, and the image properties are read through fileURL(), which for an in-memory
        // medium is the bookmarked file.
        proxy->m_bookmarkData = bookmark;
        proxy->registerAsFilePresenter();
        proxy->updateImagePropertiesWithContentChanged(true);
        proxy->updateMediaPropertiesFromURL(sourceURL);
        proxy->updateImageResourcesOfFileURL(sourceURL);
    } else {
        // There is no local file to read here, so the properties come from the wrapper's own
        // bytes.
        proxy->m_sourceURL = sourceURL;
        proxy->readImagePropertiesFromData(wrapper->regularFileContents(), true);
        proxy->updateMediaPropertiesFromWrapper(wrapper);
    }
    proxy->updateMediaState();
    return proxy;
}

// Reads the file into memory and goes on as proxyWithFileWrapper() does, with the file as source.
// The document's medium is thus a copy that stays usable when the file later goes away.
std::shared_ptr<VRNMediaProxy> VRNMediaProxy::proxyWithURL(const QUrl &url, platform::Error *error)
{
    const QString path = localFilePath(url);
    const QString type =
        path.isEmpty() ? QString() : platform::TypeIdentifier::identifierForPath(path);
    // A folder or a file of no known type is turned away before anything is read.
    if (type.isEmpty() || !QFileInfo(path).isFile()) {
        platform::setError(error, platform::Error::withDescription(
                                      platform::PlatformErrorDomain, platform::FileNoSuchFileError,
                                      QStringLiteral("The file “%1” cannot be placed: it is not "
                                                     "a readable file.")
                                          .arg(url.toDisplayString())));
        return nullptr;
    }
    platform::Error readError;
    const platform::FileWrapperPtr wrapper = platform::FileWrapper::readFromPath(path, &readError);
    if (!wrapper || !wrapper->isRegularFile()) {
        platform::setError(error, readError);
        return nullptr;
    }
    // The preferred name is set from the path, because proxyWithFileWrapper() insists on one.
    wrapper->setPreferredFilename(QFileInfo(path).fileName());
    return proxyWithFileWrapper(wrapper, type, url, error);
}

// Gives the wrapper and the proxy the same cleaned name. embed() relies on a usable one, so an
// unusable name is replaced by a random one.
void VRNMediaProxy::initAsInMemory(const platform::FileWrapperPtr &wrapper, const QString &fileUTI)
{
    m_type = VRNMediaProxyInMemoryType;
    m_mediaUTI = fileUTI;
    m_inMemoryWrapper = wrapper;
    QString name = safeFileName(wrapper->preferredFilename());
    if (name.isEmpty())
        name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    wrapper->setPreferredFilename(name);
    m_embeddedFileName = name;
}

// The copy shares the in-memory wrapper, which is why embed() gives the package a wrapper of its
// own. The UUID, thumbnail, caches, usage count and file watch are not carried over.
std::shared_ptr<VRNMediaProxy> VRNMediaProxy::copy() const
{
    Guard guard(m_lock);
    auto proxy = platform::create<VRNMediaProxy>();
    proxy->m_type = m_type;
    proxy->m_mediaUTI = m_mediaUTI;
    proxy->m_embeddedFileName = m_embeddedFileName;
    proxy->m_bookmarkData = m_bookmarkData;
    proxy->m_sourceURL = m_sourceURL;
    proxy->m_mediaProperties = m_mediaProperties;
    proxy->m_document = m_document;
    proxy->m_inMemoryWrapper = m_inMemoryWrapper;
    return proxy;
}

platform::ObjectPtr VRNMediaProxy::copyWithZone(void *, QORReferenceTable &, QORCopySpec copySpec,
                                                QORCopySpec)
{
    // For these two copy specs the object graph shares the proxy; for the others it gets a copy.
    if (copySpec == 1 || copySpec == 4)
        return shared_from_this();
    return copy();
}

// ---- Identity and versions

QString VRNMediaProxy::UUID() const
{
    Guard guard(m_lock);
    // Worked out on first request and then kept. With a bookmark it is the source file's
    // normalised URL, so two proxies of one file have the same UUID; without one it is random.
    if (m_uuid.isEmpty()) {
        bool stale = true;
        // The bookmark is resolved directly here, not through resolvedBookmarkURL(), so asking for
        // the identity sends no notices and changes no state. The stale result is ignored: a file
        // that is gone still identifies its medium.
        const QUrl resolved =
            m_bookmarkData.isEmpty() ? QUrl() : URLByResolvingBookmarkData(m_bookmarkData, &stale);
        m_uuid = resolved.isValid() ? resolved.adjusted(QUrl::NormalizePathSegments).toString()
                                    : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    }
    return m_uuid;
}

void VRNMediaProxy::increaseDataVersion()
{
    // The version rises whenever the bytes change. updateMediaWarnings() remembers it and drops a
    // comparison whose version is no longer current.
    willChangeValueForKey(QStringLiteral("dataVersion"));
    {
        Guard guard(m_lock);
        ++m_dataVersion;
    }
    didChangeValueForKey(QStringLiteral("dataVersion"));
}

void VRNMediaProxy::addMediaWarnings(quint64 warnings)
{
    // Warnings are bits, and observers are told only when a bit is new: with 5 set, adding 4 gives
    // 5 again and nothing is sent.
    if ((m_mediaWarnings | warnings) == m_mediaWarnings)
        return;
    willChangeValueForKey(QStringLiteral("mediaWarnings"));
    m_mediaWarnings |= warnings;
    didChangeValueForKey(QStringLiteral("mediaWarnings"));
}

void VRNMediaProxy::removeMediaWarnings(quint64 warnings)
{
    // The mirror of adding: with 5 set, removing 4 leaves 1 and is announced, while removing 2
    // changes nothing.
    if ((m_mediaWarnings & ~warnings) == m_mediaWarnings)
        return;
    willChangeValueForKey(QStringLiteral("mediaWarnings"));
    m_mediaWarnings &= ~warnings;
    didChangeValueForKey(QStringLiteral("mediaWarnings"));
}

// ---- Accessors

void VRNMediaProxy::setDocument(const std::shared_ptr<VRNDocument> &document)
{
    Guard guard(m_lock);
    m_document = document;
}

platform::FileWrapperPtr VRNMediaProxy::packageWrapper() const
{
    const auto owner = document();
    return owner ? owner->documentFileWrapper() : nullptr;
}

// ---- The medium

QString VRNMediaProxy::fileName() const
{
    Guard guard(m_lock);
    // The texts in exclamation marks are for display and say why there is no name. They must not
    // be used to look up a file.
    switch (m_type) {
    case VRNMediaProxyEmbeddedType: {
        // The package entry is asked first; a medium whose entry is not found may still be present
        // as a file on disk.
        const platform::FileWrapperPtr entry = fileWrapperForEmbeddedMediaFoundIn(nullptr);
        if (entry)
            return m_embeddedFileName;
        const QUrl url = embeddedFileURL();
        return url.isValid() ? QFileInfo(url.toLocalFile()).fileName()
                             : QStringLiteral("!Untitled!");
    }
    case VRNMediaProxyLinkType: {
        // Resolving the bookmark fills a cache and can send notices, hence the cast in a const
        // method.
        auto *self = const_cast<VRNMediaProxy *>(this);
        const QUrl url = self->resolvedBookmarkURL();
        if (!url.isValid())
            return QStringLiteral("!Invalid URL!");
        if (m_bookmarkIsStale)
            return QStringLiteral("!Bookmark is stale!");
        const QString name = QFileInfo(url.toLocalFile()).fileName();
        return name.isEmpty() ? QStringLiteral("!Invalid URL!") : name;
    }
    case VRNMediaProxyInMemoryType:
        return m_embeddedFileName.isEmpty() ? QStringLiteral("[???]") : m_embeddedFileName;
    default:
        return QStringLiteral("!Invalid file name!");
    }
}

// Gives the file behind the medium, or an empty URL when there is none to be reached. For an
// in-memory medium this is the source it came from, whose contents may differ from the bytes held;
// pasteboardFileURL() leaves that case out for this reason.
QUrl VRNMediaProxy::fileURL() const
{
    Guard guard(m_lock);
    auto *self = const_cast<VRNMediaProxy *>(this);
    switch (m_type) {
    case VRNMediaProxyEmbeddedType:
        return embeddedFileURL();
    case VRNMediaProxyLinkType: {
        // Resolving sets the stale flag, so it has to come before the test on the next line. A
        // stale bookmark can still give a valid URL, which is why the flag is needed.
        const QUrl url = self->resolvedBookmarkURL();
        return m_bookmarkIsStale ? QUrl() : url;
    }
    case VRNMediaProxyInMemoryType:
        if (!m_bookmarkData.isEmpty()) {
            const QUrl url = self->resolvedBookmarkURL();
            return m_bookmarkIsStale ? QUrl() : url;
        }
        return {};
    default:
        return {};
    }
}

// An empty result stands for a missing or unreadable medium as well as for an empty file; the
// reason goes to the log only. For a link the file is read again at each call, so keep the result
// instead of asking twice.
QByteArray VRNMediaProxy::data() const
{
    Guard guard(m_lock);
    platform::Error error;
    QByteArray bytes;
    switch (m_type) {
    case VRNMediaProxyEmbeddedType:
    case VRNMediaProxyLinkType:
        if (const platform::FileWrapperPtr wrapper = fileWrapper())
            bytes = wrapper->regularFileContents(&error);
        break;
    case VRNMediaProxyInMemoryType:
        if (m_inMemoryWrapper)
            bytes = m_inMemoryWrapper->regularFileContents(&error);
        break;
    default:
        break;
    }
    if (!error.isNull())
        platform::log(QStringLiteral("VRNMediaProxy: cannot get data of media proxy the generic "
                                     "way:%1 (%2)")
                          .arg(error.localizedDescription(), description()));
    return bytes;
}

platform::FileWrapperPtr VRNMediaProxy::fileWrapperForInMemoryData() const
{
    Guard guard(m_lock);
    return m_inMemoryWrapper;
}

// An in-memory medium gives its own shared wrapper, so changing that changes the medium. The other
// types look up the entry or read the file, and null means that it was not found.
platform::FileWrapperPtr VRNMediaProxy::fileWrapper() const
{
    Guard guard(m_lock);
    switch (m_type) {
    case VRNMediaProxyInMemoryType:
        return m_inMemoryWrapper;
    case VRNMediaProxyLinkType:
        return fileWrapperForBookmark(nullptr);
    case VRNMediaProxyEmbeddedType: {
        // The file on disk first: the package wrapper of a document read
        // lazily reads from there too, and a saved one may not be read yet.
        if (const platform::FileWrapperPtr entry = fileWrapperForEmbeddedMedia())
            return entry;
        const QUrl url = embeddedFileURL();
        return url.isValid() ? platform::FileWrapper::readFromPath(url.toLocalFile()) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Reads the linked or source file anew. A bookmark that leads nowhere fills the error and gives
// null; a wrapper that is no regular file gives null too.
platform::FileWrapperPtr VRNMediaProxy::fileWrapperForBookmark(platform::Error *error) const
{
    Guard guard(m_lock);
    auto *self = const_cast<VRNMediaProxy *>(this);
    const QUrl url = self->resolvedBookmarkURL();
    if (!url.isValid() || m_bookmarkIsStale) {
        platform::setError(
            error,
            platform::Error::withDescription(
                platform::PlatformErrorDomain, platform::FileNoSuchFileError,
                QStringLiteral("The file of “%1” cannot be found.").arg(m_embeddedFileName)));
        return nullptr;
    }
    const platform::FileWrapperPtr wrapper =
        platform::FileWrapper::readFromPath(url.toLocalFile(), error);
    return wrapper && wrapper->isRegularFile() ? wrapper : nullptr;
}

platform::FileWrapperPtr VRNMediaProxy::fileWrapperForEmbeddedMedia() const
{
    return fileWrapperForEmbeddedMediaFoundIn(nullptr);
}

// Goes from the document to its package, from there to the folder for the medium's type, and to
// the child with the embedded name. Each missing step is logged and gives null. The folder is
// handed back on success only, so unembed() can remove the entry from it.
platform::FileWrapperPtr
VRNMediaProxy::fileWrapperForEmbeddedMediaFoundIn(platform::FileWrapperPtr *folder) const
{
    Guard guard(m_lock);
    if (m_type != VRNMediaProxyEmbeddedType)
        return nullptr;
    const auto owner = document();
    const auto warn = [this](const QString &message) { platform::log(message.arg(description())); };
    if (!owner) {
        warn(QStringLiteral("Warning: VRNMediaProxy cannot get file wrapper for embedded media. "
                            "No document specified. Media proxy:%1)"));
        return nullptr;
    }
    if (m_mediaUTI.isEmpty()) {
        // A proxy with neither type nor name has nothing to look for, so that case passes without
        // a warning.
        if (!m_embeddedFileName.isEmpty())
            warn(QStringLiteral("Warning: VRNMediaProxy cannot get file wrapper for embedded "
                                "media.  UTI of media is unknown %1"));
        return nullptr;
    }
    // The name must equal its cleaned form: "../x.png" cleans to "x.png", differs, and is refused
    // rather than looked up under the shorter name.
    if (safeFileName(m_embeddedFileName) != m_embeddedFileName || m_embeddedFileName.isEmpty()) {
        warn(QStringLiteral("Warning: VRNMediaProxy cannot get file wrapper for embedded media.  "
                            "file name of embedded media is invalid %1"));
        return nullptr;
    }
    const platform::FileWrapperPtr package = owner->documentFileWrapper();
    if (!package) {
        warn(QStringLiteral("Warning: VRNMediaProxy cannot get file wrapper for embedded media. "
                            "Document directory file wrapper is not available. Media Proxy:%1"));
        return nullptr;
    }
    const platform::FileWrapperPtr directory =
        owner->directoryFileWrapperForMediaOfType(m_mediaUTI, package);
    if (!directory || !directory->isDirectory()) {
        warn(QStringLiteral("Warning: VRNMediaProxy cannot get file wrapper for embedded media.  "
                            "Directory file wrapper is not available. Media Proxy:%1"));
        return nullptr;
    }
    const platform::FileWrapperPtr entry = directory->childNamed(m_embeddedFileName);
    if (!entry || !entry->isRegularFile()) {
        warn(QStringLiteral("Warning: VRNMediaProxy cannot get file wrapper for embedded media. "
                            "Associated file wrapper cannot be found. Media Proxy:%1"));
        return nullptr;
    }
    if (folder)
        *folder = directory;
    return entry;
}

namespace {

const QString MediaProxyFileURLType = QStringLiteral("public.file-url");

} // namespace

// The file of the medium for the pasteboard: the embedded file, or the file
// a link leads to; never the source of an in-memory medium, which is not
// what the document holds.
QUrl VRNMediaProxy::pasteboardFileURL() const
{
    Guard guard(m_lock);
    QUrl url;
    if (m_type == VRNMediaProxyEmbeddedType) {
        platform::Error error;
        url = embeddedFileURL(&error);
        if (!error.isNull())
            return {};
    } else if (m_type == VRNMediaProxyLinkType) {
        url = fileURL();
    }
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile() ? url : QUrl();
}

// Offers the file type only while there is a file to hand over, so a paste is not promised
// something that cannot be delivered.
QStringList VRNMediaProxy::writableTypesForPasteboard() const
{
    if (pasteboardFileURL().isEmpty())
        return {};
    return {MediaProxyFileURLType};
}

QVariant VRNMediaProxy::pasteboardPropertyListForType(const QString &type) const
{
    if (type != MediaProxyFileURLType)
        return {};
    const QUrl url = pasteboardFileURL();
    if (url.isEmpty())
        return {};
    // The URL is written as one line of a URI list, where lines end in carriage return and line
    // feed.
    return QVariant(url.toEncoded() + "\r\n");
}

// Finds the medium's file inside the package on disk, as the counterpart of the wrapper lookup. An
// empty URL is a normal answer, for instance before the first save; the error is filled only when
// the package itself is not a folder that can be reached.
QUrl VRNMediaProxy::embeddedFileURL(platform::Error *error) const
{
    Guard guard(m_lock);
    const auto owner = document();
    if (m_type != VRNMediaProxyEmbeddedType || m_mediaUTI.isEmpty() || !owner ||
        m_embeddedFileName.isEmpty() || safeFileName(m_embeddedFileName) != m_embeddedFileName)
        return {};
    QUrl package = owner->fileURL();
    // A document not saved yet may have been autosaved, and its medium is then in that package.
    if (!package.isValid() || package.isEmpty())
        package = owner->autosavedContentsFileURL();
    if (!package.isLocalFile())
        return {};
    if (!QFileInfo(package.toLocalFile()).isDir()) {
        platform::setError(error, platform::Error::withDescription(
                                      platform::PlatformErrorDomain, platform::FileNoSuchFileError,
                                      QStringLiteral("The document package “%1” cannot be reached.")
                                          .arg(package.toDisplayString())));
        return {};
    }
    // The name is appended to the folder's path with no separator, so the document must give a
    // folder path that ends in a slash.
    const QUrl folder = owner->directoryURLForMediaOfType(m_mediaUTI, package);
    const QUrl file = QUrl::fromLocalFile(folder.toLocalFile() + m_embeddedFileName);
    if (!isReachableFile(file))
        return {};
    // A package whose folders link elsewhere never leads a medium out of it.
    const QString inside = QFileInfo(package.toLocalFile()).canonicalFilePath() + QLatin1Char('/');
    // Both paths are compared with their links resolved. The slash added to the package path
    // matters: without it a neighbour such as "a.pkg2/x" would pass as lying inside "a.pkg".
    return QFileInfo(file.toLocalFile()).canonicalFilePath().startsWith(inside) ? file : QUrl();
}

void VRNMediaProxy::setData(const QByteArray &bytes)
{
    // This wrapper has no name; replaceMedium() gives it the medium's present one.
    replaceMedium(platform::FileWrapper::regularFile(bytes), QStringLiteral("data"));
}

void VRNMediaProxy::setFileWrapper(const platform::FileWrapperPtr &wrapper)
{
    if (wrapper)
        replaceMedium(wrapper, QStringLiteral("file wrapper"));
}

// Puts new bytes in place of the medium. An embedded medium first leaves the package, so the new
// bytes stay in memory until the next save embeds them. A link is refused, as its bytes belong to
// the outside file.
void VRNMediaProxy::replaceMedium(const platform::FileWrapperPtr &wrapper, const QString &what)
{
    {
        Guard guard(m_lock);
        // When the old medium cannot be taken out, the method stops here with the proxy unchanged.
        if (m_type == VRNMediaProxyEmbeddedType && !unembed()) {
            platform::log(
                QStringLiteral("Warning: could not set data for embedded media. "
                               "Error:%1, Media Proxy:%2")
                    .arg(QStringLiteral("the package entry cannot be read"), description()));
            return;
        }
        if (m_type == VRNMediaProxyInMemoryType) {
            // The medium keeps its name, which embedding needs.
            if (safeFileName(wrapper->preferredFilename()).isEmpty())
                wrapper->setPreferredFilename(m_embeddedFileName);
            m_inMemoryWrapper = wrapper;
            // The version is raised last, so an observer of it already finds the new properties
            // and empty caches.
            readImagePropertiesFromData(wrapper->regularFileContents(), true);
            invalidateAllCaches();
            increaseDataVersion();
        } else {
            platform::log(QStringLiteral("Warning: could not set %1 of media proxy. Type of "
                                         "proxy is %2, which is unsupported")
                              .arg(what)
                              .arg(quint64(m_type)));
        }
    }
    // State and warnings are brought up to date after the lock block, since both may depend on the
    // type that unembed() changed.
    updateMediaState();
    updateMediaWarnings();
}

// Replaces the medium with the contents of another file and links it to that file. Type, name and
// bookmark are checked before the medium is touched. The file is read after an embedded medium has
// left the package, so a failing read leaves the old medium, now in memory.
bool VRNMediaProxy::setFileURL(const QUrl &url, platform::Error *error)
{
    // Logs the reason, passes it to the caller and returns false, so each use is one return.
    const auto fail = [this, &url, error](const QString &reason) {
        platform::log(QStringLiteral("VRNMediaProxy: could not set file URL. Error:%1 "
                                     "MediaProxy:%2")
                          .arg(reason, description()));
        platform::setError(
            error,
            platform::Error::withDescription(
                platform::PlatformErrorDomain, platform::FileReadUnknownError,
                QStringLiteral("“%1” cannot be used: %2").arg(url.toDisplayString(), reason)));
        return false;
    };
    const QString path = localFilePath(url);
    const QString type =
        path.isEmpty() ? QString() : platform::TypeIdentifier::identifierForPath(path);
    if (type.isEmpty())
        return fail(QStringLiteral("it is not a file of a known type"));
    const QString name = safeFileName(QFileInfo(path).fileName());
    if (name.isEmpty())
        return false;
    platform::Error bookmarkError;
    const QByteArray bookmark = bookmarkDataForURL(url, &bookmarkError);
    if (bookmark.isEmpty()) {
        if (const auto owner = document())
            owner->presentError(bookmarkError);
        platform::setError(error, bookmarkError);
        return false;
    }
    {
        Guard guard(m_lock);
        if (m_type == VRNMediaProxyEmbeddedType && !unembed())
            return fail(QStringLiteral("the embedded medium cannot leave the package"));
        // Reached with an in-memory medium in the normal case; a link or an unknown type is
        // refused here.
        if (m_type != VRNMediaProxyInMemoryType) {
            platform::log(QStringLiteral("Warning: could not set file URL of media proxy. Type "
                                         "of proxy is %1, which is unsupported")
                              .arg(quint64(m_type)));
            return false;
        }
        platform::Error readError;
        // The size limit is the largest possible number, so a file is not refused for its size at
        // this point.
        const QByteArray contents =
            platform::readRegularFile(path, std::numeric_limits<qint64>::max(), &readError);
        if (!readError.isNull())
            return fail(readError.localizedFailureReason());
        m_inMemoryWrapper = platform::FileWrapper::regularFile(contents, name);
        m_embeddedFileName = name;
        m_mediaUTI = type;
        // The medium is now linked to the new file: its reference, not the
        // old one, is what later reloads and the file's place read.
        m_bookmarkData = bookmark;
        // The cached resolution belongs to the old bookmark. Without this reset, fileURL() and the
        // properties read below would still follow the old file.
        m_resolvedBookmarkURL.clear();
        m_bookmarkResolved = false;
        m_bookmarkIsStale = false;
        readImagePropertiesFromData(m_inMemoryWrapper->regularFileContents(), true);
        updateMediaPropertiesFromURL(url);
        invalidateAllCaches();
        increaseDataVersion();
    }
    updateMediaState();
    updateMediaWarnings();
    return true;
}

// Reloads the medium from its source file, for instance after a warning that the source changed.
// The given wrapper receives the bytes; an in-memory proxy then adopts it, and an embedded one
// passes them on to the package. False without an error means that there was no wrapper, no source
// to read or no place for the bytes.
bool VRNMediaProxy::updateFileWrapperForBookmark(const platform::FileWrapperPtr &wrapper,
                                                 platform::Error *error)
{
    Guard guard(m_lock);
    // Resolving comes first because the stale flag tested below is set by it.
    const QUrl source = resolvedBookmarkURL();
    if (!wrapper || !source.isValid() || m_bookmarkIsStale)
        return false;
    platform::Error readError;
    const QByteArray contents = platform::readRegularFile(
        source.toLocalFile(), std::numeric_limits<qint64>::max(), &readError);
    if (!readError.isNull()) {
        platform::setError(error, readError);
        return false;
    }
    wrapper->setRegularFileContents(contents);
    if (m_type == VRNMediaProxyInMemoryType) {
        m_inMemoryWrapper = wrapper;
    } else {
        // The package's entry takes the bytes (the next save writes them),
        // and a saved package's file is brought up to date at once.
        const platform::FileWrapperPtr entry = fileWrapperForEmbeddedMedia();
        // The caller may have passed the package's own entry, which then already has the new
        // bytes.
        if (entry && entry != wrapper)
            entry->setRegularFileContents(wrapper->regularFileContents());
        const QUrl target = embeddedFileURL();
        // With neither an entry in the package nor a file on disk, the medium has no place to
        // receive the bytes.
        if (!entry && !target.isValid())
            return false;
        if (target.isValid() && !wrapper->writeToPath(target.toLocalFile(), error))
            return false;
    }
    readImagePropertiesFromData(wrapper->regularFileContents(), true);
    updateMediaPropertiesFromURL(fileURL());
    // Values derived from the old bytes go before the version tells observers to fetch new ones.
    invalidateAllCaches();
    increaseDataVersion();
    // The medium now holds what its source file held.
    removeMediaWarnings(VRNMediaWarningSourceChanged);
    return true;
}

// Decodes the picture at full size. An unknown type or undecodable bytes give the invalid-media
// picture, the latter with an error as well. Without any bytes the image is null and no error is
// set, so callers must check the image itself.
QImage VRNMediaProxy::createImage(platform::Error *error)
{
    QImage image;
    bool hadSource = false;
    {
        Guard guard(m_lock);
        if (m_type == VRNMediaProxyUnknownType) {
            image = invalidMediaImage();
        } else {
            const QByteArray bytes = data();
            hadSource = !bytes.isEmpty();
            if (hadSource) {
                QBuffer buffer;
                buffer.setData(bytes);
                QImageReader reader(&buffer);
                reader.setAutoTransform(true);
                image = reader.read();
                if (image.isNull()) {
                    platform::setError(error, platform::corruptFileError(
                                                  QStringLiteral("The picture “%1” cannot be "
                                                                 "read: %2")
                                                      .arg(fileName(), reader.errorString())));
                    image = invalidMediaImage();
                }
            }
        }
    }
    // A null image, or a medium so far marked missing, is a reason to look again: the file may
    // have gone or come back since the last check.
    if (image.isNull() || isMissing())
        updateMediaState();
    return image;
}

// ---- File references

QByteArray VRNMediaProxy::bookmarkDataForURL(const QUrl &url, platform::Error *error)
{
    // The bookmark is plain JSON that names the file's URL and type. An empty result is the sign
    // of failure that callers test.
    const QString path = localFilePath(url);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        platform::setError(error, platform::Error::withDescription(
                                      platform::PlatformErrorDomain, platform::FileNoSuchFileError,
                                      QStringLiteral("“%1” cannot be referenced: there is no "
                                                     "file there.")
                                          .arg(url.toDisplayString())));
        return {};
    }
    // The path is made absolute, so the bookmark does not depend on the working directory at the
    // time it is resolved.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QJsonObject object{{BookmarkURLKey, QUrl::fromLocalFile(absolute).toString()},
                       {BookmarkTypeKey, platform::TypeIdentifier::identifierForPath(absolute)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QUrl VRNMediaProxy::URLByResolvingBookmarkData(const QByteArray &data, bool *isStale)
{
    *isStale = true;
    // Damaged data parses to an empty object and so to an empty URL, which leaves the reference
    // stale. The flag pointer is written without a test, so it must not be null.
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    const QUrl url(object.value(BookmarkURLKey).toString());
    if (!url.isLocalFile())
        return {};
    // Only a regular file can be the medium; anything else counts as gone.
    *isStale = !platform::isRegularFileAtPath(url.toLocalFile());
    return url;
}

bool VRNMediaProxy::bookmarkIsStale() const
{
    Guard guard(m_lock);
    return m_bookmarkIsStale;
}

void VRNMediaProxy::setBookmarkIsStaleNotifying(bool stale)
{
    // Observers hear about real changes only, although each request for a missing bookmark comes
    // through here.
    if (m_bookmarkIsStale == stale)
        return;
    willChangeValueForKey(QStringLiteral("bookmarkIsStale"));
    m_bookmarkIsStale = stale;
    didChangeValueForKey(QStringLiteral("bookmarkIsStale"));
}

// Resolves the bookmark once and remembers the outcome. The URL may be valid while its file is
// gone, so callers have to check m_bookmarkIsStale as well, and only after this call.
QUrl VRNMediaProxy::resolvedBookmarkURL()
{
    Guard guard(m_lock);
    if (m_bookmarkData.isEmpty()) {
        setBookmarkIsStaleNotifying(true);
        return {};
    }
    // A failed resolution is remembered too; invalidateResolvedBookmarkURL() or a new file is
    // needed before the disk is looked at again.
    if (m_bookmarkResolved)
        return m_resolvedBookmarkURL;
    // Set before the notices and before updateMediaState(), which for a link calls this method
    // again: the nested call then returns the cached URL instead of starting over without end.
    m_bookmarkResolved = true;
    bool stale = true;
    willChangeValueForKey(QStringLiteral("resolvedBookmarkURL"));
    m_resolvedBookmarkURL = URLByResolvingBookmarkData(m_bookmarkData, &stale);
    didChangeValueForKey(QStringLiteral("resolvedBookmarkURL"));
    // A reference from a document names what its author chose: something
    // there that is no regular file (a device, a pipe, a folder) is never
    // read, and the medium keeps what it holds.
    if (stale && m_resolvedBookmarkURL.isLocalFile() &&
        QFileInfo::exists(m_resolvedBookmarkURL.toLocalFile()))
        platform::log(QStringLiteral("Warning: the medium \u201c%1\u201d refers to \u201c%2\u201d, "
                                     "which is not a regular file; it is not read.")
                          .arg(m_embeddedFileName, m_resolvedBookmarkURL.toLocalFile()));
    // The flag must be current before the state is updated, since the state of a link depends on
    // it.
    setBookmarkIsStaleNotifying(stale || !m_resolvedBookmarkURL.isValid());
    updateMediaState();
    return m_resolvedBookmarkURL;
}

void VRNMediaProxy::invalidateResolvedBookmarkURL()
{
    // Only the cached URL is dropped. The stale flag keeps its old value until the next call of
    // resolvedBookmarkURL().
    Guard guard(m_lock);
    m_resolvedBookmarkURL.clear();
    m_bookmarkResolved = false;
}

bool VRNMediaProxy::hasAccessibleBookmark()
{
    Guard guard(m_lock);
    if (m_bookmarkData.isEmpty())
        return false;
    // Called for its effect on the stale flag as much as for the URL.
    const QUrl url = resolvedBookmarkURL();
    return url.isValid() && !m_bookmarkIsStale;
}

// ---- State and warnings

void VRNMediaProxy::setMediaStateNotifying(quint64 state)
{
    // A missing medium has nothing left to warn about. This stands before the comparison, so the
    // warnings go even when the state was missing already.
    if (state == VRNMediaStateMissing)
        removeAllMediaWarnings();
    if (state == m_mediaState)
        return;
    willChangeValueForKey(QStringLiteral("mediaState"));
    m_mediaState = state;
    didChangeValueForKey(QStringLiteral("mediaState"));
}

// Starts from missing and needs proof of the contrary: a wrapper in memory, a readable file behind
// a link, or an entry or file in the package.
void VRNMediaProxy::updateMediaState()
{
    Guard guard(m_lock);
    quint64 state = VRNMediaStateMissing;
    switch (m_type) {
    case VRNMediaProxyInMemoryType:
        if (m_inMemoryWrapper)
            state = VRNMediaStateAvailable;
        break;
    case VRNMediaProxyLinkType: {
        const QUrl url = resolvedBookmarkURL();
        if (url.isValid() && !m_bookmarkIsStale && isReachableFile(url))
            state = VRNMediaStateAvailable;
        break;
    }
    case VRNMediaProxyEmbeddedType:
        // Without its document an embedded medium cannot be judged either way, so the last known
        // state stays. hasBeenAddedToDocument() asks again once there is one.
        if (!document())
            return;
        // Either place is enough: a document that was never saved has the wrapper but no file yet.
        if (embeddedFileURL().isValid() || fileWrapperForEmbeddedMedia())
            state = VRNMediaStateAvailable;
        break;
    default:
        break;
    }
    setMediaStateNotifying(state);
}

// Finds out whether the source file still matches the embedded copy. Other types hold no copy in
// the package, so their warnings are cleared. A source that cannot be reached proves nothing and
// leaves the warnings as they are.
void VRNMediaProxy::updateMediaWarnings()
{
    Guard guard(m_lock);
    if (m_type != VRNMediaProxyEmbeddedType) {
        removeAllMediaWarnings();
        return;
    }
    if (m_bookmarkData.isEmpty())
        return;
    const QUrl source = resolvedBookmarkURL();
    if (!source.isValid() || m_bookmarkIsStale)
        return;
    // The source file is compared with the embedded copy on a worker, sizes
    // first, in pieces and never past the copy's size; the answer reaches
    // the proxy on the main thread, unless the medium changed meanwhile.
    const auto self = std::static_pointer_cast<VRNMediaProxy>(weak_from_this().lock());
    // There is no shared owner while the object is being built or destroyed, and the work below
    // needs one for its weak reference.
    if (!self)
        return;
    const std::weak_ptr<VRNMediaProxy> weak = self;
    // The version of the bytes to be compared; the answer counts only if it is still the same when
    // it arrives.
    const quint64 version = m_dataVersion;
    // The work carries paths, the version and a weak reference, so it neither keeps the proxy
    // alive nor touches its fields on the worker.
    const auto compare = [weak, version, sourcePath = source.toLocalFile()](const QUrl &copy) {
        sourceComparisonQueue().addOperation(
            [weak, version, sourcePath, copyPath = copy.toLocalFile()] {
                // The work may have waited behind others; for a proxy that is gone the reads are
                // spared.
                if (weak.expired())
                    return;
                const std::optional<bool> same =
                    platform::regularFilesHaveSameContents(copyPath, sourcePath);
                // No answer means that the files could not be compared, which is neither a match
                // nor a difference.
                if (!same)
                    return;
                platform::performOnMainThread(
                    [weak, version, differs = !*same] {
                        const auto proxy = weak.lock();
                        if (!proxy)
                            return;
                        Guard guard(proxy->m_lock);
                        // Between the comparison and this turn the medium may have left the
                        // package or been replaced, and the answer would then describe old bytes.
                        if (proxy->m_type != VRNMediaProxyEmbeddedType ||
                            proxy->m_dataVersion != version)
                            return;
                        if (differs)
                            proxy->addMediaWarnings(VRNMediaWarningSourceChanged);
                        else
                            proxy->removeMediaWarnings(VRNMediaWarningSourceChanged);
                    },
                    false);
            });
    };
    if (const QUrl embedded = embeddedFileURL(); embedded.isValid()) {
        compare(embedded);
        return;
    }
    // A document being read knows its package's place only once the read is
    // over: the copy is looked for in a later turn of the main thread.
    platform::performOnMainThread(
        [weak, version, compare] {
            const auto proxy = weak.lock();
            if (!proxy)
                return;
            Guard guard(proxy->m_lock);
            // The same check as for the answer: the proxy may have changed before this turn came.
            if (proxy->m_type != VRNMediaProxyEmbeddedType || proxy->m_dataVersion != version)
                return;
            if (const QUrl embedded = proxy->embeddedFileURL(); embedded.isValid())
                compare(embedded);
        },
        false);
}

// ---- Properties

void VRNMediaProxy::mergeMediaProperties(const QVariantMap &properties)
{
    // New values are laid over the old ones, and keys not given stay: a file that no longer
    // exists, for example, leaves the size and dates last read.
    willChangeValueForKey(QStringLiteral("mediaProperties"));
    {
        Guard guard(m_lock);
        for (auto it = properties.begin(); it != properties.end(); ++it)
            m_mediaProperties.insert(it.key(), it.value());
    }
    didChangeValueForKey(QStringLiteral("mediaProperties"));
}

// Reads size, resolution and colour model from the bytes, with a thumbnail if wanted. Bytes that
// are no picture leave the image properties as they were.
void VRNMediaProxy::readImagePropertiesFromData(const QByteArray &bytes, bool updateThumbnail)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return;
    QImageReader reader(&buffer);
    QImage small;
    // A resolution stated in the file stands near its start, so the first 65536 bytes are enough
    // to search.
    const QByteArray head = bytes.left(HeadSize);
    platform::Error failure;
    // The name serves messages about a picture that is refused or cannot be decoded.
    QString name = embeddedFileName();
    if (name.isEmpty())
        name = fileName();
    const QVariantMap properties = readImageProperties(reader, updateThumbnail ? &small : nullptr,
                                                       &head, bytes, name, &failure);
    {
        // Stored without a test, so a picture that reads well clears the failure of the one before
        // it.
        Guard guard(m_lock);
        m_pictureError = failure;
    }
    if (properties.isEmpty())
        return;
    mergeMediaProperties({{VRNMediaPropertyImageProperties, properties}});
    if (updateThumbnail && !small.isNull()) {
        Guard guard(m_lock);
        m_thumbnail = small;
    }
}

platform::Error VRNMediaProxy::pictureError() const
{
    Guard guard(m_lock);
    return m_pictureError;
}

// Gives the thumbnail, decoding it on the first request after a document was read. The decoding
// runs without this method holding the lock, so other callers are not kept waiting by it.
QImage VRNMediaProxy::thumbnail() const
{
    {
        Guard guard(m_lock);
        if (!m_thumbnailPending)
            return m_thumbnail;
        // Cleared before the decoding starts, so a second caller does not decode as well; until
        // the first is done it gets what is there, which can be a null image.
        m_thumbnailPending = false;
    }
    // At its own size: never the whole picture.
    const QImage small = platform::readScaledPicture(data(), ThumbnailSize, embeddedFileName());
    Guard guard(m_lock);
    // A thumbnail set meanwhile by readImagePropertiesFromData() comes from newer bytes and is not
    // overwritten.
    if (m_thumbnail.isNull())
        m_thumbnail = small;
    return m_thumbnail;
}

// Works on the file that fileURL() names, so for an in-memory medium with a bookmark it reads the
// source file. A read that gives no bytes changes nothing.
void VRNMediaProxy::updateImagePropertiesWithContentChanged(bool updateThumbnail)
{
    const QUrl url = fileURL();
    if (!url.isLocalFile())
        return;
    // Only a regular file is read (the file is outside input).
    platform::Error readError;
    const QByteArray bytes = platform::readRegularFile(
        url.toLocalFile(), std::numeric_limits<qint64>::max(), &readError);
    if (bytes.isEmpty())
        return;
    readImagePropertiesFromData(bytes, updateThumbnail);
}

void VRNMediaProxy::updateMediaProperties()
{
    const QUrl url = fileURL();
    if (url.isLocalFile())
        updateMediaPropertiesFromURL(url);
}

void VRNMediaProxy::updateMediaPropertiesFromURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return;
    const QFileInfo info(url.toLocalFile());
    QVariantMap properties;
    const QString name = embeddedFileName();
    // The name the document uses wins over the file's name on disk, which can differ after
    // embedding; the type below follows the same order.
    properties.insert(VRNMediaPropertyFileName, name.isEmpty() ? info.fileName() : name);
    const QString uti = mediaUTI();
    properties.insert(VRNMediaPropertyFileUTI,
                      uti.isEmpty() ? platform::TypeIdentifier::identifierForPath(info.filePath())
                                    : uti);
    // For a file that is gone these keys are left out, so the merge keeps the values last read.
    if (info.exists()) {
        properties.insert(VRNMediaPropertyFileSize, info.size());
        properties.insert(VRNMediaPropertyModificationDate, info.lastModified());
        // Not every file system records a creation time, so the key may be absent.
        const QDateTime birth = info.birthTime();
        if (birth.isValid())
            properties.insert(VRNMediaPropertyCreationDate, birth);
    }
    if (hasBookmark()) {
        // The original path is recorded even when the file is no longer there, since it tells
        // where the medium came from.
        const QUrl original = resolvedBookmarkURL();
        if (original.isValid())
            properties.insert(VRNMediaPropertyOriginalFilePath, original.toLocalFile());
    }
    mergeMediaProperties(properties);
}

// The variant for a medium with no file to look at: the size is that of the wrapper's bytes, and
// no dates are recorded.
void VRNMediaProxy::updateMediaPropertiesFromWrapper(const platform::FileWrapperPtr &wrapper)
{
    PLATFORM_ASSERT(wrapper != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aFileWrapper != nil"));
    QVariantMap properties;
    QString name = embeddedFileName();
    // The name an entry has in its folder is preferred to the one it was meant to have.
    if (name.isEmpty())
        name = wrapper->filename().isEmpty() ? wrapper->preferredFilename() : wrapper->filename();
    properties.insert(VRNMediaPropertyFileName, name);
    const QString uti = mediaUTI();
    // There is no path to examine, so an unknown type is derived from the name's extension.
    properties.insert(VRNMediaPropertyFileUTI,
                      uti.isEmpty() ? platform::TypeIdentifier::identifierForFilenameExtension(
                                          QFileInfo(name).suffix())
                                    : uti);
    properties.insert(VRNMediaPropertyFileSize, qint64(wrapper->regularFileContents().size()));
    if (hasBookmark()) {
        const QUrl original = resolvedBookmarkURL();
        if (original.isValid())
            properties.insert(VRNMediaPropertyOriginalFilePath, original.toLocalFile());
    }
    mergeMediaProperties(properties);
}

QVariant VRNMediaProxy::valueForMediaProperty(const QString &key) const
{
    Guard guard(m_lock);
    return m_mediaProperties.value(key);
}

// Zero when no picture has been read, which preferredSizeWithProposedSize() takes as unknown.
qint64 VRNMediaProxy::pixelWidth() const
{
    return valueForMediaProperty(VRNMediaPropertyImageProperties)
        .toMap()
        .value(VRNImagePropertyPixelWidth)
        .toLongLong();
}

qint64 VRNMediaProxy::pixelHeight() const
{
    return valueForMediaProperty(VRNMediaPropertyImageProperties)
        .toMap()
        .value(VRNImagePropertyPixelHeight)
        .toLongLong();
}

// An absent or zero resolution gives 72, so callers can divide by the result.
double VRNMediaProxy::DPIWidth() const
{
    const double dpi = valueForMediaProperty(VRNMediaPropertyImageProperties)
                           .toMap()
                           .value(VRNImagePropertyDPIWidth)
                           .toDouble();
    return dpi > 0 ? dpi : PointsPerInch;
}

double VRNMediaProxy::DPIHeight() const
{
    const double dpi = valueForMediaProperty(VRNMediaPropertyImageProperties)
                           .toMap()
                           .value(VRNImagePropertyDPIHeight)
                           .toDouble();
    return dpi > 0 ? dpi : PointsPerInch;
}

QString VRNMediaProxy::colorModel() const
{
    return valueForMediaProperty(VRNMediaPropertyImageProperties)
        .toMap()
        .value(VRNImagePropertyColorModel)
        .toString();
}

// Pictures are sized as if they had 300 pixels per inch, whatever they state: 3000 by 1500 pixels
// give 720 by 360 points. A medium that is not an image keeps the proposed size.
platform::Size VRNMediaProxy::preferredSizeWithProposedSize(const platform::Size &size) const
{
    if (!platform::TypeIdentifier::conformsTo(mediaUTI(), platform::TypeImage))
        return size;
    const qint64 width = pixelWidth();
    const qint64 height = pixelHeight();
    // A picture whose size is not known keeps the proposed size.
    if (width <= 0 || height <= 0)
        return size;
    return platform::Size(double(width) / PreferredPixelsPerInch * PointsPerInch,
                          double(height) / PreferredPixelsPerInch * PointsPerInch);
}

// The type must be an image whose preferred extension names a format that Qt can read here, so the
// answer depends on the image plugins installed.
bool VRNMediaProxy::supportsFiltering() const
{
    const QString uti = mediaUTI();
    const QString extension = platform::TypeIdentifier::preferredFilenameExtension(uti);
    return platform::TypeIdentifier::conformsTo(uti, platform::TypeImage) && !extension.isEmpty() &&
           QImageReader::supportedImageFormats().contains(extension.toLatin1().toLower());
}

// The test is for conformance, not equality, so a type derived from one of these qualifies too.
bool VRNMediaProxy::supportsColorProfile() const
{
    const QString uti = mediaUTI();
    for (const QString &type :
         {platform::TypeTIFF, platform::TypeJPEG, QStringLiteral("public.jpeg-2000"),
          QStringLiteral("com.compuserve.gif"), platform::TypePNG,
          QStringLiteral("com.adobe.photoshop-image")})
        if (platform::TypeIdentifier::conformsTo(uti, type))
            return true;
    return false;
}

// ---- Caches

QVariant VRNMediaProxy::cachedObjectForKey(const QString &key) const
{
    Guard guard(m_lock);
    // A key with nothing stored gives an invalid variant.
    return m_caches.value(key);
}

void VRNMediaProxy::setCachedObjectForKey(const QVariant &object, const QString &key)
{
    Guard guard(m_lock);
    m_caches.insert(key, object);
}

void VRNMediaProxy::invalidateCachedObjectForKey(const QString &key)
{
    Guard guard(m_lock);
    m_caches.remove(key);
}

// The methods that replace the bytes call this before increaseDataVersion(), so an observer that
// refills a cache does so from the new bytes.
void VRNMediaProxy::invalidateAllCaches()
{
    Guard guard(m_lock);
    m_caches.clear();
}

// ---- Document membership

void VRNMediaProxy::hasBeenAddedToDocument(const std::shared_ptr<VRNDocument> &owner)
{
    // One proxy can be used in several places of a document, and each use is counted. The first
    // connects it to the document; later ones just raise the count.
    PLATFORM_ASSERT(owner != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aDocument != nil"));
    bool connected = false;
    {
        Guard guard(m_lock);
        if (!document()) {
            m_document = owner;
            connected = true;
        }
        ++m_usageCounter;
    }
    // An embedded medium could not be judged without a document, so its state is worked out now
    // that there is one.
    if (connected)
        updateMediaState();
}

void VRNMediaProxy::willBeRemovedFromDocument(const std::shared_ptr<VRNDocument> &owner)
{
    // Must be matched with the calls of hasBeenAddedToDocument(): a proxy added twice and removed
    // once has a count of 1 and stays connected.
    PLATFORM_ASSERT(owner != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: aDocument != nil"));
    Guard guard(m_lock);
    // Tested before the subtraction, because the count must not go below zero, and before the
    // owner is compared, because a proxy without uses may have no document.
    if (m_usageCounter == 0) {
        platform::log(QStringLiteral("Warning: VRNMediaProxy willBeRemovedFromDocument: called "
                                     "too many times. Media proxy:%1")
                          .arg(description()));
        return;
    }
    PLATFORM_ASSERT(owner == document(),
                    QStringLiteral("Invalid parameter not satisfying: aDocument == _document"));
    // Only the last use lets go of the document.
    if (--m_usageCounter == 0)
        m_document.reset();
}

// A null model means that the proxy is leaving its document, and an embedded medium then takes its
// bytes along. This has to happen while m_document is still set, so before the last
// willBeRemovedFromDocument().
void VRNMediaProxy::willMoveToDocumentModel(const platform::ObjectPtr &model)
{
    if (model)
        return;
    Guard guard(m_lock);
    // Without its document (a document being closed lets go of its model
    // last) the medium stays in that document's package: there is nothing
    // to take it out of, and nothing to say.
    if (!document())
        return;
    if (m_type == VRNMediaProxyEmbeddedType && !convertToType(VRNMediaProxyInMemoryType))
        platform::log(QStringLiteral("Warning: VRNMediaProxy could not take its medium out of "
                                     "the document package. Media Proxy:%1")
                          .arg(description()));
}

// Allows two moves, from memory into the package and back, and needs a document for both. Links
// are refused, and so is a conversion to the type the proxy already has. The error is a general
// one; the exact reason is in the log written by embed() or the lookup.
bool VRNMediaProxy::convertToType(VRNMediaProxyType newType, platform::Error *error)
{
    PLATFORM_ASSERT(newType != VRNMediaProxyUnknownType,
                    QStringLiteral("Invalid parameter not satisfying: newType != "
                                   "VRNMediaProxyUnknownType"));
    Guard guard(m_lock);
    bool converted = false;
    if (!document())
        platform::log(QStringLiteral("Warning: VRNMediaProxy cannot convert media to type %1 "
                                     "media proxy:%2)")
                          .arg(quint64(newType))
                          .arg(description()));
    else if (m_type == VRNMediaProxyInMemoryType && newType == VRNMediaProxyEmbeddedType)
        converted = embed();
    else if (m_type == VRNMediaProxyEmbeddedType && newType == VRNMediaProxyInMemoryType)
        converted = unembed();
    else
        platform::log(QStringLiteral("Error: VRNMediaProxy cannot be converted to type:%1. Media "
                                     "Proxy:%2")
                          .arg(quint64(newType))
                          .arg(description()));
    if (!converted)
        platform::setError(error,
                           platform::Error::withDescription(
                               platform::PlatformErrorDomain, platform::FileWriteUnknownError,
                               QStringLiteral("The medium “%1” cannot be moved into or out "
                                              "of the document.")
                                   .arg(m_embeddedFileName)));
    return converted;
}

// ---- File change notices

QUrl VRNMediaProxy::presentedItemURL()
{
    // The file watched is the bookmarked source, whatever the type, so an embedded or in-memory
    // medium hears about changes to the file it came from.
    return hasBookmark() ? resolvedBookmarkURL() : QUrl();
}

// Handles a change of the watched file. It compares the file with the date and size last recorded
// and only then records the new ones; the other way round no change would be noticed.
void VRNMediaProxy::presentedItemDidChange()
{
    {
        Guard guard(m_lock);
        // Notices that arrive while one is being handled are dropped.
        if (m_presentedItemMarkedAsChanged)
            return;
        m_presentedItemMarkedAsChanged = true;
    }
    const QUrl presented = presentedItemURL();
    const QDateTime stored = valueForMediaProperty(VRNMediaPropertyModificationDate).toDateTime();
    // A file whose date or size moved has other contents (a date alone can
    // stay within one clock tick of the last read).
    const QFileInfo current(presented.toLocalFile());
    // With no recorded date nothing counts as newer. A file whose date is unchanged but whose size
    // went from 1000 to 1200 bytes does.
    const bool newer =
        presented.isLocalFile() && stored.isValid() &&
        (stored != current.lastModified() ||
         valueForMediaProperty(VRNMediaPropertyFileSize).toLongLong() != current.size());
    if (newer) {
        // A link shows the file itself, so its bytes have changed. The other types hold a copy
        // that is still as it was, and only a warning is due.
        if (m_type == VRNMediaProxyLinkType) {
            invalidateAllCaches();
            increaseDataVersion();
        } else {
            addMediaWarnings(VRNMediaWarningSourceChanged);
        }
    }
    if (presented.isLocalFile())
        updateMediaPropertiesFromURL(presented);
    // The thumbnail is made again for changed contents, or when no earlier date existed to compare
    // with.
    updateImagePropertiesWithContentChanged(newer || (presented.isValid() && !stored.isValid()));
    Guard guard(m_lock);
    m_presentedItemMarkedAsChanged = false;
}

void VRNMediaProxy::presentedItemDidMoveToURL(const QUrl &)
{
    // The new place passed in is not used: the bookmark is resolved again, and a file no longer
    // there makes it stale. Without this the cached URL would go on being returned.
    invalidateResolvedBookmarkURL();
    if (m_type == VRNMediaProxyLinkType)
        increaseDataVersion();
    // For a linked medium this asks for the file's URL, which resolves the bookmark anew and so
    // also updates the stale flag and the media state.
    updateMediaProperties();
}

// ---- Observation

QSet<QString> VRNMediaProxy::observableKeyPaths() const
{
    return {QStringLiteral("data"), QStringLiteral("dataVersion")};
}

QString VRNMediaProxy::presentablePropertyNameForKey(const QString &key)
{
    // Looked up in the string table named VRNMediaProxy; without the bundle the name is empty.
    const platform::BundlePtr bundle = VRNSorvinaCore::bundle();
    return bundle ? bundle->localizedStringForKey(key, QString(), QStringLiteral("VRNMediaProxy"))
                  : QString();
}
