#include "NotificationQueue.h"

#include <QThread>

#include <algorithm>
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
    };
    using EntryList = std::list<Entry>;
    using SenderKey = std::pair<QString, const Object *>;
    struct SenderKeyHash
    {
        size_t operator()(const SenderKey &key) const noexcept
        {
            // Addresses differ mostly in their middle bits: mix them. One
            // sender rarely waits under many names, so the name adds only
            // its length; hashing its text for every notification cost more
            // than the rare collision of two names.
            quint64 x = quint64(quintptr(key.second)) ^ (quint64(key.first.size()) << 48);
            x ^= x >> 33;
            x *= 0xff51afd7ed558ccdULL;
            x ^= x >> 33;
            return size_t(x);
        }
    };

    // Senders first: the names of waiting notifications are mostly equal.
    struct SenderKeyEqual
    {
        bool operator()(const SenderKey &a, const SenderKey &b) const noexcept
        {
            return a.second == b.second && a.first == b.first;
        }
    };

    std::shared_ptr<NotificationCenter> center;
    std::shared_ptr<RunLoop> loop;
    mutable std::mutex mutex;
    // Waiting entries in posting order, and how many wait per name, sender
    // and pair, so that coalescing a new notification costs no walk over the
    // queue.
    EntryList entries;
    std::unordered_map<SenderKey, int, SenderKeyHash, SenderKeyEqual> byNameAndSender;
    // One run-loop request per posting style and set of modes posts every
    // entry waiting for it, in order.
    // A handful at most (posting styles times sets of modes): a short list.
    std::vector<std::pair<QString, PerformToken>> drains;

    auto findDrain(const QString &drain)
    {
        return std::find_if(drains.begin(), drains.end(),
                            [&drain](const auto &known) { return known.first == drain; });
    }

    static void count(auto &map, const auto &key, int delta)
    {
        auto it = map.find(key);
        if (it == map.end()) {
            map.emplace(key, delta);
        } else if ((it->second += delta) <= 0) {
            map.erase(it);
        }
    }
    void append(Entry &&entry)
    {
        count(byNameAndSender, SenderKey(entry.name, entry.sender), 1);
        entries.push_back(std::move(entry));
    }
    // Appends the entry unless one of its name and sender is waiting, in
    // one look-up of the counts; whether it was appended.
    bool appendUnlessWaiting(Entry &&entry)
    {
        if (!byNameAndSender.try_emplace(SenderKey(entry.name, entry.sender), 1).second)
            return false;
        entries.push_back(std::move(entry));
        return true;
    }
    // The entry after the one erased.
    EntryList::iterator erase(EntryList::iterator entry)
    {
        count(byNameAndSender, SenderKey(entry->name, entry->sender), -1);
        return entries.erase(entry);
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
        for (const Entry &entry : entries) {
            if ((!onName || entry.name == name) && (!onSender || entry.sender == sender))
                return true;
        }
        return false;
    }

    // Takes the waiting entries of one request out, in order.
    std::vector<NotificationPtr> takeDrain(const QString &drain)
    {
        std::vector<NotificationPtr> taken;
        std::lock_guard lock(mutex);
        if (const auto known = findDrain(drain); known != drains.end())
            drains.erase(known);
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->drain == drain) {
                taken.push_back(std::move(it->notification));
                it = erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

    // Takes the matching entries out; they are never posted.
    void takeMatching(const Notification &notification, unsigned mask)
    {
        std::lock_guard lock(mutex);
        for (auto it = entries.begin(); it != entries.end();) {
            if (coalesces(*it->notification, notification, mask))
                it = erase(it);
            else
                ++it;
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
    Private::Entry entry;
    entry.notification = notification;
    entry.name = notification->name();
    entry.sender = notification->object().get();
    static const QString defaultASAP = QStringLiteral("2|") + DefaultRunLoopMode;
    const QString drain =
        style == PostASAP && modes.isEmpty()
            ? defaultASAP
            : QString::number(int(style)) + QLatin1Char('|') +
                  (modes.isEmpty() ? DefaultRunLoopMode : modes.join(QLatin1Char('|')));
    entry.drain = drain;
    {
        std::lock_guard lock(d->mutex);
        const bool onNameAndSender = (coalesceMask & NotificationCoalescingOnName) &&
                                     (coalesceMask & NotificationCoalescingOnSender);
        if (onNameAndSender) {
            if (!d->appendUnlessWaiting(std::move(entry)))
                return;
        } else {
            if (d->isWaiting(entry.name, entry.sender, coalesceMask))
                return;
            d->append(std::move(entry));
        }
        // The drain of the usual request is nearly always scheduled already.
        if (d->findDrain(drain) != d->drains.end())
            return;
        d->drains.emplace_back(drain, PerformToken());
    }
    const QStringList runModes = modes.isEmpty() ? QStringList{DefaultRunLoopMode} : modes;
    std::weak_ptr<Private> weakQueue = d;
    auto post = [weakQueue, drain] {
        std::shared_ptr<Private> queue = weakQueue.lock();
        if (!queue)
            return;
        for (const NotificationPtr &waiting : queue->takeDrain(drain))
            queue->center->post(waiting);
    };
    PerformToken token = style == PostWhenIdle ? d->loop->performWhenIdle(post, runModes)
                                               : d->loop->perform(post, runModes);
    std::lock_guard lock(d->mutex);
    if (auto it = d->findDrain(drain); it != d->drains.end())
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
