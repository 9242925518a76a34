/*
 * Runs the tool box: a small floating panel of tool buttons, grouped into sections. Its collection
 * view controller builds a tree of groups from the edit mode manager, serves the buttons from that
 * tree and pushes a picked tool on the manager's stack. In the other direction, the manager's
 * notifications make it rebuild the tree, move the selection or enable and disable buttons. The
 * panel holds that controller, puts its view into the window, fits the window to the layout and
 * stores the number of columns.
 */
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolBoxPanel.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionViewVerticalLayout.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "AppKit/VRNAppKitExtensions/ToolPanelCloseButton.h"
#include "Foundation/UserDefaults.h"
#include "FoundationExtensions/StringAdditions.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/Panel.h"
#include "Interface/Window.h"
#include "Interface/WindowFrameView.h"
#include "VRNAppKit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

using namespace platform;

const QString VRNToolBoxNumberOfColumnsKey = QStringLiteral("VRNToolBoxNumberOfColumnsKey");

PLATFORM_DEFINE_CLASS(VRNToolButtonCollectionViewController, [](Class &c) {
    c.addAction(QStringLiteral("_handleDoubleClick:"),
                &VRNToolButtonCollectionViewController::handleDoubleClick);
})
PLATFORM_DEFINE_CLASS(VRNToolBoxPanel, [](Class &c) {
    c.addAction(QStringLiteral("titleBarButtonAction:"), &VRNToolBoxPanel::titleBarButtonAction);
})

namespace {

// Where the panel first opens: clear of a document window's bars.
constexpr int PanelEdgeInset = 8;
constexpr int PanelTopInset = 140;

} // namespace

// --- collection view controller

VRNToolButtonCollectionViewController::~VRNToolButtonCollectionViewController()
{
    // The notification center is held weakly; when it is gone already, there is nothing to
    // unregister from.
    if (auto center = m_center.lock())
        for (const auto &token : m_tokens)
            center->removeObserver(token);
}

void VRNToolButtonCollectionViewController::init()
{
    ViewController::init();
    // A layout handed over at creation is kept; this one is only the default.
    if (!m_layout)
        m_layout = create<VRNToolButtonCollectionViewVerticalLayout>();
    m_collectionView = create<VRNToolButtonCollectionView>(Rect(), m_layout);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionView->setDoubleAction(QStringLiteral("_handleDoubleClick:"));
    setView(m_collectionView);
    // The view takes its section and item counts from the tree, so the tree is filled before
    // anyone asks the view to reload.
    reloadToolTree();

    auto center = NotificationCenter::defaultCenter();
    m_center = center;
    // The observers capture a weak pointer. A strong one, held by the notification center, would
    // keep the controller alive, and the destructor that removes the observers would not run.
    std::weak_ptr<VRNToolButtonCollectionViewController> weak =
        std::static_pointer_cast<VRNToolButtonCollectionViewController>(self());
    m_tokens.append(center->addObserver(
        VRNEditModeManagerStackDidChangeNotification, nullptr, [weak](const NotificationPtr &) {
            if (auto controller = weak.lock())
                controller->reflectSelectedTool(controller->currentTool());
        }));
    m_tokens.append(center->addObserver(VRNEditModeManagerEditModeArrayDidChangeNotification,
                                        nullptr, [weak](const NotificationPtr &) {
                                            auto controller = weak.lock();
                                            if (!controller)
                                                return;
                                            // The order matters: the view reads its buttons from
                                            // the tree, so the tree comes first, then the reload,
                                            // and the selection is put back on the resulting
                                            // buttons last.
                                            controller->reloadToolTree();
                                            controller->m_collectionView->reloadData();
                                            if (auto tool = controller->currentTool())
                                                controller->reflectSelectedTool(tool);
                                        }));
    m_tokens.append(center->addObserver(VRNEditModeManagerDocumentViewDidChangeNotification,
                                        nullptr, [weak](const NotificationPtr &) {
                                            // Which tools can be used may depend on the document
                                            // view, so the buttons are validated again; the tree
                                            // and the selection stay as they are.
                                            if (auto controller = weak.lock())
                                                controller->validateToolButtons();
                                        }));
}

// Makes one list per group number from 0 to the highest in use, so that a section's index equals
// its group number. Unused numbers in between give empty sections: three tools in groups 0, 2 and
// 2 give sections of 1, 0 and 2 tools.
void VRNToolButtonCollectionViewController::reloadToolTree()
{
    m_tree.clear();
    auto manager = VRNEditModeManager::sharedEditModeManager();
    if (!manager)
        return;
    const QList<VRNEditModePtr> tools = manager->toolRepresentationEditModesArray();
    // Without tools the tree stays empty; going on would add one empty group for number 0.
    if (tools.isEmpty())
        return;
    quint64 highest = 0;
    for (const auto &tool : tools)
        highest = std::max(highest, tool->displayGroupNumber());
    for (quint64 g = 0; g <= highest; ++g)
        m_tree.append(QList<VRNEditModePtr>());
    for (const auto &tool : tools)
        m_tree[qsizetype(tool->displayGroupNumber())].append(tool);
    // A stable sort, so tools with equal order numbers stay in the order the manager listed them.
    for (auto &group : m_tree)
        std::stable_sort(group.begin(), group.end(),
                         [](const VRNEditModePtr &a, const VRNEditModePtr &b) {
                             return a->displayOrderInGroup() < b->displayOrderInGroup();
                         });
}

VRNEditModePtr VRNToolButtonCollectionViewController::currentTool() const
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    if (!manager)
        return nullptr;
    // Searched from the back, so modes that are not tools are passed over: a stack of tool A, tool
    // B and a plain mode gives B.
    const QList<VRNEditModePtr> stack = manager->editModeStack();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        if ((*it)->isTool())
            return *it;
    return nullptr;
}

VRNIndexPath VRNToolButtonCollectionViewController::indexPathForTool(const VRNEditModePtr &tool)
{
    VRNIndexPath found;
    if (!tool)
        return found;
    // A button also stands for the children of its tool, so a child tool leads to its parent's
    // button. The first match ends the walk; without one, or for a null tool, the path stays
    // empty.
    m_collectionView->enumerateIndexPaths([&](const VRNIndexPath &path, bool *stop) {
        auto button = m_collectionView->buttonForItemAtIndexPath(path);
        // Returning from the lambda skips this item only; the walk goes on.
        if (!button || !button->tool())
            return;
        const auto held = button->tool();
        const auto children = held->childrenArray();
        if (held == tool || std::find(children.begin(), children.end(), tool) != children.end()) {
            found = path;
            *stop = true;
        }
    });
    return found;
}

void VRNToolButtonCollectionViewController::reflectSelectedTool(const VRNEditModePtr &tool)
{
    const VRNIndexPath path = indexPathForTool(tool);
    // A tool without a button leaves the present selection alone.
    if (path.isEmpty())
        return;
    for (const VRNIndexPath &selected : m_collectionView->indexPathsForSelectedItems())
        m_collectionView->deselectItemAtIndexPath(selected);
    m_collectionView->selectItemAtIndexPath(path);
    if (auto button = m_collectionView->buttonForItemAtIndexPath(path)) {
        // The tool may be a child of the one the button holds, so the button has to switch to it.
        // The tool tip is made from the button's selected tool and therefore comes after.
        button->setSelectedTool(tool);
        button->setToolTip(toolTipForButton(*button));
    }
}

qint64 VRNToolButtonCollectionViewController::numberOfSectionsInToolButtonCollectionView(
    VRNToolButtonCollectionView &)
{
    return m_tree.size();
}

qint64 VRNToolButtonCollectionViewController::toolButtonCollectionViewNumberOfItemsInSection(
    VRNToolButtonCollectionView &, qint64 section)
{
    return section >= 0 && section < m_tree.size() ? m_tree.at(section).size() : 0;
}

VRNToolButtonPtr
VRNToolButtonCollectionViewController::toolButtonCollectionViewButtonForItemAtIndexPath(
    VRNToolButtonCollectionView &view, const VRNIndexPath &path)
{
    // A path is a section and an item: {1, 0} is the first tool of group 1. A path of another
    // length or outside the tree gets null.
    if (path.size() != 2 || path[0] < 0 || path[0] >= m_tree.size() || path[1] < 0 ||
        path[1] >= m_tree.at(path[0]).size())
        return nullptr;
    const VRNEditModePtr tool = m_tree.at(path[0]).at(path[1]);
    // Tools that share an identifier are told apart by the second part. The separator keeps "ab"
    // with "c" from giving the same key as "a" with "bc".
    const QString reuse = tool->identifier() + QLatin1Char('\x1f') + tool->subIdentifier();
    auto button = view.dequeueReusableButtonWithReuseIdentifier(reuse, path);
    // The tool goes in first, because the tool tip and the enabled state are both worked out from
    // the button's tool.
    button->setTool(tool);
    button->setToolTip(toolTipForButton(*button));
    validateToolButton(*button);
    return button;
}

void VRNToolButtonCollectionViewController::didSelectItemAtIndexPath(
    VRNToolButtonCollectionView &view, const VRNIndexPath &path)
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    // Without an active edit mode the click changes no stack.
    if (!manager || !manager->activeEditMode())
        return;
    auto button = view.buttonForItemAtIndexPath(path);
    // Taken from the button and not from the tree, since the button may have one of its tool's
    // children selected.
    const VRNEditModePtr tool = button ? button->selectedTool() : nullptr;
    if (!tool)
        return;
    const VRNEditModePtr active = manager->activeEditMode();
    // The new tool takes the place of an active tool, so picking one tool after another does not
    // make the stack grow. A base tool, or a mode that is not a tool, stays on the stack below the
    // new one.
    if (active->isTool() && !active->isBaseTool())
        manager->popEditModeFromStack();
    manager->pushEditModeToStack(tool, ObjectPtr());
    button->setToolTip(toolTipForButton(*button));
}

void VRNToolButtonCollectionViewController::performAction(VRNToolButtonCollectionView &,
                                                          const QString &action,
                                                          const VRNIndexPath &, Object *sender)
{
    // An action that no one handles ends in a beep.
    if (!tryToPerform(action, sender))
        beep();
}

void VRNToolButtonCollectionViewController::handleDoubleClick(Object *sender)
{
    // The double click goes to the tool the button holds, whichever child is selected in it.
    if (auto *button = dynamic_cast<VRNToolButton *>(sender))
        if (auto tool = button->tool())
            tool->doActionForDoubleClickOnToolIcon();
}

QString VRNToolButtonCollectionViewController::toolTipForButton(const VRNToolButton &button) const
{
    const VRNEditModePtr tool = button.selectedTool();
    if (!tool)
        return QStringLiteral("");
    if (tool->keyEquivalent().isEmpty())
        return tool->toolTip();
    // A tool tip "Zoom" with the key string "Z" gives "Zoom (Z)". Both places are filled in one
    // call, so a "%2" inside the tool tip itself is not replaced.
    return QStringLiteral("%1 (%2)").arg(
        tool->toolTip(), VRNAppKit::stringForKeyEquivalent(tool->keyEquivalent(),
                                                           tool->keyEquivalentModifierMask()));
}

void VRNToolButtonCollectionViewController::validateToolButton(VRNToolButton &button)
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    // The manager and the tool are tested before they are used; a button lacking either is
    // disabled.
    button.setEnabled(manager && button.tool() && manager->validateEditMode(*button.tool()));
}

void VRNToolButtonCollectionViewController::validateToolButtons()
{
    m_collectionView->enumerateIndexPaths([this](const VRNIndexPath &path, bool *) {
        // An item without a button is skipped; its button is validated when it is made.
        if (auto button = m_collectionView->buttonForItemAtIndexPath(path))
            validateToolButton(*button);
    });
}

// --- panel

namespace {

// Answers a reference, so that the shutdown routine can reset the very pointer that
// sharedToolBoxPanel() fills.
std::shared_ptr<VRNToolBoxPanel> &sharedPanel()
{
    static std::shared_ptr<VRNToolBoxPanel> panel;
    return panel;
}

} // namespace

void VRNToolBoxPanel::registerDefaults()
{
    UserDefaults::standardUserDefaults()->registerDefaults({{VRNToolBoxNumberOfColumnsKey, 2}});
}

std::shared_ptr<VRNToolBoxPanel> VRNToolBoxPanel::sharedToolBoxPanel()
{
    auto &panel = sharedPanel();
    if (!panel) {
        panel = create<VRNToolBoxPanel>();
        // Let go of the panel and its window as Qt shuts down, while their
        // widgets can still be destroyed; asked for after that, it is made
        // anew.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { sharedPanel().reset(); });
    }
    return panel;
}

void VRNToolBoxPanel::showToolboxPanel(Object *)
{
    sharedToolBoxPanel()->showWindow(nullptr);
}

void VRNToolBoxPanel::toggleToolboxPanel(Object *)
{
    auto panel = sharedToolBoxPanel();
    auto window = panel->window();
    if (window->isVisible())
        window->close();
    else
        panel->showWindow(nullptr);
}

QString VRNToolBoxPanel::defaultWindowIdentifier()
{
    return VRNAppKit::bundleIdentifier() + QStringLiteral(".VRNToolBoxPanel");
}

void VRNToolBoxPanel::registerRestorationClass()
{
    Application::registerRestorationClass(
        QStringLiteral("VRNToolBoxPanel"),
        [](const QString &identifier, const QVariantMap &) -> WindowPtr {
            // Any other identifier gets null; the right one gets the shared panel's window, so
            // restoring does not make a second tool box.
            if (identifier != defaultWindowIdentifier())
                return nullptr;
            return sharedToolBoxPanel()->window();
        });
}

void VRNToolBoxPanel::init()
{
    WindowController::init();
    // Registered ahead of the read below, so the default is there when the user has not stored a
    // number yet.
    registerDefaults();
    const qint64 stored =
        UserDefaults::standardUserDefaults()->integerForKey(VRNToolBoxNumberOfColumnsKey);
    // Only a stored 1 gives one column. Other values, such as 0 or 7, count as 2, so the layout is
    // made with 1 or 2.
    m_columns = stored == 1 ? 1 : 2;
    // The layout is passed in so that the controller's init() does not fall back to one without
    // this column count.
    m_controller = create<VRNToolButtonCollectionViewController>(
        create<VRNToolButtonCollectionViewVerticalLayout>(m_columns));
}

void VRNToolBoxPanel::loadWindow()
{
    auto panel = create<Panel>(Rect(0, 0, 60, 200),
                               TitledWindowMask | ClosableWindowMask | UtilityWindowMask);
    panel->setTitle(QStringLiteral("Tools"));
    panel->setContentView(create<View>(Rect(0, 0, 60, 200)));
    // At the screen's left edge, below where a document window has its
    // title, menu and tool bars; where the user left it, from then on.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The available geometry leaves out areas the system keeps for itself. If it starts at (0,
        // 25), the panel opens at (8, 165).
        const QRect area = screen->availableGeometry();
        const Rect frame = panel->frame();
        panel->setFrame(Rect(area.left() + PanelEdgeInset, area.top() + PanelTopInset,
                             frame.size.width, frame.size.height),
                        false);
    }
    // Set after the default position, so that a saved frame replaces the default and not the other
    // way round.
    panel->setFrameAutosaveName(QStringLiteral("VRNToolBoxPanel"));
    setWindow(panel);
}

void VRNToolBoxPanel::windowDidLoad()
{
    auto window = this->window();
    // A second call does nothing; it would add the title bar buttons and the collection view
    // again.
    if (!window || m_loaded)
        return;
    m_loaded = true;
    // Identifier and class name must be the ones registerRestorationClass() uses, or the panel is
    // not restored.
    window->setIdentifier(defaultWindowIdentifier());
    window->setRestorable(true);
    window->setRestorationClass(QStringLiteral("VRNToolBoxPanel"));
    window->setFloatingPanel(true);
    // A click on a tool can then leave the keyboard with the document window.
    window->setBecomesKeyOnlyIfNeeded(true);
    auto content = window->contentView();
    // The panel's title bar has no close button of the window manager: a
    // small one at its left end; the column switch at its right end.
    auto change = create<Button>(Rect(0, 0, 16, 16), QStringLiteral("⇔"));
    change->setTarget(self());
    change->setAction(QStringLiteral("titleBarButtonAction:"));
    // Keeps 3 units free at the right edge: in a window 60 wide, the 16 wide button starts at 60 -
    // (16 + 3) = 41.
    vrnappkit::addViewToTitleBar(*window, change,
                                 window->frame().width() - (change->frame().width() + 3));
    m_changeLayoutButton = change;
    auto close = vrnappkit::toolPanelCloseButton(*window);
    close->setTarget(window);
    // performClose: and not a direct close, so that windowShouldClose() is asked first.
    close->setAction(QStringLiteral("performClose:"));
    vrnappkit::addViewToTitleBar(*window, close, 3);
    m_closeButton = close;
    auto view = m_controller->collectionView();
    content->addSubview(view);
    // The buttons have to be loaded before the current tool can be marked on one of them, and
    // before fitPanelSize() measures the view.
    view->reloadData();
    if (auto tool = m_controller->currentTool())
        m_controller->reflectSelectedTool(tool);
    fitPanelSize();
}

void VRNToolBoxPanel::fitPanelSize()
{
    auto window = this->window();
    auto view = m_controller->collectionView();
    if (!window || !view)
        return;
    // The document view has the size of the whole layout; without one the size falls back to a
    // default Size().
    const Size content = view->documentView() ? view->documentView()->frame().size : Size();
    // Wide enough for the close button, the column switch and the whole
    // title in the title bar.
    const Size size(
        std::max({content.width + 10, 40.0, WindowFrameView::widthShowingTitle(window->title())}),
        content.height + 10);
    // For a layout of 56 x 120 and a title that needs 90, the content becomes 90 x 130 and the
    // view starts at x = floor((90 - 56) / 2) = 17. If the title needs less than 66, the width is
    // 56 + 10 = 66 and the view starts at the least margin, 6.
    vrnappkit::resizeForContentSize(*window, size);
    // The buttons in the middle of a panel that its title makes wider.
    view->setFrame(Rect(std::max(6.0, std::floor((size.width - content.width) / 2)), 5,
                        content.width, content.height));
}

// Switches between one and two columns, and stores the number for init() to read the next time.
void VRNToolBoxPanel::titleBarButtonAction(Object *)
{
    m_columns = m_columns == 1 ? 2 : 1;
    UserDefaults::standardUserDefaults()->setInteger(qint64(m_columns),
                                                     VRNToolBoxNumberOfColumnsKey);
    if (auto view = m_controller->collectionView()) {
        // The column count belongs to the layout, so a switch needs a new one. The panel is fitted
        // after that, because its size comes from the new arrangement.
        view->setCollectionViewLayout(create<VRNToolButtonCollectionViewVerticalLayout>(m_columns),
                                      false);
        fitPanelSize();
    }
}

// Refuses to close while the current event is a key press that repeats, has no characters or is
// Escape. Other keys, other kinds of event and no event at all let the panel close.
bool VRNToolBoxPanel::windowShouldClose(Window &window)
{
    const Event *event = window.currentEvent();
    // The window's own event is preferred; the application's is asked for only when the window has
    // none.
    if (!event) {
        if (Application *app = Application::instance())
            event = app->currentEvent();
    }
    if (event && event->type() == EventType::KeyDown) {
        const QString characters = event->charactersIgnoringModifiers();
        // The test for an empty string has to come before at(0), which needs at least one
        // character.
        if (event->isARepeat() || characters.isEmpty() ||
            characters.at(0) == QChar(EscapeCharacter))
            return false;
    }
    return true;
}
