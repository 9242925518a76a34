/*
 * Opens the preferences window on a chosen pane and checks that the controls and the user defaults
 * follow each other. The tests store a known starting value, let the pane take it up, click or
 * type, and then read the defaults or the state of the controls. Window controller and defaults
 * are shared by the whole process, so a value stored while a pane is already showing is brought to
 * it through viewWillAppear() or a notification.
 */
#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "Preferences/GeneralPreferencePanel.h"
#include "Preferences/MeasurementPreferencePanel.h"
#include "Preferences/UpdatePreferencePanel.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "AppKit/GUIRegistry/VRNPreferences/VRNPreferencesWindowController.h"
#include "AppKit/Network/VRNUpdateChecker/VRNUpdateChecker.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKitExtensions/AlertSuppression.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/KeptWindows.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The delegate is set up before the action goes out, because the action names no target. The pane
// is then chosen by its identifier on the shared controller. If the window is not exposed in time,
// the failure is recorded and the controller is returned all the same.
std::shared_ptr<VRNPreferencesWindowController> showPreferences(const QString &pane)
{
    shelltest::delegate();
    Application::sharedApplication()->sendAction("showPreferences:", nullptr, nullptr);
    const auto controller = VRNPreferencesWindowController::sharedPreferencesWindowController();
    controller->showPreferencesWindowWithPanelIdentifier(pane);
    EXPECT_TRUE(shelltest::waitForWindow(*controller->window()));
    return controller;
}

// Clicks near the left edge, where a check box draws its box, and runs the event loop briefly so
// that the effects of the click are there when the caller checks them.
void clickControl(const Control &control)
{
    QTest::mouseClick(control.controlWidget(), Qt::LeftButton, {}, QPoint(8, 12));
    testsupport::spinEventLoop(20);
}

} // namespace

// The application's three panes come first, in the order General, Updates,
// Measurement, each with its toolbar label and image; the welcome-window
// check box writes its setting, and the reset button brings back an alert
// the user had silenced.
TEST(PreferencePanes, GeneralPaneComesFirstAndWorksItsSettings)
{
    SHELL_ON_X_SERVER();
    const auto controller = showPreferences("GeneralPreferencePanel");
    const auto &panes = controller->viewControllers();
    // There may be more than three panes, but fewer would make the indexes below run past the end,
    // so the test stops here in that case.
    ASSERT_GE(panes.size(), 3);
    EXPECT_EQ(panes[0]->identifier(), "GeneralPreferencePanel");
    EXPECT_EQ(panes[1]->identifier(), "UpdatePreferencePanel");
    EXPECT_EQ(panes[2]->identifier(), "MeasurementPreferencePanel");
    const auto items = controller->window()->toolbar()->items();
    ASSERT_GE(items.size(), 3u);
    // The toolbar items are expected in the order of the panes, so item i carries the label of
    // pane i.
    EXPECT_EQ(items[0]->label(), "General");
    EXPECT_EQ(items[1]->label(), "Updates");
    EXPECT_EQ(items[2]->label(), "Measurement");
    EXPECT_EQ(items[2]->toolTip(), "Units of measurement");
    for (const auto &pane : panes)
        EXPECT_FALSE(pane->toolbarItemImage().isNull()) << pane->identifier().toStdString();

    const auto general = std::dynamic_pointer_cast<GeneralPreferencePanel>(panes[0]);
    ASSERT_TRUE(general);
    const auto defaults = UserDefaults::standardUserDefaults();
    // The pane is already showing when the value is stored, so viewWillAppear() is called by hand
    // to make the box take it up. Starting from true, the first click has to store false and the
    // second true again.
    defaults->setBool(true, SorvinaShowWelcomeWindowKey);
    general->viewWillAppear();
    clickControl(*general->showWelcomeWindowBox());
    EXPECT_FALSE(defaults->boolForKey(SorvinaShowWelcomeWindowKey));
    clickControl(*general->showWelcomeWindowBox());
    EXPECT_TRUE(defaults->boolForKey(SorvinaShowWelcomeWindowKey));
    // Keeping the windows of a session is off until the user turns it on.
    defaults->removeObjectForKey("NSQuitAlwaysKeepsWindows");
    // With the stored value removed, the box has to show the state that applies when the user has
    // never chosen.
    general->viewWillAppear();
    EXPECT_EQ(general->keepWindowsBox()->state(), 0);
    clickControl(*general->keepWindowsBox());
    // The answer comes from quitKeepsWindows() and not from the key, so the click is checked
    // through the function that reports the setting.
    EXPECT_TRUE(quitKeepsWindows());
    clickControl(*general->keepWindowsBox());
    EXPECT_FALSE(quitKeepsWindows());
    // Removing the key leaves no choice behind for later runs or tests.
    defaults->removeObjectForKey("NSQuitAlwaysKeepsWindows");

    // The alert is silenced and that is confirmed first; otherwise the last check could pass
    // without the reset button having done anything.
    VRNAppKit::setShowStateForAlertWithIdentifier(*defaults, false, "SomeSilencedAlert");
    EXPECT_FALSE(VRNAppKit::shouldShowAlertWithIdentifier(*defaults, "SomeSilencedAlert"));
    shelltest::screenshot(*controller->window(), "preferences-general");
    // Without a position the click goes to the centre of the widget, which suits a push button.
    QTest::mouseClick(general->resetButton()->controlWidget(), Qt::LeftButton);
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(VRNAppKit::shouldShowAlertWithIdentifier(*defaults, "SomeSilencedAlert"));
}

// Turning automatic checks off disables the beta and upgrade options at
// once and they stay disabled when the pane shows again; the date of the
// last check appears as soon as a check records it.
TEST(PreferencePanes, UpdatePaneTiesItsOptionsToAutomaticChecks)
{
    SHELL_ON_X_SERVER();
    const auto defaults = UserDefaults::standardUserDefaults();
    // The values are stored before the pane is shown, so it starts with automatic checks on and no
    // recorded check. The date is then invalid and the field reads "Never".
    defaults->setBool(true, SorvinaCheckForUpdatesAutomaticallyKey);
    defaults->removeObjectForKey(VRNUpdateCheckerLastCheckDate);
    const auto controller = showPreferences("UpdatePreferencePanel");
    const auto pane =
        std::dynamic_pointer_cast<UpdatePreferencePanel>(controller->selectedViewController());
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->checkForBetas()->isEnabled());
    EXPECT_FALSE(pane->lastCheckDate().isValid());
    EXPECT_EQ(pane->lastSearchDateField()->stringValue(), "Never");

    clickControl(*pane->checkForUpdates());
    EXPECT_FALSE(defaults->boolForKey(SorvinaCheckForUpdatesAutomaticallyKey));
    EXPECT_FALSE(pane->checkForBetas()->isEnabled());
    EXPECT_FALSE(pane->checkForUpgrades()->isEnabled());
    // Going to another pane and back makes this one appear again, which would reveal options that
    // are enabled afresh without regard to the stored setting.
    controller->showPreferencesWindowWithPanelIdentifier("GeneralPreferencePanel");
    controller->showPreferencesWindowWithPanelIdentifier("UpdatePreferencePanel");
    EXPECT_FALSE(pane->checkForBetas()->isEnabled());

    // 2026-01-01 00:00 UTC, in seconds from the first instant of 2001.
    defaults->setDouble(788918400.0, VRNUpdateCheckerLastCheckDate);
    // The pane stays on screen here, so the notification is what tells it that the stored date has
    // changed.
    NotificationCenter::defaultCenter()->post(VRNUpdateCheckerLastCheckDateDidChangeNotification,
                                              nullptr);
    // 788918400 seconds are 9131 days of 86400 seconds: 25 years of 365 days and the 6 leap days
    // from 2004 to 2024. The date is compared in UTC, because a time zone west of Greenwich would
    // still show 31 December 2025.
    EXPECT_EQ(pane->lastCheckDate().toUTC().date(), QDate(2026, 1, 1));
    EXPECT_NE(pane->lastSearchDateField()->stringValue(), "Never");
    shelltest::screenshot(*controller->window(), "preferences-updates");

    // Automatic checks have to be on again first, since a click on a disabled box has no effect.
    clickControl(*pane->checkForUpdates());
    EXPECT_TRUE(pane->checkForBetas()->isEnabled());
    clickControl(*pane->checkForBetas());
    // One click has to turn the option away from its registered default, whichever that is: a
    // registered false must now read true. This relies on no other value having been stored before
    // the click.
    EXPECT_NE(
        defaults->boolForKey(VRNUpdateCheckerCheckForBetaUpdatesTooKey),
        defaults->registeredDefaults().value(VRNUpdateCheckerCheckForBetaUpdatesTooKey).toBool());
}

// The unit lists hold the five units in unit order, show the stored choice
// and store a choice made from the keyboard.
TEST(PreferencePanes, MeasurementPaneChoosesUnits)
{
    SHELL_ON_X_SERVER();
    const auto defaults = UserDefaults::standardUserDefaults();
    // The stored number is also the position in the list, so 3 has to select the fourth entry. It
    // is stored before the pane is shown.
    defaults->setInteger(3, VRNAPPPageUnitMeasurementTypeKey);
    const auto controller = showPreferences("MeasurementPreferencePanel");
    const auto pane =
        std::dynamic_pointer_cast<MeasurementPreferencePanel>(controller->selectedViewController());
    ASSERT_TRUE(pane);
    // The count is asserted first, because the checks below read entries 0 and 4.
    ASSERT_EQ(pane->unitNames().size(), 5);
    EXPECT_EQ(pane->unitNames()[0], VRNUnitName(VRNUnitPointType));
    EXPECT_EQ(pane->unitNames()[4], VRNUnitName(VRNUnitInchType));
    const auto page = pane->unitPopUps()[0];
    EXPECT_EQ(page->itemTitles(), pane->unitNames());
    EXPECT_EQ(page->indexOfSelectedItem(), 3);
    shelltest::screenshot(*controller->window(), "preferences-measurement");

    auto *combo = qobject_cast<QComboBox *>(page->controlWidget());
    ASSERT_TRUE(combo);
    combo->setFocus();
    // On a closed combo box the down key moves to the next entry without opening the list. From 3
    // this leads to 4, the last of the five, and that number has to be stored.
    QTest::keyClick(combo, Qt::Key_Down);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(defaults->objectForKey(VRNAPPPageUnitMeasurementTypeKey).toInt(), 4);
}
