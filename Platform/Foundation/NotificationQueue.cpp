#include "NotificationQueue.h"

#include <QThread>

#include <mutex>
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
        PerformToken token;
    };

    std::shared_ptr<NotificationCenter> center;
    std::shared_ptr<RunLoop> loop;
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;

    // Takes the entry out of the queue; false when it is no longer there.
    bool take(const std::shared_ptr<Entry> &entry)
    {
        std::lock_guard lock(mutex);
        auto it = std::find(entries.begin(), entries.end(), entry);
        if (it == entries.end())
            return false;
        entries.erase(it);
        return true;
    }

    // Takes the matching entries out and gives their requests to cancel (an
    // entry whose request is not made yet is simply never posted).
    std::vector<PerformToken> takeMatching(const Notification &notification, unsigned mask)
    {
        std::vector<PerformToken> taken;
        std::lock_guard lock(mutex);
        for (auto it = entries.begin(); it != entries.end();) {
            if (coalesces(*(*it)->notification, notification, mask)) {
                taken.push_back((*it)->token);
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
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
            tokens.push_back(entry->token);
        d->entries.clear();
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
        for (const auto &token : d->takeMatching(*notification, coalesceMask))
            token.cancel();
        d->center->post(notification);
        return;
    }
    const QStringList runModes = modes.isEmpty() ? QStringList{DefaultRunLoopMode} : modes;
    auto entry = std::make_shared<Private::Entry>();
    entry->notification = notification;
    {
        std::lock_guard lock(d->mutex);
        for (const auto &waiting : d->entries)
            if (coalesces(*waiting->notification, *notification, coalesceMask))
                return;
        d->entries.push_back(entry);
    }
    std::weak_ptr<Private> weakQueue = d;
    auto post = [weakQueue, entry] {
        std::shared_ptr<Private> queue = weakQueue.lock();
        if (queue && queue->take(entry))
            queue->center->post(entry->notification);
    };
    PerformToken token = style == PostWhenIdle ? d->loop->performWhenIdle(post, runModes)
                                               : d->loop->perform(post, runModes);
    std::lock_guard lock(d->mutex);
    entry->token = token;
}

void NotificationQueue::dequeueNotificationsMatching(const NotificationPtr &notification,
                                                     unsigned coalesceMask)
{
    if (!notification)
        return;
    for (const auto &token : d->takeMatching(*notification, coalesceMask))
        token.cancel();
}

int NotificationQueue::count() const
{
    std::lock_guard lock(d->mutex);
    return int(d->entries.size());
}

} // namespace platform
