/*
 * Runs modal alerts and sheets without a person, by replacing the process-wide modal handler with
 * a scripted one. An alert goes from the call under test to that handler, whose answer comes back
 * through the completion handler and is collected in a list. The suppressed identifiers live in
 * the standard user defaults, which the tests share, so the fixture resets them before and after
 * each test.
 */
#include "AppKitExtensions/AlertSuppression.h"
#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Answers every alert with a fixed button, optionally ticking the check box,
// and remembers what was shown.
class ScriptedUser
{
public:
    // The handler captures this object, so the object must stay where it is until the destructor
    // puts the previous handler back. Two of them may nest only if the later one ends first.
    explicit ScriptedUser(int answer, bool tick = false)
    {
        previous = platform::Alert::setModalHandler([this, answer, tick](const platform::Alert &a) {
            shown.append({a.messageText(), a.informativeText(), a.buttonTitles(),
                          a.showsSuppressionButton()});
            // The box is ticked before the answer is returned, and even when the alert shows no
            // box. The test without an identifier relies on that.
            if (tick)
                a.setSuppressionButtonState(true);
            return answer;
        });
    }
    ~ScriptedUser() { platform::Alert::setModalHandler(previous); }

    struct Shown
    {
        QString message;
        QString informative;
        QStringList buttons;
        bool checkBox;
    };
    QList<Shown> shown;
    platform::Alert::ModalHandler previous;
};

class AlertSuppressionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        defaults = platform::UserDefaults::standardUserDefaults();
        VRNAppKit::resetAlertsAndWarnings(*defaults);
    }
    void TearDown() override { VRNAppKit::resetAlertsAndWarnings(*defaults); }
    platform::UserDefaultsPtr defaults;
    QList<int> answers;
    VRNAlertCompletionHandler record()
    {
        // The code is appended in the order the alerts end. The closure points at the fixture, so
        // it must not run after the test is over.
        return [this](const VRNAlertPtr &, int code) { answers << code; };
    }
};

TEST_F(AlertSuppressionTest, TickingTheBoxSuppressesUntilReset)
{
    {
        // The block limits the life of this handler, so the next one is installed over the
        // original handler and not over this one.
        ScriptedUser user(1001, true);
        VRNBeginModalAlert("Remove page?", "Remove", "Cancel", QString(), "RemovePage", 1000,
                           record());
        ASSERT_EQ(user.shown.size(), 1);
        EXPECT_TRUE(user.shown[0].checkBox);
    }
    EXPECT_EQ(answers, QList<int>{1001});
    EXPECT_FALSE(VRNAppKit::shouldShowAlertWithIdentifier(*defaults, "RemovePage"))
        << "the choice is recorded whatever button was pressed";
    EXPECT_TRUE(VRNAppKit::shouldShowAlertWithIdentifier(*defaults, "SomethingElse"));

    {
        ScriptedUser user(1001);
        // The alert is suppressed by now, so the scripted 1001 is not used and the caller gets the
        // 1000 passed as the default answer.
        VRNBeginModalAlert("Remove page?", "Remove", "Cancel", QString(), "RemovePage", 1000,
                           record());
        EXPECT_TRUE(user.shown.isEmpty()) << "a suppressed alert was shown";
        EXPECT_EQ(answers, (QList<int>{1001, 1000})) << "answered before the call returned";

        // The reset takes effect at once: the same call shows the alert again, and the count of
        // one below is from this third call.
        VRNAppKit::resetAlertsAndWarnings(*defaults);
        VRNBeginModalAlert("Remove page?", "Remove", "Cancel", QString(), "RemovePage", 1000,
                           record());
        EXPECT_EQ(user.shown.size(), 1);
    }
}

TEST_F(AlertSuppressionTest, WithoutIdentifierNoCheckBoxAndNothingRecorded)
{
    ScriptedUser user(1000, true);
    VRNBeginModalAlert("Note", "OK", QString(), QString(), QString(), 1000, record());
    ASSERT_EQ(user.shown.size(), 1);
    EXPECT_FALSE(user.shown[0].checkBox);
    // The null titles for the second and third button add no buttons.
    EXPECT_EQ(user.shown[0].buttons, QStringList{"OK"});
    EXPECT_TRUE(user.shown[0].informative.isEmpty());
    EXPECT_TRUE(
        defaults->dictionaryForKey(VRNAppKitSuppressedAlertsIdentifierDictionary).isEmpty());
}

TEST_F(AlertSuppressionTest, SheetAnswersOnALaterTurnModalBeforeReturning)
{
    ScriptedUser user(1002);
    QWidget window;
    VRNBeginAlertSheet("Reload media?", "Reload", "Cancel", "Skip", &window, "Reload", 1000,
                       record(), QStringLiteral("%1 files changed.").arg(3));
    // The completion handler has to wait for the event loop, so callers can finish their own setup
    // after starting a sheet.
    EXPECT_TRUE(answers.isEmpty()) << "a sheet must not end before the call returns";
    testsupport::spinEventLoop();
    EXPECT_EQ(answers, QList<int>{1002});
    ASSERT_EQ(user.shown.size(), 1);
    EXPECT_EQ(user.shown[0].buttons, (QStringList{"Reload", "Cancel", "Skip"}));
    EXPECT_EQ(user.shown[0].informative, "3 files changed.");

    // The event loop is not run after this call, so the second 1002 must already be there when it
    // returns. The default answer 0 stays unused because the alert is shown.
    VRNBeginAlertSheet("Reload media?", "Reload", "Cancel", QString(), nullptr, QString(), 0,
                       record());
    EXPECT_EQ(answers, (QList<int>{1002, 1002})) << "without a window the alert is modal";
}

TEST_F(AlertSuppressionTest, ARunnerRefusesAnotherAlert)
{
    // A runner belongs to the alert it was made with. Being told that a different alert ended
    // raises an assertion, and the completion handler is not called.
    auto runner = std::make_shared<VRNAlertSheetCompletionHandlerRunner>(
        std::make_shared<platform::Alert>(), QString(), 0, record());
    EXPECT_THROW(runner->alertDidEnd(std::make_shared<platform::Alert>(), 1000),
                 platform::AssertionFailure);
    EXPECT_TRUE(answers.isEmpty());
}

} // namespace
