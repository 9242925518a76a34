#pragma once

#include "NotificationCenter.h"
#include "RunLoop.h"

#include <memory>

namespace platform {

// When a queued notification is posted.
enum PostingStyle : int {
    PostWhenIdle = 1, // when the run loop has nothing else to do
    PostASAP = 2,     // at the end of the current turn of the run loop
    PostNow = 3,      // at once (after coalescing)
};

// Which queued notifications count as the same one (flags).
enum NotificationCoalescing : unsigned {
    NotificationNoCoalescing = 0,
    NotificationCoalescingOnName = 1,
    NotificationCoalescingOnSender = 2,
};

// Holds notifications and posts them to its centre later, on the run loop of
// the thread that made the queue, merging equal ones. Each thread has a
// default queue on the default centre.
//
// Coalescing: a notification enqueued while an equal one (by the mask) is
// already waiting is dropped; the waiting one keeps its place. PostNow first
// removes the equal waiting ones, then posts at once.
class NotificationQueue
{
public:
    explicit NotificationQueue(std::shared_ptr<NotificationCenter> center);
    ~NotificationQueue(); // what is still waiting is never posted
    NotificationQueue(const NotificationQueue &) = delete;
    NotificationQueue &operator=(const NotificationQueue &) = delete;

    // The calling thread's queue on the default centre.
    static NotificationQueue &defaultQueue();

    const std::shared_ptr<NotificationCenter> &center() const;

    // Coalesces on name and sender; posts in the default mode.
    void enqueueNotification(const NotificationPtr &notification, PostingStyle style);
    // An empty mode list stands for the default mode.
    void enqueueNotification(const NotificationPtr &notification, PostingStyle style,
                             unsigned coalesceMask, const QStringList &modes);
    // Removes the waiting notifications equal to the given one by the mask. A
    // mask without flags matches nothing.
    void dequeueNotificationsMatching(const NotificationPtr &notification, unsigned coalesceMask);

    // Number of notifications waiting.
    int count() const;

private:
    struct Private;
    std::shared_ptr<Private> d;
};

} // namespace platform
