/*
 * Checks that preference panels supplied by a plug-in reach the preferences window and that their
 * controls write user defaults. The first test runs this same executable again, with a filter and
 * extra environment variables, and the second test does the real work inside that process. The
 * shared application, plug-in list and window controller are therefore used in a process that runs
 * no other test. The parent sees only the child's exit code and printed output.
 */
#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanelManager.h"
#include "AppKit/GUIRegistry/VRNPreferences/VRNPreferencesWindowController.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInList.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/Toolbar.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

using namespace platform;

namespace {

// Only the presence of this variable counts, not its value: the child test skips itself when it is
// unset.
constexpr const char *childSwitch = "SORVINA_PREFERENCES_CHILD";

// Searches direct subviews only and returns the first button, or null if there is none, so a
// button nested deeper is not found.
std::shared_ptr<Button> switchIn(const View &view)
{
    for (const auto &subview : view.subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(subview))
            return button;
    return nullptr;
}

} // namespace

// Panels that a plug-in adds while the plug-ins load appear in the
// preferences window, in the order they were added, and their controls
// change the user defaults.
TEST(PreferencesWindow, PanelsOfAPlugInAppearAndChangeUserDefaults)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(childSwitch, "1");
    env.insert("SORVINA_TREE", QStringLiteral(SORVINA_BINARY_DIR "/testfixtures/Preferences"));
    // The environment must be set before start(), since a process receives its variables when it
    // is launched.
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PreferencesChild.*"});
    // Waits up to 120000 ms, two minutes, before the test fails.
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out =
        QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(out);
    // Exit code 0 is not enough: a skipped test, or a filter that matches nothing, also exits with
    // 0 but reports 0 tests passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << qPrintable(out);
}

TEST(PreferencesChild, LoadsThePlugInAndWorksItsPanels)
{
    if (!qEnvironmentVariableIsSet(childSwitch))
        GTEST_SKIP() << "runs as the second process of PanelsOfAPlugInAppearAndChangeUserDefaults";
    Application::sharedApplication();
    auto plugIns = VRNPlugInList::sharedPlugInList();
    ASSERT_EQ(plugIns->count(), 1);

    auto controller = VRNPreferencesWindowController::sharedPreferencesWindowController();
    ASSERT_EQ(controller->viewControllers().size(), 2);
    EXPECT_EQ(controller->viewControllers()[0]->identifier(), "org.vrn.test.rulers");
    EXPECT_EQ(controller->viewControllers()[1]->identifier(), "org.vrn.test.guides");
    EXPECT_EQ(controller->indexOfPreferencesViewControllerWithIdentifier("nothing"),
              VRNPreferencePanesWindowController::NotFound);

    controller->showPreferencesWindowWithPanelIdentifier("org.vrn.test.guides");
    auto window = controller->window();
    ASSERT_TRUE(window->isVisible());
    (void)QTest::qWaitForWindowExposed(window->widget());
    EXPECT_EQ(controller->indexOfSelectedController(), 1);
    // The toolbar has one item per pane; its item switches panes.
    auto toolbar = window->toolbar();
    ASSERT_TRUE(toolbar);
    ASSERT_EQ(toolbar->items().size(), 2u);
    EXPECT_EQ(toolbar->items()[0]->label(), "Rulers");
    toolbar->items()[0]->qAction()->trigger();
    EXPECT_EQ(controller->indexOfSelectedController(), 0);
    // Selects the guides pane again, from index 0 back to 1, because the click below works on the
    // selected pane's view.
    controller->showPreferencesWindowWithPanelIdentifier("org.vrn.test.guides");
    EXPECT_EQ(controller->indexOfSelectedController(), 1);

    // A real click on the pane's check box changes the user default.
    auto defaults = UserDefaults::standardUserDefaults();
    // The default has to start out false, or the single click could not show a change to true.
    EXPECT_FALSE(defaults->boolForKey("TestPrefSnapToGuides"));
    auto box = switchIn(*controller->selectedViewController()->view());
    ASSERT_TRUE(box);
    QTest::mouseClick(box->controlWidget(), Qt::LeftButton, {}, QPoint(8, 12));
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(defaults->boolForKey("TestPrefSnapToGuides"));
    // The other pane's key stays false, so the click changed only its own default.
    EXPECT_FALSE(defaults->boolForKey("TestPrefShowRulers"));

    const QString shot = testsupport::screenshotPath(QStringLiteral("preferences-window.png"));
    window->widget()->grab().save(shot);
    // Printed to standard output, so the parent's failure message includes the path.
    std::printf("screenshot: %s\n", qPrintable(shot));

    // The panes are taken once: a panel added later is not in the window.
    VRNGUIPreferencePanelManager::sharedGUIPreferencePanelManager()->addElement(
        VRNGUIPreferencePanelElement::preferenceElementWithViewController(
            create<VRNPreferencesViewController>()));
    EXPECT_EQ(VRNPreferencesWindowController::sharedPreferencesWindowController()
                  ->viewControllers()
                  .size(),
              2);
    window->close();
}
