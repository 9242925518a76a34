/*
 * Checks the running application object through three groups of tests: its identity, its user
 * defaults and its undo stack. The application, the standard user defaults and the undo manager
 * are shared by the whole process, so a test clears or removes what it put there. CountingCommand
 * is the probe for the undo tests: processCounting sends one through VRNAppKit::processCommand,
 * and its static counter shows whether it was done, undone or redone. The defaults tests compare
 * the registered values with the user's own persistent ones, which lie in separate places.
 */
#include "SorvinaApplication/SorvinaApplication.h"
#include "TestSupport.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommand/VRNCommand.h"
#include "QORAppKit.h"
#include "VRNAppKit.h"
#include "VRNSorvinaAppKit.h"
#include "VRNSorvinaCore.h"

#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/UserDefaultsController.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "LiveLink/LiveLink.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A document-less command that counts how often it was done and undone.
class CountingCommand : public VRNCommand
{
    PLATFORM_OBJECT(CountingCommand, VRNCommand)

    static inline int value = 0;
    // Static, like the counter, because processCounting creates the command itself and the test
    // has no instance to set up. Whoever sets it must clear it again, or later commands are
    // refused too.
    static inline bool fails = false;

    bool doCommand(Error *error) override
    {
        // The refusal comes before the counter is touched, so a failed command leaves the value as
        // it was and has nothing to undo.
        if (fails) {
            setError(error, Error(PlatformErrorDomain, 1, {{LocalizedDescriptionKey, "refused"}}));
            return false;
        }
        ++value;
        return true;
    }
    bool undo(Error *) override
    {
        --value;
        return true;
    }
    // Redo takes the same way as the first run, so it counts up by one and is refused too while
    // the fails flag is set.
    bool redo(Error *error) override { return doCommand(error); }
};

// Gives null when the shared application is of another class, so a test that goes on to use the
// object asserts it first.
std::shared_ptr<SorvinaApplication> sorvinaApplication()
{
    return std::dynamic_pointer_cast<SorvinaApplication>(Application::sharedApplication());
}

// Sends one new command through the application's command processing and returns whether it was
// accepted. The name becomes part of the undo title; an undoability of 0 leaves an undo step,
// VRNCommandNotUndoable leaves none.
bool processCounting(const QString &name, quint64 undoability)
{
    auto command = VRNAppKit::createCommand<CountingCommand>();
    command->setName(name);
    command->setUndoability(undoability);
    // Needed for the call but dropped afterwards: callers learn of a refusal through the returned
    // false alone.
    Error error;
    return VRNAppKit::processCommand(command, &error);
}

} // namespace

PLATFORM_DEFINE_CLASS(CountingCommand, [](Class &) {})

// The program's Info.plist names the application class: the shared
// application is a SorvinaApplication, with its own undo manager and the
// three notification objects.
TEST(SorvinaApplicationObject, IsTheSharedApplication)
{
    const auto app = sorvinaApplication();
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->undoManager());
    EXPECT_TRUE(app->notificationCenter());
    EXPECT_TRUE(app->lazyNotificationCenter());
    EXPECT_NE(app->notificationCenter(), app->lazyNotificationCenter());
    EXPECT_NE(app->notificationCenter(), NotificationCenter::defaultCenter());
    EXPECT_EQ(app->targetDocument(), nullptr);
    // The getter may answer null, but null is not accepted as a value to set: the setter throws.
    EXPECT_THROW(app->setTargetDocument(nullptr), Exception);
}

// Sources merge in order, a later key winning; the resettable keys of all
// sources are kept.
TEST(SorvinaApplicationDefaults, ALaterSourceWins)
{
    const SorvinaDefaultsSource merged = SorvinaApplication::mergeDefaults({
        {{{"Shared", 1}, {"OnlyFirst", "a"}}, {"Shared"}},
        {{{"Shared", 2}}, {}},
        {{{"Shared", 3}, {"OnlyLast", true}}, {"OnlyLast"}},
    });
    // The three sources give 1, 2 and 3 in that order, so 3 is left; a key that a single source
    // holds passes through unchanged.
    EXPECT_EQ(merged.values.value("Shared").toInt(), 3);
    EXPECT_EQ(merged.values.value("OnlyFirst").toString(), "a");
    EXPECT_TRUE(merged.values.value("OnlyLast").toBool());
    // The union of the three key sets. The second and third sources give Shared a value without
    // listing it, and it still stays resettable because the first one lists it.
    EXPECT_EQ(merged.resetableKeys, QSet<QString>({"Shared", "OnlyLast"}));

    // The real sources: the frameworks' values are registered, and the
    // selected domain is always the built-in one.
    sorvinaApplication();
    const QVariantMap registered = UserDefaults::standardUserDefaults()->registeredDefaults();
    EXPECT_EQ(registered.value(SorvinaSelectedDocDomainIdentifierKey).toString(),
              SorvinaDefaultDocumentDomainIdentifier);
    EXPECT_TRUE(registered.contains(SorvinaShowWelcomeWindowKey));
    EXPECT_EQ(registered.value(VRNAPPPageUnitMeasurementTypeKey),
              VRNAppKit::defaultValues().value(VRNAPPPageUnitMeasurementTypeKey));
    EXPECT_TRUE(registered.value(VRNSVDocumentDefaults).toMap().contains(KPLDefaultPrintInfo));
}

// Reverting the user-defaults controller resets exactly the resettable keys
// of the application and the frameworks, and nothing else.
TEST(SorvinaApplicationDefaults, RevertingResetsExactlyTheResettableKeys)
{
    sorvinaApplication();
    const auto controller = UserDefaultsController::sharedUserDefaultsController();
    QSet<QString> expected = SorvinaApplication::resetableUserDefaultsKeys();
    expected.unite(QORAppKit::resetableUserDefaultsKeys())
        .unite(VRNAppKit::resetableUserDefaultsKeys())
        .unite(VRNSorvinaCore::resetableUserDefaultsKeys())
        .unite(VRNSorvinaAppKit::resetableUserDefaultsKeys());
    // Compared as sets, since the order of the keys does not matter; a key too many fails just as
    // a missing one does.
    const QStringList keys = controller->initialValues().keys();
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), expected);
    // The names are written out here instead of using the constants, so a key that goes missing
    // from the union is reported by name.
    for (const char *key : {"SorvinaShowWelcomeWindow", "VRNAPPPageUnitMeasurementType",
                            "VRNUpdateCheckerCheckForUpgradesTooKey", "VRNSVDocumentDefaults"})
        EXPECT_TRUE(expected.contains(key)) << key;

    const auto defaults = UserDefaults::standardUserDefaults();
    defaults->setBool(false, SorvinaShowWelcomeWindowKey);
    defaults->setInteger(0, VRNAPPPageUnitMeasurementTypeKey);
    defaults->setString("org.example/Elsewhere", SorvinaSelectedDocDomainIdentifierKey);
    // The counterpart to the three values above: this key is not among the resettable ones, so it
    // has to outlive the revert.
    defaults->setObject(QVariantList{"SomePlugIn"}, "VRNPlugInList");
    controller->revertToInitialValues();
    // The user's own values without the registered ones behind them. Looking here tells a removed
    // value from one that was overwritten with the default.
    const QVariantMap own = defaults->persistentDomain();
    EXPECT_FALSE(own.contains(SorvinaShowWelcomeWindowKey));
    EXPECT_FALSE(own.contains(VRNAPPPageUnitMeasurementTypeKey));
    EXPECT_EQ(defaults->stringForKey(SorvinaSelectedDocDomainIdentifierKey),
              SorvinaDefaultDocumentDomainIdentifier);
    EXPECT_EQ(defaults->objectForKey(VRNAPPPageUnitMeasurementTypeKey),
              defaults->registeredDefaults().value(VRNAPPPageUnitMeasurementTypeKey));
    EXPECT_EQ(defaults->stringArrayForKey("VRNPlugInList"), QStringList({"SomePlugIn"}));
    // The revert left this value in place on purpose, so the test has to remove it for the tests
    // that follow.
    defaults->removeObjectForKey("VRNPlugInList");
}

// New-document defaults of the user's own: without them the registered
// ones are stored; without the print settings only those are added and the
// user's choices stay; with them nothing changes.
TEST(SorvinaApplicationDefaults, DocumentDefaultsGainOnlyTheMissingPrintInfo)
{
    sorvinaApplication();
    const auto defaults = UserDefaults::standardUserDefaults();
    const QVariantMap registered =
        defaults->registeredDefaults().value(VRNSVDocumentDefaults).toMap();
    // Without registered print settings the later comparison of the mended value would set one
    // absent value against another.
    ASSERT_TRUE(registered.contains(KPLDefaultPrintInfo));

    defaults->removeObjectForKey(VRNSVDocumentDefaults);
    SorvinaApplication::setupDefaults();
    EXPECT_EQ(defaults->persistentDomain().value(VRNSVDocumentDefaults).toMap(), registered);

    defaults->setObject(QVariantMap{{"HelplineGridVisible", 1}, {"SmartGuides", 0}},
                        VRNSVDocumentDefaults);
    SorvinaApplication::setupDefaults();
    const QVariantMap mended = defaults->persistentDomain().value(VRNSVDocumentDefaults).toMap();
    EXPECT_EQ(mended.value("HelplineGridVisible").toInt(), 1);
    EXPECT_EQ(mended.value("SmartGuides").toInt(), 0);
    EXPECT_EQ(mended.value(KPLDefaultPrintInfo), registered.value(KPLDefaultPrintInfo));
    // Two choices of the user plus the print settings make 3: no other registered default was
    // filled in.
    EXPECT_EQ(mended.size(), 3);

    const QVariantMap complete{{"HelplineGridVisible", 0},
                               {KPLDefaultPrintInfo, QByteArray("own")}};
    defaults->setObject(complete, VRNSVDocumentDefaults);
    SorvinaApplication::setupDefaults();
    EXPECT_EQ(defaults->persistentDomain().value(VRNSVDocumentDefaults).toMap(), complete);
    defaults->removeObjectForKey(VRNSVDocumentDefaults);
}

// Commands aimed at no document are done, undone and redone on the
// application's own stack; one that is not undoable leaves no step, and a
// failing one leaves nothing behind. Undo with nothing to undo beeps.
TEST(SorvinaApplicationCommands, DocumentLessCommandsUndoOnTheApplication)
{
    const auto app = sorvinaApplication();
    ASSERT_TRUE(app);
    const auto undo = app->undoManager();
    // The undo manager belongs to the shared application, so steps from earlier commands would
    // change what canUndo answers.
    undo->removeAllActions();
    CountingCommand::value = 0;
    int beeps = 0;
    // The handler counts into a local variable by reference, which is why the former handler is
    // put back at the end of the test.
    const auto previousBeep = setBeepHandler([&beeps] { ++beeps; });

    ASSERT_TRUE(processCounting("Add Colour", 0));
    EXPECT_EQ(CountingCommand::value, 1);
    EXPECT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoMenuItemTitle(), "Undo Add Colour");
    MenuItem undoItem("Undo", "undo:");
    // Validation does two things at once: it answers whether the item is enabled, and it writes
    // the current undo title into the item.
    EXPECT_TRUE(app->validateUserInterfaceItem(undoItem));
    EXPECT_EQ(undoItem.title(), "Undo Add Colour");

    app->undoAction(nullptr);
    EXPECT_EQ(CountingCommand::value, 0);
    EXPECT_TRUE(undo->canRedo());
    app->redoAction(nullptr);
    EXPECT_EQ(CountingCommand::value, 1);

    // Clears the step of the first command, so that canUndo below speaks of the hidden command
    // alone. The counter stands at 1 here and goes to 2.
    undo->removeAllActions();
    ASSERT_TRUE(processCounting("Hidden", VRNCommandNotUndoable));
    EXPECT_EQ(CountingCommand::value, 2);
    EXPECT_FALSE(undo->canUndo());

    CountingCommand::fails = true;
    EXPECT_FALSE(processCounting("Refused", 0));
    CountingCommand::fails = false;
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(app->validateUserInterfaceItem(undoItem));

    // The stack is empty in both directions, so each call beeps once, which gives the 2 expected
    // below.
    app->undoAction(nullptr);
    app->redoAction(nullptr);
    EXPECT_EQ(beeps, 2);
    MenuItem linkItem("Edit", "linkBackEditRequest:");
    EXPECT_FALSE(app->validateUserInterfaceItem(linkItem));
    EXPECT_EQ(linkItem.title(), LiveLink::editNothingMenuTitle());
    setBeepHandler(previousBeep);
}
