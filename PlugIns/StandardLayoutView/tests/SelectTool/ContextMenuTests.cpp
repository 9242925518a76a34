// The layout view's context menu, opened with a real right click: its
// entries come in their fixed order, entries that cannot be used now are
// left out, and submenus left empty go too.

#include "SelectToolFixture.h"

#include "Interface/Window.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;
using namespace selecttooltests;

namespace {

struct ShownMenu
{
    QStringList titles;
    QHash<QString, QStringList> submenus;
};

QStringList titlesOf(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            titles.append(action->text());
    return titles;
}

// Right-clicks at the point and reads the menu that pops up (then closes
// it); empty when none showed.
ShownMenu contextMenuAt(ToolWindow &window, const Point &point, const QString &screenshot)
{
    ShownMenu shown;
    bool done = false;
    std::function<void()> poll = [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(50, poll);
            return;
        }
        shown.titles = titlesOf(menu);
        for (const QAction *action : menu->actions())
            if (action->menu())
                shown.submenus.insert(action->text(), titlesOf(action->menu()));
        const QString path = testsupport::screenshotPath(screenshot);
        menu->grab().save(path);
        std::printf("screenshot: %s\n", qPrintable(path));
        menu->close();
        done = true;
    };
    QTimer::singleShot(100, poll);
    QTest::mouseMove(window.handle(), window.at(point));
    QTest::mouseClick(window.handle(), Qt::RightButton, {}, window.at(point));
    testsupport::spinUntil([&] { return done; }, 5000);
    testsupport::spinEventLoop(100);
    return shown;
}

// The top-level entries in the order the registry sorts them.
const QStringList TopLevelOrder = {"Fit",
                                   "Convert Text to Outlines",
                                   "Convert Text to Grouped Letter Outlines",
                                   "Make Alias",
                                   "Convert Alias to Copy",
                                   "Duplicate",
                                   "Duplicate with Offset…",
                                   "Duplicate in Rows and Columns…",
                                   "Arrange",
                                   "Group",
                                   "Ungroup",
                                   "Import and Place…",
                                   "Edit in Original Application",
                                   "Open Frame",
                                   "Close Frame",
                                   "Edit Frame Mask",
                                   "Shape",
                                   "Path",
                                   "Cut",
                                   "Copy",
                                   "Paste",
                                   "View",
                                   "Zoom"};

bool isInOrder(const QStringList &shown, const QStringList &order)
{
    qsizetype at = 0;
    for (const QString &title : shown) {
        const qsizetype found = order.indexOf(title, at);
        if (found < 0)
            return false;
        at = found + 1;
    }
    return true;
}

} // namespace

// Five frames side by side, the third and the fifth (the frontmost)
// selected: the menu keeps the fixed order, offers sending back but not
// bringing to front, and the shape operations for the two frames.
TEST(LayoutViewContextMenu, EntriesKeepTheirOrderAndOnlyUsableOnesShow)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    window->shown->window->makeKeyAndOrderFront(nullptr);
    window->shown->window->makeFirstResponder(window->canvas);
    testsupport::spinEventLoop(50);
    const Point c = window->centre();
    QList<Point> centres;
    for (int i = 0; i < 5; ++i) {
        const Rect r(c + Point(-200 + i * 80, -30), Size(60, 60));
        ASSERT_TRUE(addFrame(*window, r));
        centres.append(Point(r.midX(), r.midY()));
    }
    click(*window, c + Point(0, 250));
    click(*window, centres[2]);
    click(*window, centres[4], Qt::ShiftModifier);
    ASSERT_EQ(selectedFrames(*window).size(), 2);

    const ShownMenu menu =
        contextMenuAt(*window, centres[4], QStringLiteral("layout-context-menu.png"));
    ASSERT_FALSE(menu.titles.isEmpty()) << "no menu showed";
    EXPECT_TRUE(isInOrder(menu.titles, TopLevelOrder)) << qPrintable(menu.titles.join(", "));
    for (const char *present : {"Arrange", "Shape", "Cut", "Copy", "View", "Zoom"})
        EXPECT_TRUE(menu.titles.contains(QString::fromUtf8(present))) << present;
    // No group to take apart, no alias to convert.
    for (const char *absent : {"Ungroup", "Convert Alias to Copy"})
        EXPECT_FALSE(menu.titles.contains(QString::fromUtf8(absent))) << absent;
    EXPECT_EQ(menu.submenus.value("Arrange"), QStringList({"Send Backward", "Send to Back"}));
    const QStringList shape = menu.submenus.value("Shape");
    EXPECT_TRUE(shape.contains("Subtract") && shape.contains("Exclusive Or"))
        << qPrintable(shape.join(", "));
    for (auto it = menu.submenus.begin(); it != menu.submenus.end(); ++it)
        EXPECT_FALSE(it.value().isEmpty()) << qPrintable(it.key()) << " shows empty";

    // With the two backmost selected it is the other way round.
    click(*window, c + Point(0, 250));
    click(*window, centres[0]);
    click(*window, centres[1], Qt::ShiftModifier);
    const ShownMenu back =
        contextMenuAt(*window, centres[1], QStringLiteral("layout-context-menu-back.png"));
    EXPECT_EQ(back.submenus.value("Arrange"), QStringList({"Bring to Front", "Bring Forward"}));
    // One frame alone: no shape operations, so no empty Shape submenu.
    click(*window, c + Point(0, 250));
    click(*window, centres[3]);
    const ShownMenu single =
        contextMenuAt(*window, centres[3], QStringLiteral("layout-context-menu-single.png"));
    EXPECT_FALSE(single.titles.contains("Shape")) << qPrintable(single.titles.join(", "));
}
