#pragma once

#include "Commands/VRNCommandProcessor/VRNStandardCommandManager.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"
#include "Interface/Application.h"

#include <QSet>
#include <QVariantMap>

#include <memory>

namespace platform {
class ScrollView;
}

// User-defaults keys of the application.
extern const QString SorvinaShowWelcomeWindowKey; // "SorvinaShowWelcomeWindow"
extern const QString
    SorvinaCheckForUpdatesAutomaticallyKey;                 // "SorvinaCheckForUpdatesAutomatically"
extern const QString SorvinaSelectedDocDomainIdentifierKey; // "SorvinaSelectedDocDomainIdentifier"
// The largest document archive ("content.qdk") that is opened, in bytes.
extern const QString SorvinaMaximumDocumentArchiveSizeKey; // "SorvinaMaximumDocumentArchiveSize"

// The identifier of the built-in document domain. Documents and the user
// defaults store it, so it never changes; the built-in domain answers it as
// its own.
extern const QString SorvinaDefaultDocumentDomainIdentifier;

// One source of registered defaults: its values and the keys a reset
// restores.
struct SorvinaDefaultsSource
{
    QVariantMap values;
    QSet<QString> resetableKeys;
};

// The program's application object (the principal class of its Info.plist).
//
// Before the object exists, the class merges the registered defaults of the
// application and the frameworks (setupDefaults). The object carries out
// commands that have no document: it is their command manager, with its own
// undo manager and command stack, and supplies the notification centres
// their model changes go to. It also filters events before the windows get
// them: a Command (Ctrl) key press ends an edit-mode override, and the wheel
// scrolls the nearest scroll view that can scroll in its direction.
//
// The object lives for the process; everything runs on the main thread.
class SorvinaApplication : public platform::Application,
                           public VRNStandardCommandManager,
                           public VRNModelChangeNotificationCenterProvider
{
    PLATFORM_OBJECT(SorvinaApplication, platform::Application)

    SorvinaApplication();
    ~SorvinaApplication() override;
    void init() override;

    // The class initializer: merges the defaults once per process. Called by
    // main before anything reads the user defaults (and by init, for
    // programs that make the object first).
    static void initialize();
    // The merge itself (each call merges again).
    static void setupDefaults();
    // The merge of the given sources in order, a later key winning: the
    // merged values and the resettable keys.
    static SorvinaDefaultsSource mergeDefaults(const QList<SorvinaDefaultsSource> &sources);
    // The sources in merge order: the application, QORAppKit, VRNAppKit,
    // VRNSorvinaCore and VRNSorvinaAppKit.
    static QList<SorvinaDefaultsSource> defaultsSources();
    // The application's "UserDefaults" resource, with the selected domain set
    // to the built-in one. A missing resource is an assertion failure.
    static QVariantMap defaultValues();
    static QSet<QString> resetableUserDefaultsKeys();

    // Filters key-down and wheel events (see the class comment); an exception
    // while doing so is logged and the event is dropped.
    void sendEvent(platform::Window &window, const platform::Event &event) override;

    // Menu actions on the application's own undo stack: beep when there is
    // nothing to undo (redo).
    void undoAction(platform::Object *sender);
    void redoAction(platform::Object *sender);
    // The live-link edit action: nothing to edit at application level.
    void linkBackEditRequest(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    // VRNModelChangeNotificationCenterProvider
    std::shared_ptr<platform::NotificationCenter> notificationCenter() const override;
    std::shared_ptr<platform::NotificationCenter> lazyNotificationCenter() const override;
    platform::NotificationQueue &lazyNotificationQueue() const override;
    platform::UndoManagerPtr undoManager() const override;

    // Shows a failure to the user.
    static void presentError(const platform::Error &error);

private:
    void setupModelNotificationSupport();
    // The nearest scroll view under the pointer that scrolls in the wheel's
    // direction; null when there is none.
    platform::ScrollView *scrollViewForWheel(platform::Window &window,
                                             const platform::Event &event) const;

    std::shared_ptr<platform::NotificationCenter> m_notificationCenter;
    std::shared_ptr<platform::NotificationCenter> m_lazyNotificationCenter;
    std::unique_ptr<platform::NotificationQueue> m_lazyNotificationQueue;
};
