/*
 * Publishes name, object and userInfo as properties through the virtual getters, and builds
 * notifications and their debug text.
 */
#include "Notification.h"

namespace platform {

PLATFORM_DEFINE_CLASS(Notification, [](Class &c) {
    c.addProperty(QStringLiteral("name"), &Notification::name);
    c.addProperty(QStringLiteral("object"), &Notification::object);
    c.addProperty(QStringLiteral("userInfo"), &Notification::userInfo);
})

Notification::Notification(QString name, ObjectPtr object, QVariantMap userInfo)
    : m_name(std::move(name)), m_object(std::move(object)), m_userInfo(std::move(userInfo))
{
}

std::shared_ptr<Notification> Notification::notificationWithName(const QString &name,
                                                                 const ObjectPtr &object,
                                                                 const QVariantMap &userInfo)
{
    return create<Notification>(name, object, userInfo);
}

QString Notification::description() const
{
    // The sender is fetched once and held, so it stays alive while its own description is built;
    // the getters are virtual, so a subclass that overrides them is described by its own values.
    const ObjectPtr sender = object();
    return QStringLiteral("<%1 name = %2; object = %3>")
        .arg(className(), name(), sender ? sender->description() : QStringLiteral("(null)"));
}

} // namespace platform
