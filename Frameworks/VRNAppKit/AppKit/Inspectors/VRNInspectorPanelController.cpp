#include "AppKit/Inspectors/VRNInspectorPanelController.h"

#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "Interface/ScrollView.h"
#include "Runtime/Exception.h"

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNInspectorController, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorPanel, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorPanelController, [](Class &) {})

// --- inspector

void VRNInspectorController::updateInspector()
{
    inspectObjects(VRNInspectorRegistry::sharedRegistry()->inspectedObjects());
}

void VRNInspectorController::inspectObjects(const QList<ObjectPtr> &objects)
{
    m_inspected = objects;
    for (const auto &pane : QList<VRNInspectorPaneControllerPtr>(m_panes))
        pane->inspectObjects(pane->filteredObjectsToInspect(objects));
}

void VRNInspectorController::loadView()
{
    auto scroll = create<ScrollView>(Rect(0, 0, 240, 300));
    scroll->setHasVerticalScroller(true);
    m_list = create<VRNInspectorPaneListView>(Rect(0, 0, 240, 0));
    m_list->setAutoresizingMask(ViewWidthSizable);
    scroll->setDocumentView(m_list);
    setView(scroll);
}

void VRNInspectorController::addPaneController(const VRNInspectorPaneControllerPtr &pane)
{
    PLATFORM_ASSERT(pane != nullptr, "nil != paneController");
    view();
    if (!m_list) {
        // An inspector that built a view of its own: the list goes on top of it.
        m_list = create<VRNInspectorPaneListView>(Rect(0, 0, view()->frame().width(), 0));
        view()->addSubview(m_list);
    }
    pane->setInspectorController(std::static_pointer_cast<VRNInspectorController>(self()));
    m_panes.append(pane);
    auto paneView = create<VRNInspectorPaneView>(pane);
    paneView->setFrameSize(Size(m_list->frame().width(), paneView->frame().height()));
    m_paneViews.append(paneView);
    m_list->addPaneView(paneView);
}

void VRNInspectorController::removePaneController(const VRNInspectorPaneControllerPtr &pane)
{
    PLATFORM_ASSERT(pane != nullptr, "nil != paneController");
    const VRNInspectorPaneControllerPtr keep = pane;
    if (auto paneView = paneViewForPaneController(*keep)) {
        m_list->removePaneView(paneView);
        m_paneViews.removeAll(paneView);
    }
    m_panes.removeAll(keep);
    keep->setInspectorController(nullptr);
}

void VRNInspectorController::removeAllPaneControllers()
{
    for (const auto &pane : QList<VRNInspectorPaneControllerPtr>(m_panes))
        removePaneController(pane);
}

VRNInspectorPaneControllerPtr
VRNInspectorController::inspectorPaneControllerWithIdentifier(const QString &identifier) const
{
    for (const auto &pane : m_panes)
        if (pane->paneIdentifier() == identifier)
            return pane;
    return nullptr;
}

std::shared_ptr<VRNInspectorPaneView>
VRNInspectorController::paneViewForPaneController(const VRNInspectorPaneController &pane) const
{
    for (const auto &paneView : m_paneViews)
        if (paneView->paneController().get() == &pane)
            return paneView;
    return nullptr;
}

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

void VRNInspectorPanel::init()
{
    Panel::init();
    setFloatingPanel(true);
    setBecomesKeyOnlyIfNeeded(true);
    // Hidden, never released: the registry shows it again.
    setReleasedWhenClosed(false);
}

QVariantMap VRNInspectorPanel::encodeRestorableState() const
{
    QVariantMap state = Panel::encodeRestorableState();
    auto controller = std::dynamic_pointer_cast<VRNInspectorPanelController>(windowController());
    if (auto selected = controller ? controller->selectedInspectorController() : nullptr)
        state.insert(QStringLiteral("inspectorIdentifier"), selected->inspectorIdentifier());
    return state;
}

// --- panel controller

std::shared_ptr<VRNInspectorPanelController> VRNInspectorPanelController::inspectorPanel()
{
    auto controller = create<VRNInspectorPanelController>();
    controller->window();
    return controller;
}

void VRNInspectorPanelController::loadWindow()
{
    auto panel = create<VRNInspectorPanel>(Rect(0, 0, 260, 420),
                                           TitledWindowMask | ClosableWindowMask |
                                               ResizableWindowMask | UtilityWindowMask);
    panel->setTitle(QStringLiteral("Inspector"));
    auto content = create<View>(Rect(0, 0, 260, 420));
    panel->setContentView(content);
    m_tabView = create<TabView>(content->bounds());
    m_tabView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    m_tabView->setDelegate(this);
    content->addSubview(m_tabView);
    setWindow(panel);
    panel->setReleasedWhenClosed(false);
}

void VRNInspectorPanelController::addInspectorController(const VRNInspectorControllerPtr &inspector)
{
    if (!inspector)
        return;
    window();
    inspector->inspectorControllerWillMoveToInspectorPanelController(this);
    m_inspectors.append(inspector);
    auto view = inspector->view();
    auto item = create<TabViewItem>(inspector->inspectorIdentifier());
    item->setLabel(inspector->title().isEmpty() ? inspector->inspectorIdentifier()
                                                : inspector->title());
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
    const VRNInspectorControllerPtr keep = inspector;
    keep->inspectorControllerWillMoveToInspectorPanelController(nullptr);
    if (m_tabView)
        for (const auto &item : m_tabView->tabViewItems())
            if (item->identifier() == keep->inspectorIdentifier()) {
                // A copy: the tab view's list changes under the call.
                const std::shared_ptr<TabViewItem> found = item;
                m_tabView->removeTabViewItem(found);
                break;
            }
    m_inspectors.removeAll(keep);
    keep->inspectorControllerDidMoveToInspectorPanelController(nullptr);
}

void VRNInspectorPanelController::removeAllInspectorControllers()
{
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

VRNInspectorControllerPtr VRNInspectorPanelController::selectedInspectorController() const
{
    auto item = m_tabView ? m_tabView->selectedTabViewItem() : nullptr;
    return item ? inspectorControllerForIdentifier(item->identifier()) : nullptr;
}

void VRNInspectorPanelController::selectInspectorController(
    const VRNInspectorControllerPtr &inspector)
{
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
    for (const auto &inspector : QList<VRNInspectorControllerPtr>(m_inspectors))
        inspector->updateInspector();
}

void VRNInspectorPanelController::awakeFromLoadingInspectors()
{
    updateInspectorPanel();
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

Size VRNInspectorPanelController::minimumContentSizeForInspectorController(
    const VRNInspectorController &inspector) const
{
    double width = 0;
    for (const auto &each : m_inspectors)
        width = std::max(width, each->minimumSize().width);
    const double tabBar =
        m_tabView ? m_tabView->frame().height() - m_tabView->contentRect().height() : 0;
    return Size(width, inspector.minimumSize().height + tabBar);
}

void VRNInspectorPanelController::windowWillClose(Window &window)
{
    if (m_tabView)
        m_tabView->setDelegate(nullptr);
    removeAllInspectorControllers();
    VRNInspectorRegistry::sharedRegistry()->closeInspectorPanelController(this);
    WindowController::windowWillClose(window);
}

void VRNInspectorPanelController::windowDidResignKey(Window &)
{
    if (auto selected = selectedInspectorController())
        selected->commitEditing();
}

std::shared_ptr<UndoManager> VRNInspectorPanelController::windowWillReturnUndoManager(Window &)
{
    return VRNInspectorRegistry::sharedRegistry()->undoManager();
}

bool VRNInspectorPanelController::shouldSelectTabViewItem(TabView &, TabViewItem &item)
{
    if (auto inspector = inspectorControllerForIdentifier(item.identifier()))
        inspector->inspectorWillBecomeActive();
    return true;
}

void VRNInspectorPanelController::didSelectTabViewItem(TabView &, TabViewItem &item)
{
    if (auto inspector = inspectorControllerForIdentifier(item.identifier()))
        inspector->inspectorDidBecomeActive();
}
