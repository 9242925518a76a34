#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

#include "Foundation/Notification.h"

#include <QStringList>

class VRNCommandSubject;
class VRNModelChangeNotificationCenterProvider;

extern const QString VRNModelDidChangeNotificationName; // "VRNModelDidChangeNotification"
extern const QString VRNModelChangeNotification_ModifierClassAttributeName;    // "modifierClass"
extern const QString VRNModelChangeNotification_SubjectAttributeName;          // "subject"
extern const QString VRNModelChangeNotification_AffectedKeyPathsAttributeName; // "affectedKeyPaths"
extern const QString VRNModelChangeNotification_ModifierAttributeName;         // "modifier"

// Announces that a command changed a model object (the subject): the user
// information names the command, its class, the subject and the key paths.
class VRNModelChangeNotification : public platform::Notification
{
    PLATFORM_OBJECT(VRNModelChangeNotification, platform::Notification)

    VRNModelChangeNotification() = default;
    VRNModelChangeNotification(QString name, platform::ObjectPtr subject, QVariantMap info);

    // modifierClass, subject and modifier must be given (keyPaths may be empty).
    static std::shared_ptr<VRNModelChangeNotification>
    notificationWithName(const QString &name, const platform::Class *modifierClass,
                         const platform::ObjectPtr &subject, const QStringList *affectedKeyPaths,
                         const VRNCommandPtr &modifier);
    // Refused: logs and gives null.
    static std::shared_ptr<VRNModelChangeNotification>
    notificationWithName(const QString &name, const platform::ObjectPtr &object,
                         const QVariantMap &userInfo = {});

    const platform::Class *modifierClass() const;
    platform::ObjectPtr subject() const;
    QStringList affectedKeyPaths() const;
    VRNCommandPtr modifier() const;

    // The map given to the constructor; for a notification made by
    // notificationWithName, a map of its four details, made when asked.
    QVariantMap userInfo() const override;

    std::shared_ptr<VRNModelChangeNotification> copy() const;

    // What a command subject does when told of a change: finds the provider
    // (the subject's document when it provides centres, else the application
    // when it does), posts the notification on the provider's centre at once
    // unless its undo manager is undoing or redoing, and, for a completed step
    // (live-updated, done, undone, redone), enqueues it on the lazy queue
    // (as soon as possible, coalesced on name and sender). False, posting
    // nothing, when there is no provider.
    static bool announceChange(const platform::ObjectPtr &subject,
                               const platform::ObjectPtr &subjectDocument,
                               const VRNCommandPtr &command, const QStringList &affectedKeyPaths);
    static VRNModelChangeNotificationCenterProvider *
    providerFor(const platform::ObjectPtr &subjectDocument);
    // What a model object does to announce a change by name: makes a plain
    // notification from the sender, posts it on the centre of providerObject
    // at once unless its undo manager is undoing or redoing, and enqueues it
    // on the lazy queue (as soon as possible, with the coalescing given).
    // False, posting nothing, when providerObject provides no centres.
    static bool postNamedChange(const platform::ObjectPtr &providerObject, const QString &name,
                                const platform::ObjectPtr &sender, const QVariantMap &userInfo,
                                unsigned coalesceMask);

private:
    // The details as given to notificationWithName (the subject is the
    // sender): a command may announce thousands of changes at once, and most
    // listeners ask for a detail or two, never for the map.
    bool m_hasDetails = false;
    const platform::Class *m_modifierClass = nullptr;
    QStringList m_affectedKeyPaths;
    VRNCommandPtr m_modifier;
};

Q_DECLARE_METATYPE(const platform::Class *)
