/*
 * Keeps decoded pictures in a list ordered by last use and drops the oldest when their bytes pass
 * a budget. A screen request is answered from the list or queued for a worker, whose result comes
 * back through the application's event loop, is inserted and is then passed to the waiting
 * completions. An output request uses the same list but decodes on the calling thread. State sits
 * in a shared block, so a decode that finishes late can tell through a weak pointer whether that
 * block still exists.
 */
#include "VRNMediaPreviewCache.h"

#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "Foundation/OperationQueue.h"
#include "Graphics/PictureReading.h"

#include <QCoreApplication>
#include <QMetaObject>

// The lock guards all the other fields.
struct VRNMediaPreviewCache::Shared
{
    mutable std::mutex lock;
    qint64 budget = 0;
    // The sum of bytesOf() over the entries; code that adds or removes an entry has to adjust it
    // under the same lock.
    qint64 used = 0;
    QList<Entry> entries; // used longest ago first
    // Completions by full key. A key is present from the first request until its decode reports
    // back, which is how a second request knows that work is under way.
    QHash<QString, QList<Completion>> waiting;
};

namespace {

qint64 bytesOf(const QImage &image)
{
    return image.sizeInBytes();
}

// The long side a preview is made at: a power of two at or above the asked
// one, at least 64.
int bucketFor(int longSide)
{
    // 1 to 64 give 64, 100 gives 128 and 128 stays 128. Doubling stops at 1048576, which also
    // keeps the int from overflowing.
    int bucket = 64;
    while (bucket < longSide && bucket < (1 << 20))
        bucket *= 2;
    return bucket;
}

// At the preview's size: a PNG is read by rows, a JPEG decoded scaled, and
// a picture that claims more than the budget is not decoded at all.
QImage decodePreview(const QByteArray &bytes, int longSide, const QString &name)
{
    return platform::readScaledPicture(bytes, longSide, name);
}

// The call is queued even from the main thread, so the work runs after the current event has been
// handled. Without an application object it runs at once on the calling thread.
void onMainThread(const std::function<void()> &work)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, work, Qt::QueuedConnection);
    else
        work();
}

} // namespace

VRNMediaPreviewCache::VRNMediaPreviewCache(qint64 budgetBytes)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->budget = budgetBytes;
}

VRNMediaPreviewCache::~VRNMediaPreviewCache() = default;

VRNMediaPreviewCache &VRNMediaPreviewCache::sharedCache()
{
    // Created once and not destroyed at exit, so work still running on the queue keeps a valid
    // cache.
    static VRNMediaPreviewCache *cache = new VRNMediaPreviewCache;
    return *cache;
}

namespace {

platform::OperationQueue &previewQueue()
{
    static platform::OperationQueue *queue = [] {
        auto *made = new platform::OperationQueue;
        made->setName(QStringLiteral("VRNMediaPreviewCache"));
        // Limits how many pictures are decoded, and so held in memory by this queue, at one time.
        made->setMaxConcurrentOperationCount(2);
        return made;
    }();
    return *queue;
}

} // namespace

QImage VRNMediaPreviewCache::previewForMediaProxy(const std::shared_ptr<VRNMediaProxy> &proxy,
                                                  int longSide, const Completion &completion)
{
    if (!proxy || longSide <= 0)
        return {};
    const int bucket = bucketFor(longSide);
    // Keys read UUID:version:size, such as U:3:256. A new data version changes the prefix, so
    // older entries no longer match and leave through trimming.
    const QString medium = proxy->UUID() + QLatin1Char(':') + QString::number(proxy->dataVersion());
    const QString key = medium + QLatin1Char(':') + QString::number(bucket);
    {
        std::lock_guard guard(m_shared->lock);
        // Any preview of the medium that is large enough, or the whole
        // picture when it is smaller than the asked size.
        for (qsizetype index = m_shared->entries.size() - 1; index >= 0; --index) {
            const Entry &entry = m_shared->entries[index];
            if (!entry.key.startsWith(medium + QLatin1Char(':')))
                continue;
            // The key holds the size asked for, not the image's real one. A 100-pixel picture made
            // for 512 therefore answers any request up to 512 without another decode.
            const int made = entry.key.section(QLatin1Char(':'), -1).toInt();
            if (made >= bucket) {
                // Moving the hit to the end marks it as used last; the byte count stays the same.
                const Entry found = m_shared->entries.takeAt(index);
                m_shared->entries.append(found);
                return found.image;
            }
        }
        QList<Completion> &waiting = m_shared->waiting[key];
        // Even an empty completion is added, because the list's length shows whether this request
        // is the first. Only the first one starts a decode; later ones wait for its result.
        waiting.append(completion);
        if (waiting.size() > 1)
            return {};
    }
    const std::weak_ptr<VRNMediaProxy> weak = proxy;
    const std::weak_ptr<Shared> shared = m_shared;
    VRNMediaPreviewCache *self = this;
    previewQueue().addOperation([weak, shared, self, key, bucket] {
        // A medium released before its turn gives a null image, and the completions are still
        // called with it.
        const auto medium = weak.lock();
        const QImage preview =
            medium ? decodePreview(medium->data(), bucket, medium->embeddedFileName()) : QImage();
        onMainThread([shared, self, key, preview] {
            // If the cache's state is gone, the waiting completions went with it and are not
            // called.
            const auto alive = shared.lock();
            if (!alive)
                return;
            QList<Completion> completions;
            {
                std::lock_guard guard(alive->lock);
                // Taken under the lock but called after its release, since a completion may ask
                // the cache again and the mutex is not recursive. A failed decode also clears the
                // key, so the next request tries again.
                completions = alive->waiting.take(key);
            }
            if (!preview.isNull())
                self->insert(key, preview);
            for (const Completion &done : completions)
                if (done)
                    done(preview);
        });
    });
    return {};
}

QImage VRNMediaPreviewCache::previewForOutput(const std::shared_ptr<VRNMediaProxy> &proxy,
                                              int longSide)
{
    if (!proxy || longSide <= 0)
        return {};
    const int bucket = bucketFor(longSide);
    const QString medium = proxy->UUID() + QLatin1Char(':') + QString::number(proxy->dataVersion());
    {
        // Held for the lookup only; decoding below runs without it and does not block other users
        // of the cache.
        std::lock_guard guard(m_shared->lock);
        for (qsizetype index = m_shared->entries.size() - 1; index >= 0; --index) {
            const Entry &entry = m_shared->entries[index];
            if (entry.key.startsWith(medium + QLatin1Char(':')) &&
                entry.key.section(QLatin1Char(':'), -1).toInt() >= bucket) {
                const Entry found = m_shared->entries.takeAt(index);
                m_shared->entries.append(found);
                return found.image;
            }
        }
    }
    const QImage preview = decodePreview(proxy->data(), bucket, proxy->embeddedFileName());
    // A failed decode is not cached, so each later request reads the medium again.
    if (!preview.isNull())
        insert(medium + QLatin1Char(':') + QString::number(bucket), preview);
    return preview;
}

// Takes the lock itself, so callers must not hold it.
void VRNMediaPreviewCache::insert(const QString &key, const QImage &image)
{
    std::lock_guard guard(m_shared->lock);
    m_shared->entries.append({key, image});
    m_shared->used += bytesOf(image);
    trimToBudget();
}

// The caller must hold the lock. With a budget of 100 and entries of 60, 50 and 30, the 60 goes
// and the remaining 80 fit.
void VRNMediaPreviewCache::trimToBudget()
{
    // The newest preview stays even when it alone passes the budget.
    while (m_shared->used > m_shared->budget && m_shared->entries.size() > 1)
        m_shared->used -= bytesOf(m_shared->entries.takeFirst().image);
}

qint64 VRNMediaPreviewCache::budget() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->budget;
}

void VRNMediaPreviewCache::setBudget(qint64 bytes)
{
    std::lock_guard guard(m_shared->lock);
    m_shared->budget = bytes;
    // A lower budget takes effect at once instead of at the next insert.
    trimToBudget();
}

qint64 VRNMediaPreviewCache::usedBytes() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->used;
}

int VRNMediaPreviewCache::count() const
{
    std::lock_guard guard(m_shared->lock);
    return int(m_shared->entries.size());
}

// Waiting completions are left in place, so a decode under way still reports back and adds its
// preview afterwards.
void VRNMediaPreviewCache::removeAllPreviews()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->entries.clear();
    m_shared->used = 0;
}
