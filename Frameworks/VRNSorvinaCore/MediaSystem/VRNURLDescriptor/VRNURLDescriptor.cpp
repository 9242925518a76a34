/*
 * Holds a URL with its creation and modification dates, tells whether the file behind it has
 * changed since, and supplies a thumbnail made in the background. currentState() builds a second
 * descriptor from the same URL and compares the two. thumbnailImage() answers at once and queues
 * one decoding job, whose picture comes back through setThumbnailImage() on the application's
 * thread. One recursive lock guards the fields; the worker touches none of them and holds just a
 * path and a weak pointer.
 */
#include "VRNURLDescriptor.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/OperationQueue.h"
#include "Runtime/Exception.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMetaObject>
#include <QPainter>

PLATFORM_DEFINE_CLASS(VRNURLDescriptor, [](platform::Class &c) {
    c.addProperty(QStringLiteral("imageVersion"), &VRNURLDescriptor::imageVersion);
})

namespace {

const QString URLKey = QStringLiteral("_url");
const QString CreationDateKey = QStringLiteral("_creationDate");
const QString ModificationDateKey = QStringLiteral("_modificationDate");
constexpr int IconSize = 48;
constexpr int DescriptorThumbnailSize = 300;

// The registration is a side effect of initialising this constant, which is why nothing reads its
// value.
[[maybe_unused]] const bool registeredURLDescriptorClass = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNURLDescriptor::staticClass());
    return true;
}();

// Made on the first call and never deleted, so no destructor runs for it at exit while a job may
// still be decoding.
platform::OperationQueue &thumbnailQueue()
{
    static platform::OperationQueue *queue = [] {
        auto *made = new platform::OperationQueue;
        made->setName(QStringLiteral("VRNURLDescriptor thumbnails"));
        made->setMaxConcurrentOperationCount(2);
        return made;
    }();
    return *queue;
}

// The stand-in until the picture of the file is there: a plain sheet.
QImage placeholderIcon()
{
    QImage icon(IconSize, IconSize, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setPen(QColor(120, 120, 120));
    painter.setBrush(Qt::white);
    // With the one-pixel outline this 31 x 39 rectangle paints columns 8 to 39 and rows 4 to 43,
    // which leaves equal margins: 8 at the sides, 4 above and below.
    painter.drawRect(QRect(8, 4, IconSize - 17, IconSize - 9));
    return icon;
}

} // namespace

VRNURLDescriptorPtr VRNURLDescriptor::URLDescriptorForURL(const QUrl &url)
{
    PLATFORM_ASSERT(url.isValid(), QStringLiteral("Invalid parameter not satisfying: aURL != nil"));
    auto descriptor = platform::create<VRNURLDescriptor>();
    return descriptor->initWithURL(url) ? descriptor : nullptr;
}

VRNURLDescriptorPtr VRNURLDescriptor::emptyURLDescriptor()
{
    return platform::create<VRNURLDescriptor>();
}

// The URL is stored before the file is looked up, so a false result leaves m_url set;
// URLDescriptorForURL() drops such an object and returns null.
bool VRNURLDescriptor::initWithURL(const QUrl &url)
{
    PLATFORM_ASSERT(url.isValid(), QStringLiteral("Invalid parameter not satisfying: aURL != nil"));
    std::lock_guard guard(m_lock);
    m_url = url;
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        if (!info.exists())
            return false;
        // Invalid where the file system gives no birth time; encodeWithCoder() then leaves the key
        // out.
        m_creationDate = info.birthTime();
        m_modificationDate = info.lastModified();
    } else {
        m_creationDate = m_modificationDate = QDateTime::currentDateTime();
    }
    return true;
}

// Only the URL and the dates are carried over. The copy starts with imageVersion 0, no
// sub-descriptors and no thumbnail request, so it decodes a picture of its own when asked.
VRNURLDescriptorPtr VRNURLDescriptor::copy() const
{
    std::lock_guard guard(m_lock);
    auto descriptor = platform::create<VRNURLDescriptor>();
    descriptor->m_url = m_url;
    descriptor->m_creationDate = m_creationDate;
    descriptor->m_modificationDate = m_modificationDate;
    return descriptor;
}

QUrl VRNURLDescriptor::URL() const
{
    std::lock_guard guard(m_lock);
    return m_url;
}

QDateTime VRNURLDescriptor::creationDate() const
{
    std::lock_guard guard(m_lock);
    return m_creationDate;
}

QDateTime VRNURLDescriptor::modificationDate() const
{
    std::lock_guard guard(m_lock);
    return m_modificationDate;
}

void VRNURLDescriptor::setModificationDate(const QDateTime &date)
{
    std::lock_guard guard(m_lock);
    m_modificationDate = date;
}

bool VRNURLDescriptor::isFileURL() const
{
    return URL().isLocalFile();
}

QUrl VRNURLDescriptor::fileURL() const
{
    return isFileURL() ? URL() : QUrl();
}

QString VRNURLDescriptor::filePath() const
{
    return isFileURL() ? URL().toLocalFile() : QString();
}

QString VRNURLDescriptor::displayName() const
{
    const QUrl url = URL();
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.toString();
}

bool VRNURLDescriptor::update()
{
    const QUrl url = URL();
    if (!url.isValid())
        return false;
    if (!url.isLocalFile())
        return true;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return false;
    setModificationDate(info.lastModified());
    return true;
}

// Only the path part of the URLs counts, so two that differ in scheme or host alone go on to the
// date test.
VRNURLDescriptorComparison
VRNURLDescriptor::compareWithURLDescriptor(const VRNURLDescriptor &other) const
{
    if (URL().path() != other.URL().path())
        return VRNURLDescriptorOtherPath;
    return modificationDate() == other.modificationDate() ? VRNURLDescriptorUnchanged
                                                          : VRNURLDescriptorDateChanged;
}

VRNURLDescriptorComparison VRNURLDescriptor::currentState() const
{
    const QUrl url = URL();
    // Checked first because URLDescriptorForURL() asserts on an invalid URL, which an empty
    // descriptor has.
    if (!url.isValid())
        return VRNURLDescriptorUnknown;
    const VRNURLDescriptorPtr fresh = URLDescriptorForURL(url);
    return fresh ? compareWithURLDescriptor(*fresh) : VRNURLDescriptorUnknown;
}

QString VRNURLDescriptor::imageSubtitle() const
{
    const QDateTime date = modificationDate();
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

quint64 VRNURLDescriptor::imageVersion() const
{
    std::lock_guard guard(m_lock);
    return m_imageVersion;
}

QImage VRNURLDescriptor::thumbnailImage()
{
    std::lock_guard guard(m_lock);
    if (!m_url.isLocalFile())
        return {};
    // Set once and never cleared, so a descriptor queues at most one job.
    if (!m_thumbnailRequested) {
        m_thumbnailRequested = true;
        m_thumbnail = placeholderIcon();
        const QString path = m_url.toLocalFile();
        // The job must not keep the descriptor alive, hence the weak pointer. shared_from_this()
        // needs an object already owned by a shared_ptr.
        const std::weak_ptr<VRNURLDescriptor> weak =
            std::static_pointer_cast<VRNURLDescriptor>(shared_from_this());
        thumbnailQueue().addOperation([weak, path] {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            // The scaled size must be set before read() to take effect. Sizes within the box stay
            // as they are: 200 x 100 is kept, 4000 x 3000 becomes 300 x 225. As the box is square,
            // a picture that the auto-transform turns by 90 degrees fits too.
            if (size.isValid() && !size.isEmpty())
                reader.setScaledSize(
                    size.boundedTo(QSize(DescriptorThumbnailSize, DescriptorThumbnailSize)) == size
                        ? size
                        : size.scaled(DescriptorThumbnailSize, DescriptorThumbnailSize,
                                      Qt::KeepAspectRatio));
            const QImage picture = reader.read();
            // Without a picture the job ends here: the placeholder stays and imageVersion does not
            // move.
            if (picture.isNull() || !QCoreApplication::instance())
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, picture] {
                    if (const auto descriptor = weak.lock())
                        descriptor->setThumbnailImage(picture);
                },
                Qt::QueuedConnection);
        });
    }
    return m_thumbnail;
}

void VRNURLDescriptor::setThumbnailImage(const QImage &image)
{
    // The notices enclose the change but are sent outside the locked block, so observers do not
    // run under the lock taken here.
    willChangeValueForKey(QStringLiteral("imageVersion"));
    {
        std::lock_guard guard(m_lock);
        m_thumbnail = image;
        ++m_imageVersion;
    }
    didChangeValueForKey(QStringLiteral("imageVersion"));
}

QList<VRNURLDescriptorPtr> VRNURLDescriptor::subDescriptors() const
{
    std::lock_guard guard(m_lock);
    return m_subDescriptors;
}

void VRNURLDescriptor::addSubDescriptor(const VRNURLDescriptorPtr &descriptor)
{
    // Held over both size() and the insertion, so no other thread can change the list in between.
    // The called method locks again, which the recursive mutex allows.
    std::lock_guard guard(m_lock);
    insertObjectInSubDescriptorsAtIndex(descriptor, m_subDescriptors.size());
}

void VRNURLDescriptor::insertObjectInSubDescriptorsAtIndex(const VRNURLDescriptorPtr &descriptor,
                                                           qint64 index)
{
    std::lock_guard guard(m_lock);
    if (m_subDescriptors.isEmpty())
        m_subDescriptors.reserve(100);
    m_subDescriptors.insert(index, descriptor);
}

void VRNURLDescriptor::removeObjectInSubDescriptorsAtIndex(qint64 index)
{
    std::lock_guard guard(m_lock);
    m_subDescriptors.removeAt(index);
}

void VRNURLDescriptor::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding(),
                    QStringLiteral("Invalid parameter not satisfying: [coder allowsKeyedCoding] "
                                   "== YES"));
    std::lock_guard guard(m_lock);
    coder.encodeString(m_url.toString(), URLKey);
    if (m_creationDate.isValid())
        coder.encodeDate(m_creationDate, CreationDateKey);
    if (m_modificationDate.isValid())
        coder.encodeDate(m_modificationDate, ModificationDateKey);
}

// The dates come from the archive and not from the file, which is what lets currentState() find
// that the file has changed since.
bool VRNURLDescriptor::initWithCoder(platform::KeyedUnarchiver &coder)
{
    std::lock_guard guard(m_lock);
    m_url = QUrl(coder.decodeString(URLKey));
    m_creationDate = coder.decodeDate(CreationDateKey);
    m_modificationDate = coder.decodeDate(ModificationDateKey);
    return true;
}
