#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GUIRegistry/VRNGUIEditMode/VRNGUIEditMode.h"
#include "AppKit/GUIRegistry/VRNGUIRegistry/VRNGUIRegistry.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolBoxPanel.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionViewVerticalLayout.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Event.h"
#include "Interface/Window.h"
#include "Interface/WindowFrameView.h"
#include "Runtime/Exception.h"
#include "TestSupport.h"

#include <QDir>
#include <QMap>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>

using namespace platform;

namespace {

// A document view in which every tool may be used.
class AcceptingView : public View, public VRNEditModeDocumentView
{
    PLATFORM_OBJECT(AcceptingView, View)
    AcceptingView() = default;
    explicit AcceptingView(const Rect &frame) : View(frame) {}
    bool validateEditMode(VRNEditMode &) override { return true; }
};
PLATFORM_DEFINE_CLASS(AcceptingView, [](Class &) {})

VRNEditModePtr tool(const QString &identifier, quint64 group, quint64 order, bool base = false)
{
    auto mode = base ? VRNEditMode::baseTool() : VRNEditMode::tool();
    mode->setIdentifier(identifier);
    mode->setTitle(identifier);
    mode->setToolTip(identifier + " tool");
    mode->setDisplayGroupNumber(group);
    mode->setDisplayOrderInGroup(order);
    return mode;
}

// The shared edit-mode manager with the given tools registered (in that
// order) and the first one as the base tool; the tool box hook is the GUI
// registry's.
VRNEditModeManagerPtr managerWithTools(const QList<VRNEditModePtr> &tools)
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    manager->endEditModeOverride();
    for (const auto &mode : manager->editModes())
        manager->removeEditMode(mode);
    VRNAppKit::registerStandardGUIEntryTypes();
    VRNGUIEditModeManager::sharedGUIEditModeManager()->removeAllElements();
    for (const auto &mode : tools)
        manager->addEditMode(mode);
    manager->registerDefaultTool(tools.first());
    manager->setBaseEditMode(tools.first());
    manager->processChanges();
    return manager;
}

QStringList identifiersOf(const QList<VRNEditModePtr> &modes)
{
    QStringList ids;
    for (const auto &mode : modes)
        ids.append(mode->identifier());
    return ids;
}

// Sections of the counted items; with makesButtons each item gets a button
// of its own, made when first asked for.
struct SectionSource : VRNToolButtonCollectionViewDataSource
{
    QList<qint64> counts;
    bool makesButtons = false;
    QMap<VRNIndexPath, VRNToolButtonPtr> buttons;
    qint64 numberOfSectionsInToolButtonCollectionView(VRNToolButtonCollectionView &) override
    {
        return counts.size();
    }
    qint64 toolButtonCollectionViewNumberOfItemsInSection(VRNToolButtonCollectionView &,
                                                          qint64 section) override
    {
        return counts.value(section);
    }
    VRNToolButtonPtr
    toolButtonCollectionViewButtonForItemAtIndexPath(VRNToolButtonCollectionView &,
                                                     const VRNIndexPath &path) override
    {
        if (!makesButtons)
            return nullptr;
        auto &button = buttons[path];
        if (!button)
            button = create<VRNToolButton>(Rect());
        return button;
    }
};

} // namespace

TEST(ToolButtonLayout, ItemsSectionsAndEmptySectionsTakeTheirPlaces)
{
    SectionSource source;
    source.counts = {3, 0, 1};
    auto layout = create<VRNToolButtonCollectionViewVerticalLayout>(2);
    auto view = create<VRNToolButtonCollectionView>(Rect(), layout);
    view->setDataSource(&source);
    layout->prepareLayout();
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 0})->frame(), Rect(1, 1, 22, 22));
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 1})->frame(), Rect(24, 1, 22, 22));
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 2})->frame(), Rect(1, 24, 22, 22));
    EXPECT_EQ(layout->layoutAttributesForSection(0)->frame(), Rect(0, 0, 47, 47));
    EXPECT_EQ(layout->layoutAttributesForSection(1)->frame(), Rect(0, 53, 1, 1)); // empty section
    // An empty section still adds 1 point to the content height.
    EXPECT_EQ(layout->layoutAttributesForSection(2)->frame().origin, Point(0, 48 + 6));
    EXPECT_FALSE(layout->layoutAttributesForSection(3));

    layout->setColumns(1);
    layout->prepareLayout();
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 1})->frame(), Rect(1, 24, 22, 22));
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 2})->frame(), Rect(1, 47, 22, 22));

    auto abstract = create<VRNToolButtonCollectionViewLayout>();
    EXPECT_THROW(abstract->collectionViewContentSize(), Exception);
}

// Only the items in the visible part of the scrolled collection count as
// visible, with their buttons, in order.
TEST(ToolButtonCollection, VisibleItemsAreThoseInTheScrolledPart)
{
    SectionSource source;
    source.counts = {6, 8};
    source.makesButtons = true;
    Application::sharedApplication();
    auto layout = create<VRNToolButtonCollectionViewVerticalLayout>(2);
    // Three rows of the first section fit (the third only partly).
    auto view = create<VRNToolButtonCollectionView>(Rect(0, 0, 60, 50), layout);
    view->setDataSource(&source);
    auto window = create<Window>(Rect(100, 100, 60, 50), TitledWindowMask);
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    view->reloadData();
    EXPECT_EQ(view->indexPathsForVisibleItems(),
              QList<VRNIndexPath>({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}));
    QList<VRNToolButtonPtr> expected;
    for (qint64 item = 0; item < 6; ++item)
        expected.append(source.buttons.value(VRNIndexPath{0, item}));
    EXPECT_EQ(view->visibleButtons(), expected);

    // Scrolled down to the second section: the first rows are gone.
    const Rect second = layout->layoutAttributesForItemAtIndexPath({1, 0})->frame();
    view->contentView()->scrollToPoint(Point(0, second.minY()));
    testsupport::spinEventLoop(20);
    const QList<VRNIndexPath> visible = view->indexPathsForVisibleItems();
    ASSERT_FALSE(visible.isEmpty());
    EXPECT_EQ(visible.first(), VRNIndexPath({1, 0}));
    EXPECT_TRUE(visible.contains(VRNIndexPath({1, 3})));
    EXPECT_FALSE(visible.contains(VRNIndexPath({0, 0})));
    EXPECT_EQ(view->visibleButtons().first(), source.buttons.value(VRNIndexPath{1, 0}));
    window->close();
}

TEST(ToolButton, SubToolsFillTheMenuAndOnlyToolsAreAccepted)
{
    auto button = create<VRNToolButton>(Rect(0, 0, 22, 22));
    EXPECT_THROW(button->setTool(VRNEditMode::editMode()), Exception);
    auto parent = tool("shapes", 0, 0);
    auto oval = tool("shapes", 0, 0);
    oval->setSubIdentifier("oval");
    oval->setLetSeparatorItemFollow(true);
    auto star = tool("shapes", 0, 1);
    star->setSubIdentifier("star");
    parent->addEditMode(oval);
    parent->addEditMode(star);
    button->setTool(parent);
    EXPECT_TRUE(button->hasSubtools());
    EXPECT_EQ(button->numberOfItems(), 3); // a separator follows the oval
    EXPECT_EQ(button->selectedTool(), oval);
    button->setSelectedTool(star);
    EXPECT_EQ(button->selectedTool(), star);
    button->setSelectedTool(tool("other", 0, 0)); // unknown: ignored
    EXPECT_EQ(button->selectedTool(), star);
    button->selectItemAtIndex(7);
    EXPECT_EQ(button->selectedTool(), star);

    // A second tool replaces the menu of the first.
    auto pen = tool("pen", 0, 2);
    button->setTool(pen);
    EXPECT_FALSE(button->hasSubtools());
    EXPECT_EQ(button->numberOfItems(), 1);
    EXPECT_EQ(button->selectedTool(), pen);
    button->setTool(parent);
    EXPECT_EQ(button->numberOfItems(), 3);
    EXPECT_EQ(button->selectedTool(), oval);
}

TEST(ToolElements, ToolsBringTheirKeyEquivalentsToTheRegistry)
{
    auto base = tool("select", 0, 0, true);
    auto zoom = tool("zoom", 1, 0);
    zoom->setKeyEquivalent("Z");
    auto shapes = tool("shapes", 1, 1);
    auto oval = tool("shapes", 1, 0);
    oval->setSubIdentifier("oval");
    oval->setKeyEquivalent("O");
    oval->setKeyEquivalentModifierMask(ShiftKeyMask);
    shapes->addEditMode(oval);
    shapes->addEditMode(VRNEditMode::editMode()); // not a tool: no element
    auto manager = managerWithTools({base, zoom, shapes});

    // One element per child tool, none for the parent.
    auto elements = VRNGUIEditModeManager::sharedGUIEditModeManager()->elements();
    ASSERT_EQ(elements.size(), 3);
    auto *ovalElement = dynamic_cast<VRNGUIEditModeElement *>(elements[2].get());
    ASSERT_TRUE(ovalElement);
    EXPECT_EQ(ovalElement->editModeSubIdentifier(), "oval");
    EXPECT_THROW(VRNGUIEditModeElement::GUIElementForTool(VRNEditMode::editMode()), Exception);

    auto registry = VRNGUIRegistry::sharedGUIRegistry();
    EXPECT_TRUE(registry->doActionForGUIElementWithKeyEquivalent("Z", 0));
    EXPECT_EQ(manager->activeEditMode(), zoom);
    EXPECT_TRUE(registry->doActionForGUIElementWithKeyEquivalent("O", ShiftKeyMask));
    EXPECT_EQ(manager->activeEditMode(), oval);

    // A nil sub-identifier removes only an element without one.
    auto tools = VRNGUIEditModeManager::sharedGUIEditModeManager();
    tools->removeElementsWithEditModeIdentifier("shapes", QString());
    EXPECT_EQ(tools->countElements(), 3);
    tools->removeElementsWithEditModeIdentifier("shapes", "oval");
    EXPECT_EQ(tools->countElements(), 2);
}

// The tool box in a real panel: sections in order (empty ones too), tools by
// display order; a click pops a non-base tool and pushes the new one; Escape
// does not close the panel, its close button does.
TEST(ToolBoxPanel, ShowsTheToolsAndMakesTheClickedOneCurrent)
{
    Application::sharedApplication();
    UserDefaults::standardUserDefaults()->setInteger(2, VRNToolBoxNumberOfColumnsKey);
    auto select = tool("select", 0, 0, true);
    auto text = tool("text", 0, 5);
    auto frame = tool("frame", 0, 1);
    auto zoom = tool("zoom", 2, 0);
    zoom->setKeyEquivalent("z");
    zoom->setKeyEquivalentModifierMask(CommandKeyMask | ShiftKeyMask | AlternateKeyMask |
                                       ControlKeyMask);
    auto manager = managerWithTools({select, text, frame, zoom});
    auto documentWindow = create<Window>(Rect(300, 80, 300, 200), TitledWindowMask);
    auto documentView = create<AcceptingView>(Rect(0, 0, 300, 200));
    documentWindow->setContentView(documentView);
    manager->inspectDocumentView(documentView);

    auto panel = create<VRNToolBoxPanel>();
    auto controller = panel->collectionViewController();
    const auto &tree = controller->toolTree();
    ASSERT_EQ(tree.size(), 3);
    EXPECT_EQ(identifiersOf(tree[0]), (QStringList{"select", "frame", "text"}));
    EXPECT_TRUE(tree[1].isEmpty());
    EXPECT_EQ(identifiersOf(tree[2]), QStringList{"zoom"});

    panel->showWindow(nullptr);
    auto window = panel->window();
    (void)QTest::qWaitForWindowExposed(window->widget());
    testsupport::spinEventLoop(30);
    auto view = controller->collectionView();
    auto buttonOf = [&](qint64 s, qint64 i) { return view->buttonForItemAtIndexPath({s, i}); };
    ASSERT_TRUE(buttonOf(0, 2));
    EXPECT_EQ(buttonOf(0, 2)->tool(), text);
    EXPECT_TRUE(buttonOf(0, 2)->isEnabled());
    // The key equivalent as the application writes it everywhere: command,
    // option, control (^), shift, then the key as it is.
    EXPECT_EQ(buttonOf(2, 0)->toolTip(), QStringLiteral("zoom tool (") + QChar(0x2318) +
                                             QChar(0x2325) + QChar(0x5E) + QChar(0x21E7) + "z)");

    // A click over the base tool pushes; a click over a non-base tool
    // replaces it.
    QTest::mouseClick(buttonOf(0, 2)->widget(), Qt::LeftButton, {}, QPoint(10, 10));
    testsupport::spinEventLoop(20);
    EXPECT_EQ(identifiersOf(manager->editModeStack()), (QStringList{"select", "text"}));
    QTest::mouseClick(buttonOf(0, 1)->widget(), Qt::LeftButton, {}, QPoint(10, 10));
    testsupport::spinEventLoop(20);
    EXPECT_EQ(identifiersOf(manager->editModeStack()), (QStringList{"select", "frame"}));
    EXPECT_EQ(buttonOf(0, 1)->state(), platform::ControlStateValue::On);
    EXPECT_EQ(buttonOf(0, 2)->state(), platform::ControlStateValue::Off);
    // A change of the stack by other means is followed.
    manager->popEditModeFromStack();
    manager->pushEditModeToStack(zoom, nullptr);
    EXPECT_EQ(buttonOf(2, 0)->state(), platform::ControlStateValue::On);
    EXPECT_EQ(buttonOf(0, 1)->state(), platform::ControlStateValue::Off);

    const QString shot = testsupport::screenshotPath(QStringLiteral("toolbox-two-columns.png"));
    window->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));

    // Escape does not close the panel.
    window->makeKeyAndOrderFront(nullptr);
    QTest::keyClick(window->widget(), Qt::Key_Escape);
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(window->isVisible());
    const Event escape =
        Event::keyEvent(EventType::KeyDown, {}, 0, 0, window, "\x1b", "\x1b", false, 53);
    window->sendEvent(escape);
    EXPECT_TRUE(window->isVisible());

    // The panel's title bar holds a close button at its left end and the
    // column switch at its right end.
    auto close = panel->closeButton();
    auto change = panel->changeLayoutButton();
    ASSERT_TRUE(close && change);
    const double contentHeight = window->contentView()->frame().height();
    EXPECT_EQ(close->superview(), window->frameView());
    EXPECT_EQ(close->frame(), Rect(3, contentHeight, 13, 16));
    EXPECT_EQ(change->frame(), Rect(window->frame().width() - 19, contentHeight, 16, 16));
    QWindow *handle = window->widget()->windowHandle();
    auto clickAt = [&](const View &target) {
        const QPoint at = target.widget()->mapTo(window->widget(), QPoint(6, 8));
        QTest::mouseClick(handle, Qt::LeftButton, {}, at);
        testsupport::spinEventLoop(20);
    };

    // Wide enough to show its title whole.
    const double titleWidth = WindowFrameView::widthShowingTitle(window->title());
    EXPECT_GT(titleWidth, 40);
    EXPECT_GE(window->frame().width(), titleWidth);

    // One column, stored in the defaults: no wider, and still showing the
    // title.
    const Rect before = window->frame();
    clickAt(*change);
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey(VRNToolBoxNumberOfColumnsKey), 1);
    EXPECT_EQ(view->collectionViewLayout()->layoutAttributesForItemAtIndexPath({0, 1})->frame(),
              Rect(1, 24, 22, 22));
    EXPECT_LE(window->frame().width(), before.width());
    EXPECT_GE(window->frame().width(), titleWidth);
    testsupport::spinEventLoop(30);
    const QString oneColumn = testsupport::screenshotPath(QStringLiteral("toolbox-one-column.png"));
    window->widget()->grab().save(oneColumn);
    std::printf("screenshot: %s\n", qPrintable(oneColumn));

    // The switch keeps to the right edge; the close button closes the panel.
    EXPECT_EQ(change->frame().minX(), window->frame().width() - 19);
    clickAt(*close);
    EXPECT_FALSE(window->isVisible());
    manager->inspectDocumentView(nullptr);
    documentWindow->close();
}
