#pragma once

#include "Notification.h"

#include <functional>
#include <memory>

namespace platform {

// Delivers notifications, synchronously and on the posting thread, to the
// observers whose name and sender filters match. A centre may be used from
// any thread. Observers are called in the order they registered.
//
// An observer removed while a notification is being delivered (by itself or
// by another observer) is not called any more, also not for that
// notification; one added during delivery first hears the next notification.
class NotificationCenter
{
public:
    using Callback = std::function<void(const NotificationPtr &notification)>;
    struct Registration;
    // The handle of one registration; removing it ends the observation.
    // Dropping the handle does not.
    using ObserverToken = std::shared_ptr<Registration>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // The process's centre.
    static const std::shared_ptr<NotificationCenter> &defaultCenter();

    // Observes notifications of that name (empty: every name) from that
    // sender (null: every sender). The sender is not kept alive; once it is
    // gone the registration hears nothing. owner, when given, groups
    // registrations for removeObserver(owner); it is compared by identity
    // only.
    ObserverToken addObserver(const QString &name, const ObjectPtr &sender, Callback callback,
                              const void *owner = nullptr);

    void removeObserver(const ObserverToken &token);
    // Every registration of the owner.
    void removeObserver(const void *owner);
    // The owner's registrations for that name and sender. An empty name or a
    // null sender matches every registration in that respect.
    void removeObserver(const void *owner, const QString &name, const ObjectPtr &sender);

    // Whether a notification of that name from that sender would reach an
    // observer now.
    bool hasObserver(const QString &name, const Object *sender) const;
    // Changes whenever an observer is added or removed: a poster may keep
    // hasObserver's answer for as long as this stays the same.
    quint64 observersGeneration() const;

    void post(const NotificationPtr &notification);
    void post(const QString &name, const ObjectPtr &sender, const QVariantMap &userInfo = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
