/*
 * Drives a split view and a tab view in shown windows with simulated mouse events, then reads back
 * frames, selection and the view tree. Each test installs a local delegate that restricts what the
 * user may do, and checks that the view obeys it. Both process events before they touch the Qt
 * widgets, so that layout has settled.
 */
#include "InterfaceTestSupport.h"

#include "Interface/SplitView.h"
#include "Interface/TabView.h"

#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Keeps the divider's coordinate between 50 and 350. The maximum only ever lowers the proposed
// value, so a tighter limit from the split view itself still holds.
class Limits : public SplitViewDelegate
{
public:
    double constrainMinCoordinate(SplitView &, double, int) override { return 50; }
    double constrainMaxCoordinate(SplitView &, double proposed, int) override
    {
        return std::min(proposed, 350.0);
    }
};

// Dragging a divider runs the tracking loop: the moves and the release are
// events queued while it waits. The divider stays within the delegate's
// limits, and resizing keeps the proportions.
TEST(SplitViews, DividerFollowsADragWithinTheLimits)
{
    auto window = interfacetest::shownWindow(400, 200);
    auto split = create<SplitView>(Rect(0, 0, 400, 200));
    split->setDividerThickness(4);
    auto left = create<View>(Rect(0, 0, 100, 200));
    auto right = create<View>(Rect(0, 0, 300, 200));
    split->addSubview(left);
    split->addSubview(right);
    window->contentView()->addSubview(split);
    // The 4-point divider leaves 396 of 400 points, shared in the old ratio of 100 to 300: 99 for
    // the left view and 297 for the right.
    split->adjustSubviews();
    Limits limits;
    split->setDelegate(&limits);
    QCoreApplication::processEvents();
    EXPECT_EQ(split->dividerRect(0).minX(), 99);
    EXPECT_EQ(left->frame().width() + right->frame().width(), 396);

    QWindow *handle = window->widget()->windowHandle();
    auto at = [&](double x) {
        return interfacetest::inWindow(split->widget(), QPoint(int(x), 100));
    };
    // The timers must be set before the press, because mousePress does not return until the
    // tracking loop has seen the release. Set afterwards, they would never fire while the loop
    // waits.
    QTimer::singleShot(10, [&] { QTest::mouseMove(handle, at(200)); });
    QTimer::singleShot(20, [&] { QTest::mouseMove(handle, at(20)); });
    QTimer::singleShot(30, [&] { QTest::mouseRelease(handle, Qt::LeftButton, {}, at(20)); });
    // x = 100 hits the divider, which covers 99 to 103.
    QTest::mousePress(handle, Qt::LeftButton, {}, at(100));
    EXPECT_EQ(left->frame().width(), 50); // the delegate's minimum
    // The left view's 50 points plus the divider's 4.
    EXPECT_EQ(right->frame().minX(), 54);

    split->setFrameSize({800, 200});
    // At width 800 there are 796 points to share, so the views grow to about 100.5 and 695.5 and
    // keep the ratio of 50 to 346.
    EXPECT_NEAR(left->frame().width() / right->frame().width(), 50.0 / 346.0, 1e-9);
    window->close();
}

// Vetoes the page named "locked" and records the selections it is told about, in order, so that a
// refused page can be seen to leave no entry.
class Refuse : public TabViewDelegate
{
public:
    bool shouldSelectTabViewItem(TabView &, TabViewItem &item) override
    {
        return item.identifier() != "locked";
    }
    void didSelectTabViewItem(TabView &, TabViewItem &item) override
    {
        selected.push_back(item.identifier());
    }
    std::vector<QString> selected;
};

TEST(TabViews, OnlyTheSelectedPageIsInTheViewTree)
{
    auto window = interfacetest::shownWindow(300, 200);
    auto tabs = create<TabView>(Rect(0, 0, 300, 200));
    Refuse delegate;
    // Set before the pages are added, because adding the first one already selects it and that
    // selection is expected in the record.
    tabs->setDelegate(&delegate);
    for (const char *name : {"text", "frame", "locked"}) {
        auto item = create<TabViewItem>(name);
        item->setLabel(QString(name).toUpper());
        item->setView(create<View>());
        tabs->addTabViewItem(item);
    }
    window->contentView()->addSubview(tabs);
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->tabBar()->count(), 3);
    EXPECT_EQ(tabs->tabBar()->tabText(1), "FRAME");
    EXPECT_EQ(tabs->selectedTabViewItem()->identifier(), "text");
    EXPECT_EQ(tabs->subviews().size(), 1u);
    EXPECT_EQ(tabs->tabViewItems()[0]->view()->frame(), tabs->contentRect());

    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    EXPECT_EQ(tabs->selectedTabViewItem()->identifier(), "frame");
    // The page left behind keeps its view, but the view is taken out of the tree.
    EXPECT_FALSE(tabs->tabViewItems()[0]->view()->superview());
    EXPECT_EQ(tabs->tabViewItems()[1]->view()->superview(), tabs);
    // The veto applies to selection from code as well as by mouse: the item, the tab bar's index
    // and the delegate's record all stay at "frame".
    tabs->selectTabViewItemWithIdentifier("locked");
    EXPECT_EQ(tabs->selectedTabViewItem()->identifier(), "frame");
    EXPECT_EQ(tabs->tabBar()->currentIndex(), 1);
    EXPECT_EQ(delegate.selected, (std::vector<QString>{"text", "frame"}));
    window->close();
}

} // namespace
