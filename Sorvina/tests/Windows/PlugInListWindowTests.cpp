/*
 * Shows the plug-in list window and checks its rows against the plug-in list and the user defaults
 * behind it. The tests take the shared controller, show its window and reach the controls through
 * the cell views of the table. The second test also needs SORVINA_TREE to name a fixture tree, so
 * it continues in a child process when that variable is not set yet. Its steps build on one
 * another: the plug-in is loaded first, then unloaded by a click, then loaded again by another.
 */
#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "PlugInList/PlugInListController.h"

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInInfo.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInList.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/TableView.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The control a row shows in a column of the plug-in list.
std::shared_ptr<Control> plugInCellControl(PlugInListController &controller, const QString &column,
                                           int row)
{
    // The table hands out cell views by column index, so the identifier is turned into an index
    // first. The first subview that is a Control is returned. An unknown column, a missing cell
    // view or a cell without a control gives null, which the callers assert on before they use the
    // result.
    const auto &columns = controller.listView()->tableColumns();
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[size_t(i)]->identifier() == column)
            if (const ViewPtr cell = controller.listView()->viewAtColumn(i, row, true))
                for (const ViewPtr &subview : cell->subviews())
                    if (auto control = std::dynamic_pointer_cast<Control>(subview))
                        return control;
    return nullptr;
}

// The names follow the order of plugInClassNames(), which the tests also use as the order of the
// rows, so entry i here belongs to row i of the table.
QStringList plugInNamesInRows(PlugInListController &controller)
{
    QStringList names;
    for (const QString &className : controller.plugInClassNames())
        names.append(controller.plugInList()
                         ->getInfoByClassName(className)
                         ->objectForKey(PlugInListController::NameColumn)
                         .toString());
    return names;
}

// A window that does not show up in time is recorded as a failure, but the controller is still
// returned: EXPECT_TRUE does not leave the function, and ASSERT_TRUE would not compile in one that
// returns a value.
std::shared_ptr<PlugInListController> showPlugInList()
{
    const auto controller = PlugInListController::sharedPlugInListController();
    controller->showWindow(nullptr);
    EXPECT_TRUE(shelltest::waitForWindow(*controller->window()));
    testsupport::spinEventLoop(100);
    return controller;
}

} // namespace

// The plug-ins delivered with the program are listed by name; none can be
// unloaded, and only the hyphenation plug-in offers its information.
TEST(PlugInListWindow, ListsTheShippedPlugInsByName)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    Application::sharedApplication()->sendAction("showPlugInList:", nullptr, nullptr);
    const auto controller = showPlugInList();
    const QStringList names = plugInNamesInRows(*controller);
    ASSERT_EQ(names.size(), 5) << names.join(", ").toStdString();
    // Sorting a copy and comparing it with the original finds names that are out of order. The
    // comparison follows the locale; a plain one goes by character codes and would put "Zeta"
    // before "alpha".
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    EXPECT_EQ(names, sorted);
    for (int row = 0; row < names.size(); ++row) {
        const auto box = plugInCellControl(*controller, PlugInListController::StateColumn, row);
        ASSERT_TRUE(box) << row;
        EXPECT_FALSE(box->isEnabled()) << names[row].toStdString();
        // The box is checked although it is disabled: the plug-in is loaded and the user cannot
        // change that.
        EXPECT_EQ(std::dynamic_pointer_cast<Button>(box)->state(), 1);
        const auto info = plugInCellControl(*controller, PlugInListController::InfoColumn, row);
        ASSERT_TRUE(info);
        // The row number also indexes the class names, so the class decides whether the button of
        // this row has to be enabled.
        const bool hyphenator = controller->plugInClassNames()[row] == "VRNHyphenatorPlugIn";
        EXPECT_EQ(info->isEnabled(), hyphenator) << names[row].toStdString();
    }
    shelltest::screenshot(*controller->window(), "plug-in-list");
    controller->window()->close();
}

// With the test plug-ins: a plug-in that allows it is unloaded by a click on
// its check box and leaves the user's enabled list; a second click loads it
// and adds it back. Setting the state it already has changes nothing.
TEST(PlugInListWindow, ACheckBoxLoadsAndUnloadsAPlugIn)
{
    if (!shelltest::canReachXServer())
        GTEST_SKIP() << "needs an X server (a display or xvfb-run)";
    // In the parent process this returns false once the child has run and its result has been
    // checked, so the rest of the body runs just where SORVINA_TREE has the wanted value.
    if (!shelltest::onXServer(
            {QStringLiteral("SORVINA_TREE=" SORVINA_BINARY_DIR "/testfixtures/Normal")}))
        return;
    // The test tree holds broken plug-ins on purpose: their alerts are
    // answered at once.
    QStringList problems;
    // The handler has to be in place before the list is shown, or the first alert would wait for a
    // user. It answers with the first button and keeps the text, so the test can check that there
    // were alerts at all.
    const auto previousHandler = Alert::setModalHandler([&problems](const Alert &alert) {
        problems.append(alert.messageText());
        return int(FirstButtonReturn);
    });
    Application::sharedApplication();
    const auto controller = showPlugInList();
    EXPECT_FALSE(problems.isEmpty());
    const QStringList classes = controller->plugInClassNames();
    // indexOf() gives -1 for a missing class, which the assertion below rejects before the value
    // is used as a row.
    const int beta = int(classes.indexOf("FixtureBeta"));
    ASSERT_GE(beta, 0) << classes.join(", ").toStdString();
    const QStringList names = plugInNamesInRows(*controller);
    EXPECT_LT(names.indexOf("Alpha Tools"), names.indexOf("Beta Shapes"));
    const auto plugIns = controller->plugInList();
    const auto info = plugIns->getInfoByClassName("FixtureBeta");
    // This makes the plug-in loaded and listed as enabled whatever the defaults held before, so
    // that the first click is an unload. The table is reloaded afterwards to show that state.
    plugIns->allocPlugInAddToPref("FixtureBeta");
    controller->listView()->reloadData();
    testsupport::spinEventLoop(50);
    ASSERT_TRUE(info->instantiated());

    auto box = std::dynamic_pointer_cast<Button>(
        plugInCellControl(*controller, PlugInListController::StateColumn, beta));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isEnabled());
    shelltest::screenshot(*controller->window(), "plug-in-list-fixtures");
    // The point lies near the top left corner, where the check box itself is drawn, and not in the
    // middle of the control.
    QTest::mouseClick(box->controlWidget(), Qt::LeftButton, {}, QPoint(8, 8));
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(info->instantiated());
    EXPECT_FALSE(UserDefaults::standardUserDefaults()
                     ->stringArrayForKey(VRNPlugInListDefaultsKey)
                     .contains("FixtureBeta"));

    // The control is fetched again, because the one from before the click need not be the one the
    // row shows now.
    box = std::dynamic_pointer_cast<Button>(
        plugInCellControl(*controller, PlugInListController::StateColumn, beta));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->state(), 0);
    QTest::mouseClick(box->controlWidget(), Qt::LeftButton, {}, QPoint(8, 8));
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(info->instantiated());
    EXPECT_TRUE(UserDefaults::standardUserDefaults()
                    ->stringArrayForKey(VRNPlugInListDefaultsKey)
                    .contains("FixtureBeta"));

    const QStringList before =
        UserDefaults::standardUserDefaults()->stringArrayForKey(VRNPlugInListDefaultsKey);
    // The value goes straight to the controller, since a click could not ask for the state the
    // plug-in already has. Comparing whole lists also finds duplicates: with "FixtureBeta" stored
    // once, a second entry would make the list longer than before.
    for (const auto &column : controller->listView()->tableColumns())
        if (column->identifier() == PlugInListController::StateColumn)
            controller->setObjectValue(*controller->listView(), true, column.get(), beta);
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringArrayForKey(VRNPlugInListDefaultsKey),
              before);
    EXPECT_TRUE(info->instantiated());
    // The handler refers to the local list of problems, so the previous one is put back before
    // that list goes out of scope.
    Alert::setModalHandler(previousHandler);
}
