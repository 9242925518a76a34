#include "VRNModelChangeNotification.h"

#include "VRNModelChangeNotificationCenterProvider.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommand/VRNCommandSubject.h"

#include "Runtime/Exception.h"
#include "Runtime/Log.h"

const QString VRNModelDidChangeNotificationName = QStringLiteral("VRNModelDidChangeNotification");
const QString VRNModelChangeNotification_ModifierClassAttributeName =
    QStringLiteral("modifierClass");
const QString VRNModelChangeNotification_SubjectAttributeName = QStringLiteral("subject");
const QString VRNModelChangeNotification_AffectedKeyPathsAttributeName =
    QStringLiteral("affectedKeyPaths");
const QString VRNModelChangeNotification_ModifierAttributeName = QStringLiteral("modifier");

PLATFORM_DEFINE_CLASS(VRNModelChangeNotification, [](platform::Class &) {})

VRNModelChangeNotification::VRNModelChangeNotification(QString name, platform::ObjectPtr subject,
                                                       QVariantMap info)
    : platform::Notification(std::move(name), std::move(subject), std::move(info))
{
}

std::shared_ptr<VRNModelChangeNotification> VRNModelChangeNotification::notificationWithName(
    const QString &name, const platform::Class *modifierClass, const platform::ObjectPtr &subject,
    const QStringList *affectedKeyPaths, const VRNCommandPtr &modifier)
{
    PLATFORM_PARAMETER_ASSERT(modifierClass != nullptr);
    PLATFORM_PARAMETER_ASSERT(subject != nullptr);
    PLATFORM_PARAMETER_ASSERT(affectedKeyPaths != nullptr);
    PLATFORM_PARAMETER_ASSERT(modifier != nullptr);
    QVariantMap info;
    info.insert(VRNModelChangeNotification_ModifierClassAttributeName,
                QVariant::fromValue(modifierClass));
    info.insert(VRNModelChangeNotification_SubjectAttributeName, platform::toVariant(subject));
    info.insert(VRNModelChangeNotification_AffectedKeyPathsAttributeName, *affectedKeyPaths);
    info.insert(VRNModelChangeNotification_ModifierAttributeName, platform::toVariant(modifier));
    return platform::create<VRNModelChangeNotification>(name, subject, info);
}

std::shared_ptr<VRNModelChangeNotification>
VRNModelChangeNotification::notificationWithName(const QString &, const platform::ObjectPtr &,
                                                 const QVariantMap &)
{
    platform::log(
        QStringLiteral("Unsupported Method. Use "
                       "+notificationWithModifierClass:subject:affectedKeyPaths:modifier: "
                       "instead."));
    return nullptr;
}

const platform::Class *VRNModelChangeNotification::modifierClass() const
{
    return userInfo()
        .value(VRNModelChangeNotification_ModifierClassAttributeName)
        .value<const platform::Class *>();
}

platform::ObjectPtr VRNModelChangeNotification::subject() const
{
    return platform::objectFromVariant(
        userInfo().value(VRNModelChangeNotification_SubjectAttributeName));
}

QStringList VRNModelChangeNotification::affectedKeyPaths() const
{
    return userInfo()
        .value(VRNModelChangeNotification_AffectedKeyPathsAttributeName)
        .toStringList();
}

VRNCommandPtr VRNModelChangeNotification::modifier() const
{
    return platform::objectFromVariant<VRNCommand>(
        userInfo().value(VRNModelChangeNotification_ModifierAttributeName));
}

std::shared_ptr<VRNModelChangeNotification> VRNModelChangeNotification::copy() const
{
    auto copied =
        std::dynamic_pointer_cast<VRNModelChangeNotification>(objectClass().allocInstance());
    if (!copied)
        copied = std::make_shared<VRNModelChangeNotification>();
    *copied = VRNModelChangeNotification(name(), object(), userInfo());
    copied->init();
    return copied;
}

VRNModelChangeNotificationCenterProvider *
VRNModelChangeNotification::providerFor(const platform::ObjectPtr &subjectDocument)
{
    if (auto *provider =
            dynamic_cast<VRNModelChangeNotificationCenterProvider *>(subjectDocument.get()))
        return provider;
    const platform::ObjectPtr app = VRNAppKit::application();
    return dynamic_cast<VRNModelChangeNotificationCenterProvider *>(app.get());
}

bool VRNModelChangeNotification::announceChange(const platform::ObjectPtr &subject,
                                                const platform::ObjectPtr &subjectDocument,
                                                const VRNCommandPtr &command,
                                                const QStringList &affectedKeyPaths)
{
    VRNModelChangeNotificationCenterProvider *provider = providerFor(subjectDocument);
    if (!provider)
        return false;
    auto *asSubject = dynamic_cast<VRNCommandSubject *>(subject.get());
    const QString name = asSubject ? asSubject->defaultModelChangeNotificationName()
                                   : VRNModelDidChangeNotificationName;
    const auto notification =
        notificationWithName(name, &command->objectClass(), subject, &affectedKeyPaths, command);
    const platform::UndoManagerPtr undoManager = provider->undoManager();
    const bool undoingOrRedoing =
        undoManager && (undoManager->isUndoing() || undoManager->isRedoing());
    if (!undoingOrRedoing) {
        if (const auto center = provider->notificationCenter())
            center->post(notification);
    }
    switch (command->commandState()) {
    case VRNCommandStateLiveUpdated:
    case VRNCommandStateDone:
    case VRNCommandStateUndone:
    case VRNCommandStateRedone:
        provider->lazyNotificationQueue().enqueueNotification(
            notification, platform::PostASAP,
            platform::NotificationCoalescingOnName | platform::NotificationCoalescingOnSender, {});
        break;
    default:
        break;
    }
    return true;
}
