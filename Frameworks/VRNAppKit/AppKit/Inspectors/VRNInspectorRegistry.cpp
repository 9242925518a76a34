/*
 * Decides what is being inspected: it remembers a window, gathers the objects that the window's
 * responder chain offers, and tells observers and panels about the new set. Main window changes,
 * application switches and closing windows all lead to inspectWindow, which records the window and
 * recalculates at once or queues a single pass on the main run loop. That pass goes through
 * recalculate, collectInspectedObjects and postChange. Panels are built here from the registered
 * providers, on request or when windows are restored, so a provider has to be registered before
 * the panel is built.
 */
#include "AppKit/Inspectors/VRNInspectorRegistry.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Inspectors/VRNInspectedWindowFollower.h"
#include "AppKit/Inspectors/VRNInspectorClassCheck.h"
#include "AppKit/Inspectors/VRNInspectorController.h"
#include "AppKit/Windows/VRNWindow/VRNWindow.h"
#include "Documents/Document.h"
#include "Foundation/RunLoop.h"
#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "VRNAppKit.h"

#include <QCoreApplication>
#include <QSet>

using namespace platform;

const QString VRNInspectionSetChangedNotification =
    QStringLiteral("VRNInspectionSetChangedNotification");
const QString VRNInspectorDocumentHasBeenRevertedToSavedNotification =
    QStringLiteral("VRNInspectorDocumentHasBeenRevertedToSavedNotification");

PLATFORM_DEFINE_CLASS(VRNInspectorRegistry, [](Class &c) {
    // Known by name so that it can be observed; inspectWindow announces its changes under the same
    // string.
    c.addProperty(QStringLiteral("lastWindowAskedToInspect"),
                  &VRNInspectorRegistry::lastWindowAskedToInspect);
})

namespace {

// A window counts when its controller offers objects to inspect. The cast of a missing controller
// gives null, so a window without one does not count.
bool windowControllerIsInspectable(const Window *window)
{
    if (!window)
        return false;
    return dynamic_cast<VRNInspectableControllerProtocol *>(window->windowController().get()) !=
           nullptr;
}

} // namespace

VRNInspectorRegistry::VRNInspectorRegistry()
{
    m_panels.reserve(10);
    m_providers.reserve(10);
}

void VRNInspectorRegistry::init()
{
    Object::init();
    // Heard from the start, whether or not the panels are set up.
    auto center = NotificationCenter::defaultCenter();
    m_center = center;
    // The notification center keeps the callbacks, so they hold the registry weakly; a strong
    // reference would keep it alive for as long as it is registered.
    std::weak_ptr<VRNInspectorRegistry> weak =
        std::static_pointer_cast<VRNInspectorRegistry>(self());
    m_tokens.append(center->addObserver(ApplicationDidFinishRestoringWindowsNotification, nullptr,
                                        [weak](const NotificationPtr &) {
                                            if (auto registry = weak.lock())
                                                registry->didFinishRestoringWindows();
                                        }));
    // Panels left open at the last quit come back through the registry.
    registerRestorationClass();
}

// The follower stops while the registry it observes is still whole. The center is held weakly,
// since it may be gone first at the end of the run, and then there is nothing to unregister from.
VRNInspectorRegistry::~VRNInspectorRegistry()
{
    if (m_managerFollower) {
        m_managerFollower->stopObserving(*this);
        m_managerFollower.reset();
    }
    if (auto center = m_center.lock())
        for (const auto &token : m_tokens)
            center->removeObserver(token);
}

const std::shared_ptr<VRNInspectorRegistry> &VRNInspectorRegistry::sharedRegistry()
{
    static const std::shared_ptr<VRNInspectorRegistry> shared = [] {
        // Created once, on the first call. The routine below runs when the application object
        // goes, long after this initialization has ended, so its own calls to sharedRegistry do
        // not re-enter it.
        auto registry = create<VRNInspectorRegistry>();
        // The panels are kept for the whole run; they go while Qt is still
        // there to free their windows' widgets. So do the inspected objects
        // (a document's views among them), which would otherwise go with the
        // registry, after Qt and after statics they use on their way.
        qAddPostRoutine([] {
            for (const auto &panel : sharedRegistry()->inspectorPanelControllers())
                sharedRegistry()->removeInspectorPanelController(panel);
            sharedRegistry()->m_inspectionSet.reset();
        });
        return registry;
    }();
    return shared;
}

void VRNInspectorRegistry::setupInspectorPanels()
{
    // A second call would register every observer again and handle each notification twice.
    if (m_listening)
        return;
    m_listening = true;
    auto center = NotificationCenter::defaultCenter();
    m_center = center;
    std::weak_ptr<VRNInspectorRegistry> weak =
        std::static_pointer_cast<VRNInspectorRegistry>(self());
    m_tokens.append(center->addObserver(ApplicationDidBecomeActiveNotification, nullptr,
                                        [weak](const NotificationPtr &) {
                                            if (auto registry = weak.lock())
                                                registry->applicationDidActivate();
                                        }));
    // Leaving the application records its main window. As long as that record stands, losing the
    // main window is taken as part of the switch and not as a change of the inspected window;
    // applicationDidActivate clears it.
    m_tokens.append(center->addObserver(
        ApplicationWillResignActiveNotification, nullptr, [weak](const NotificationPtr &) {
            Application *app = Application::instance();
            if (auto registry = weak.lock())
                registry->m_lastMainWindowBeforeAppSwitch =
                    app ? app->mainWindow() : std::shared_ptr<Window>();
        }));
    m_tokens.append(center->addObserver(
        WindowDidBecomeMainNotification, nullptr, [weak](const NotificationPtr &n) {
            auto registry = weak.lock();
            auto window = std::dynamic_pointer_cast<Window>(n->object());
            // Coming back from another application is no change of the main
            // window: the activation handler decides about that one.
            if (registry && window != registry->m_lastMainWindowBeforeAppSwitch.lock() &&
                windowControllerIsInspectable(window.get()))
                registry->inspectWindow(window, true, true, true);
        }));
    m_tokens.append(center->addObserver(
        WindowDidResignMainNotification, nullptr, [weak](const NotificationPtr &) {
            auto registry = weak.lock();
            Application *app = Application::instance();
            auto main = app ? app->mainWindow() : nullptr;
            // When the user goes from window A to window B, this sets the inspected window to null
            // and queues a pass. If B becomes main in the same turn, it replaces the null, and the
            // one queued pass finds B, so the panels do not go empty in between.
            if (registry && !registry->m_lastMainWindowBeforeAppSwitch.lock() &&
                windowControllerIsInspectable(main.get()))
                registry->inspectWindow(nullptr, true, true, true);
        }));
    m_tokens.append(
        center->addObserver(WindowWillCloseNotification, nullptr, [weak](const NotificationPtr &n) {
            if (auto registry = weak.lock())
                registry->windowWillClose(n);
        }));

    // The edit mode manager follows the same window as the panels, through these three callbacks:
    // its document, its editor and its first responder.
    VRNInspectedWindowFollower::Callbacks callbacks;
    callbacks.document = [](const std::shared_ptr<Document> &document) {
        VRNEditModeManager::sharedEditModeManager()->inspectDocument(document);
    };
    callbacks.editorViewController = [](const ObjectPtr &controller) {
        VRNEditModeManager::sharedEditModeManager()->inspectEditorViewController(controller);
    };
    callbacks.firstResponder = [](const std::shared_ptr<Responder> &responder) {
        VRNEditModeManager::sharedEditModeManager()->inspectedFirstResponderChanged(responder);
    };
    m_managerFollower = std::make_unique<VRNInspectedWindowFollower>(std::move(callbacks));
    m_managerFollower->start(std::static_pointer_cast<VRNInspectorRegistry>(self()));
}

// The window is inspected again because its contents may have changed while the application was in
// the background. Clearing the record afterwards lets the main window observers react as usual
// again.
void VRNInspectorRegistry::applicationDidActivate()
{
    auto remembered = m_lastMainWindowBeforeAppSwitch.lock();
    if (!remembered)
        return;
    if (windowControllerIsInspectable(remembered.get()))
        inspectWindow(remembered, true, true, true);
    m_lastMainWindowBeforeAppSwitch.reset();
}

// Restored frames are given limits here but are not fitted to their inspector, so the user's sizes
// largely survive. The flag is set after the loop; updatePanelSizeForInspectorController asks the
// registry about it and does nothing before.
void VRNInspectorRegistry::didFinishRestoringWindows()
{
    for (const auto &panel : QList<VRNInspectorPanelControllerPtr>(m_panels))
        if (auto selected = panel->selectedInspectorController()) {
            panel->updateMinimumWindowSizeForInspectorController(*selected);
            panel->updateMaximumWindowSizeForInspectorController(*selected);
        }
    m_didFinishRestoringWindows = true;
}

void VRNInspectorRegistry::windowWillClose(const NotificationPtr &notification)
{
    auto closing = std::dynamic_pointer_cast<Window>(notification->object());
    if (!closing)
        return;
    // The inspected window is going away, so the set is rebuilt at once and even with all panels
    // hidden. A queued pass would leave its objects in the set after it has closed.
    if (closing == m_lastWindow.lock()) {
        if (!m_invalidated)
            inspectWindow(nullptr, false, false, true);
        m_lastMainWindowBeforeAppSwitch.reset();
    } else if (closing == m_lastMainWindowBeforeAppSwitch.lock()) {
        m_lastMainWindowBeforeAppSwitch.reset();
    }
}

bool VRNInspectorRegistry::hasVisibleInspectorPanels() const
{
    // The test for a loaded window comes first because window() would otherwise load one just to
    // ask whether it is visible.
    for (const auto &panel : m_panels)
        if (panel->isWindowLoaded() && panel->window()->isVisible())
            return true;
    return false;
}

void VRNInspectorRegistry::addInspectorPanelController(const VRNInspectorPanelControllerPtr &panel)
{
    if (panel)
        m_panels.append(panel);
}

void VRNInspectorRegistry::removeInspectorPanelController(
    const VRNInspectorPanelControllerPtr &panel)
{
    m_panels.removeAll(panel);
}

// Takes a plain pointer because the controller passes itself while closing. This may drop the last
// reference, so the caller has to hold one of its own, as windowWillClose does.
void VRNInspectorRegistry::closeInspectorPanelController(VRNInspectorPanelController *panel)
{
    m_panels.removeIf(
        [panel](const VRNInspectorPanelControllerPtr &p) { return p.get() == panel; });
}

void VRNInspectorRegistry::registerRestorationClass()
{
    Application::registerRestorationClass(
        QStringLiteral("VRNInspectorRegistry"),
        [](const QString &, const QVariantMap &state) -> WindowPtr {
            auto registry = sharedRegistry();
            Error error;
            // The error starts empty and a provider fills it on failure, so an empty domain below
            // means that all went well.
            auto panel = registry->createInspectorPanelController(&error);
            // A provider that failed leaves the panel without its inspectors,
            // but the window is shown all the same: it stays in the registry
            // so that it follows the inspected window and closes with it.
            if (!error.domain().isEmpty())
                platform::log(QStringLiteral("VRNInspectorRegistry: an inspector provider failed "
                                             "while restoring a panel: %1")
                                  .arg(error.localizedDescription()));
            const QString identifier =
                state.value(QStringLiteral("inspectorIdentifier")).toString();
            // Selecting works only now, with the providers' tabs in place. An identifier that no
            // inspector has leaves the selection as it is.
            if (!identifier.isEmpty())
                panel->selectInspectorControllerWithIdentifier(identifier);
            registry->addInspectorPanelController(panel);
            return panel->window();
        });
}

void VRNInspectorRegistry::registerInspectorProvider(
    const std::shared_ptr<VRNInspectorProviderProtocol> &provider)
{
    if (provider)
        m_providers.append(provider);
}

// Affects panels created from now on; those already open keep the inspectors this provider gave
// them.
void VRNInspectorRegistry::unregisterInspectorProvider(
    const std::shared_ptr<VRNInspectorProviderProtocol> &provider)
{
    m_providers.removeAll(provider);
}

VRNInspectorPanelControllerPtr VRNInspectorRegistry::createInspectorPanelController(Error *error)
{
    // A copy, so that a provider may register or unregister others while it is being asked.
    const auto providers = m_providers;
    auto panel = VRNInspectorPanelController::inspectorPanel();
    // Restorable under one identifier: the registry re-creates each panel
    // from its own state, whatever the identifier.
    panel->window()->setIdentifier(VRNAppKit::bundleIdentifier() +
                                   QStringLiteral(".VRNInspectorPanel"));
    panel->window()->setRestorable(true);
    panel->window()->setRestorationClass(QStringLiteral("VRNInspectorRegistry"));
    // Every provider is asked, even after one has failed, so a failure costs its own inspectors
    // and not those of the rest. They share one error. The finished panel is not yet in m_panels;
    // adding it is up to the caller.
    for (const auto &provider : providers)
        provider->addInspectorControllersToInspectorPanel(*panel, error);
    panel->awakeFromLoadingInspectors();
    return panel;
}

// Panels that exist are shown again with their tabs and state; a new one is created only when
// there are none.
bool VRNInspectorRegistry::showAllInspectorPanels(Error *error)
{
    if (m_panels.isEmpty()) {
        auto panel = createInspectorPanelController(error);
        if (!panel)
            return false;
        addInspectorPanelController(panel);
    }
    for (const auto &panel : m_panels)
        if (auto window = panel->window(); window && !window->isVisible())
            window->orderFront(nullptr);
    Application *app = Application::instance();
    // Runs after the panels are in front, because the queued pass skips the walk when it finds no
    // visible panel.
    inspectWindow(app ? app->mainWindow() : nullptr, true, true, true);
    return true;
}

bool VRNInspectorRegistry::hideAllInspectorPanels()
{
    bool hidden = false;
    for (const auto &panel : m_panels) {
        auto window = panel->window();
        if (!window || !window->isVisible())
            continue;
        PLATFORM_ASSERT(!window->isReleasedWhenClosed(),
                        "Inspector panels are not allowed to get released when closed!");
        // Ordered out, not closed: closing would run the controller's windowWillClose, which
        // removes the inspectors and takes the panel out of the registry.
        window->orderOut(nullptr);
        hidden = true;
    }
    return hidden;
}

void VRNInspectorRegistry::updateInspectorPanels()
{
    Application *app = Application::instance();
    inspectWindow(app ? app->mainWindow() : nullptr, true, true, true);
}

// For code that needs the right set as soon as this returns: nothing is queued and hidden panels
// do not matter. Observers get the notification, but the panels are not told to update.
void VRNInspectorRegistry::updateInspectionSetImmediatelyAndUnconditionally()
{
    Application *app = Application::instance();
    inspectWindow(app ? app->mainWindow() : nullptr, false, false, false);
}

// Empties the set in place and keeps the inspected window, so the next pass fills it again from
// there.
void VRNInspectorRegistry::clearInspectionSet()
{
    if (m_inspectionSet)
        m_inspectionSet->removeAllObjects();
    postChange(true);
}

QList<ObjectPtr> VRNInspectorRegistry::inspectedObjects() const
{
    return m_inspectionSet ? m_inspectionSet->allObjects() : QList<ObjectPtr>();
}

// Null once the window has gone, as the registry holds it weakly.
std::shared_ptr<UndoManager> VRNInspectorRegistry::undoManager() const
{
    auto window = m_lastWindow.lock();
    return window ? window->undoManager() : nullptr;
}

void VRNInspectorRegistry::documentHasBeenRevertedToSavedForEditorView(const ObjectPtr &editorView)
{
    NotificationCenter::defaultCenter()->post(
        VRNInspectorDocumentHasBeenRevertedToSavedNotification, editorView);
}

// The window is recorded on every call, but a queued pass is requested once. Two queued calls in
// the same turn, for A and then for B, lead to one pass over B, with the flags of the first call.
void VRNInspectorRegistry::inspectWindow(const std::shared_ptr<Window> &window, bool queue,
                                         bool onlyIfVisible, bool updateInspectors)
{
    willChangeValueForKey(QStringLiteral("lastWindowAskedToInspect"));
    m_lastWindow = window;
    didChangeValueForKey(QStringLiteral("lastWindowAskedToInspect"));
    if (!queue) {
        recalculate(onlyIfVisible, updateInspectors);
        return;
    }
    if (m_queued)
        return;
    m_queued = true;
    auto keep = std::static_pointer_cast<VRNInspectorRegistry>(self());
    RunLoop::main().perform([keep, onlyIfVisible, updateInspectors] {
        // A direct recalculation in the meantime has cleared m_queued, and then this pass has
        // nothing left to do.
        if (keep->m_queued)
            keep->recalculate(onlyIfVisible, updateInspectors);
    });
}

void VRNInspectorRegistry::recalculate(bool onlyIfVisible, bool updateInspectors)
{
    m_queued = false;
    // With every panel hidden the walk is saved and the earlier set stays as it is. Observers are
    // still notified, since the inspected window may be another one.
    if (onlyIfVisible && !hasVisibleInspectorPanels()) {
        postChange(false);
        return;
    }
    collectInspectedObjects();
    postChange(updateInspectors);
}

void VRNInspectorRegistry::collectInspectedObjects()
{
    ++m_walks;
    auto set = create<VRNInspectionSet>();
    // The new set is in place before the early return, so having no window gives an empty set and
    // not the previous window's objects.
    m_inspectionSet = set;
    auto window = m_lastWindow.lock();
    if (!window)
        return;
    // Without a first responder the walk starts at the window itself, so that its controller and
    // delegate still get their turn.
    ObjectPtr start = window->firstResponder();
    if (!start)
        start = window;
    QSet<const Object *> visited;
    // An object can turn up twice, for example a controller that is in the chain and is also the
    // window's delegate. The visited set makes it add its objects once.
    auto testObject = [&](Object *object) {
        auto *inspectable = dynamic_cast<VRNInspectableControllerProtocol *>(object);
        if (inspectable && !visited.contains(object)) {
            visited.insert(object);
            inspectable->addInspectedObjects(*set);
        }
    };
    VRNAppKit::applyToResponderChain(start.get(), [&](Object *object) {
        testObject(object);
        if (auto *asWindow = dynamic_cast<Window *>(object))
            if (auto delegate = asWindow->delegateObject())
                testObject(delegate.get());
        // Keeps the walk going to the end of the chain, so objects further out add theirs to those
        // of the first responder.
        return true;
    });
}

void VRNInspectorRegistry::postChange(bool updateInspectors)
{
    // Observers hear of the change before the panels fetch the objects. The panels are gone
    // through in a copy, as an update may open or close one.
    NotificationCenter::defaultCenter()->post(VRNInspectionSetChangedNotification, self());
    if (updateInspectors)
        for (const auto &panel : QList<VRNInspectorPanelControllerPtr>(m_panels))
            panel->updateInspectorPanel();
}

const QString VRNInspectorProviderErrorDomain = QStringLiteral("VRNInspectorProviderErrorDomain");

bool VRNCheckInspectorClasses(const QStringList &classNames, platform::Error *error)
{
    // All names are checked before reporting, so the message lists every missing class at once. A
    // name counts as missing when no class has it or when its class is not an inspector
    // controller. For "A" and "B" with only "B" unknown, the singular text names "B"; an empty
    // list passes.
    QStringList missing;
    for (const QString &name : classNames) {
        const platform::Class *cls = platform::Class::named(name);
        if (!cls || !cls->isSubclassOf(VRNInspectorController::staticClass()))
            missing.append(name);
    }
    if (missing.isEmpty())
        return true;
    platform::setError(
        error, platform::Error::withDescription(
                   VRNInspectorProviderErrorDomain, VRNInspectorProviderMissingInspectorClassError,
                   (missing.size() == 1
                        ? QStringLiteral("The inspectors cannot all be shown: the inspector "
                                         "class %1 is missing from this build.")
                        : QStringLiteral("The inspectors cannot all be shown: the inspector "
                                         "classes %1 are missing from this build."))
                       .arg(missing.join(QStringLiteral(", ")))));
    return false;
}
