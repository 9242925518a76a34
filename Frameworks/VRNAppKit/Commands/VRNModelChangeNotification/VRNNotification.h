/*
 * Declares a runtime object that carries a name, an object and a map. The values come in through
 * the constructor and there are no setters, so different contents call for a new instance.
 */
#pragma once

#include "Runtime/Object.h"

#include <QVariantMap>

// A small notification-like value: a name, an object and user information.
class VRNNotification : public platform::Object
{
    PLATFORM_OBJECT(VRNNotification, platform::Object)

    VRNNotification() = default;
    VRNNotification(QString name, platform::ObjectPtr object, QVariantMap userInfo);

    // Always instances of VRNNotification itself.
    static std::shared_ptr<VRNNotification> notificationWithName(const QString &name,
                                                                 const platform::ObjectPtr &object,
                                                                 const QVariantMap &userInfo = {});

    QString name() const { return m_name; }
    platform::ObjectPtr object() const { return m_object; }
    QVariantMap userInfo() const { return m_userInfo; }

private:
    QString m_name;
    // A shared pointer: the object stays alive at least as long as this value.
    platform::ObjectPtr m_object;
    QVariantMap m_userInfo;
};
