#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/VRNStyleArrayController/VRNStyleArrayController.h"

#include "Interface/Application.h"
#include "Interface/Pasteboard.h"
#include "Interface/TableView.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <QCoreApplication>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(StyleListWindow, TheColourListShowsAndReordersInARealTable)
{
    platform::Application::sharedApplication();
    auto window = platform::create<platform::Window>(
        platform::Rect(0, 0, 300, 260), platform::TitledWindowMask | platform::ClosableWindowMask);
    window->setContentSize({300, 260});
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());

    auto manager = KPLObject::createForDocument<KPLColorManager>(nullptr);
    auto undo = std::make_shared<platform::UndoManager>();
    VRNStyleArrayController controller(manager, undo);
    auto table = platform::create<platform::TableView>(platform::Rect(0, 0, 300, 260));
    table->addTableColumn(platform::create<platform::TableColumn>(QStringLiteral("name")));
    table->setAllowsMultipleSelection(true);
    table->setDataSource(&controller);
    window->contentView()->addSubview(table);
    QCoreApplication::processEvents();

    auto *qtable = qobject_cast<QTableView *>(table->controlWidget());
    ASSERT_TRUE(qtable);
    ASSERT_EQ(table->numberOfRows(), 7);
    EXPECT_EQ(qtable->model()->index(2, 0).data().toString(), QStringLiteral("Black"));

    // The user picks Cyan and Magenta and drags them to the top.
    const QRect cyan = qtable->visualRect(qtable->model()->index(4, 0));
    const QRect magenta = qtable->visualRect(qtable->model()->index(5, 0));
    QTest::mouseClick(qtable->viewport(), Qt::LeftButton, {}, cyan.center());
    QTest::mouseClick(qtable->viewport(), Qt::LeftButton, Qt::ShiftModifier, magenta.center());
    const platform::IndexSet dragged = table->selectedRowIndexes();
    ASSERT_EQ(dragged.count(), 2);
    auto pasteboard =
        platform::Pasteboard::pasteboardWithName(QStringLiteral("styles-window-drag"));
    ASSERT_TRUE(controller.writeRowsToPasteboard(dragged, *pasteboard));
    ASSERT_TRUE(controller.validateDrop(true, 0));
    platform::Range selection;
    ASSERT_TRUE(controller.acceptDrop(true, *pasteboard, 0, &selection));
    table->reloadData();
    table->selectRowIndexes(platform::IndexSet(selection), false);
    QCoreApplication::processEvents();

    EXPECT_EQ(qtable->model()->index(0, 0).data().toString(), QStringLiteral("Cyan"));
    EXPECT_EQ(qtable->model()->index(1, 0).data().toString(), QStringLiteral("Magenta"));
    EXPECT_EQ(qtable->model()->index(2, 0).data().toString(), QStringLiteral("Transparent"));
    EXPECT_EQ(table->selectedRowIndexes().count(), 2);
    const QImage shot = window->widget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (qEnvironmentVariableIsSet("STYLES_SHOT"))
        shot.save(qEnvironmentVariable("STYLES_SHOT"));
}

} // namespace
