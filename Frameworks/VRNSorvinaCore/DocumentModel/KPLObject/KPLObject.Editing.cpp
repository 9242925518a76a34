/*
 * Brackets edits of a tree object and reports its changes. Editing calls nest through
 * m_editCounter; closing the outermost one runs the live update, announced to key-value observers,
 * and then drops the edit flags gathered per class. Change notifications go through the model's
 * document if it provides notification centres and otherwise through the application, with a
 * logged warning when neither can deliver them.
 */
#include "KPLObject.h"

#include "DocumentModel/KPLObjectType/KPLObjectTypeHandler.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotification.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"

#include "Foundation/Notification.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Log.h"

const QString VRNProcessingObjectChangesVPKey = QStringLiteral("processingObjectChanges");

namespace {
// Registrations for sub-object observation are tagged with this address.
const char subObjectObservationContext[] = "org.vrn.sorvina.core.KPLObject.subObjectObservation";
} // namespace

void KPLObject::beginEditing()
{
    ++m_editCounter;
}

// Nested brackets are processed once: after two begins the first end takes the counter from 2 to 1
// and the second to 0, where processing starts. A surplus end is logged and changes nothing.
void KPLObject::endEditing()
{
    if (m_editCounter == 0) {
        platform::log(QStringLiteral("KPLObject: end editing called too many times. Object:%1")
                          .arg(description()));
        return;
    }
    --m_editCounter;
    if (shouldProcessEditing())
        processEditing();
}

bool KPLObject::shouldProcessEditing()
{
    return m_editCounter == 0;
}

// Closes one bracket as endEditing does, and at the outermost level still processes the flags
// recorded so far; only the surplus call differs, being ignored without a log entry.
void KPLObject::abortEditing()
{
    // Without an open bracket there is nothing to abort: the counter must
    // not wrap around.
    if (m_editCounter == 0)
        return;
    --m_editCounter;
    if (shouldProcessEditing())
        processEditing();
}

// Closes a bracket without processing, even at 0, so the recorded flags wait for the next
// processEditing.
void KPLObject::unlockEditing()
{
    if (m_editCounter > 0)
        --m_editCounter;
}

// One entry per class, recognised by the address of its class object, gathers the flags by OR: 1
// followed by 4 is kept as 5.
void KPLObject::addEditFlag(quint64 flags, const platform::Class &cls)
{
    for (auto &[level, recorded] : m_editFlags) {
        if (level == &cls) {
            recorded |= flags;
            return;
        }
    }
    m_editFlags.emplace_back(&cls, flags);
}

quint64 KPLObject::editFlagsForClass(const platform::Class &cls) const
{
    for (const auto &[level, recorded] : m_editFlags)
        if (level == &cls)
            return recorded;
    return 0;
}

void KPLObject::processEditing()
{
    processEditingLiveUpdate();
    // Cleared only after the live update, which can still read the flags through editFlagsForClass
    // until then.
    m_editFlags.clear();
    m_editCounter = 0;
}

void KPLObject::processEditingLiveUpdate()
{
    willChangeValueForKey(VRNProcessingObjectChangesVPKey);
    performLiveUpdate();
    didChangeValueForKey(VRNProcessingObjectChangesVPKey);
}

// Null for an object outside the model class layer, for a model that is gone and for one without a
// root.
platform::ObjectPtr KPLObject::baseDocumentOfModel() const
{
    if (cachedClassLayer() != KPLObjectModelClassLayer)
        return nullptr;
    std::lock_guard guard(objectLock());
    // The root pointer is good while the model, held here, lives.
    const platform::ObjectPtr model = m_documentModel.lock();
    return model && m_documentModelRoot ? m_documentModelRoot->baseDocument() : nullptr;
}

platform::ObjectPtr KPLObject::modelChangeNotificationCenterProvider() const
{
    platform::ObjectPtr base = baseDocumentOfModel();
    if (platform::cachedCast<VRNModelChangeNotificationCenterProvider>(base.get()))
        return base;
    platform::ObjectPtr application = VRNAppKit::application();
    if (platform::cachedCast<VRNModelChangeNotificationCenterProvider>(application.get()))
        return application;
    return nullptr;
}

void KPLObject::change(const std::shared_ptr<VRNCommand> &command,
                       const QStringList &affectedKeyPaths)
{
    // The announcement falls back to the application when the model's
    // document provides no centres, as modelChangeNotificationCenterProvider.
    if (!command || !VRNModelChangeNotification::announceChange(
                        shared_from_this(), baseDocumentOfModel(), command, affectedKeyPaths))
        platform::log(QStringLiteral("Warning: KPLObject Cannot send model change note. No "
                                     "notification center provider found."));
}

void KPLObject::postModelChangeNotificationWithName(const QString &name,
                                                    const QVariantMap &userInfo)
{
    // Coalescing on both name and sender lets repeated posts of one name by this object merge,
    // while those of other objects stay apart.
    if (!VRNModelChangeNotification::postNamedChange(
            modelChangeNotificationCenterProvider(), name, shared_from_this(), userInfo,
            platform::NotificationCoalescingOnName | platform::NotificationCoalescingOnSender))
        platform::log(QStringLiteral("Warning: KPLObject Cannot send model change note. No "
                                     "notification center provider found."));
}

QString KPLObject::defaultModelChangeNotificationName() const
{
    return VRNModelDidChangeNotificationName;
}

void KPLObject::informOwnersAboutChange()
{
    propagate([this](KPLObjectChangePropagation &receiver) { receiver.kplObjectChanged(this); });
}

void *KPLObject::observationContext() const
{
    // The address identifies the registration, not the text. The cast only fits the untyped
    // context parameter; nothing may write through the pointer.
    return const_cast<char *>(subObjectObservationContext);
}

void KPLObject::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                       const platform::KeyValueChange &change, void *context)
{
    // The type handler is asked first and ends the matter by returning true; otherwise the change
    // goes on to the superclass.
    if (auto *observer = platform::cachedCast<KPLTypedObjectObserver>(objectTypeHandler())) {
        if (observer->observeValueForKeyPath(keyPath, object, change, this, context))
            return;
    }
    Super::observeValueForKeyPath(keyPath, object, change, context);
}
