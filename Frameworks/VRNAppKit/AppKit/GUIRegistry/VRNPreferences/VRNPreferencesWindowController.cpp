/*
 * Shows preference panes in one window and switches them with a toolbar that has one item per
 * pane. loadWindow() builds the window and the toolbar, windowDidLoad() picks the remembered pane,
 * and selectControllerAtIndex() does the switch: it swaps the views, resizes the window and stores
 * the choice. The application's subclass takes its panes from the panel manager, keeps one shared
 * controller until Qt shuts down and lets window restoration find its window.
 */
#include "AppKit/GUIRegistry/VRNPreferences/VRNPreferencesWindowController.h"
#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanelManager.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Toolbar.h"
#include "Interface/Window.h"
#include "VRNAppKit.h"

#include <QAction>
#include <QCoreApplication>
#include <QWidget>

#include <algorithm>

using namespace platform;

const QString VRNPreferencePanesWindowController::SelectedPaneKey =
    QStringLiteral("VRNPreferencesSelectedPane");

PLATFORM_DEFINE_CLASS(VRNPreferencePanesWindowController, [](Class &c) {
    c.addAction(QStringLiteral("selectPane:"), &VRNPreferencePanesWindowController::selectPane);
})
PLATFORM_DEFINE_CLASS(VRNPreferencesWindowController, [](Class &) {})

VRNPreferencesViewControllerPtr VRNPreferencePanesWindowController::selectedViewController() const
{
    // The start value NotFound is -1 and fails the range test, so the answer is null until a pane
    // has been selected.
    return m_selected >= 0 && m_selected < m_viewControllers.size()
               ? m_viewControllers.at(m_selected)
               : nullptr;
}

void VRNPreferencePanesWindowController::loadWindow()
{
    auto window = create<Window>(Rect(0, 0, 480, 320), TitledWindowMask | ClosableWindowMask);
    window->setTitle(m_title);
    window->setContentView(create<View>(Rect(0, 0, 480, 320)));
    auto toolbar = create<Toolbar>(QStringLiteral("VRNPreferencePanes"));
    for (qsizetype i = 0; i < m_viewControllers.size(); ++i) {
        const auto &pane = m_viewControllers.at(i);
        auto item = create<ToolbarItem>(pane->identifier());
        item->setLabel(pane->toolbarItemLabel());
        item->setImage(pane->toolbarItemImage());
        item->setToolTip(pane->toolTip());
        item->setAction(QStringLiteral("selectPane:"));
        item->setTarget(self());
        // The tag is the pane's index. selectPane() reads it to know which pane to show, and
        // selectControllerAtIndex() compares it to find the item to mark.
        item->setTag(long(i));
        // A QAction shows a checked state only when it is checkable, and that state marks the
        // selected pane.
        item->qAction()->setCheckable(true);
        toolbar->insertItem(item, int(i));
    }
    window->setToolbar(toolbar);
    setWindow(window);
}

void VRNPreferencePanesWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    // A selection that already exists is kept; the remembered pane is only for a window that has
    // none yet.
    if (m_viewControllers.isEmpty() || m_selected != NotFound)
        return;
    const QString remembered = UserDefaults::standardUserDefaults()->stringForKey(SelectedPaneKey);
    // The first pane is the fallback when nothing is remembered or the remembered pane no longer
    // exists. The loop does not stop at a match, so of several equal identifiers the last one
    // counts.
    qsizetype index = 0;
    for (qsizetype i = 0; i < m_viewControllers.size(); ++i)
        if (m_viewControllers.at(i)->identifier() == remembered)
            index = i;
    selectControllerAtIndex(index);
}

void VRNPreferencePanesWindowController::selectControllerAtIndex(qsizetype index)
{
    if (index < 0 || index >= m_viewControllers.size())
        return;
    auto window = this->window();
    if (!window)
        return;
    auto content = window->contentView();
    // This has to happen before m_selected changes, because selectedViewController() reads it. A
    // pane whose view was never loaded has nothing to take out. Selecting the current pane again
    // removes and adds its view, with both callbacks.
    if (auto previous = selectedViewController(); previous && previous->isViewLoaded()) {
        previous->view()->removeFromSuperview();
        previous->viewDidDisappear();
    }
    m_selected = index;
    const auto pane = m_viewControllers.at(index);
    // The pane is told before its view is measured, so a size it sets here is the one used below.
    pane->viewWillAppear();
    auto view = pane->view();
    // The window follows the pane's size: a view of 500 x 300 makes the content 500 x 300, with
    // the view at its origin.
    const Size size = view->frame().size;
    window->setContentSize(size);
    content->setFrame(Rect(Point(0, 0), size));
    view->setFrameOrigin(Point(0, 0));
    content->addSubview(view);
    // A pane without a label leaves the window with the controller's own title.
    window->setTitle(pane->toolbarItemLabel().isEmpty() ? m_title : pane->toolbarItemLabel());
    if (auto toolbar = window->toolbar())
        for (const auto &item : toolbar->items())
            item->qAction()->setChecked(item->tag() == long(index));
    if (auto key = pane->initialKeyView())
        window->makeFirstResponder(key);
    // Stored by identifier and not by index, so the choice still fits when panes are added or
    // their order changes.
    UserDefaults::standardUserDefaults()->setString(pane->identifier(), SelectedPaneKey);
}

void VRNPreferencePanesWindowController::selectPane(Object *sender)
{
    // A sender that is not a toolbar item is ignored.
    if (auto *item = dynamic_cast<ToolbarItem *>(sender))
        selectControllerAtIndex(item->tag());
}

// --- the application's preferences window

namespace {

// Answers a reference, so that the code that makes the controller and the shutdown routine fill
// and clear the same pointer.
std::shared_ptr<VRNPreferencesWindowController> &sharedController()
{
    static std::shared_ptr<VRNPreferencesWindowController> controller;
    return controller;
}

} // namespace

std::shared_ptr<VRNPreferencesWindowController>
VRNPreferencesWindowController::createWithRegisteredPanels()
{
    QList<VRNPreferencesViewControllerPtr> panes;
    // Elements of another class and panels without a pane are left out, so the window code can use
    // the panes in the list without null tests.
    for (const auto &element :
         VRNGUIPreferencePanelManager::sharedGUIPreferencePanelManager()->elements())
        if (auto *panel = dynamic_cast<VRNGUIPreferencePanelElement *>(element.get()))
            if (panel->viewController())
                panes.append(panel->viewController());
    const QString title = VRNAppKit::bundle()
                              ? VRNAppKit::bundle()->localizedStringForKey(
                                    QStringLiteral("Preferences"), QStringLiteral("Preferences"),
                                    QStringLiteral("VRNPreferences"))
                              : QStringLiteral("Preferences");
    return create<VRNPreferencesWindowController>(panes, title);
}

std::shared_ptr<VRNPreferencesWindowController>
VRNPreferencesWindowController::sharedPreferencesWindowController()
{
    auto &shared = sharedController();
    if (!shared) {
        shared = createWithRegisteredPanels();
        // Let go of the window, and of the widgets of the panes' views, as Qt
        // shuts down, while widgets can still be destroyed: the panes live on
        // in the panel manager until the process ends, and a view left to
        // then keeps its widgets for ever. Asked for after that, the
        // controller is made anew.
        if (QCoreApplication::instance())
            qAddPostRoutine([] {
                // qAddPostRoutine() takes a plain function, so the lambda cannot capture anything
                // and fetches the controller again here.
                auto &controller = sharedController();
                if (!controller)
                    return;
                for (const auto &pane : controller->viewControllers())
                    if (pane->isViewLoaded())
                        delete pane->view()->widget();
                // Last, because the list of panes walked above belongs to the controller.
                controller.reset();
            });
    }
    return shared;
}

QString VRNPreferencesWindowController::defaultWindowIdentifier()
{
    return VRNAppKit::bundleIdentifier() + QStringLiteral(".VRNPreferencesWindowController");
}

void VRNPreferencesWindowController::registerRestorationClass()
{
    Application::registerRestorationClass(
        QStringLiteral("VRNPreferencesWindowController"),
        [](const QString &identifier, const QVariantMap &) -> WindowPtr {
            // Answers only for the identifier that windowDidLoad() gives the window; asking for
            // the shared controller makes it when there is none.
            if (identifier != defaultWindowIdentifier())
                return nullptr;
            return sharedPreferencesWindowController()->window();
        });
}

void VRNPreferencesWindowController::windowDidLoad()
{
    VRNPreferencePanesWindowController::windowDidLoad();
    if (auto window = this->window()) {
        // The identifier and the class name have to match those in registerRestorationClass(), or
        // restoration does not find the window.
        window->setIdentifier(defaultWindowIdentifier());
        window->setRestorable(true);
        window->setRestorationClass(QStringLiteral("VRNPreferencesWindowController"));
    }
}

qsizetype VRNPreferencesWindowController::indexOfPreferencesViewControllerWithIdentifier(
    const QString &identifier) const
{
    const auto &panes = viewControllers();
    for (qsizetype i = 0; i < panes.size(); ++i)
        if (panes.at(i)->identifier() == identifier)
            return i;
    return NotFound;
}

void VRNPreferencesWindowController::showPreferencesWindowWithPanelIdentifier(
    const QString &identifier)
{
    // Called for its effect, with the result dropped: loading the window selects a remembered
    // pane, and the test below has to see that selection.
    window();
    const qsizetype index = indexOfPreferencesViewControllerWithIdentifier(identifier);
    if (index != NotFound && index != indexOfSelectedController())
        selectControllerAtIndex(index);
    showWindow(nullptr);
}
