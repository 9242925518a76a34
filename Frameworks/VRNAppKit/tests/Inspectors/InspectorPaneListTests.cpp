// Inspector panes in real panels: dividers dragged with the mouse, the
// collapse animation, the sizes the panel fits itself to, the inspected
// window followed by key-value observation, data-source panes, the collapsed
// state across a relaunch, the table-cell first-responder rule and the
// application's activation.
#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorWindowController.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/Inspectors/VRNInspectorPanel.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Inspectors/VRNTableCellView.h"
#include "Documents/Document.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/Application.h"
#include "Interface/Event.h"
#include "Interface/PopUpButton.h"
#include "Interface/ScrollView.h"
#include "Interface/Scroller.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <QApplicationStateChangeEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <utility>

using namespace platform;

namespace {

// A pane of a given height whose content may be height-sizable.
class SizedPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(SizedPane, VRNInspectorPaneController)
    SizedPane() = default;
    SizedPane(QString identifier, double height, bool heightSizable)
        : m_identifier(std::move(identifier)), m_height(height), m_heightSizable(heightSizable)
    {
        setTitle(m_identifier);
    }
    QString paneIdentifier() const override { return m_identifier; }
    bool commitEditing() override
    {
        ++commits;
        return !refusesCommit;
    }
    int commits = 0;
    bool refusesCommit = false;

protected:
    void loadView() override
    {
        auto view = create<View>(Rect(0, 0, 240, m_height));
        view->setAutoresizingMask(ViewWidthSizable |
                                  (m_heightSizable ? unsigned(ViewHeightSizable) : 0u));
        view->addSubview(create<TextField>(Rect(10, 8, 200, 22)));
        setView(view);
    }

private:
    QString m_identifier;
    double m_height = 50;
    bool m_heightSizable = false;
};
PLATFORM_DEFINE_CLASS(SizedPane, [](Class &) {})

// Inspectors with their own identifiers.
class NamedInspector : public VRNInspectorController
{
    PLATFORM_OBJECT(NamedInspector, VRNInspectorController)
    using PaneList = QList<std::tuple<QString, double, bool>>;
    NamedInspector() = default;
    NamedInspector(QString identifier, PaneList panes, Size maximum = Size())
        : m_identifier(std::move(identifier)), m_panes(std::move(panes)), m_maximum(maximum)
    {
        setTitle(m_identifier);
    }
    QString inspectorIdentifier() const override { return m_identifier; }
    Size maximumSize() const override
    {
        return m_maximum == Size() ? VRNInspectorController::maximumSize() : m_maximum;
    }

protected:
    // The panes are built with the view, as the plug-in inspectors do.
    void loadView() override
    {
        VRNInspectorController::loadView();
        for (const auto &[name, height, sizable] : m_panes)
            addPaneController(create<SizedPane>(name, height, sizable));
    }

private:
    QString m_identifier;
    PaneList m_panes;
    Size m_maximum;
};
PLATFORM_DEFINE_CLASS(NamedInspector, [](Class &) {})

std::shared_ptr<NamedInspector> namedInspector(const QString &identifier,
                                               const NamedInspector::PaneList &panes,
                                               Size maximum = Size())
{
    return create<NamedInspector>(identifier, panes, maximum);
}

void saveInspectorScreenshot(QWidget *widget, const QString &name)
{
    const QString path = testsupport::screenshotPath(name);
    widget->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
}

// Runs one test of this program in a second process with the given
// environment variables set to 1: its exit code (-1 when it did not finish)
// and its standard output.
std::pair<int, QString> runInSecondProcess(const QString &test, const QStringList &variables)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : variables)
        env.insert(variable, "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
    if (!child.waitForFinished(120000))
        return {-1, QStringLiteral("did not finish")};
    return {child.exitCode(), QString::fromUtf8(child.readAllStandardOutput())};
}

// Lets panels fit themselves: the application has restored its windows
// (there are none to restore in a test's private state folder).
void finishRestoringWindows()
{
    if (!VRNInspectorRegistry::sharedRegistry()->applicationDidFinishRestoringWindows())
        Application::sharedApplication()->restoreWindows();
}

} // namespace

// Dragging the divider below the first of three panes by 10 points makes the
// first pane 10 points taller, keeps the others and makes the list taller; a
// drag ending at a fractional position takes the floored difference; a
// divider below a pane that cannot grow does nothing; a collapsed pane is
// bounded by its header.
TEST(InspectorPaneList, DividersResizeOnlyThePaneAbove)
{
    Application::sharedApplication();
    auto panel = VRNInspectorPanelController::inspectorPanel();
    auto inspector = namedInspector(
        "Dividers", {{"First", 80, true}, {"Second", 60, true}, {"Fixed", 50, false}});
    panel->addInspectorController(inspector);
    panel->window()->setFrame(Rect(100, 100, 300, 500));
    panel->showWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()->widget()));
    auto list = inspector->paneListView();
    auto panes = list->paneViews();
    ASSERT_EQ(panes.size(), 3);
    const double header = VRNInspectorPaneView::HeaderHeight;
    EXPECT_EQ(panes[0]->frame().height(), header + 80);
    EXPECT_EQ(list->numberOfDividers(), 2);
    const double listHeight = list->frame().height();

    // A real drag on the first divider's band, in window coordinates.
    auto divider = list->dividerViews()[0];
    QWidget *band = divider->widget();
    QWindow *handle = panel->window()->widget()->windowHandle();
    const QPoint start = band->mapTo(band->window(), QPoint(band->width() / 2, band->height() / 2));
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + QPoint(0, 5));
    QTest::mouseMove(handle, start + QPoint(0, 10));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, 10));
    testsupport::spinEventLoop(20);
    EXPECT_EQ(panes[0]->frame().height(), header + 90);
    EXPECT_EQ(panes[1]->frame().height(), header + 60);
    EXPECT_EQ(panes[2]->frame().height(), header + 50);
    EXPECT_EQ(panes[1]->frame().minY(), header + 90);
    EXPECT_EQ(list->frame().height(), listHeight + 10);
    saveInspectorScreenshot(panel->window()->widget(), "inspector-divider-drag.png");

    // A fractional position: the floored difference.
    list->setPositionOfDividerAtIndex(list->positionOfDividerAtIndex(1) + 7.8, 1);
    EXPECT_EQ(panes[1]->frame().height(), header + 67);
    // Between its limits the divider shows the two-way cursor.
    const auto cursorOf = [&list](int index) {
        const auto rects = list->dividerViews()[index]->cursorRects();
        return rects.empty() ? nullptr : rects.front().cursor;
    };
    EXPECT_EQ(cursorOf(0), Cursor::resizeUpDownCursor());
    // The content's normal height is the lower limit: there the divider can
    // only go down, and its cursor says so.
    list->setPositionOfDividerAtIndex(0, 0);
    EXPECT_EQ(panes[0]->frame().height(), header + 80);
    EXPECT_EQ(list->cursorForDividerAtIndex(0), Cursor::resizeDownCursor());
    EXPECT_EQ(cursorOf(0), Cursor::resizeDownCursor());
    EXPECT_NE(Cursor::resizeDownCursor()->image().pixelColor(8, 12).alpha(), 0);
    EXPECT_EQ(Cursor::resizeDownCursor()->image().pixelColor(8, 3).alpha(), 0);
    EXPECT_NE(Cursor::resizeUpCursor()->image().pixelColor(8, 3).alpha(), 0);
    EXPECT_FALSE(list->cursorForDividerAtIndex(2));

    // The fixed pane has no divider of its own; a collapsed pane's divider
    // stays put and is bounded by the header.
    EXPECT_FALSE(list->isDividerDraggable(2));
    panes[0]->setCollapsed(true, false);
    EXPECT_FALSE(list->isDividerDraggable(0));
    EXPECT_EQ(list->minimumPositionOfDividerAtIndex(0), header);
    EXPECT_EQ(list->maximumPositionOfDividerAtIndex(0), header);
    const double before = list->frame().height();
    QWidget *stuck = list->dividerViews()[0]->widget();
    const QPoint at = stuck->mapTo(stuck->window(), QPoint(20, 2));
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::mouseMove(handle, at + QPoint(0, 30));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, 30));
    EXPECT_EQ(list->frame().height(), before);
    panel->close();
}

// Committing an inspector asks its panes top to bottom and stops at the
// first that refuses.
TEST(InspectorPaneList, CommittingStopsAtTheFirstRefusingPane)
{
    auto inspector =
        namedInspector("Commit", {{"A", 30, false}, {"B", 30, false}, {"C", 30, false}});
    inspector->view();
    auto panes = inspector->paneControllers();
    EXPECT_TRUE(inspector->commitEditing());
    std::static_pointer_cast<SizedPane>(panes[1])->refusesCommit = true;
    EXPECT_FALSE(inspector->commitEditing());
    QList<int> commits;
    for (const auto &pane : panes)
        commits.append(std::static_pointer_cast<SizedPane>(pane)->commits);
    EXPECT_EQ(commits, (QList<int>{2, 2, 1}));
}

// An inspector going into a panel starts from an empty pane list: panes are
// built while its view loads, which the panel does after the move.
TEST(InspectorPaneList, MovingIntoAPanelRemovesThePanesAddedBefore)
{
    auto early = create<SizedPane>("Early", 30, false);
    auto inspector = namedInspector("Moving", {{"Built", 40, false}});
    inspector->addPaneController(early);
    ASSERT_EQ(inspector->paneControllers().size(), 2);
    EXPECT_EQ(early->inspectorController(), inspector);

    auto panel = VRNInspectorPanelController::inspectorPanel();
    panel->addInspectorController(inspector);
    EXPECT_TRUE(inspector->paneControllers().isEmpty());
    EXPECT_TRUE(inspector->paneListView()->paneViews().isEmpty());
    EXPECT_FALSE(early->inspectorController());

    // One whose view loads in the panel keeps the panes it builds then.
    auto fresh = namedInspector("Fresh", {{"Built", 40, false}});
    panel->addInspectorController(fresh);
    ASSERT_EQ(fresh->paneControllers().size(), 1);
    EXPECT_EQ(fresh->paneControllers().first()->paneIdentifier(), "Built");
    panel->close();
}

// A click on a header collapses the pane with an animation that ends with
// only the header showing; Shift slows it down; content that grew while the
// pane was collapsed shows at its new height when the pane opens.
TEST(InspectorPaneList, CollapsingAnimatesToTheHeader)
{
    Application::sharedApplication();
    auto panel = VRNInspectorPanelController::inspectorPanel();
    auto inspector = namedInspector("Collapse", {{"Top", 90, false}, {"Bottom", 40, false}});
    panel->addInspectorController(inspector);
    panel->showWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()->widget()));
    auto list = inspector->paneListView();
    auto top = list->paneViews()[0];
    auto bottom = list->paneViews()[1];
    const double header = VRNInspectorPaneView::HeaderHeight;

    QTest::mouseClick(top->headerView()->widget(), Qt::LeftButton, {}, QPoint(80, 8));
    EXPECT_TRUE(top->isCollapsed());
    EXPECT_TRUE(top->isAnimating());
    EXPECT_DOUBLE_EQ(top->animationDuration(), VRNInspectorPaneView::AnimationDuration);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !top->isAnimating(); }, 3000));
    EXPECT_EQ(top->frame().height(), header);
    EXPECT_EQ(top->intrinsicContentSize().height, header);
    EXPECT_EQ(bottom->frame().minY(), header);
    EXPECT_EQ(list->frame().height(), 2 * header + 40);
    EXPECT_EQ(top->headerView()->disclosureButton()->state(), VRNDisclosureState::Collapsed);
    saveInspectorScreenshot(panel->window()->widget(), "inspector-pane-collapsed.png");

    // The content grows while collapsed, then the pane opens at the new
    // height; the top edge stays where it was.
    top->bodyView()->reflectChangedBodyContentSize(Size(264, 120));
    EXPECT_EQ(top->frame().height(), header);
    QTest::mouseClick(top->headerView()->disclosureButton()->widget(), Qt::LeftButton,
                      Qt::ShiftModifier, QPoint(6, 6));
    EXPECT_FALSE(top->isCollapsed());
    EXPECT_DOUBLE_EQ(top->animationDuration(), VRNInspectorPaneView::SlowAnimationDuration);
    top->setCollapsed(false, false); // already open: nothing, the animation runs on
    ASSERT_TRUE(testsupport::spinUntil([&] { return !top->isAnimating(); }, 5000));
    EXPECT_EQ(top->frame().height(), header + 120);
    EXPECT_EQ(top->frame().minY(), 0);
    EXPECT_EQ(bottom->frame().minY(), header + 120);
    panel->close();
}

// The sizes an inspector reports from its panes, and how the panel takes
// them: the panel fits the selected inspector keeping its top-right corner,
// its minimum width is the widest of all inspectors, its height limits follow
// the selected one, and an unbounded maximum is the largest float.
TEST(InspectorPanelFitting, ThePanelFitsTheSelectedInspector)
{
    Application::sharedApplication();
    auto registry = VRNInspectorRegistry::sharedRegistry();
    auto panel = VRNInspectorPanelController::inspectorPanel();
    auto tall = namedInspector("Tall", {{"A", 200, false}, {"B", 150, true}});
    auto small = namedInspector("Small", {{"C", 60, false}}, Size(0, 300));
    panel->addInspectorController(tall);
    panel->addInspectorController(small);
    auto window = panel->window();
    window->setFrame(Rect(300, 80, 320, 600));
    panel->showWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    const double header = VRNInspectorPaneView::HeaderHeight;

    // Pane sizes: the list's intrinsic height and an unbounded maximum
    // because B can grow.
    EXPECT_EQ(tall->paneListView()->intrinsicContentSize().height, 2 * header + 350);
    EXPECT_EQ(tall->paneListView()->maxSize().height, 0);
    EXPECT_EQ(small->paneListView()->maxSize().height, header + 60);
    EXPECT_EQ(tall->minimumSize().height, 2 * header + 22);
    EXPECT_TRUE(tall->isHeightSizable());
    EXPECT_FALSE(small->isHeightSizable());

    if (!registry->applicationDidFinishRestoringWindows()) {
        // Before the windows are restored the panel keeps its size.
        const Rect frame = window->frame();
        panel->selectInspectorControllerWithIdentifier("Small");
        EXPECT_EQ(window->frame(), frame);
        panel->selectInspectorControllerWithIdentifier("Tall");
        finishRestoringWindows();
    }
    ASSERT_TRUE(registry->applicationDidFinishRestoringWindows());

    panel->selectInspectorControllerWithIdentifier("Tall");
    testsupport::spinEventLoop(20);
    const Rect before = window->frame();
    panel->selectInspectorControllerWithIdentifier("Small");
    testsupport::spinUntil([&] { return window->frame().height() != before.height(); }, 2000);
    testsupport::spinEventLoop(20);
    const Rect after = window->frame();
    const double tabBar = panel->tabBarHeight();
    EXPECT_GT(tabBar, 0);
    // Content: the list's height plus the tab bar; top-right corner kept.
    EXPECT_EQ(window->contentSize().height, small->preferredSize().height + tabBar);
    EXPECT_EQ(after.minY(), before.minY());
    EXPECT_EQ(after.maxX(), before.maxX());
    saveInspectorScreenshot(window->widget(), "inspector-panel-fitted.png");

    // Limits: the widest minimum of both, the selected one's heights.
    const Size minimum = panel->contentMinSize();
    EXPECT_EQ(minimum.width, std::max(tall->minimumSize().width, small->minimumSize().width));
    EXPECT_EQ(minimum.height, small->minimumSize().height + tabBar);
    EXPECT_EQ(panel->contentMaxSize().height, 300 + tabBar);
    EXPECT_EQ(panel->contentMaxSize().width, double(std::numeric_limits<float>::max()));
    panel->selectInspectorControllerWithIdentifier("Tall");
    testsupport::spinEventLoop(20);
    EXPECT_EQ(panel->contentMaxSize().height, double(std::numeric_limits<float>::max()));

    // Near the bottom of the screen the panel is shortened, not moved.
    QScreen *screen = window->widget()->screen();
    ASSERT_TRUE(screen);
    const double bottom = screen->availableGeometry().bottom() + 1;
    window->setFrame(Rect(300, bottom - 200, 320, 150));
    testsupport::spinEventLoop(20);
    panel->selectInspectorControllerWithIdentifier("Small");
    panel->selectInspectorControllerWithIdentifier("Tall");
    testsupport::spinEventLoop(50);
    EXPECT_LE(window->frame().maxY(), bottom + 1);
    EXPECT_NEAR(window->frame().minY(), bottom - 200, 1);
    panel->close();
}

namespace {

// A pane whose pop-up ends 8 points from the pane's right edge, as the
// wide pop-ups of the plug-in panes do.
class WidePopUpPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(WidePopUpPane, VRNInspectorPaneController)

public:
    std::shared_ptr<PopUpButton> popUp;

protected:
    void loadView() override
    {
        auto view = create<View>(Rect(0, 0, PaneWidth, 60));
        popUp = create<PopUpButton>(Rect(PaneWidth - 128, 20, 120, 22));
        popUp->addItemsWithTitles({"Don't Change", "Line shape"});
        view->addSubview(popUp);
        setView(view);
    }
};
PLATFORM_DEFINE_CLASS(WidePopUpPane, [](Class &) {})

class WidePopUpInspector : public VRNInspectorController
{
    PLATFORM_OBJECT(WidePopUpInspector, VRNInspectorController)

public:
    std::shared_ptr<WidePopUpPane> pane;
    QString inspectorIdentifier() const override { return QStringLiteral("WidePopUp"); }

protected:
    void loadView() override
    {
        VRNInspectorController::loadView();
        pane = create<WidePopUpPane>();
        addPaneController(pane);
    }
};
PLATFORM_DEFINE_CLASS(WidePopUpInspector, [](Class &) {})

// The pop-up lies whole inside what the scroll view shows of the pane list,
// left of the vertical scroller, and inside the panel's content.
void expectPopUpShownWhole(WidePopUpInspector &inspector, const char *when)
{
    SCOPED_TRACE(when);
    const auto scroll = std::dynamic_pointer_cast<ScrollView>(inspector.view());
    ASSERT_TRUE(scroll);
    const auto &popUp = *inspector.pane->popUp;
    const Rect inList = popUp.convertRectToView(popUp.bounds(), inspector.paneListView().get());
    const Rect visible = scroll->documentVisibleRect();
    EXPECT_GE(inList.minX(), visible.minX());
    EXPECT_LE(inList.maxX(), visible.maxX());
    const auto window = popUp.window();
    ASSERT_TRUE(window);
    const auto content = window->contentView();
    const Rect inContent = popUp.convertRectToView(popUp.bounds(), content.get());
    const Rect scroller =
        scroll->convertRectToView(Rect(scroll->bounds().maxX() - Scroller::scrollerWidth(), 0,
                                       Scroller::scrollerWidth(), scroll->bounds().height()),
                                  content.get());
    EXPECT_LE(inContent.maxX(), scroller.minX());
    EXPECT_LE(scroller.maxX(), content->bounds().maxX());
}

// A panel shows its panes' whole width beside the vertical scroller: as the
// registry makes it, when a narrower frame came back from an earlier session
// (the panel widens keeping its right edge), and after fitting itself to
// another inspector and back.
void expectPanesShownWholeInAPanel()
{
    auto registry = VRNInspectorRegistry::sharedRegistry();
    auto panel = VRNInspectorPanelController::inspectorPanel();
    auto inspector = create<WidePopUpInspector>();
    panel->addInspectorController(inspector);
    panel->addInspectorController(namedInspector("Other", {{"Short", 80, false}}));
    panel->awakeFromLoadingInspectors();
    registry->addInspectorPanelController(panel);
    panel->selectInspectorController(inspector);
    auto window = panel->window();
    panel->showWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    testsupport::spinEventLoop(20);
    expectPopUpShownWhole(*inspector, "as made");
    saveInspectorScreenshot(window->widget(), "inspector-panel-wide-pop-up.png");

    // A frame from an earlier session, narrower than the panes: the platform
    // restores it before the application has restored all its windows and
    // the registry applies the panel's limits (a panel that fits itself
    // already refits at once).
    const Rect narrow(400, 100, 240, 400);
    window->widget()->setMinimumSize(0, 0);
    window->setFrame(narrow);
    testsupport::spinEventLoop(20);
    NotificationCenter::defaultCenter()->post(ApplicationDidFinishRestoringWindowsNotification,
                                              Application::sharedApplication()->self());
    testsupport::spinUntil([&] { return window->frame().width() > narrow.width(); }, 2000);
    testsupport::spinEventLoop(20);
    expectPopUpShownWhole(*inspector, "restored narrower");
    EXPECT_EQ(window->frame().maxX(), narrow.maxX());
    EXPECT_EQ(window->frame().minY(), narrow.minY());

    panel->selectInspectorControllerWithIdentifier("Other");
    panel->selectInspectorController(inspector);
    testsupport::spinEventLoop(20);
    expectPopUpShownWhole(*inspector, "refitted");
    window->close();
}

} // namespace

// Before the application has restored its windows (in a second process,
// where nothing has restored them yet) and after.
TEST(InspectorPanelFitting, PanesShowTheirWholeWidthBesideTheScroller)
{
    const auto [exitCode, out] = runInSecondProcess(
        "InspectorPanelWidthChild.PanesShowTheirWholeWidth", {"SORVINA_INSPECTOR_WIDTH_CHILD"});
    EXPECT_EQ(exitCode, 0) << qPrintable(out);
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << qPrintable(out);

    Application::sharedApplication();
    finishRestoringWindows();
    expectPanesShownWholeInAPanel();
}

// Runs only as the second process of the test above.
TEST(InspectorPanelWidthChild, PanesShowTheirWholeWidth)
{
    if (!qEnvironmentVariableIsSet("SORVINA_INSPECTOR_WIDTH_CHILD"))
        GTEST_SKIP() << "runs as the second process of PanesShowTheirWholeWidthBesideTheScroller";
    Application::sharedApplication();
    ASSERT_FALSE(VRNInspectorRegistry::sharedRegistry()->applicationDidFinishRestoringWindows());
    expectPanesShownWholeInAPanel();
}

// A view inside a table cell takes first responder only while the panel is
// key; other views always can.
TEST(InspectorPanelFitting, TableCellsOfABackgroundPanelDoNotTakeFirstResponder)
{
    Application::sharedApplication();
    auto panel = VRNInspectorPanelController::inspectorPanel();
    auto inspector = namedInspector("Cells", {{"Table", 80, false}});
    panel->addInspectorController(inspector);
    auto content = inspector->paneControllers().first()->view();
    auto cell = create<VRNTableCellView>(Rect(0, 40, 240, 30));
    auto inCell = create<TextField>(Rect(4, 4, 200, 22));
    cell->addSubview(inCell);
    content->addSubview(cell);
    auto outside = std::static_pointer_cast<TextField>(content->subviews().front());
    auto window = panel->window();
    EXPECT_EQ(VRNInspectorPanel::enclosingTableCellView(*inCell), cell.get());
    EXPECT_EQ(VRNInspectorPanel::enclosingTableCellView(*outside), nullptr);

    auto other = create<Window>(Rect(0, 0, 200, 100), TitledWindowMask);
    panel->showWindow(nullptr);
    other->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(20);
    ASSERT_FALSE(window->isKeyWindow());
    const auto before = window->firstResponder();
    EXPECT_FALSE(window->makeFirstResponder(inCell));
    EXPECT_EQ(window->firstResponder(), before);
    EXPECT_TRUE(window->makeFirstResponder(outside));

    window->makeKeyAndOrderFront(nullptr);
    testsupport::spinUntil([&] { return window->isKeyWindow(); }, 2000);
    ASSERT_TRUE(window->isKeyWindow());
    EXPECT_TRUE(window->makeFirstResponder(inCell));
    other->close();
    panel->close();
}

namespace {

// A document view that serves values to data-source panes.
class ValueDocumentView : public VRNDocumentEditorDocumentView, public VRNInspectorPaneDataSource
{
    PLATFORM_OBJECT(ValueDocumentView, VRNDocumentEditorDocumentView)
    ValueDocumentView() = default;
    explicit ValueDocumentView(const Rect &frame) : VRNDocumentEditorDocumentView(frame) {}
    QVariant getValueForKey(const QString &key, VRNInspectorPaneController &) override
    {
        return stored.value(key);
    }
    void setValueForKeyOfPane(const QVariant &value, const QString &key,
                              VRNInspectorPaneController &, Object *) override
    {
        stored.insert(key, value);
    }
    QVariantMap stored{{"width", 42}, {"height", 7}};
};
PLATFORM_DEFINE_CLASS(ValueDocumentView, [](Class &) {})

class ValuePane : public VRNDocumentEditorViewController
{
    PLATFORM_OBJECT(ValuePane, VRNDocumentEditorViewController)

protected:
    void loadView() override
    {
        VRNDocumentEditorViewController::loadView();
        auto root = view();
        root->setFrame(Rect(0, 0, 300, 200));
        auto document = create<ValueDocumentView>(root->bounds());
        root->addSubview(document);
        setDocumentView(document);
    }
};
PLATFORM_DEFINE_CLASS(ValuePane, [](Class &c) {
    c.setClassSide<VRNEditorViewControllerClassSide>(
        std::make_shared<VRNEditorViewControllerClassSide>("Values", "Values", 1));
})

} // namespace

// A pane follows the registry's inspected window by observation: the
// window's document and current editor pane, and the pane's change within
// the window; a data-source pane reads its keys from the inspected document
// view and writes through it.
TEST(InspectorPaneKeyPaths, PanesFollowTheInspectedWindowAndReadTheirDataSource)
{
    Application::sharedApplication();
    VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry()
        ->registerViewControllerClass(ValuePane::staticClass());
    auto registry = VRNInspectorRegistry::sharedRegistry();
    registry->inspectWindow(nullptr, false, false, false);

    auto inspector = namedInspector("Values", {});
    auto pane = create<SizedPane>("Data", 60, false);
    pane->setUsesDataSource(true);
    pane->registerDataKeys({"width", "missing", "width"});
    EXPECT_EQ(pane->dataKeys(), (QStringList{"width", "missing"}));
    inspector->addPaneController(pane);
    EXPECT_FALSE(pane->inspectedDocument());
    EXPECT_FALSE(pane->currentDataSource());

    auto controller = create<VRNDocumentEditorWindowController>("Values");
    auto document = create<Document>();
    controller->window();
    controller->setDocument(document);
    auto editorPane =
        std::dynamic_pointer_cast<ValuePane>(controller->currentEditorViewController());
    ASSERT_TRUE(editorPane);
    auto source = std::dynamic_pointer_cast<ValueDocumentView>(editorPane->documentView());
    ASSERT_TRUE(source);

    registry->inspectWindow(controller->window(), false, false, false);
    EXPECT_EQ(pane->inspectedDocument(), document);
    EXPECT_EQ(pane->inspectedEditorViewController(), editorPane);
    EXPECT_EQ(pane->currentDataSource(), static_cast<VRNInspectorPaneDataSource *>(source.get()));

    // Inspecting refreshes the values; a key without value is absent.
    pane->inspectObjects({});
    EXPECT_EQ(pane->values(), (QVariantMap{{"width", 42}}));
    // Updating some keys keeps the values of the others.
    pane->updateValuesForKeys({"height"});
    EXPECT_EQ(pane->values(), (QVariantMap{{"width", 42}, {"height", 7}}));
    pane->setValueForKey(99, "width", nullptr);
    EXPECT_EQ(source->stored.value("width").toInt(), 99);
    pane->updateValuesForKeys({"width", "missing"});
    EXPECT_EQ(pane->values(), (QVariantMap{{"width", 99}, {"height", 7}}));
    // A full update holds the registered keys only.
    pane->updateValues();
    EXPECT_EQ(pane->values(), (QVariantMap{{"width", 99}}));

    // Another document in the same window: the pane follows and commits the
    // edit it had for the previous one.
    int commits = pane->commits;
    auto other = create<Document>();
    controller->setDocument(other);
    EXPECT_EQ(pane->inspectedDocument(), other);
    EXPECT_GT(pane->commits, commits);

    // The window's current pane goes away: the pane hears it and commits
    // the edit of the pane it leaves.
    commits = pane->commits;
    controller->setCurrentEditorViewController(nullptr);
    EXPECT_FALSE(pane->inspectedEditorViewController());
    EXPECT_GT(pane->commits, commits);
    EXPECT_FALSE(pane->currentDataSource());
    pane->updateValues();
    EXPECT_TRUE(pane->values().isEmpty());

    // No window inspected: no document.
    registry->inspectWindow(nullptr, false, false, false);
    EXPECT_FALSE(pane->inspectedDocument());
    controller->close();
}

namespace {

struct CollapsingProvider : VRNInspectorProviderProtocol
{
    bool addInspectorControllersToInspectorPanel(VRNInspectorPanelController &panel,
                                                 Error *) override
    {
        panel.addInspectorController(
            namedInspector("Restored", {{"Upper", 70, false}, {"Lower", 50, false}}));
        return true;
    }
};

// Adds nothing and reports an error, as a plug-in that cannot load its
// inspectors does.
struct FailingInspectorProvider : VRNInspectorProviderProtocol
{
    bool addInspectorControllersToInspectorPanel(VRNInspectorPanelController &,
                                                 Error *error) override
    {
        if (error)
            *error = Error::withDescription("TestInspectorProvider", 1, "no inspectors today");
        return false;
    }
};

} // namespace

// A collapsed pane is saved with the panel and comes back collapsed in a
// second process.
TEST(InspectorPaneRestoration, CollapsedPanesComeBackInASecondProcess)
{
    Application::sharedApplication();
    auto registry = VRNInspectorRegistry::sharedRegistry();
    auto provider = std::make_shared<CollapsingProvider>();
    registry->registerInspectorProvider(provider);
    auto panel = registry->createInspectorPanelController(nullptr);
    registry->addInspectorPanelController(panel);
    auto window = panel->window();
    window->setIdentifier("org.vrn.test.InspectorPanel");
    window->setRestorable(true);
    panel->showWindow(nullptr);
    auto inspector = panel->inspectorControllerForIdentifier("Restored");
    ASSERT_TRUE(inspector);
    auto lower = inspector->paneViewForPaneController(
        *inspector->inspectorPaneControllerWithIdentifier("Lower"));
    lower->setCollapsed(true, false);
    ASSERT_TRUE(Application::sharedApplication()->saveRestorableState());

    const auto [exitCode, out] =
        runInSecondProcess("InspectorPaneRestorationChild.RestoresThePanel",
                           {"SORVINA_KEEP_XDG", "SORVINA_INSPECTOR_RESTORE_CHILD"});
    EXPECT_EQ(exitCode, 0) << qPrintable(out);
    EXPECT_TRUE(out.contains("PANES Upper:0 Lower:1\n")) << qPrintable(out);
    window->close();
    registry->unregisterInspectorProvider(provider);
}

// Runs only as the second process of the test above.
TEST(InspectorPaneRestorationChild, RestoresThePanel)
{
    if (!qEnvironmentVariableIsSet("SORVINA_INSPECTOR_RESTORE_CHILD"))
        GTEST_SKIP() << "runs as the second process of CollapsedPanesComeBackInASecondProcess";
    Application::sharedApplication();
    auto registry = VRNInspectorRegistry::sharedRegistry();
    auto provider = std::make_shared<CollapsingProvider>();
    registry->registerInspectorProvider(provider);
    // A provider that fails does not keep the restored panel out of the
    // registry.
    registry->registerInspectorProvider(std::make_shared<FailingInspectorProvider>());
    VRNInspectorRegistry::registerRestorationClass();
    EXPECT_GE(Application::sharedApplication()->restoreWindows(), 1);
    ASSERT_EQ(registry->inspectorPanelControllers().size(), 1);
    auto inspector =
        registry->inspectorPanelControllers().first()->inspectorControllerForIdentifier("Restored");
    ASSERT_TRUE(inspector);
    QString line = "PANES";
    for (const auto &pane : inspector->paneControllers())
        line += QStringLiteral(" %1:%2")
                    .arg(pane->paneIdentifier())
                    .arg(inspector->paneViewForPaneController(*pane)->isCollapsed() ? 1 : 0);
    std::printf("%s\n", qPrintable(line));
    testsupport::spinEventLoop(50);
    saveInspectorScreenshot(registry->inspectorPanelControllers().first()->window()->widget(),
                            "inspector-panel-restored.png");
    registry->inspectorPanelControllers().first()->close();
}

namespace {

class InspectableWindowController : public WindowController, public VRNInspectableControllerProtocol
{
    PLATFORM_OBJECT(InspectableWindowController, WindowController)
    void addInspectedObjects(VRNInspectionSet &) override {}
};
PLATFORM_DEFINE_CLASS(InspectableWindowController, [](Class &) {})

// What Qt tells the application object when the desktop activates it or
// another program takes over.
void sendApplicationState(Qt::ApplicationState state)
{
    QApplicationStateChangeEvent event(state);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

} // namespace

// Switching to another application remembers the main window; coming back
// inspects it again (when its controller is inspectable) and forgets it.
TEST(InspectorApplicationSwitch, ComingBackInspectsTheRememberedWindow)
{
    auto app = Application::sharedApplication();
    auto registry = VRNInspectorRegistry::sharedRegistry();
    registry->setupInspectorPanels();
    auto controller = create<InspectableWindowController>();
    auto window = controller->window();
    window->setContentView(create<View>(Rect(0, 0, 200, 120)));
    window->makeKeyAndOrderFront(nullptr);
    testsupport::spinUntil([&] { return app->mainWindow() == window; }, 2000);
    ASSERT_EQ(app->mainWindow(), window);
    sendApplicationState(Qt::ApplicationActive);
    EXPECT_TRUE(app->isActive());

    int activations = 0, resignations = 0;
    auto center = NotificationCenter::defaultCenter();
    auto t1 = center->addObserver(ApplicationDidBecomeActiveNotification, nullptr,
                                  [&](const NotificationPtr &) { ++activations; });
    auto t2 = center->addObserver(ApplicationWillResignActiveNotification, nullptr,
                                  [&](const NotificationPtr &) { ++resignations; });

    sendApplicationState(Qt::ApplicationInactive);
    sendApplicationState(Qt::ApplicationInactive); // no change: no second notice
    EXPECT_EQ(resignations, 1);
    EXPECT_FALSE(app->isActive());
    EXPECT_EQ(registry->lastMainWindowBeforeAppSwitch(), window);
    registry->inspectWindow(nullptr, false, false, false);

    sendApplicationState(Qt::ApplicationActive);
    EXPECT_EQ(activations, 1);
    EXPECT_FALSE(registry->lastMainWindowBeforeAppSwitch());
    testsupport::spinUntil([&] { return registry->lastWindowAskedToInspect() == window; }, 2000);
    EXPECT_EQ(registry->lastWindowAskedToInspect(), window);

    // A main window whose controller is not inspectable is forgotten without
    // being inspected.
    auto plain = create<Window>(Rect(0, 0, 100, 80), TitledWindowMask);
    plain->makeKeyAndOrderFront(nullptr);
    testsupport::spinUntil([&] { return app->mainWindow() == plain; }, 2000);
    registry->inspectWindow(nullptr, false, false, false);
    sendApplicationState(Qt::ApplicationInactive);
    if (app->mainWindow() == plain) {
        EXPECT_EQ(registry->lastMainWindowBeforeAppSwitch(), plain);
        sendApplicationState(Qt::ApplicationActive);
        testsupport::spinEventLoop(20);
        EXPECT_FALSE(registry->lastMainWindowBeforeAppSwitch());
        EXPECT_NE(registry->lastWindowAskedToInspect(), plain);
    }
    sendApplicationState(Qt::ApplicationActive);
    center->removeObserver(t1);
    center->removeObserver(t2);
    plain->close();
    window->close();
}
