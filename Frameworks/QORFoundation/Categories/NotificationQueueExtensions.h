#pragma once

// Building notifications from their parts for a notification queue, and
// enqueuing one on the main thread from any thread.

#include "Foundation/NotificationQueue.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace QORFoundation {

// Adds an operation to the main operation queue that enqueues the
// notification in the main thread's default queue with the style (default
// coalescing and mode). Never enqueues at once, also not on the main thread;
// the notification is held until the operation has run.
void enqueueNotificationInMainThread(const platform::NotificationPtr &notification,
                                     platform::PostingStyle style);

// Element 0 is the notification, element 1 the posting style as a number;
// enqueues in the calling thread's default queue. A list of another shape is
// ignored.
void mainThreadEnqueue(const QVariantList &notificationAndStyle);

void enqueueNotificationName(platform::NotificationQueue &queue, const QString &name,
                             const platform::ObjectPtr &object, platform::PostingStyle style);
void enqueueNotificationName(platform::NotificationQueue &queue, const QString &name,
                             const platform::ObjectPtr &object, const QVariantMap &userInfo,
                             platform::PostingStyle style);
void enqueueNotificationName(platform::NotificationQueue &queue, const QString &name,
                             const platform::ObjectPtr &object, const QVariantMap &userInfo,
                             platform::PostingStyle style, quint32 coalesceMask,
                             const QStringList &modes);

// Removes the waiting notifications equal by the mask to one of that name
// and object.
void dequeueNotificationsMatching(platform::NotificationQueue &queue, const QString &name,
                                  const platform::ObjectPtr &object, quint32 coalesceMask);

// Lets the calling thread's run loop make one pass in its current mode (the
// default mode outside every nested loop), which posts what the queues hold
// for that mode. The queue itself is not consulted.
void firePendingNotifications(platform::NotificationQueue &queue);

} // namespace QORFoundation
