/*
 * Answers questions about one file or folder, renames it on disk and supplies a picture of it.
 * Facts such as size, dates and kind are read through filePath from the file system at each call,
 * so they follow the disk, while the title is stored, and init and a rename set it. The picture
 * takes a longer path: the first request stores a plain icon and queues a worker, the worker reads
 * the preview, and the main thread stores the result and raises the image version. The image, its
 * loading flag and its version share one recursive lock.
 */
#include "QORFileURLEntity.h"

#include "Foundation/OperationQueue.h"
#include "Foundation/Threading.h"
#include "Foundation/TypeIdentifier.h"
#include "Runtime/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QPainter>

#include <cerrno>

PLATFORM_DEFINE_CLASS(QORFileURLEntity, [](platform::Class &) {})

namespace {

// The name without its last extension; names without one, or whose only dot
// leads (".profile"), stay as they are.
QString deletingPathExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString pathExtension(const QString &name)
{
    // Position 0 and "not found" (-1) both mean no extension: "archive.tar.gz" gives "gz",
    // ".profile" gives nothing.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// A new name must stay a single name inside the entity's folder.
bool isAcceptableName(const QString &name)
{
    // "." and ".." name folders, and a slash would lead elsewhere: QDir::filePath, which builds
    // the new path, returns an absolute name unchanged.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

QORFileURLEntity::QORFileURLEntity(const QUrl &fileURL) : QORURLEntity(fileURL)
{
    PLATFORM_PARAMETER_ASSERT(fileURL.isLocalFile());
}

void QORFileURLEntity::init()
{
    Super::init();
    // Super::init has already set the title through this class's displayName. Only a plain folder
    // gets an empty list as its represented object here.
    if (isDirectory() && !isPackage())
        setRepresentedObject(QVariantList());
}

// Empty without a file URL. QFileInfo finds nothing at an empty path, so the kind, size and date
// methods then give false, zero or invalid answers.
QString QORFileURLEntity::filePath() const
{
    return isFileURL() ? URL().toLocalFile() : QString();
}

QString QORFileURLEntity::filename() const
{
    const QFileInfo info(filePath());
    return info.exists() ? info.fileName() : QString();
}

QString QORFileURLEntity::displayName() const
{
    const QString name = localizedFilename();
    if (name.isEmpty())
        return QString();
    // A dot in a plain folder's name is part of the name, so "v1.2" stays whole, while the file
    // "report.final.pdf" shows as "report.final".
    const bool plainFolder = isDirectory() && !isPackage();
    if (!plainFolder && !hasHiddenExtension())
        return deletingPathExtension(name);
    return name;
}

bool QORFileURLEntity::isDirectory() const
{
    return QFileInfo(filePath()).isDir();
}

bool QORFileURLEntity::isPackage() const
{
    if (!isDirectory())
        return false;
    return platform::TypeIdentifier::conformsTo(
        platform::TypeIdentifier::identifierForPath(filePath()), platform::TypePackage);
}

bool QORFileURLEntity::hasHiddenExtension() const
{
    // The file systems here keep no "extension hidden" flag, so no extension
    // is ever reported hidden.
    return false;
}

quint64 QORFileURLEntity::filesize() const
{
    const QFileInfo info(filePath());
    // Folders count as 0, packages included; their contents are not added up.
    return info.isFile() ? quint64(info.size()) : 0;
}

QString QORFileURLEntity::fileUTI() const
{
    return platform::TypeIdentifier::identifierForPath(filePath());
}

QString QORFileURLEntity::abbreviatedPath() const
{
    const QString path = filePath();
    if (path.isEmpty())
        return QString();
    QString folder = QFileInfo(path).path();
    const QString home = QDir::homePath();
    if (folder == home)
        return QStringLiteral("~");
    // The slash in the comparison keeps "/home/user2" from matching the home "/home/user". With
    // that home, "/home/user/Docs/a.txt" gives "~/Docs": the containing folder, without the file
    // name.
    if (folder.startsWith(home + QLatin1Char('/')))
        folder = QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

QDateTime QORFileURLEntity::lastOpenDate() const
{
    const QFileInfo info(filePath());
    return info.exists() ? info.lastRead() : QDateTime();
}

QDateTime QORFileURLEntity::creationDate() const
{
    const QFileInfo info(filePath());
    // The date is also invalid where the file system records no creation time.
    return info.exists() ? info.birthTime() : QDateTime();
}

QDateTime QORFileURLEntity::modificationDate() const
{
    const QFileInfo info(filePath());
    return info.exists() ? info.lastModified() : QDateTime();
}

bool QORFileURLEntity::isLeaf() const
{
    // A package is a directory on disk but a single item in the tree, so it is a leaf like a file.
    if (!isDirectory() || isPackage())
        return true;
    return Super::isLeaf();
}

// Builds the path a rename would lead to, in the same folder: "notes" for "/docs/a.txt" gives
// "/docs/notes.txt". The extension is added unconditionally, so newName must come without it. A
// plain folder takes newName as it is.
QString QORFileURLEntity::renameCandidate(const QString &newName) const
{
    const QFileInfo info(filePath());
    QString name = newName;
    if (!isDirectory() || isPackage()) {
        const QString extension = pathExtension(info.fileName());
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
    }
    return QDir(info.path()).filePath(name);
}

bool QORFileURLEntity::canRenameWithName(const QString &newName) const
{
    if (!isAcceptableName(newName) || filePath().isEmpty())
        return false;
    const QString candidate = renameCandidate(newName);
    const bool plainFolder = isDirectory() && !isPackage();
    // A file's unchanged name has to be accepted before the test below, which would find the file
    // itself and refuse.
    if (!plainFolder && candidate == QFileInfo(filePath()).filePath())
        return true;
    // QFileInfo::exists follows links and is false for one whose target is gone; isSymLink catches
    // that case, since the name is taken all the same.
    return !QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink();
}

// Makes the same checks in the same order as canRenameWithName, but reports why it refuses: EINVAL
// for a bad name, EEXIST for a taken one. On each failure the URL and title stay as they were.
bool QORFileURLEntity::renameWithName(const QString &newName, platform::Error *error)
{
    const QString path = filePath();
    if (!isAcceptableName(newName) || path.isEmpty()) {
        platform::setError(error, platform::Error::withDescription(
                                      platform::POSIXErrorDomain, EINVAL,
                                      QStringLiteral("\"%1\" is not a valid name.").arg(newName)));
        return false;
    }
    const QString candidate = renameCandidate(newName);
    const bool plainFolder = isDirectory() && !isPackage();
    if (!plainFolder && candidate == QFileInfo(path).filePath())
        return true;
    // Never replace what is already there.
    if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) {
        platform::setError(error, platform::Error::withDescription(
                                      platform::POSIXErrorDomain, EEXIST,
                                      QStringLiteral("\"%1\" already exists.").arg(candidate)));
        return false;
    }
    // QDir::rename tells only success or failure, so EIO stands for whatever the cause was.
    if (!QDir().rename(path, candidate)) {
        platform::setError(error, platform::Error::withDescription(
                                      platform::POSIXErrorDomain, EIO,
                                      QStringLiteral("\"%1\" could not be renamed.").arg(path)));
        return false;
    }
    // The URL changes only after the disk has, so the entity keeps pointing at the existing file
    // if the rename fails.
    setURL(QUrl::fromLocalFile(candidate));
    setTitle(newName);
    return true;
}

QString QORFileURLEntity::imageSubtitle() const
{
    const QDateTime date = modificationDate();
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

QString QORFileURLEntity::description() const
{
    return QStringLiteral("%1 : %2").arg(Super::description(), title());
}

QORURLEntityPtr QORFileURLEntity::copy() const
{
    auto result = platform::create<QORFileURLEntity>(URL());
    result->setTitle(title());
    // The cast is needed because asking for the image may start loading it. The call gives up this
    // entity's lock before the copy's is taken, so the two are never held together here.
    const QImage image = const_cast<QORFileURLEntity *>(this)->thumbnailImage();
    std::lock_guard lock(result->m_imageLock);
    result->m_thumbnailImage = image;
    return result;
}

// Decoding starts from the default constructor, which has no assertion on the URL, so the rule is
// enforced here. An empty URL is accepted.
bool QORFileURLEntity::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // A file entity stands only for a file URL.
    return Super::initWithCoder(coder) && (URL().isEmpty() || URL().isLocalFile());
}

QStringList QORFileURLEntity::attributeKeys()
{
    static const QStringList keys{QStringLiteral("NameKey"), QStringLiteral("FileSizeKey"),
                                  QStringLiteral("IsDirectoryKey"), QStringLiteral("IsPackageKey")};
    return keys;
}

namespace {

platform::OperationQueue *sharedPreviewQueue = nullptr;

// Runs as Qt shuts down: previews still waiting are dropped and the one
// being read is let finish, so no worker reads an image through plug-ins
// that are being unloaded.
void drainSharedPreviewQueue()
{
    if (sharedPreviewQueue) {
        // Cancelling comes first; otherwise the wait would last until the queued previews had been
        // read too.
        sharedPreviewQueue->cancelAllOperations();
        sharedPreviewQueue->waitUntilAllOperationsAreFinished();
    }
}

} // namespace

platform::OperationQueue &QORFileURLEntity::sharedOperationQueue()
{
    // Built once, on first use, and never deleted, so it outlives static destruction. The shutdown
    // routine is registered only when a queue exists.
    static platform::OperationQueue *queue = [] {
        auto *q = new platform::OperationQueue;
        q->setName(QStringLiteral("_QORFileURLEntitySharedOperationQueue"));
        q->setMaxConcurrentOperationCount(2);
        sharedPreviewQueue = q;
        qAddPostRoutine(drainSharedPreviewQueue);
        return q;
    }();
    return *queue;
}

QImage QORFileURLEntity::iconForFile(const QString &path, const QSize &size)
{
    if (size.isEmpty())
        return QImage();
    QImage icon(size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    // The sheet leaves a margin on each side: at 48 by 48 it starts at (7.2, 2.4) and measures
    // 33.6 by 43.2, with a pen 1 wide.
    const QRectF sheet(size.width() * 0.15, size.height() * 0.05, size.width() * 0.7,
                       size.height() * 0.9);
    painter.setPen(QPen(QColor(140, 140, 140), qMax(1.0, size.width() / 48.0)));
    painter.setBrush(QFileInfo(path).isDir() ? QColor(120, 170, 230) : QColor(250, 250, 250));
    painter.drawRect(sheet);
    return icon;
}

QImage QORFileURLEntity::imageWithPreviewOfFileURL(const QUrl &url, const QSize &maxSize, bool)
{
    if (!url.isLocalFile() || maxSize.isEmpty())
        return QImage();
    const QString path = url.toLocalFile();
    QImageReader reader(path);
    if (reader.canRead()) {
        const QSize size = reader.size();
        // Scaling is requested before reading, and only downwards: with a limit of 1024 by 1024, a
        // 4000 by 3000 picture is read as 1024 by 768, and a 200 by 100 one keeps its size.
        if (size.isValid() && (size.width() > maxSize.width() || size.height() > maxSize.height()))
            reader.setScaledSize(size.scaled(maxSize, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return iconForFile(path, maxSize);
}

QImage QORFileURLEntity::thumbnailImage()
{
    std::lock_guard lock(m_imageLock);
    // Loading stores the icon at once, so this call already returns it, and later calls find an
    // image and start no second preview.
    if (m_thumbnailImage.isNull() && !m_thumbnailImageLoading)
        loadThumbnailImage();
    return m_thumbnailImage;
}

void QORFileURLEntity::loadThumbnailImage()
{
    // thumbnailImage already holds this lock when it calls here, which is why the mutex must be
    // recursive.
    std::lock_guard lock(m_imageLock);
    m_thumbnailImageLoading = true;
    m_thumbnailImage = iconForFile(filePath(), QSize(48, 48));
    std::weak_ptr<QORFileURLEntity> weak = std::static_pointer_cast<QORFileURLEntity>(self());
    const QUrl url = URL();
    // The worker gets its own copy of the URL and only a weak pointer, so it neither reads the
    // entity nor keeps it alive. Because it does not wait for the main thread, it can finish even
    // while that thread waits in drainSharedPreviewQueue.
    sharedOperationQueue().addOperation([weak, url] {
        const QImage preview = imageWithPreviewOfFileURL(url, QSize(1024, 1024), false);
        // Not waiting: an entity freed meanwhile simply gets nothing.
        platform::performOnMainThread(
            [weak, preview] {
                if (auto entity = weak.lock())
                    entity->endImageLoading(preview);
            },
            false);
    });
}

void QORFileURLEntity::endImageLoading(const QImage &image)
{
    PLATFORM_ASSERT(platform::isMainThread(),
                    "Cannot end image loading. This method has to be executed on main thread.");
    QImage result = image;
    // A null preview comes from an entity without a file URL; a plain coloured square takes its
    // place, so the stored image is not null and thumbnailImage does not start loading again.
    if (result.isNull()) {
        result = QImage(QSize(48, 48), QImage::Format_ARGB32_Premultiplied);
        result.fill(QColor(255, 204, 0));
    }
    std::lock_guard lock(m_imageLock);
    // Cleared before the image is set, so an observer told of the new version no longer sees
    // loading in progress.
    m_thumbnailImageLoading = false;
    setThumbnailImage(result);
}

void QORFileURLEntity::setThumbnailImage(const QImage &image)
{
    std::lock_guard lock(m_imageLock);
    // An equal image raises no version and sends no notice.
    if (image == m_thumbnailImage)
        return;
    willChangeValueForKey("imageVersion");
    m_thumbnailImage = image;
    ++m_imageVersion;
    didChangeValueForKey("imageVersion");
}

bool QORFileURLEntity::thumbnailImageLoading() const
{
    std::lock_guard lock(m_imageLock);
    return m_thumbnailImageLoading;
}

quint64 QORFileURLEntity::imageVersion() const
{
    std::lock_guard lock(m_imageLock);
    return m_imageVersion;
}
