/*
 * Wraps a notification queue so that callers can pass a name, an object and user info instead of a
 * finished notification. Posting to the main thread takes two steps: the notification and its
 * style are packed into a list, and an operation on the main queue unpacks and enqueues them. The
 * other functions act at once on the queue they are given, except the last, which works through
 * the run loop.
 */
#include "NotificationQueueExtensions.h"

#include "Foundation/OperationQueue.h"
#include "Foundation/RunLoop.h"

namespace QORFoundation {

using platform::Notification;
using platform::NotificationQueue;

void enqueueNotificationInMainThread(const platform::NotificationPtr &notification,
                                     platform::PostingStyle style)
{
    const QVariantList arguments{platform::toVariant(notification), int(style)};
    // The list is captured by value because the operation runs after this function may have
    // returned. Unpacking inside the operation matters too, since the default queue is looked up
    // by the thread that runs it.
    platform::OperationQueue::mainQueue().addOperation(
        [arguments] { mainThreadEnqueue(arguments); });
}

void mainThreadEnqueue(const QVariantList &notificationAndStyle)
{
    if (notificationAndStyle.size() < 2)
        return;
    auto notification = platform::objectFromVariant<Notification>(notificationAndStyle.at(0));
    bool ok = false;
    const int style = notificationAndStyle.at(1).toInt(&ok);
    // The number is checked against the known styles before the cast below, so no other value
    // reaches the queue as a PostingStyle.
    if (!notification || !ok ||
        (style != platform::PostWhenIdle && style != platform::PostASAP &&
         style != platform::PostNow))
        return;
    NotificationQueue::defaultQueue().enqueueNotification(notification,
                                                          platform::PostingStyle(style));
}

void enqueueNotificationName(NotificationQueue &queue, const QString &name,
                             const platform::ObjectPtr &object, platform::PostingStyle style)
{
    queue.enqueueNotification(Notification::notificationWithName(name, object), style);
}

void enqueueNotificationName(NotificationQueue &queue, const QString &name,
                             const platform::ObjectPtr &object, const QVariantMap &userInfo,
                             platform::PostingStyle style)
{
    queue.enqueueNotification(Notification::notificationWithName(name, object, userInfo), style);
}

void enqueueNotificationName(NotificationQueue &queue, const QString &name,
                             const platform::ObjectPtr &object, const QVariantMap &userInfo,
                             platform::PostingStyle style, quint32 coalesceMask,
                             const QStringList &modes)
{
    queue.enqueueNotification(Notification::notificationWithName(name, object, userInfo), style,
                              coalesceMask, modes);
}

void dequeueNotificationsMatching(NotificationQueue &queue, const QString &name,
                                  const platform::ObjectPtr &object, quint32 coalesceMask)
{
    // The notification made here is never posted; it serves only as the pattern to compare with.
    queue.dequeueNotificationsMatching(Notification::notificationWithName(name, object),
                                       coalesceMask);
}

void firePendingNotifications(NotificationQueue &)
{
    // The pass itself is what counts; the result of limitDateForMode() is dropped.
    platform::RunLoop &loop = platform::RunLoop::current();
    loop.limitDateForMode(loop.currentMode());
}

} // namespace QORFoundation
