/*
 * Registers the class and builds its instances: the constructor moves its arguments into the
 * fields, and notificationWithName passes name, object and map on through platform::create.
 */
#include "VRNNotification.h"

PLATFORM_DEFINE_CLASS(VRNNotification, [](platform::Class &) {})

VRNNotification::VRNNotification(QString name, platform::ObjectPtr object, QVariantMap userInfo)
    : m_name(std::move(name)), m_object(std::move(object)), m_userInfo(std::move(userInfo))
{
}

std::shared_ptr<VRNNotification>
VRNNotification::notificationWithName(const QString &name, const platform::ObjectPtr &object,
                                      const QVariantMap &userInfo)
{
    return platform::create<VRNNotification>(name, object, userInfo);
}
