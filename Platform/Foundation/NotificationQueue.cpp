#include "NotificationQueue.h"

#include <QThread>

#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

bool coalesces(const Notification &waiting, const Notification &other, unsigned mask)
{
    if (!(mask & (NotificationCoalescingOnName | NotificationCoalescingOnSender)))
        return false;
    if ((mask & NotificationCoalescingOnName) && waiting.name() != other.name())
        return false;
    if ((mask & NotificationCoalescingOnSender) && waiting.object() != other.object())
        return false;
    return true;
}

} // namespace

struct NotificationQueue::Private
{
    struct Entry
    {
        NotificationPtr notification;
        QString drain; // the request that posts it (posting style and modes)
        QString name;
        const Object *sender = nullptr;
        std::list<std::shared_ptr<Entry>>::iterator position;
        bool queued = false;
    };
    using SenderKey = std::pair<QString, const Object *>;
    struct SenderKeyHash
    {
        size_t operator()(const SenderKey &key) const noexcept
        {
            // Addresses differ mostly in their middle bits: mix them.
            quint64 x = quint64(quintptr(key.second));
            x ^= x >> 33;
            x *= 0xff51afd7ed558ccdULL;
            x ^= x >> 33;
            return size_t(x ^ qHash(key.first));
        }
    };

    std::shared_ptr<NotificationCenter> center;
    std::shared_ptr<RunLoop> loop;
    mutable std::mutex mutex;
    // Waiting entries in posting order, and how many wait per name, sender
    // and pair, so that coalescing a new notification costs no walk over the
    // queue.
    std::list<std::shared_ptr<Entry>> entries;
    std::unordered_map<SenderKey, int, SenderKeyHash> byNameAndSender;
    // One run-loop request per posting style and set of modes posts every
    // entry waiting for it, in order.
    std::unordered_map<QString, PerformToken> drains;

    static void count(auto &map, const auto &key, int delta)
    {
        auto it = map.find(key);
        if (it == map.end()) {
            map.emplace(key, delta);
        } else if ((it->second += delta) <= 0) {
            map.erase(it);
        }
    }
    void append(const std::shared_ptr<Entry> &entry)
    {
        entry->position = entries.insert(entries.end(), entry);
        entry->queued = true;
        count(byNameAndSender, SenderKey(entry->name, entry->sender), 1);
    }
    void erase(const std::shared_ptr<Entry> &entry)
    {
        entries.erase(entry->position);
        entry->queued = false;
        count(byNameAndSender, SenderKey(entry->name, entry->sender), -1);
    }
    // Whether a waiting entry is equal to one of that name and sender by the
    // mask. The usual mask (name and sender) is answered from the counts;
    // the others walk the queue.
    bool isWaiting(const QString &name, const Object *sender, unsigned mask) const
    {
        const bool onName = mask & NotificationCoalescingOnName;
        const bool onSender = mask & NotificationCoalescingOnSender;
        if (onName && onSender)
            return byNameAndSender.count(SenderKey(name, sender)) > 0;
        if (!onName && !onSender)
            return false;
        for (const auto &entry : entries) {
            if ((!onName || entry->name == name) && (!onSender || entry->sender == sender))
                return true;
        }
        return false;
    }

    // Takes the waiting entries of one request out, in order.
    std::vector<NotificationPtr> takeDrain(const QString &drain)
    {
        std::vector<NotificationPtr> taken;
        std::lock_guard lock(mutex);
        drains.erase(drain);
        for (auto it = entries.begin(); it != entries.end();) {
            const std::shared_ptr<Entry> entry = *it++;
            if (entry->drain == drain) {
                taken.push_back(entry->notification);
                erase(entry);
            }
        }
        return taken;
    }

    // Takes the matching entries out; they are never posted.
    void takeMatching(const Notification &notification, unsigned mask)
    {
        std::lock_guard lock(mutex);
        for (auto it = entries.begin(); it != entries.end();) {
            const std::shared_ptr<Entry> entry = *it++;
            if (coalesces(*entry->notification, notification, mask))
                erase(entry);
        }
    }
};

NotificationQueue::NotificationQueue(std::shared_ptr<NotificationCenter> center)
    : d(std::make_shared<Private>())
{
    d->center = center ? std::move(center) : NotificationCenter::defaultCenter();
    d->loop = RunLoop::forThread(QThread::currentThread());
}

NotificationQueue::~NotificationQueue()
{
    std::vector<PerformToken> tokens;
    {
        std::lock_guard lock(d->mutex);
        for (const auto &entry : d->entries)
            entry->queued = false;
        d->entries.clear();
        for (const auto &drain : d->drains)
            tokens.push_back(drain.second);
        d->drains.clear();
    }
    for (const auto &token : tokens)
        token.cancel();
}

NotificationQueue &NotificationQueue::defaultQueue()
{
    thread_local NotificationQueue queue(NotificationCenter::defaultCenter());
    return queue;
}

const std::shared_ptr<NotificationCenter> &NotificationQueue::center() const
{
    return d->center;
}

void NotificationQueue::enqueueNotification(const NotificationPtr &notification, PostingStyle style)
{
    enqueueNotification(notification, style,
                        NotificationCoalescingOnName | NotificationCoalescingOnSender, {});
}

void NotificationQueue::enqueueNotification(const NotificationPtr &notification, PostingStyle style,
                                            unsigned coalesceMask, const QStringList &modes)
{
    if (!notification || !d->loop)
        return;
    if (style == PostNow) {
        d->takeMatching(*notification, coalesceMask);
        d->center->post(notification);
        return;
    }
    const QStringList runModes = modes.isEmpty() ? QStringList{DefaultRunLoopMode} : modes;
    auto entry = std::make_shared<Private::Entry>();
    entry->notification = notification;
    entry->name = notification->name();
    entry->sender = notification->object().get();
    static const QString defaultASAP = QStringLiteral("2|") + DefaultRunLoopMode;
    entry->drain =
        style == PostASAP && modes.isEmpty()
            ? defaultASAP
            : QString::number(int(style)) + QLatin1Char('|') + runModes.join(QLatin1Char('|'));
    {
        std::lock_guard lock(d->mutex);
        if (d->isWaiting(entry->name, entry->sender, coalesceMask))
            return;
        d->append(entry);
        if (d->drains.count(entry->drain))
            return;
        d->drains.emplace(entry->drain, PerformToken());
    }
    std::weak_ptr<Private> weakQueue = d;
    auto post = [weakQueue, drain = entry->drain] {
        std::shared_ptr<Private> queue = weakQueue.lock();
        if (!queue)
            return;
        for (const NotificationPtr &waiting : queue->takeDrain(drain))
            queue->center->post(waiting);
    };
    PerformToken token = style == PostWhenIdle ? d->loop->performWhenIdle(post, runModes)
                                               : d->loop->perform(post, runModes);
    std::lock_guard lock(d->mutex);
    if (auto it = d->drains.find(entry->drain); it != d->drains.end())
        it->second = token;
}

void NotificationQueue::dequeueNotificationsMatching(const NotificationPtr &notification,
                                                     unsigned coalesceMask)
{
    if (!notification)
        return;
    d->takeMatching(*notification, coalesceMask);
}

int NotificationQueue::count() const
{
    std::lock_guard lock(d->mutex);
    return int(d->entries.size());
}

} // namespace platform
