/*
 * Builds model-change notifications and delivers them to the centres of a provider. announceChange
 * finds the provider, makes a notification with its details in fields, posts it at once unless an
 * undo or redo is running, and queues it for lazy listeners when the command's step is complete.
 * postNamedChange follows the same two routes with a plain notification. The accessors read the
 * fields when m_hasDetails is set and otherwise look in the user information map, so both kinds of
 * notification answer alike.
 */
#include "VRNModelChangeNotification.h"

#include "VRNModelChangeNotificationCenterProvider.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommand/VRNCommandSubject.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <map>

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

// The base class gets an empty map, since the details live in the fields and userInfo() builds the
// map from them. affectedKeyPaths is a pointer that must not be null, though the list it points to
// may be empty; the list is copied.
std::shared_ptr<VRNModelChangeNotification> VRNModelChangeNotification::notificationWithName(
    const QString &name, const platform::Class *modifierClass, const platform::ObjectPtr &subject,
    const QStringList *affectedKeyPaths, const VRNCommandPtr &modifier)
{
    PLATFORM_PARAMETER_ASSERT(modifierClass != nullptr);
    PLATFORM_PARAMETER_ASSERT(subject != nullptr);
    PLATFORM_PARAMETER_ASSERT(affectedKeyPaths != nullptr);
    PLATFORM_PARAMETER_ASSERT(modifier != nullptr);
    auto notification = platform::create<VRNModelChangeNotification>(name, subject, QVariantMap());
    notification->m_hasDetails = true;
    notification->m_modifierClass = modifierClass;
    notification->m_affectedKeyPaths = *affectedKeyPaths;
    notification->m_modifier = modifier;
    return notification;
}

QVariantMap VRNModelChangeNotification::userInfo() const
{
    if (!m_hasDetails)
        return Super::userInfo();
    // Built in key order, each key placed after the last.
    std::map<QString, QVariant> info;
    // The end hint fits because the key texts ascend: affectedKeyPaths, modifier, modifierClass,
    // subject. A new key must be put at its sorted place; out of order it would still land
    // correctly, but the hint would no longer save the search.
    info.emplace_hint(info.end(), VRNModelChangeNotification_AffectedKeyPathsAttributeName,
                      m_affectedKeyPaths);
    info.emplace_hint(info.end(), VRNModelChangeNotification_ModifierAttributeName,
                      platform::toVariant(m_modifier));
    info.emplace_hint(info.end(), VRNModelChangeNotification_ModifierClassAttributeName,
                      QVariant::fromValue(m_modifierClass));
    info.emplace_hint(info.end(), VRNModelChangeNotification_SubjectAttributeName,
                      platform::toVariant(object()));
    return QVariantMap(std::move(info));
}

// Hides the inherited factory of the same shape for calls made through this class. Callers get
// null, so the result must not be posted.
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

// A notification made by the constructor has only its map; a missing key there gives a null class.
const platform::Class *VRNModelChangeNotification::modifierClass() const
{
    if (m_hasDetails)
        return m_modifierClass;
    return userInfo()
        .value(VRNModelChangeNotification_ModifierClassAttributeName)
        .value<const platform::Class *>();
}

platform::ObjectPtr VRNModelChangeNotification::subject() const
{
    if (m_hasDetails)
        return object();
    return platform::objectFromVariant(
        userInfo().value(VRNModelChangeNotification_SubjectAttributeName));
}

QStringList VRNModelChangeNotification::affectedKeyPaths() const
{
    if (m_hasDetails)
        return m_affectedKeyPaths;
    return userInfo()
        .value(VRNModelChangeNotification_AffectedKeyPathsAttributeName)
        .toStringList();
}

VRNCommandPtr VRNModelChangeNotification::modifier() const
{
    if (m_hasDetails)
        return m_modifier;
    return platform::objectFromVariant<VRNCommand>(
        userInfo().value(VRNModelChangeNotification_ModifierAttributeName));
}

// Allocates through the object's own runtime class, so a copy of a subclass instance keeps its
// class, and falls back to this class when that yields nothing usable. The copy is built from
// userInfo(), so its details sit in the map and m_hasDetails is false; the accessors then take the
// map route.
std::shared_ptr<VRNModelChangeNotification> VRNModelChangeNotification::copy() const
{
    auto copied =
        platform::cachedPointerCast<VRNModelChangeNotification>(objectClass().allocInstance());
    if (!copied)
        copied = std::make_shared<VRNModelChangeNotification>();
    *copied = VRNModelChangeNotification(name(), object(), userInfo());
    copied->init();
    return copied;
}

VRNModelChangeNotificationCenterProvider *
VRNModelChangeNotification::providerFor(const platform::ObjectPtr &subjectDocument)
{
    if (subjectDocument) {
        // Changes come in runs from one document, and the cast across its
        // bases costs more than the rest of finding the centres: the last
        // document's answer is kept. Sharing the control block means being
        // the same object, even if an object since made reuses the address.
        struct Remembered
        {
            // Weak, so remembering a document does not keep it alive.
            std::weak_ptr<platform::Object> document;
            VRNModelChangeNotificationCenterProvider *provider = nullptr;
        };
        // One memory per thread, so no lock is needed.
        thread_local Remembered last;
        // When neither pointer orders before the other, they share a control block. The expired
        // test also catches a pointer that owns nothing, which would otherwise match the empty
        // starting state.
        if (last.document.owner_before(subjectDocument) ||
            subjectDocument.owner_before(last.document) || last.document.expired()) {
            last.document = subjectDocument;
            last.provider = platform::cachedCast<VRNModelChangeNotificationCenterProvider>(
                subjectDocument.get());
        }
        // A document that provides no centres is remembered with a null provider, so it falls
        // through to the application without another cast.
        if (last.provider)
            return last.provider;
    }
    const platform::ObjectPtr app = VRNAppKit::application();
    return platform::cachedCast<VRNModelChangeNotificationCenterProvider>(app.get());
}

namespace {

// Listeners of the immediate centre hear a change as it is made, never again
// while the change is undone or redone.
void postNowUnlessUndoing(const VRNModelChangeNotificationCenterProvider &provider,
                          const platform::NotificationPtr &notification)
{
    // A provider without an undo manager counts as not undoing, so its centre is posted to.
    const platform::UndoManagerPtr undoManager = provider.undoManager();
    if (undoManager && (undoManager->isUndoing() || undoManager->isRedoing()))
        return;
    if (const auto center = provider.notificationCenter())
        center->post(notification);
}

} // namespace

bool VRNModelChangeNotification::postNamedChange(const platform::ObjectPtr &providerObject,
                                                 const QString &name,
                                                 const platform::ObjectPtr &sender,
                                                 const QVariantMap &userInfo, unsigned coalesceMask)
{
    auto *provider =
        platform::cachedCast<VRNModelChangeNotificationCenterProvider>(providerObject.get());
    if (!provider)
        return false;
    const auto notification = platform::Notification::notificationWithName(name, sender, userInfo);
    postNowUnlessUndoing(*provider, notification);
    // Queued even while an undo or redo is running, because that test guards only the immediate
    // post. Lazy listeners therefore hear of undone and redone changes too.
    provider->lazyNotificationQueue().enqueueNotification(notification, platform::PostASAP,
                                                          coalesceMask, {});
    return true;
}

bool VRNModelChangeNotification::announceChange(const platform::ObjectPtr &subject,
                                                const platform::ObjectPtr &subjectDocument,
                                                const VRNCommandPtr &command,
                                                const QStringList &affectedKeyPaths)
{
    VRNModelChangeNotificationCenterProvider *provider = providerFor(subjectDocument);
    if (!provider)
        return false;
    // A subject that is a VRNCommandSubject chooses its own notification name; others get the
    // general one.
    auto *asSubject = platform::cachedCast<VRNCommandSubject>(subject.get());
    const QString name = asSubject ? asSubject->defaultModelChangeNotificationName()
                                   : VRNModelDidChangeNotificationName;
    // Callers must pass a command: it is dereferenced for its class here, before the factory's
    // assertions run.
    const auto notification =
        notificationWithName(name, &command->objectClass(), subject, &affectedKeyPaths, command);
    postNowUnlessUndoing(*provider, notification);
    // In other states the immediate centre alone is told, and the result is still true because a
    // provider was found.
    switch (command->commandState()) {
    case VRNCommandStateLiveUpdated:
    case VRNCommandStateDone:
    case VRNCommandStateUndone:
    case VRNCommandStateRedone:
        // Several live updates of one subject waiting in the queue can reach lazy listeners as a
        // single notification, while updates of two subjects stay apart because the senders
        // differ.
        provider->lazyNotificationQueue().enqueueNotification(
            notification, platform::PostASAP,
            platform::NotificationCoalescingOnName | platform::NotificationCoalescingOnSender, {});
        break;
    default:
        break;
    }
    return true;
}
