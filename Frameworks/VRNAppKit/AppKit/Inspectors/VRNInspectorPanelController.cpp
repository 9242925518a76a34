/*
 * Runs the floating inspector window: a tab per inspector, a scrolling list of collapsible panes
 * inside each, and the fitting of the window to the tab that shows. Inspected objects flow down
 * from the registry through updateInspectorPanel, updateInspector and inspectObjects to the panes.
 * Sizes flow up: when the pane list changes its frame, the panel controller refits the window,
 * with m_fitting and m_inLiveResize keeping the two directions from feeding each other. Tabs,
 * panes and restored state are matched by identifier, so an identifier must be unique among its
 * siblings. The will-move and did-move hooks bracket the steps of adding and removing, and their
 * order matters.
 */
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"
#include "AppKit/Inspectors/VRNInspectorPanel.h"
#include "AppKit/Inspectors/VRNTableCellView.h"

#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "AppKit/VRNAppKitExtensions/ToolPanelCloseButton.h"
#include "Interface/Application.h"
#include "Interface/FirstKeyView.h"
#include "Interface/Panel.h"
#include "Interface/ScrollView.h"
#include "Interface/Scroller.h"
#include "Interface/TabView.h"
#include "Runtime/Exception.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNInspectorController, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorPanel, [](Class &c) {
    // Registered under its action name, so that a command sent as "cancelOperation:" finds the
    // method.
    c.addAction(QStringLiteral("cancelOperation:"), &VRNInspectorPanel::cancelOperation);
})
PLATFORM_DEFINE_CLASS(VRNTableCellView, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorPanelController, [](Class &) {})

// --- inspector

void VRNInspectorController::updateInspector()
{
    inspectObjects(VRNInspectorRegistry::sharedRegistry()->inspectedObjects());
}

// A pane without a matching object is still called, with an empty list, so that it learns that the
// earlier selection is gone. For objects A and B, where only B is of the pane's class, the filter
// is given B alone and may narrow it further.
void VRNInspectorController::inspectObjects(const QList<ObjectPtr> &objects)
{
    m_inspected = objects;
    // The loop runs over a copy: a pane's own code may add or remove panes while it is called,
    // which would upset an iteration over m_panes. The loops below copy for the same reason.
    for (const auto &pane : QList<VRNInspectorPaneControllerPtr>(m_panes)) {
        const Class &inspected = pane->inspectsClass();
        QList<ObjectPtr> ofClass;
        for (const ObjectPtr &object : objects)
            if (object && object->isKindOf(inspected))
                ofClass.append(object);
        QList<ObjectPtr> shown = pane->filteredObjectsToInspect(ofClass);
        // A pane gets its objects only when its validator enables it; a pane
        // with nothing to show is not asked and keeps its enabled state.
        if (!shown.isEmpty() && !pane->validate())
            shown.clear();
        pane->inspectObjects(shown);
    }
}

// Stops at the first pane that refuses. The panes before it have committed by then, so false does
// not mean that nothing changed.
bool VRNInspectorController::commitEditing()
{
    for (const auto &pane : QList<VRNInspectorPaneControllerPtr>(m_panes))
        if (!pane->commitEditing())
            return false;
    return true;
}

void VRNInspectorController::discardEditing()
{
    for (const auto &pane : QList<VRNInspectorPaneControllerPtr>(m_panes))
        pane->discardEditing();
}

void VRNInspectorController::loadView()
{
    // The list starts with no height and grows in addPaneController. It follows the scroll view in
    // width alone, since its height comes from the panes and may exceed what is visible.
    auto scroll = create<ScrollView>(Rect(0, 0, 240, 300));
    scroll->setHasVerticalScroller(true);
    m_list = create<VRNInspectorPaneListView>(Rect(0, 0, 240, 0));
    m_list->setAutoresizingMask(ViewWidthSizable);
    scroll->setDocumentView(m_list);
    setView(scroll);
    // The list belongs to the inspector and holds this callback, so a strong reference here would
    // be a cycle that keeps both alive.
    std::weak_ptr<VRNInspectorController> weak =
        std::static_pointer_cast<VRNInspectorController>(self());
    m_list->frameDidChange = [weak] {
        if (auto inspector = weak.lock())
            inspector->paneListFrameDidChange();
    };
}

// Only the inspector in the selected tab may resize the window; a hidden one would fit it to
// something the user does not see. During a live resize the user sets the size, and a refit would
// work against the mouse.
void VRNInspectorController::paneListFrameDidChange()
{
    auto panel = m_panel.lock();
    if (!panel || panel->isInLiveResize() || panel->selectedInspectorController().get() != this)
        return;
    panel->updatePanelSizeForInspectorController(*this);
}

namespace {

// The width of the vertical scroller of the scroll view around the list.
double scrollerAllowance(const View &list)
{
    ScrollView *scroll = list.enclosingScrollView();
    return scroll && scroll->hasVerticalScroller() ? Scroller::scrollerWidth() : 0;
}

} // namespace

// Once the list exists its frame is the answer, not the size last asked for: setPreferredSize may
// have turned the height down.
Size VRNInspectorController::preferredSize() const
{
    if (!m_list)
        return m_preferredSize;
    return m_list->frame().size;
}

// The width is always taken, the height only when the list can stretch and the value lies between
// its intrinsic height and its maximum, where 0 means no maximum. With an intrinsic height of 200,
// a maximum of 400 and a present height of 250, asking for 300 gives 300, while asking for 500
// leaves 250.
void VRNInspectorController::setPreferredSize(const Size &size)
{
    m_preferredSize = size;
    if (!m_list)
        return;
    double height = m_list->frame().height();
    const double intrinsic = m_list->intrinsicContentSize().height;
    const double max = m_list->maxSize().height;
    if (size.height != height && m_list->isHeightSizable() && intrinsic <= size.height &&
        (max >= size.height || max == 0))
        height = size.height;
    m_list->setFrameSize(Size(size.width, height));
}

// The height covers one header per pane plus a fixed 22, not the full intrinsic height, because
// the list can scroll. The width has no such way out, so it takes the intrinsic width and the
// scroller beside it.
Size VRNInspectorController::minimumSize() const
{
    if (!m_list)
        return {};
    return Size(m_list->intrinsicContentSize().width + scrollerAllowance(*m_list),
                VRNInspectorPaneView::HeaderHeight * double(m_panes.size()) + 22);
}

// A width of 0 stands for no limit and has to stay 0: adding the scroller to it would turn
// "unlimited" into a limit as narrow as the scroller. A real limit of 300 with a scroller of 15
// becomes 315.
Size VRNInspectorController::maximumSize() const
{
    if (!m_list)
        return {};
    const Size max = m_list->maxSize();
    return Size(max.width == 0 ? 0 : max.width + scrollerAllowance(*m_list), max.height);
}

bool VRNInspectorController::isHeightSizable() const
{
    return m_list && m_list->isHeightSizable();
}

// The pane hears of the move before anything changes and again when its view is in the list. Its
// link back to the inspector is set before the pane view is created, so code run by that creation
// can already reach the inspector.
void VRNInspectorController::addPaneController(const VRNInspectorPaneControllerPtr &pane)
{
    PLATFORM_ASSERT(pane != nullptr, "nil != paneController");
    pane->inspectorPaneControllerWillMoveToInspectorController(this);
    // Called for its effect: it loads the view, and loadView above is what creates m_list.
    view();
    if (!m_list) {
        // An inspector that built a view of its own: the list goes on top of it.
        m_list = create<VRNInspectorPaneListView>(Rect(0, 0, view()->frame().width(), 0));
        view()->addSubview(m_list);
    }
    pane->setInspectorController(std::static_pointer_cast<VRNInspectorController>(self()));
    m_panes.append(pane);
    auto paneView = create<VRNInspectorPaneView>(pane);
    VRNAppKit::setIdentifierOfView(*paneView, pane->paneIdentifier());
    m_paneViews.append(paneView);
    m_list->addPaneView(paneView);
    // The list widens to its widest pane but does not narrow here: at 240 wide, a pane of 260
    // makes it 260, and a later one of 200 leaves it so. The height is worked out afresh from the
    // panes.
    m_list->setFrameSize(Size(std::max(m_list->frame().width(), paneView->frame().width()),
                              m_list->calculatedHeight()));
    pane->inspectorPaneControllerDidMoveToInspectorController(this);
}

void VRNInspectorController::removePaneController(const VRNInspectorPaneControllerPtr &pane)
{
    PLATFORM_ASSERT(pane != nullptr, "nil != paneController");
    // The argument may refer to an element of m_panes itself. This reference keeps the pane alive
    // after removeAll has dropped it, as the last two calls still need it.
    const VRNInspectorPaneControllerPtr keep = pane;
    keep->inspectorPaneControllerWillMoveToInspectorController(nullptr);
    // A pane view is found only if addPaneController put it there, and by then m_list exists, so
    // the list needs no test of its own.
    if (auto paneView = paneViewForPaneController(*keep)) {
        m_list->removePaneView(paneView);
        m_paneViews.removeAll(paneView);
    }
    m_panes.removeAll(keep);
    keep->setInspectorController(nullptr);
    keep->inspectorPaneControllerDidMoveToInspectorController(nullptr);
}

void VRNInspectorController::removeAllPaneControllers()
{
    for (const auto &pane : QList<VRNInspectorPaneControllerPtr>(m_panes))
        removePaneController(pane);
}

// Runs on joining a panel as well as on leaving one (null), so an inspector starts in a panel
// without panes. Panes added before this call are lost; they have to be added after it.
void VRNInspectorController::inspectorControllerWillMoveToInspectorPanelController(
    VRNInspectorPanelController *)
{
    removeAllPaneControllers();
}

// The first match wins, so a second pane with the same identifier cannot be reached this way. Null
// when there is none.
VRNInspectorPaneControllerPtr
VRNInspectorController::inspectorPaneControllerWithIdentifier(const QString &identifier) const
{
    for (const auto &pane : m_panes)
        if (pane->paneIdentifier() == identifier)
            return pane;
    return nullptr;
}

// Compares addresses, not identifiers, so a pane of another inspector gives null even when its
// identifier is the same.
std::shared_ptr<VRNInspectorPaneView>
VRNInspectorController::paneViewForPaneController(const VRNInspectorPaneController &pane) const
{
    for (const auto &paneView : m_paneViews)
        if (paneView->paneController().get() == &pane)
            return paneView;
    return nullptr;
}

// The panel controller owns its inspectors, so the link back is weak. Null clears it, and from
// then on changes of the pane list no longer reach a window.
void VRNInspectorController::inspectorControllerDidMoveToInspectorPanelController(
    VRNInspectorPanelController *panel)
{
    m_panel = panel ? std::static_pointer_cast<VRNInspectorPanelController>(panel->self())
                    : std::shared_ptr<VRNInspectorPanelController>();
}

// --- panel window

VRNInspectorPanel::VRNInspectorPanel(const Rect &contentRect, unsigned styleMask)
    : Panel(contentRect, styleMask)
{
}

// This setup needs shared_from_this for the button's target, which does not work in a constructor,
// so it is done here. Becoming key only if needed lets a click on a plain control leave the
// keyboard with the document window.
void VRNInspectorPanel::init()
{
    Panel::init();
    setFloatingPanel(true);
    setBecomesKeyOnlyIfNeeded(true);
    // Hidden, never released: the registry shows it again.
    setReleasedWhenClosed(false);
    // The title bar the panel draws has no close button of its own.
    auto close = vrnappkit::toolPanelCloseButton(*this);
    close->setTarget(shared_from_this());
    close->setAction(QStringLiteral("performClose:"));
    vrnappkit::addViewToTitleBar(*this, close, 3.0);
    m_closeButton = close;
}

void VRNInspectorPanel::takeKeyboard()
{
    // The panel has to be key first: makeFirstResponder below turns down a view inside a table
    // cell as long as it is not.
    makeKeyAndOrderFront(nullptr);
    giveKeyboardToFirstKeyView(*this);
    // The keyboard came by a key, as by Tab: the style rings the control
    // that has it, so the user sees where typing goes.
    widget()->setAttribute(Qt::WA_KeyboardFocusChange, true);
    if (QWidget *focused = widget()->focusWidget())
        focused->update();
}

// The window the registry inspected last comes first, as it is the one the user was editing
// through the panel. When it is gone or hidden the main window takes its place. With neither, or
// when the choice is this panel itself, the keyboard stays where it is.
void VRNInspectorPanel::cancelOperation(Object *)
{
    Application *app = Application::instance();
    auto inspected = VRNInspectorRegistry::sharedRegistry()->lastWindowAskedToInspect();
    if (!inspected || !inspected->isVisible())
        inspected = app ? app->mainWindow() : nullptr;
    if (inspected && inspected.get() != this)
        inspected->makeKeyAndOrderFront(nullptr);
}

// A null responder, or one that is not a view, fails the cast and goes straight to the base class,
// so clearing the first responder works in a background panel too.
bool VRNInspectorPanel::makeFirstResponder(const std::shared_ptr<Responder> &responder)
{
    if (auto *view = dynamic_cast<View *>(responder.get()))
        if (enclosingTableCellView(*view) && !isKeyWindow())
            return false;
    return Panel::makeFirstResponder(responder);
}

View *VRNInspectorPanel::enclosingTableCellView(const View &view)
{
    for (auto super = view.superview(); super; super = super->superview())
        if (dynamic_cast<VRNTableCellView *>(super.get()))
            return super.get();
    return nullptr;
}

// The pane states nest three deep, for example paneStates > "A" > "B" > collapsed = true for pane
// "B" of inspector "A". Empty levels are left out. The identifiers are the keys, so changing one
// makes its saved state unreachable.
QVariantMap VRNInspectorPanel::encodeRestorableState() const
{
    QVariantMap state = Panel::encodeRestorableState();
    auto controller = std::dynamic_pointer_cast<VRNInspectorPanelController>(windowController());
    if (auto selected = controller ? controller->selectedInspectorController() : nullptr)
        state.insert(QStringLiteral("inspectorIdentifier"), selected->inspectorIdentifier());
    if (controller) {
        QVariantMap inspectors;
        for (const auto &inspector : controller->inspectorControllers()) {
            QVariantMap panes;
            for (const auto &pane : inspector->paneControllers())
                if (auto paneView = inspector->paneViewForPaneController(*pane))
                    panes.insert(pane->paneIdentifier(), QVariantMap{{QStringLiteral("collapsed"),
                                                                      paneView->isCollapsed()}});
            if (!panes.isEmpty())
                inspectors.insert(inspector->inspectorIdentifier(), panes);
        }
        if (!inspectors.isEmpty())
            state.insert(QStringLiteral("paneStates"), inspectors);
    }
    return state;
}

// Identifiers that no longer match an inspector or a pane are passed over, so a state saved with a
// different set of inspectors still loads. The selected tab is not set here: the registry's
// restoration code reads "inspectorIdentifier" itself.
void VRNInspectorPanel::restoreState(const QVariantMap &state)
{
    Panel::restoreState(state);
    auto controller = std::dynamic_pointer_cast<VRNInspectorPanelController>(windowController());
    if (!controller)
        return;
    // The base class may have given the window another frame, so the inspectors take up the tab
    // view's size before their panes fold or unfold.
    controller->updatePreferredSizeOfInspectorControllers();
    const QVariantMap inspectors = state.value(QStringLiteral("paneStates")).toMap();
    for (auto it = inspectors.cbegin(); it != inspectors.cend(); ++it) {
        auto inspector = controller->inspectorControllerForIdentifier(it.key());
        if (!inspector)
            continue;
        const QVariantMap panes = it.value().toMap();
        for (auto pane = panes.cbegin(); pane != panes.cend(); ++pane) {
            auto paneController = inspector->inspectorPaneControllerWithIdentifier(pane.key());
            auto paneView =
                paneController ? inspector->paneViewForPaneController(*paneController) : nullptr;
            const QVariantMap paneState = pane.value().toMap();
            // The key is tested first because a missing value would read as false and unfold a
            // pane that the state says nothing about.
            if (paneView && paneState.contains(QStringLiteral("collapsed")))
                paneView->setCollapsed(paneState.value(QStringLiteral("collapsed")).toBool(),
                                       false);
        }
    }
}

// --- panel controller

std::shared_ptr<VRNInspectorPanelController> VRNInspectorPanelController::inspectorPanel()
{
    auto controller = create<VRNInspectorPanelController>();
    // Asking for the window makes the base class run loadWindow, so the controller returned here
    // already has its tab view.
    controller->window();
    return controller;
}

void VRNInspectorPanelController::loadWindow()
{
    // Wide enough for a pane beside the inspector's vertical scroller.
    const Rect contentRect(0, 0, VRNInspectorPaneController::PaneWidth + Scroller::scrollerWidth(),
                           420);
    auto panel =
        create<VRNInspectorPanel>(contentRect, TitledWindowMask | ClosableWindowMask |
                                                   ResizableWindowMask | UtilityWindowMask);
    panel->setTitle(QStringLiteral("Inspector"));
    auto content = create<View>(contentRect);
    panel->setContentView(content);
    m_tabView = create<TabView>(content->bounds());
    m_tabView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    // The tab view gets a plain pointer to this controller; windowWillClose takes it back before
    // the controller can go.
    m_tabView->setDelegate(this);
    content->addSubview(m_tabView);
    // At the screen's right edge, below where a document window has its
    // title, menu and tool bars (more inspectors cascade from there); the
    // first one opens where the user left it, from then on.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const Rect frame = panel->frame();
        // QRect's right() is the last pixel inside the area, hence the + 1. On a screen from 0 to
        // 1919 a panel 270 wide gets x = 1919 + 1 - 270 - 8 = 1642.
        panel->setFrame(Rect(area.right() + 1 - frame.size.width - 8, area.top() + 140,
                             frame.size.width, frame.size.height),
                        false);
    }
    // Comes after the default frame is set, so that a saved frame replaces the default; the other
    // way round the default would overwrite the saved one.
    panel->setFrameAutosaveName(QStringLiteral("VRNInspectorPanel"));
    setWindow(panel);
    panel->setReleasedWhenClosed(false);
}

void VRNInspectorPanelController::addInspectorController(const VRNInspectorControllerPtr &inspector)
{
    if (!inspector)
        return;
    // m_tabView is null until the window has loaded, and everything below needs it.
    window();
    inspector->inspectorControllerWillMoveToInspectorPanelController(this);
    // The inspector is in the list before its tab is added: adding a tab can select it, and the
    // delegate methods at the end look the inspector up here by its identifier.
    m_inspectors.append(inspector);
    auto view = inspector->view();
    auto item = create<TabViewItem>(inspector->inspectorIdentifier());
    // An inspector with an icon shows it alone unless it has a title.
    const bool iconOnly = !inspector->icon().isNull() && inspector->title().isEmpty();
    // With an icon and no title the label stays empty; with neither, the identifier stands in, so
    // that the tab is not blank; a title is shown in any case.
    item->setLabel(iconOnly                       ? QString()
                   : inspector->title().isEmpty() ? inspector->inspectorIdentifier()
                                                  : inspector->title());
    item->setImage(inspector->icon());
    item->setToolTip(inspector->tooltip());
    view->setFrameSize(m_tabView->contentRect().size);
    item->setView(view);
    m_tabView->addTabViewItem(item);
    // The tab strip takes its height once it has tabs.
    m_tabView->setFrame(m_tabView->frame());
    inspector->inspectorControllerDidMoveToInspectorPanelController(this);
}

void VRNInspectorPanelController::addInspectorControllers(
    const QList<VRNInspectorControllerPtr> &inspectors)
{
    for (const auto &inspector : inspectors)
        addInspectorController(inspector);
}

void VRNInspectorPanelController::removeInspectorController(
    const VRNInspectorControllerPtr &inspector)
{
    if (!inspector)
        return;
    // Holds the inspector through the calls below, as the argument may be the very list element
    // that removeAll destroys.
    const VRNInspectorControllerPtr keep = inspector;
    keep->inspectorControllerWillMoveToInspectorPanelController(nullptr);
    if (m_tabView)
        for (const auto &item : m_tabView->tabViewItems())
            if (item->identifier() == keep->inspectorIdentifier()) {
                // A copy: the tab view's list changes under the call.
                const std::shared_ptr<TabViewItem> found = item;
                m_tabView->removeTabViewItem(found);
                // The loop must end here, since the removal has changed the list it runs over.
                break;
            }
    m_inspectors.removeAll(keep);
    keep->inspectorControllerDidMoveToInspectorPanelController(nullptr);
}

void VRNInspectorPanelController::removeAllInspectorControllers()
{
    // A copy, as each removal shortens m_inspectors.
    for (const auto &inspector : QList<VRNInspectorControllerPtr>(m_inspectors))
        removeInspectorController(inspector);
}

VRNInspectorControllerPtr
VRNInspectorPanelController::inspectorControllerForIdentifier(const QString &identifier) const
{
    for (const auto &inspector : m_inspectors)
        if (inspector->inspectorIdentifier() == identifier)
            return inspector;
    return nullptr;
}

// The tab view is the only record of the selection, so there is no second copy to keep in step.
// Null before the window loads, without tabs, or when the selected tab has no inspector left.
VRNInspectorControllerPtr VRNInspectorPanelController::selectedInspectorController() const
{
    auto item = m_tabView ? m_tabView->selectedTabViewItem() : nullptr;
    return item ? inspectorControllerForIdentifier(item->identifier()) : nullptr;
}

void VRNInspectorPanelController::selectInspectorController(
    const VRNInspectorControllerPtr &inspector)
{
    // An inspector that is not in this panel is ignored. Without the test, a foreign one with the
    // same identifier would select another inspector's tab.
    if (inspector && m_tabView && m_inspectors.contains(inspector))
        m_tabView->selectTabViewItemWithIdentifier(inspector->inspectorIdentifier());
}

void VRNInspectorPanelController::selectInspectorControllerWithIdentifier(const QString &identifier)
{
    selectInspectorController(inspectorControllerForIdentifier(identifier));
}

void VRNInspectorPanelController::updateInspectorPanel()
{
    ++m_updates;
    // Only the inspector whose tab shows takes the inspected objects now;
    // the others take them when their tab is chosen.
    const auto selected = selectedInspectorController();
    // With three tabs and the second one showing, only the second updates. With no tab selected,
    // all of them do. The others catch up in shouldSelectTabViewItem.
    for (const auto &inspector : QList<VRNInspectorControllerPtr>(m_inspectors))
        if (!selected || inspector == selected)
            inspector->updateInspector();
}

// Objects come first and sizes second, since panes may change their height once they know what
// they show.
void VRNInspectorPanelController::awakeFromLoadingInspectors()
{
    updateInspectorPanel();
    updatePreferredSizeOfInspectorControllers();
}

void VRNInspectorPanelController::updatePreferredSizeOfInspectorControllers()
{
    if (!m_tabView)
        return;
    const Size tabSize = m_tabView->contentRect().size;
    auto selected = selectedInspectorController();
    for (const auto &inspector : m_inspectors) {
        const double height =
            inspector == selected ? tabSize.height : inspector->view()->frame().height();
        inspector->setPreferredSize(Size(tabSize.width, height));
    }
}

// Worked out as a difference, so it follows the tab view's style: a frame of 420 around a content
// of 392 gives 28.
double VRNInspectorPanelController::tabBarHeight() const
{
    return m_tabView ? m_tabView->frame().height() - m_tabView->contentRect().height() : 0;
}

Size VRNInspectorPanelController::maximumContentSizeForInspectorController(
    const VRNInspectorController &inspector) const
{
    Size size = inspector.maximumSize();
    // The tab bar is added while 0 still means "no limit". A maximum height of 300 with a tab bar
    // of 28 becomes 328, but 0 must not become 28; it turns into the unlimited value further down.
    if (size.height > 0)
        size.height += tabBarHeight();
    constexpr double unlimited = std::numeric_limits<float>::max();
    if (size.width == 0)
        size.width = unlimited;
    if (size.height == 0)
        size.height = unlimited;
    return size;
}

namespace {

// Qt takes integer limits up to QWIDGETSIZE_MAX.
int widgetExtent(double extent)
{
    // Rounds up, so that a limit of 300.2 becomes 301 and cuts nothing off. The clamp comes before
    // the cast because the "unlimited" float value does not fit an int.
    return int(std::clamp(std::ceil(extent), 0.0, double(QWIDGETSIZE_MAX)));
}

} // namespace

void VRNInspectorPanelController::updateMinimumWindowSizeForInspectorController(
    VRNInspectorController &inspector)
{
    // Stored even when there is no window yet, so contentMinSize() answers either way; the maximum
    // below does the same.
    m_contentMinSize = minimumContentSizeForInspectorController(inspector);
    if (!isWindowLoaded())
        return;
    auto window = this->window();
    // A panel narrower than that (its frame came back from a session with
    // narrower panes) widens to the left: its right edge stays, as when it
    // fits an inspector, and no pane is cut at the scroller.
    const double missing = m_contentMinSize.width - window->contentSize().width;
    // For a minimum of 270 and a content 255 wide, 15 are missing: x moves left by 15 and the
    // width grows by 15, which leaves the right edge where it was.
    if (missing > 0) {
        Rect wider = window->frame();
        wider.origin.x -= missing;
        wider.size.width += missing;
        window->widget()->setMinimumSize(0, 0);
        // Setting the frame can call windowDidResize or ask for another fit. Both return at once
        // while m_fitting is set.
        m_fitting = true;
        window->setFrame(wider, true);
        m_fitting = false;
    }
    // The limits are those of the content, while the widget's height includes the title bar. A
    // frame of 450 around a content of 420 adds 30.
    const double chrome = window->frame().height() - window->contentSize().height;
    window->widget()->setMinimumSize(widgetExtent(m_contentMinSize.width),
                                     widgetExtent(m_contentMinSize.height + chrome));
}

void VRNInspectorPanelController::updateMaximumWindowSizeForInspectorController(
    VRNInspectorController &inspector)
{
    m_contentMaxSize = maximumContentSizeForInspectorController(inspector);
    if (!isWindowLoaded())
        return;
    auto window = this->window();
    const double chrome = window->frame().height() - window->contentSize().height;
    window->widget()->setMaximumSize(widgetExtent(m_contentMaxSize.width),
                                     widgetExtent(m_contentMaxSize.height + chrome));
}

// Say the frame is 300 by 450 at x = 1000, the content 420 high and filled by the tab view, and
// the tab bar 28. An inspector 260 wide that prefers a height of 350 gives 260 by 350 + 0 + 28 +
// 30 = 408, if its limits allow it. The frame then moves right by 300 - 260 = 40 to x = 1040, and
// its right edge stays at 1300.
void VRNInspectorPanelController::updatePanelSizeForInspectorController(
    VRNInspectorController &inspector)
{
    if (!isWindowLoaded() || !m_tabView)
        return;
    auto window = this->window();
    if (m_inLiveResize || m_fitting ||
        !VRNInspectorRegistry::sharedRegistry()->applicationDidFinishRestoringWindows())
        return;
    // Screen coordinates run downwards: the top edge is the frame's y.
    const Rect frame = window->frame();
    const Size content = window->contentSize();
    const double chrome = frame.height() - content.height;
    // The size the panel ends with: within the limits it takes below, so
    // that they do not widen it again to the right of the edge kept here
    // (the panel would creep right at every fit).
    const Size minimum = minimumContentSizeForInspectorController(inspector);
    const Size maximum = maximumContentSizeForInspectorController(inspector);
    // std::clamp needs its lower bound to be no greater than its upper one. Should the limits
    // cross, the minimum wins, here and for the height.
    const double width = std::clamp(inspector.view()->frame().width(), minimum.width,
                                    std::max(minimum.width, maximum.width));
    const double height =
        std::clamp(inspector.preferredSize().height +
                       (content.height - m_tabView->frame().height()) + tabBarHeight() + chrome,
                   minimum.height + chrome, std::max(minimum.height, maximum.height) + chrome);
    Rect fitted(frame.minX(), frame.minY(), width, height);
    QScreen *screen =
        window->widget()->screen() ? window->widget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // As with right(), bottom() is the last row inside, hence the + 1. With the usable area
        // ending at 1080, a panel from 800 to 1200 loses 120 of its height.
        const double bottom = screen->availableGeometry().bottom() + 1;
        if (fitted.maxY() > bottom)
            fitted.size.height -= fitted.maxY() - bottom;
    }
    fitted.origin.x += frame.width() - fitted.width();
    // The limits of the previous inspector must not hold the new size back.
    window->widget()->setMinimumSize(0, 0);
    window->widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_fitting = true;
    window->setFrame(fitted, true);
    m_fitting = false;
    // The new limits come last: set before the frame, they would act on the old size.
    updateMinimumWindowSizeForInspectorController(inspector);
    updateMaximumWindowSizeForInspectorController(inspector);
}

bool VRNInspectorPanelController::isInLiveResize() const
{
    return m_inLiveResize;
}

void VRNInspectorPanelController::windowDidResize(Window &)
{
    // The user drags an edge of the panel (a resize of our own is no live
    // resize): the inspectors follow the tab view, the panel does not refit.
    if (m_fitting || QGuiApplication::mouseButtons() == Qt::NoButton)
        return;
    // Giving the inspectors new sizes changes their lists' frames, which reaches
    // paneListFrameDidChange. The flag makes that path stop, so the window keeps the size the user
    // is dragging it to.
    m_inLiveResize = true;
    updatePreferredSizeOfInspectorControllers();
    m_inLiveResize = false;
}

// The width is shared by all tabs, so changing tabs does not change how narrow the panel may get:
// with minimum widths of 240 and 270, both inspectors get 270. The height is the inspector's own
// plus the tab bar.
Size VRNInspectorPanelController::minimumContentSizeForInspectorController(
    const VRNInspectorController &inspector) const
{
    double width = 0;
    for (const auto &each : m_inspectors)
        width = std::max(width, each->minimumSize().width);
    return Size(width, inspector.minimumSize().height + tabBarHeight());
}

void VRNInspectorPanelController::windowWillClose(Window &window)
{
    // The registry's reference may be the last one: this controller lives on
    // until the window has been told.
    const auto keep = shared_from_this();
    // The delegate goes first: removing tabs moves the selection, and the delegate methods would
    // then update inspectors and resize a window that is closing. Only after the inspectors have
    // left does the registry drop the panel.
    if (m_tabView)
        m_tabView->setDelegate(nullptr);
    removeAllInspectorControllers();
    VRNInspectorRegistry::sharedRegistry()->closeInspectorPanelController(this);
    WindowController::windowWillClose(window);
}

// A value still being typed is committed when the user moves to another window. The result is not
// used: a pane that refuses does not keep the panel key.
void VRNInspectorPanelController::windowDidResignKey(Window &)
{
    if (auto selected = selectedInspectorController())
        selected->commitEditing();
}

// The undo manager is that of the inspected window, so a change made in the panel is undone with
// the document it belongs to.
std::shared_ptr<UndoManager> VRNInspectorPanelController::windowWillReturnUndoManager(Window &)
{
    return VRNInspectorRegistry::sharedRegistry()->undoManager();
}

// Used as a hook before the tab shows, not as a veto: it returns true for every item.
bool VRNInspectorPanelController::shouldSelectTabViewItem(TabView &, TabViewItem &item)
{
    if (auto inspector = inspectorControllerForIdentifier(item.identifier())) {
        // Hidden, it was not kept up to date.
        inspector->updateInspector();
        inspector->inspectorWillBecomeActive();
    }
    return true;
}

// The fit has to wait until the tab is selected, because paneListFrameDidChange and the preferred
// sizes go by the selection. The inspector is told last, when the panel has been fitted.
void VRNInspectorPanelController::didSelectTabViewItem(TabView &, TabViewItem &item)
{
    if (auto inspector = inspectorControllerForIdentifier(item.identifier())) {
        updatePanelSizeForInspectorController(*inspector);
        inspector->inspectorDidBecomeActive();
    }
}
