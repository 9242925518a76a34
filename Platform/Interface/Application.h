#pragma once

#include "Foundation/RunLoop.h"
#include "Interface/Event.h"
#include "Interface/Responder.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Menu;
class Window;
class View;

enum class TerminateReply { Cancel = 0, Now = 1, Later = 2 };

// What the application tells its delegate and asks of it; every method has a
// default. The delegate also stands in the action chain after the
// application (when it is an Object with actions).
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching() {}
    virtual void applicationDidFinishLaunching() {}
    // Files given on the command line or opened from the desktop; true when
    // all opened.
    virtual bool applicationOpenFiles(const QStringList &) { return false; }
    virtual TerminateReply applicationShouldTerminate() { return TerminateReply::Now; }
    virtual bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    virtual void applicationWillTerminate() {}
};

extern const QString ApplicationWillFinishLaunchingNotification;
extern const QString ApplicationDidFinishLaunchingNotification;
extern const QString ApplicationWillTerminateNotification;
// Posted (object: the application) when the desktop makes the application
// active and when it stops being active (Qt's application-state changes).
extern const QString ApplicationDidBecomeActiveNotification;
extern const QString ApplicationWillResignActiveNotification;
// Posted (object: the application) when restoreWindows has finished.
extern const QString ApplicationDidFinishRestoringWindowsNotification;

// Masks of event types for nextEventMatchingMask (1 << type).
constexpr unsigned long long eventMaskFor(EventType type)
{
    return 1ull << unsigned(type);
}
constexpr unsigned long long AnyEventMask = ~0ull;

// Tracking loops (drags) run in EventTrackingRunLoopMode, modal sessions in
// ModalPanelRunLoopMode (RunLoop.h).

// The application object, on QApplication (which must exist first; the
// application object does not own it).
//
// It keeps the windows, the key window (the active one) and the main window
// (the last active window that can become main), routes actions through the
// action chain, validates menus, runs modal sessions and the event loops of
// drags (nextEventMatchingMask). Main thread only.
class Application : public Responder
{
    PLATFORM_OBJECT(Application, Responder)

    Application();
    ~Application() override;

    // The shared application, made on first use: an instance of the main
    // bundle's principal class ("NSPrincipalClass" of its Info.plist) when
    // that is a registered subclass, else of this class.
    static std::shared_ptr<Application> sharedApplication();
    // Null before sharedApplication() was first called.
    static Application *instance();

    ApplicationDelegate *delegate() const { return m_delegate; }
    // Not owned; must outlive the application or be reset.
    void setDelegate(ApplicationDelegate *delegate) { m_delegate = delegate; }
    // The delegate as an object of the action chain (weak).
    void setDelegateObject(const ObjectPtr &delegate) { m_delegateObject = delegate; }
    // The document controller, last in the action chain (weak).
    ObjectPtr documentController() const { return m_documentController.lock(); }
    void setDocumentController(const ObjectPtr &controller) { m_documentController = controller; }

    // --- running
    // Finishes launching (delegate, notifications, files from the command
    // line) and runs the event loop until terminate; gives the exit code.
    int run();
    void finishLaunching();
    bool isRunning() const { return m_running; }
    // Asks the delegate; with Now the windows close and the event loop ends.
    void terminate(Object *sender);
    // For TerminateReply::Later: the delegate's final answer.
    void replyToApplicationShouldTerminate(bool shouldTerminate);

    // --- windows
    // The windows ordered in (owned by the list) followed by the closed ones
    // that are not released when closed and that someone else still holds.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    std::shared_ptr<Window> mainWindow() const { return m_mainWindow.lock(); }
    std::shared_ptr<Window> windowWithWidget(const class QWidget *widget) const;
    // Whether the desktop has made the application active (Qt's application
    // state); changes post the did-become-active and will-resign-active
    // notifications.
    bool isActive() const { return m_active; }

    // --- actions
    // Sends the action to `to`, or with a null target to the first object of
    // the action chain that has it: the key window's first responder and its
    // next responders, the key window, its delegate, its window controller and
    // the controller's document; the same for the main window when it is not
    // the key window; the application, its delegate, the document controller.
    // False when no object performed it.
    bool sendAction(const QString &action, Object *to, Object *from);
    // The object that would receive the action (null when none).
    Object *targetForAction(const QString &action, Object *to = nullptr, Object *from = nullptr);
    // Whether the item is usable now: a target exists and validates it.
    bool validateItem(const UserInterfaceItem &item, Object *to = nullptr);

    // --- menus
    std::shared_ptr<Menu> mainMenu() const { return m_mainMenu; }
    // Each document window shows the main menu in its menu bar.
    void setMainMenu(const std::shared_ptr<Menu> &menu);
    std::shared_ptr<Menu> windowsMenu() const { return m_windowsMenu; }
    void setWindowsMenu(const std::shared_ptr<Menu> &menu);
    // Validates the main menu's items now (also done after each event).
    void updateMenus();
    void setNeedsMenuUpdate();

    // --- modal sessions
    // Runs the window modally (it alone gets events) until stopModal; gives
    // the response code.
    long runModalForWindow(const std::shared_ptr<Window> &window);
    // Whether a modal run of the window is going on (at any depth).
    bool isRunningModally(const Window &window) const;
    void stopModal();
    void stopModalWithCode(long code);
    void abortModal();
    std::shared_ptr<Window> modalWindow() const;
    // The window of a running modal session closes: its session ends with
    // ModalResponseAbort, as its Cancel would end it, since nothing on
    // screen could end it any more. Nothing for a window not run modally.
    void modalWindowWillClose(const Window &window);

    // --- events
    // Every event a window receives from the screen passes here before the
    // window dispatches it (not while a tracking loop takes the events); the
    // default hands it to the window. A subclass may filter events.
    virtual void sendEvent(Window &window, const Event &event);
    // The event being handled, else null.
    const Event *currentEvent() const { return m_currentEvent; }
    // Waits for the next event whose type is in mask, running the event loop
    // in the mode: mouse and key events of every window come here instead of
    // to the views while someone waits. With dequeue false the event stays
    // queued. Nothing when the timeout (seconds; negative waits for ever)
    // passes first.
    std::optional<Event> nextEventMatchingMask(unsigned long long mask, double timeout,
                                               const QString &mode, bool dequeue = true);
    // Puts an event at the front (atStart) or back of the queue.
    void postEvent(const Event &event, bool atStart);
    void discardEventsMatchingMask(unsigned long long mask);
    // Periodic events every period seconds after delay, while waiting in
    // nextEventMatchingMask; only one series at a time.
    void startPeriodicEvents(double delay, double period);
    void stopPeriodicEvents();
    // True while someone waits in nextEventMatchingMask: windows then queue
    // their events instead of delivering them.
    bool isTrackingEvents() const { return m_trackingDepth > 0; }

    // --- window restoration
    // Our own store of the restorable windows (identifier, restoration class,
    // frame, and the window's keyed state): an XML property list under the
    // XDG state folder ("$XDG_STATE_HOME/Sorvina/SavedState/windows.plist").
    static QString restorationStatePath();
    // Writes the store for every visible window that is restorable and has an
    // identifier (atomically: a failed write keeps the previous store). Runs
    // when the application terminates.
    bool saveRestorableState();
    // The saved entries; empty when there is no store or it cannot be read.
    static QList<QVariantMap> restorableStates();
    // Re-creates a window of a restoration class from its identifier and
    // state; null when it cannot.
    using RestorationHandler =
        std::function<std::shared_ptr<Window>(const QString &identifier, const QVariantMap &state)>;
    static void registerRestorationClass(const QString &className, RestorationHandler handler);
    // Re-creates the saved windows through their classes' handlers, gives
    // them back their frames and states and shows them; answers how many came
    // back. Runs while the application finishes launching.
    int restoreWindows();

    // The modifier keys held now.
    static EventModifierFlags currentModifierFlags();

    // Actions of the application
    void terminateAction(Object *sender) { terminate(sender); }
    void hideAction(Object *sender);
    void arrangeInFront(Object *sender);
    bool validateUserInterfaceItem(const UserInterfaceItem &item) override;
    QList<ObjectPtr> supplementalTargets() const override;

private:
    friend class Window;
    friend class WindowHost;
    void registerWindow(const std::shared_ptr<Window> &window);
    void unregisterWindow(Window *window);
    void windowActivated(Window *window);
    void windowDeactivated(Window *window);
    void lastWindowMayHaveClosed();
    void terminateIfNoWindowIsLeft();
    // Keeps the window until Qt is back in its event loop, then lets it go.
    void releaseWhenIdle(std::shared_ptr<Window> window);
    // Windows call this with every event; false when the event was queued for
    // a waiting tracking loop instead.
    bool dispatchOrQueue(const Event &event);
    void setCurrentEvent(const Event *event) { m_currentEvent = event; }
    Object *targetInWindowChain(Window &window, const QString &action);

    friend class ApplicationStateWatcher;
    void applicationStateChanged(bool active);

    ApplicationDelegate *m_delegate = nullptr;
    bool m_active = false;
    std::weak_ptr<Object> m_delegateObject;
    std::weak_ptr<Object> m_documentController;
    // Windows ordered in: listed and owned.
    std::vector<std::shared_ptr<Window>> m_windows;
    // Windows ordered out, and closed windows that are not released when
    // closed: listed, not owned (their owner decides how long they live).
    std::vector<std::weak_ptr<Window>> m_closedWindows;
    // Windows ordered out or closed from inside one of their widgets' events,
    // kept until the event loop runs again (or until Qt goes, when it never
    // does): their last reference may be here.
    std::vector<std::shared_ptr<Window>> m_windowsReleasedWhenIdle;
    std::weak_ptr<Window> m_keyWindow;
    std::weak_ptr<Window> m_mainWindow;
    std::shared_ptr<Menu> m_mainMenu;
    std::shared_ptr<Menu> m_windowsMenu;
    bool m_running = false;
    bool m_terminating = false;
    bool m_lastWindowCheckPending = false;
    bool m_menuUpdatePending = false;
    const Event *m_currentEvent = nullptr;
    struct ModalSession;
    std::vector<std::shared_ptr<ModalSession>> m_modalSessions;
    std::deque<Event> m_eventQueue;
    int m_trackingDepth = 0;
    struct Periodic;
    std::unique_ptr<Periodic> m_periodic;
};

} // namespace platform
