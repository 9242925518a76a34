#pragma once

#include "Runtime/Object.h"

#include <QString>
#include <QVariantMap>

namespace platform {

// A named message with a sender and optional details, delivered by a
// NotificationCenter. Immutable once made; subclasses may carry more.
class Notification : public Object
{
    PLATFORM_OBJECT(Notification, Object)

    Notification() = default;
    Notification(QString name, ObjectPtr object, QVariantMap userInfo = {});

    static std::shared_ptr<Notification> notificationWithName(const QString &name,
                                                              const ObjectPtr &object,
                                                              const QVariantMap &userInfo = {});

    virtual QString name() const { return m_name; }
    // The sender; may be null.
    virtual ObjectPtr object() const { return m_object; }
    virtual QVariantMap userInfo() const { return m_userInfo; }

    QString description() const override;

private:
    QString m_name;
    ObjectPtr m_object;
    QVariantMap m_userInfo;
};

using NotificationPtr = std::shared_ptr<Notification>;

} // namespace platform
