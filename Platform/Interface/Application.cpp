#include "Interface/Application.h"

#include "Documents/DocumentController.h"
#include "Foundation/Bundle.h"
#include "Foundation/FileWrapper.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/FontPanel.h"
#include "Interface/Hosts.h"
#include "Interface/KeptWindows.h"
#include "Interface/Menu.h"
#include "Interface/ModalLayer.h"
#include "Interface/Toolbar.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "Runtime/FailureReport.h"
#include "Runtime/Log.h"

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace platform {

const QString ApplicationWillFinishLaunchingNotification =
    QStringLiteral("ApplicationWillFinishLaunchingNotification");
const QString ApplicationDidFinishLaunchingNotification =
    QStringLiteral("ApplicationDidFinishLaunchingNotification");
const QString ApplicationWillTerminateNotification =
    QStringLiteral("ApplicationWillTerminateNotification");
const QString ApplicationDidBecomeActiveNotification =
    QStringLiteral("ApplicationDidBecomeActiveNotification");
const QString ApplicationWillResignActiveNotification =
    QStringLiteral("ApplicationWillResignActiveNotification");
const QString ApplicationDidFinishRestoringWindowsNotification =
    QStringLiteral("ApplicationDidFinishRestoringWindowsNotification");

PLATFORM_DEFINE_CLASS(Application, [](Class &cls) {
    cls.addAction(QStringLiteral("terminate:"), &Application::terminateAction);
    cls.addAction(QStringLiteral("hide:"), &Application::hideAction);
    cls.addAction(QStringLiteral("arrangeInFront:"), &Application::arrangeInFront);
    cls.addAction(QStringLiteral("orderFrontFontPanel:"),
                  [](Object &, Object *) { FontPanel::sharedFontPanel()->orderFront(); });
    // The font panel's typography panel (the font panel always has one).
    cls.addAction(QStringLiteral("orderFrontTypographyPanel:"), [](Object &, Object *) {
        const std::shared_ptr<FontPanel> panel = FontPanel::sharedFontPanel();
        if (panel->hasTypographyPanel())
            panel->orderFrontTypographyPanel();
        else
            panel->toggleTypographyPanel();
    });
})

struct Application::ModalSession
{
    std::shared_ptr<Window> window;
    long response = ModalResponseContinue;
    QEventLoop loop;
};

struct Application::Periodic
{
    double period = 0;
    double next = 0; // event timestamp of the next periodic event
};

namespace {
Application *g_instance = nullptr;
}

// Hears Qt's application-state changes (the event Qt sends to the
// application object before it emits its signal) for the shared application.
class ApplicationStateWatcher : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() &&
            event->type() == QEvent::ApplicationStateChange && g_instance) {
            const auto state =
                static_cast<QApplicationStateChangeEvent *>(event)->applicationState();
            g_instance->applicationStateChanged(state == Qt::ApplicationActive);
        }
        return false;
    }
};

Application::Application() = default;

Application::~Application()
{
    if (g_instance == this)
        g_instance = nullptr;
}

std::shared_ptr<Application> Application::sharedApplication()
{
    static std::shared_ptr<Application> shared = [] {
        // The program's own application class, named as the principal class
        // of its Info.plist, when that class is linked in; else this one.
        std::shared_ptr<Application> app;
        const Class *principal = Class::named(Bundle::mainBundle()->principalClassName());
        if (principal && principal->isSubclassOf(Application::staticClass()))
            app = std::dynamic_pointer_cast<Application>(principal->createInstance());
        if (!app)
            app = create<Application>();
        g_instance = app.get();
        // Windows still listed when Qt goes (a program that never ran the
        // event loop through run(), such as a test program) go while Qt is
        // still there, as run() lets them go at its end: freed later, after
        // Qt, they could no longer free their widgets. So do the menus set
        // on the application.
        qAddPostRoutine([] {
            if (Application *application = Application::instance()) {
                application->m_keyWindow.reset();
                application->m_mainWindow.reset();
                // The menus too: a menu freed after Qt leaves its Qt menu
                // and actions, and the items they hold, to a Qt that is gone.
                application->m_mainMenu.reset();
                application->m_windowsMenu.reset();
                {
                    const auto windows = std::move(application->m_windows);
                    application->m_windows.clear();
                    application->m_closedWindows.clear();
                }
                // Those waiting for the event loop, which will not run
                // again; freeing one may hand over another.
                while (!application->m_windowsReleasedWhenIdle.empty()) {
                    const auto released = std::move(application->m_windowsReleasedWhenIdle);
                    application->m_windowsReleasedWhenIdle.clear();
                }
            }
        });
        if (auto *core = QCoreApplication::instance()) {
            app->m_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
            core->installEventFilter(new ApplicationStateWatcher(core));
        }
        // A document on its way counts as a window in use: when its open
        // ends (a failure shows no window), look again whether one is left.
        NotificationCenter::defaultCenter()->addObserver(
            DocumentControllerDidFinishOpeningNotification, nullptr, [](const auto &) {
                if (Application *application = Application::instance())
                    application->lastWindowMayHaveClosed();
            });
        return app;
    }();
    return shared;
}

Application *Application::instance()
{
    return g_instance;
}

// --- running

int Application::run()
{
    finishLaunching();
    m_running = true;
    const int code = QApplication::exec();
    m_running = false;
    // Windows still kept (panels that are not released when closed) go
    // while Qt is still there.
    m_keyWindow.reset();
    m_mainWindow.reset();
    m_windows.clear();
    m_closedWindows.clear();
    return code;
}

void Application::finishLaunching()
{
    if (m_delegate)
        m_delegate->applicationWillFinishLaunching();
    NotificationCenter::defaultCenter()->post(ApplicationWillFinishLaunchingNotification,
                                              shared_from_this());
    if (quitKeepsWindows()) {
        restoreWindows();
    } else {
        // Nothing comes back; what waits for the end of restoration still
        // hears of it.
        QFile::remove(restorationStatePath());
        NotificationCenter::defaultCenter()->post(ApplicationDidFinishRestoringWindowsNotification,
                                                  self());
    }
    if (m_delegate)
        m_delegate->applicationDidFinishLaunching();
    NotificationCenter::defaultCenter()->post(ApplicationDidFinishLaunchingNotification,
                                              shared_from_this());
    updateMenus();
}

void Application::terminate(Object *)
{
    if (m_terminating)
        return;
    const TerminateReply reply =
        m_delegate ? m_delegate->applicationShouldTerminate() : TerminateReply::Now;
    if (reply == TerminateReply::Cancel)
        return;
    if (reply == TerminateReply::Later)
        return; // the delegate answers with replyToApplicationShouldTerminate
    replyToApplicationShouldTerminate(true);
}

void Application::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    if (!shouldTerminate || m_terminating)
        return;
    m_terminating = true;
    if (m_delegate)
        m_delegate->applicationWillTerminate();
    NotificationCenter::defaultCenter()->post(ApplicationWillTerminateNotification,
                                              shared_from_this());
    if (quitKeepsWindows())
        saveRestorableState();
    else
        QFile::remove(restorationStatePath());
    // Each window's frame is kept as the user left it: closing the windows
    // one after another changes those that remain (a panel fits what is left
    // to show), and those changes are not the user's.
    for (const auto &window : windows()) {
        const QString name = window->frameAutosaveName();
        if (name.isEmpty())
            continue;
        if (window->isVisible())
            window->saveFrameUsingName(name);
        window->setFrameAutosaveName(QString());
    }
    for (const auto &window : std::vector<std::shared_ptr<Window>>(m_windows))
        window->close();
    QCoreApplication::exit(0);
    m_terminating = false;
}

// --- windows

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    std::vector<std::shared_ptr<Window>> all = m_windows;
    for (const auto &weak : m_closedWindows)
        if (auto window = weak.lock())
            all.push_back(window);
    return all;
}

std::shared_ptr<Window> Application::windowWithWidget(const QWidget *widget) const
{
    for (const auto &window : windows())
        if (window->widget() == widget || (widget && window->widget()->isAncestorOf(widget)))
            return window;
    return nullptr;
}

void Application::registerWindow(const std::shared_ptr<Window> &window)
{
    m_closedWindows.erase(std::remove_if(m_closedWindows.begin(), m_closedWindows.end(),
                                         [&](const auto &weak) {
                                             auto closed = weak.lock();
                                             return !closed || closed == window;
                                         }),
                          m_closedWindows.end());
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
        m_windows.push_back(window);
    if (m_windowsMenu)
        setNeedsMenuUpdate();
}

void Application::unregisterWindow(Window *window)
{
    if (m_keyWindow.lock().get() == window)
        m_keyWindow.reset();
    if (m_mainWindow.lock().get() == window)
        m_mainWindow.reset();
    // The list owns a window only while it is ordered in: a closed window
    // that nobody else holds goes. One that is not released when closed
    // stays listed, weakly, for as long as its owner keeps it. Drop the
    // list's reference last: it may be the window's final owner.
    std::shared_ptr<Window> keep;
    auto it = std::find_if(m_windows.begin(), m_windows.end(),
                           [&](const auto &w) { return w.get() == window; });
    if (it != m_windows.end()) {
        keep = *it;
        m_windows.erase(it);
        if (!window->isReleasedWhenClosed())
            m_closedWindows.push_back(keep);
    } else if (window->isReleasedWhenClosed()) {
        // Ordered out before it closed: listed weakly until now.
        m_closedWindows.erase(std::remove_if(m_closedWindows.begin(), m_closedWindows.end(),
                                             [&](const auto &weak) {
                                                 auto listed = weak.lock();
                                                 return !listed || listed.get() == window;
                                             }),
                              m_closedWindows.end());
    }
    // The next visible window that can be main becomes main and key.
    for (auto w = m_windows.rbegin(); w != m_windows.rend(); ++w)
        if ((*w)->isVisible() && (*w).get() != window) {
            if (m_keyWindow.expired())
                windowActivated(w->get());
            break;
        }
    setNeedsMenuUpdate();
}

void Application::windowActivated(Window *window)
{
    if (!window)
        return;
    auto shared = std::static_pointer_cast<Window>(window->shared_from_this());
    auto oldKey = m_keyWindow.lock();
    if (oldKey != shared && window->canBecomeKeyWindow()) {
        m_keyWindow = shared;
        if (oldKey)
            oldKey->resignKeyWindow();
        window->becomeKeyWindow();
    }
    auto oldMain = m_mainWindow.lock();
    if (oldMain != shared && window->canBecomeMainWindow()) {
        m_mainWindow = shared;
        if (oldMain)
            oldMain->resignMainWindow();
        window->becomeMainWindow();
    }
    setNeedsMenuUpdate();
}

void Application::windowDeactivated(Window *window)
{
    // Qt deactivates a window when another takes over or the window hides;
    // only a hidden window gives up key and main here (another window
    // becoming active takes them over in windowActivated).
    if (!window || window->isVisible())
        return;
    if (m_keyWindow.lock().get() == window) {
        m_keyWindow.reset();
        window->resignKeyWindow();
    }
    if (m_mainWindow.lock().get() == window) {
        m_mainWindow.reset();
        window->resignMainWindow();
    }
    // The main window takes the key role back, as when a panel closes.
    if (m_keyWindow.expired())
        if (auto main = m_mainWindow.lock(); main && main->isVisible()) {
            m_keyWindow = main;
            main->becomeKeyWindow();
        }
    setNeedsMenuUpdate();
}

void Application::lastWindowMayHaveClosed()
{
    if (m_terminating || !m_delegate || m_lastWindowCheckPending)
        return;
    // Checked once the event that closed the window has been handled: what
    // it goes on to show (the welcome window's choice opening a document or
    // an assistant) counts, and nothing ends while a modal window runs.
    m_lastWindowCheckPending = true;
    QTimer::singleShot(0, qApp, [] {
        if (Application *app = Application::instance()) {
            app->m_lastWindowCheckPending = false;
            app->terminateIfNoWindowIsLeft();
        }
    });
}

void Application::terminateIfNoWindowIsLeft()
{
    if (m_terminating || !m_delegate || !m_modalSessions.empty())
        return;
    // A dialog of Qt's own that runs modally (the open and save panels, an
    // alert, the print dialog) is a window in use too: look again once it
    // has gone.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(100, qApp, [] {
            if (Application *app = Application::instance())
                app->lastWindowMayHaveClosed();
        });
        return;
    }
    const bool anyLeft = std::any_of(m_windows.begin(), m_windows.end(), [](const auto &w) {
        return w->isVisible() && w->canBecomeMainWindow();
    });
    if (!anyLeft && m_delegate->applicationShouldTerminateAfterLastWindowClosed())
        terminate(nullptr);
}

// --- actions

Object *Application::targetInWindowChain(Window &window, const QString &action)
{
    for (auto responder = window.firstResponder(); responder;
         responder = responder->nextResponder()) {
        if (responder->respondsToAction(action))
            return responder.get();
        for (const ObjectPtr &extra : responder->supplementalTargets())
            if (extra && extra->respondsToAction(action))
                return extra.get();
        if (responder.get() == &window)
            return nullptr; // the window's own extras were just asked
    }
    // A first responder whose chain does not end at the window.
    if (window.respondsToAction(action))
        return &window;
    for (const ObjectPtr &extra : window.supplementalTargets())
        if (extra && extra->respondsToAction(action))
            return extra.get();
    return nullptr;
}

Object *Application::targetForAction(const QString &action, Object *to, Object *)
{
    if (action.isEmpty())
        return nullptr;
    if (to)
        return to->respondsToAction(action) ? to : nullptr;
    auto key = keyWindow();
    auto main = mainWindow();
    // A modal window alone takes actions while it runs.
    if (auto modal = modalWindow()) {
        key = modal;
        main.reset();
    }
    if (key)
        if (Object *target = targetInWindowChain(*key, action))
            return target;
    if (main && main != key)
        if (Object *target = targetInWindowChain(*main, action))
            return target;
    if (respondsToAction(action))
        return this;
    for (const ObjectPtr &extra : supplementalTargets())
        if (extra && extra->respondsToAction(action))
            return extra.get();
    return nullptr;
}

QList<ObjectPtr> Application::supplementalTargets() const
{
    QList<ObjectPtr> targets;
    if (auto delegate = m_delegateObject.lock())
        targets.append(delegate);
    if (auto controller = m_documentController.lock())
        targets.append(controller);
    return targets;
}

bool Application::sendAction(const QString &action, Object *to, Object *from)
{
    Object *target = targetForAction(action, to, from);
    if (!target)
        return false;
    auto keep = target->shared_from_this();
    const bool done = target->performAction(action, from);
    setNeedsMenuUpdate();
    return done;
}

bool Application::validateItem(const UserInterfaceItem &item, Object *to)
{
    Object *target = targetForAction(item.action(), to, nullptr);
    return target && objectValidatesItem(*target, item);
}

bool Application::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    if (item.action() == QLatin1String("arrangeInFront:"))
        return !m_windows.empty();
    return Responder::validateUserInterfaceItem(item);
}

void Application::hideAction(Object *)
{
    for (const auto &window : m_windows)
        if (window->isVisible())
            window->widget()->showMinimized();
}

void Application::arrangeInFront(Object *)
{
    for (const auto &window : m_windows)
        if (window->isVisible())
            window->widget()->raise();
    if (auto key = keyWindow())
        key->widget()->raise();
}

// --- menus

void Application::setMainMenu(const std::shared_ptr<Menu> &menu)
{
    m_mainMenu = menu;
    setNeedsMenuUpdate();
}

void Application::setWindowsMenu(const std::shared_ptr<Menu> &menu)
{
    m_windowsMenu = menu;
}

void Application::updateMenus()
{
    m_menuUpdatePending = false;
    if (m_mainMenu)
        m_mainMenu->update(true);
    for (const auto &window : {keyWindow(), mainWindow()})
        if (window && window->toolbar() && window->toolbar()->isVisible())
            window->toolbar()->validateVisibleItems();
}

void Application::setNeedsMenuUpdate()
{
    if (m_menuUpdatePending)
        return;
    m_menuUpdatePending = true;
    std::weak_ptr<Object> weak = weak_from_this();
    QTimer::singleShot(0, qApp, [weak] {
        if (auto self = std::static_pointer_cast<Application>(weak.lock()))
            self->updateMenus();
    });
}

void Application::releaseWhenIdle(std::shared_ptr<Window> window)
{
    m_windowsReleasedWhenIdle.push_back(std::move(window));
    if (m_windowsReleasedWhenIdle.size() > 1)
        return; // the release is already posted
    // The list, not the posted call, holds the windows: a call still posted
    // when Qt goes is dropped after Qt, too late for the windows' widgets.
    QTimer::singleShot(0, qApp, [] {
        if (Application *application = Application::instance()) {
            const auto released = std::move(application->m_windowsReleasedWhenIdle);
            application->m_windowsReleasedWhenIdle.clear();
        }
    });
}

// --- modal sessions

long Application::runModalForWindow(const std::shared_ptr<Window> &window)
{
    if (!window)
        return ModalResponseAbort;
    const ModalLayerScope modalLayer(window->widget());
    auto session = std::make_shared<ModalSession>();
    session->window = window;
    m_modalSessions.push_back(session);
    window->widget()->setWindowModality(Qt::ApplicationModal);
    window->makeKeyAndOrderFront(nullptr);
    {
        RunLoop::ModeScope mode(ModalPanelRunLoopMode);
        if (session->response == ModalResponseContinue)
            session->loop.exec();
    }
    m_modalSessions.erase(std::remove(m_modalSessions.begin(), m_modalSessions.end(), session),
                          m_modalSessions.end());
    // Qt takes a window out of its modal list only when it hides while modal:
    // hide it, end the modality, and show it again if it was shown.
    QWidget *widget = window->widget();
    const bool visible = widget->isVisible();
    widget->hide();
    widget->setWindowModality(Qt::NonModal);
    if (visible)
        widget->show();
    // Windows that closed while the session ran were not counted: look
    // again now that it is over.
    lastWindowMayHaveClosed();
    return session->response;
}

void Application::stopModal()
{
    stopModalWithCode(ModalResponseStop);
}

void Application::stopModalWithCode(long code)
{
    if (m_modalSessions.empty())
        return;
    auto &session = m_modalSessions.back();
    session->response = code;
    session->loop.quit();
}

void Application::modalWindowWillClose(const Window &window)
{
    for (const auto &session : m_modalSessions)
        if (session->window.get() == &window && session->response == ModalResponseContinue) {
            session->response = ModalResponseAbort;
            session->loop.quit();
        }
}

void Application::abortModal()
{
    stopModalWithCode(ModalResponseAbort);
}

bool Application::isRunningModally(const Window &window) const
{
    return std::any_of(m_modalSessions.begin(), m_modalSessions.end(),
                       [&](const auto &session) { return session->window.get() == &window; });
}

std::shared_ptr<Window> Application::modalWindow() const
{
    return m_modalSessions.empty() ? nullptr : m_modalSessions.back()->window;
}

// --- events

namespace {
QEventLoop *g_waitLoop = nullptr;
}

void Application::sendEvent(Window &window, const Event &event)
{
    window.sendEvent(event);
}

bool Application::dispatchOrQueue(const Event &event)
{
    if (m_trackingDepth == 0)
        return true;
    m_eventQueue.push_back(event);
    if (g_waitLoop)
        g_waitLoop->quit();
    return false;
}

void Application::postEvent(const Event &event, bool atStart)
{
    if (atStart)
        m_eventQueue.push_front(event);
    else
        m_eventQueue.push_back(event);
    if (g_waitLoop)
        g_waitLoop->quit();
}

void Application::discardEventsMatchingMask(unsigned long long mask)
{
    m_eventQueue.erase(
        std::remove_if(m_eventQueue.begin(), m_eventQueue.end(),
                       [&](const Event &e) { return mask & eventMaskFor(e.type()); }),
        m_eventQueue.end());
}

void Application::startPeriodicEvents(double delay, double period)
{
    m_periodic = std::make_unique<Periodic>();
    m_periodic->period = period > 0 ? period : 0.05;
    m_periodic->next = Event::currentTimestamp() + std::max(0.0, delay);
}

void Application::stopPeriodicEvents()
{
    m_periodic.reset();
    discardEventsMatchingMask(eventMaskFor(EventType::Periodic));
}

std::optional<Event> Application::nextEventMatchingMask(unsigned long long mask, double timeout,
                                                        const QString &mode, bool dequeue)
{
    const double start = Event::currentTimestamp();
    const double deadline = timeout < 0 ? -1 : start + timeout;
    ++m_trackingDepth;
    RunLoop::ModeScope scope(mode.isEmpty() ? EventTrackingRunLoopMode : mode);
    std::optional<Event> result;
    while (true) {
        auto it = std::find_if(m_eventQueue.begin(), m_eventQueue.end(),
                               [&](const Event &e) { return mask & eventMaskFor(e.type()); });
        if (it != m_eventQueue.end()) {
            result = *it;
            if (dequeue)
                m_eventQueue.erase(it);
            break;
        }
        const double now = Event::currentTimestamp();
        if (m_periodic && (mask & eventMaskFor(EventType::Periodic)) && now >= m_periodic->next) {
            // On a fixed schedule; ticks missed while the loop was busy are
            // not made up (no burst), the next comes a period from now.
            m_periodic->next += m_periodic->period;
            if (m_periodic->next <= now)
                m_periodic->next = now + m_periodic->period;
            auto window = keyWindow();
            const Point location = window ? window->mouseLocationOutsideOfEventStream() : Point();
            result = Event::periodicEvent(now, location, window);
            break;
        }
        if (deadline >= 0 && now >= deadline)
            break;
        double wake = deadline;
        if (m_periodic && (mask & eventMaskFor(EventType::Periodic)))
            wake = wake < 0 ? m_periodic->next : std::min(wake, m_periodic->next);
        QEventLoop loop;
        QEventLoop *outer = g_waitLoop;
        g_waitLoop = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (wake >= 0)
            timer.start(std::max(0, int((wake - now) * 1000.0 + 0.5)));
        loop.exec();
        g_waitLoop = outer;
    }
    --m_trackingDepth;
    if (m_trackingDepth == 0 && !m_eventQueue.empty()) {
        // What came during the tracking and was not taken (a key released
        // in mid-drag, a move after the mouse-up) goes to its window once
        // the tracking has returned, in order, as if it came now.
        QTimer::singleShot(0, QCoreApplication::instance(), [this] {
            while (m_trackingDepth == 0 && !m_eventQueue.empty()) {
                const Event event = m_eventQueue.front();
                m_eventQueue.pop_front();
                const auto window = event.window();
                if (event.type() == EventType::Periodic || !window)
                    continue;
                try {
                    sendEvent(*window, event);
                } catch (const std::exception &exception) {
                    reportEndedCallback(QStringLiteral("event type %1").arg(int(event.type())),
                                        QString::fromUtf8(exception.what()));
                }
            }
        });
    }
    return result;
}

// --- window restoration

namespace {

QHash<QString, Application::RestorationHandler> &restorationHandlers()
{
    static QHash<QString, Application::RestorationHandler> handlers;
    return handlers;
}

} // namespace

bool quitKeepsWindows()
{
    return UserDefaults::standardUserDefaults()->boolForKey(
        QStringLiteral("NSQuitAlwaysKeepsWindows"));
}

QString Application::restorationStatePath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Sorvina/SavedState/windows.plist");
}

bool Application::saveRestorableState()
{
    QVariantList entries;
    for (const auto &window : m_windows) {
        if (!window->isRestorable() || window->identifier().isEmpty() || !window->isVisible())
            continue;
        const Rect frame = window->frame();
        QVariantMap entry;
        entry.insert(QStringLiteral("identifier"), window->identifier());
        entry.insert(QStringLiteral("restorationClass"), window->restorationClass());
        entry.insert(QStringLiteral("frame"), QVariantList{frame.origin.x, frame.origin.y,
                                                           frame.size.width, frame.size.height});
        entry.insert(QStringLiteral("key"), window->isKeyWindow());
        entry.insert(QStringLiteral("state"), window->encodeRestorableState());
        entries.append(entry);
    }
    const QString path = restorationStatePath();
    if (entries.isEmpty()) {
        // Nothing to restore: no store at all.
        QFile::remove(path);
        return true;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray data = PropertyList::write(entries, PropertyListFormat::XML);
    if (data.isEmpty())
        return false;
    Error error;
    if (!FileWrapper::regularFile(data)->writeToPath(path, &error)) {
        log(QStringLiteral("Cannot save the window state to %1: %2")
                .arg(path, error.localizedFailureReason()));
        return false;
    }
    return true;
}

QList<QVariantMap> Application::restorableStates()
{
    QFile file(restorationStatePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QVariant value = PropertyList::read(file.readAll());
    QList<QVariantMap> entries;
    for (const QVariant &entry : value.toList())
        if (entry.typeId() == QMetaType::QVariantMap)
            entries.append(entry.toMap());
    return entries;
}

void Application::registerRestorationClass(const QString &className, RestorationHandler handler)
{
    restorationHandlers().insert(className, std::move(handler));
}

int Application::restoreWindows()
{
    int restored = 0;
    std::shared_ptr<Window> key;
    for (const QVariantMap &entry : restorableStates()) {
        const auto handler =
            restorationHandlers().value(entry.value("restorationClass").toString());
        if (!handler)
            continue;
        const QVariantMap state = entry.value(QStringLiteral("state")).toMap();
        auto window = handler(entry.value(QStringLiteral("identifier")).toString(), state);
        if (!window)
            continue;
        window->setIdentifier(entry.value(QStringLiteral("identifier")).toString());
        const QVariantList frame = entry.value(QStringLiteral("frame")).toList();
        if (frame.size() == 4 && frame[2].toDouble() > 0 && frame[3].toDouble() > 0)
            window->setFrame(Rect(frame[0].toDouble(), frame[1].toDouble(), frame[2].toDouble(),
                                  frame[3].toDouble()));
        window->restoreState(state);
        window->orderFront(nullptr);
        if (entry.value(QStringLiteral("key")).toBool())
            key = window;
        ++restored;
    }
    if (key)
        key->makeKeyAndOrderFront(nullptr);
    NotificationCenter::defaultCenter()->post(ApplicationDidFinishRestoringWindowsNotification,
                                              self());
    return restored;
}

void Application::applicationStateChanged(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    NotificationCenter::defaultCenter()->post(active ? ApplicationDidBecomeActiveNotification
                                                     : ApplicationWillResignActiveNotification,
                                              self());
}

EventModifierFlags Application::currentModifierFlags()
{
    return Event::modifierFlagsFromQt(QGuiApplication::queryKeyboardModifiers());
}

} // namespace platform
