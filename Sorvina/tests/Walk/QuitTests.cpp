#include "ProgramScript.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

// How the program ends after what a user did: the real program under a
// window manager, quit with Ctrl+Q. It ends by itself with status 0, leaves
// no crash report for the next launch and prints nothing on its way out.

namespace {

using programscript::Prelude;

// Shell functions of the quitting walks, after the prelude. in_new_document
// starts the program under a window manager with a new document, its window
// focused and its centre in cx, cy; quit_and_look quits from the window
// named $1, waits for the program's end and echoes its exit status, and
// NO-CRASH-REPORT when it left no report for the next launch.
const QString QuitSteps = QStringLiteral(R"SH(
        untitled_window() {
            w=$(named "$1") || return 1
            xdotool windowmove --sync $w 330 0 >/dev/null 2>&1
            focus $w || return 1
            geometry $w
            cx=$(( X + WIDTH / 2 )); cy=$(( Y + HEIGHT / 2 ))
        }
        in_new_document() {
            start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
            rm -rf "$XDG_STATE_HOME/Sorvina/SavedState"
            start_with_new_document "$1"
            untitled_window Untitled || { echo "NO-FOCUS-UNTITLED"; exit 4; }
            caught_up || { echo "NOT-CAUGHT-UP"; exit 4; }
            echo "NEW-DOCUMENT"
        }
        quit_and_look() {
            quit "$1" || { echo "STILL-RUNNING"; exit 20; }
            wait $pid
            echo "EXIT $?"
            pid=0
            reports=$(find "${XDG_DATA_HOME:-$HOME/.local/share}" -path '*/CrashReports/*' -type f 2>/dev/null)
            [ -n "$reports" ] || echo "NO-CRASH-REPORT"
        }
)SH");

bool quitToolsPresent()
{
    return testsupport::haveProgram("xdotool") && testsupport::haveProgram("openbox");
}

// The script ran to its end, printed each step, and the program ended
// cleanly and quietly.
void expectCleanEnd(const programscript::Run &run, std::initializer_list<const char *> steps)
{
    EXPECT_EQ(run.code, 0) << run.report;
    for (const char *step : steps)
        EXPECT_TRUE(run.out.contains(step)) << step << "\n" << run.report;
    EXPECT_TRUE(run.out.contains("EXIT 0")) << run.report;
    EXPECT_TRUE(run.out.contains("NO-CRASH-REPORT")) << run.report;
    const QStringList noise = programscript::unexpectedOutput(run.programLog);
    EXPECT_TRUE(noise.isEmpty()) << "the program printed:\n" << noise.join('\n').toStdString();
}

} // namespace

// File > Export…: the Format pop-up opened and PNG chosen in it, the panel
// cancelled; then Ctrl+Q. The panel's controls, kept for the next export, go
// while the window system is still there.
TEST(Quit, AfterTheExportPanelsFormatWasChosenTheProgramEndsCleanly)
{
    if (!quitToolsPresent())
        GTEST_SKIP() << "needs xdotool and openbox";
    const QString script = Prelude + QuitSteps + QStringLiteral(R"SH(
        in_new_document "$1"
        xdotool key --clearmodifiers alt+f; sleep 0.5
        xdotool key --clearmodifiers x
        wait_for $window_wait named Export >/dev/null || { echo "NO-EXPORT-PANEL"; exit 5; }
        p=$(named Export)
        focus $p || { echo "NO-FOCUS-EXPORT-PANEL"; exit 5; }
        caught_up || { echo "PANEL-NOT-CAUGHT-UP"; exit 5; }
        geometry $p
        # The Format pop-up, first of the accessory's controls, opened with a
        # click: its list is a window of its own, where typing finds PNG.
        before=$(ids)
        xdotool mousemove $(( X + 346 )) $(( Y + HEIGHT - 277 )) click 1
        wait_for $window_wait newer "$before" >/dev/null || { echo "NO-FORMAT-LIST"; exit 6; }
        echo "FORMATS-SHOWN"
        xdotool type --delay 50 PN
        xdotool key --clearmodifiers Return
        list_gone() { ! newer "$before" >/dev/null; }
        wait_for $window_wait list_gone || { echo "FORMAT-LIST-STAYS"; exit 6; }
        caught_up || { echo "NOT-CAUGHT-UP-FORMAT"; exit 6; }
        echo "PNG-CHOSEN"
        [ -z "$shot" ] || import -window $p "$shot" 2>/dev/null
        xdotool key --clearmodifiers Escape
        wait_for $window_wait gone Export || { echo "EXPORT-PANEL-STAYS"; exit 7; }
        echo "CANCELLED"
        quit_and_look Untitled
    )SH");
    const auto run = programscript::runOnXServer(
        script, {QString(), testsupport::screenshotPath("quit-export-format.png")}, 600000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectCleanEnd(*run, {"NEW-DOCUMENT", "FORMATS-SHOWN", "PNG-CHOSEN", "CANCELLED"});
}

// A misspelled word typed into a text frame, Ignore Spelling chosen from its
// context menu, the document saved with the word kept as ignored; then
// Ctrl+Q. The document goes before the checker's record of ignored words.
TEST(Quit, AfterIgnoreSpellingASavedDocumentEndsCleanly)
{
    if (!quitToolsPresent())
        GTEST_SKIP() << "needs xdotool and openbox";
    const QString document = testsupport::temporaryFolder() + "/Ignored.sorvina";
    const QString script = Prelude + QuitSteps + QStringLiteral(R"SH(
        in_new_document "$1"
        xdotool key t; sleep 0.5
        drag $(( cx - 150 )) $(( cy - 100 )) $(( cx + 100 )) $(( cy + 20 ))
        xdotool type --delay 20 "Qzxvbkw "
        caught_up || { echo "NOT-CAUGHT-UP-TYPING"; exit 5; }
        sleep 1
        echo "TYPED"
        # The word's context menu: no guesses, then Ignore Spelling.
        before=$(ids)
        xdotool mousemove $(( cx - 125 )) $(( cy - 93 )) click 3
        wait_for $window_wait newer "$before" >/dev/null || { echo "NO-CONTEXT-MENU"; exit 6; }
        [ -z "$shot" ] || import -window root "$shot" 2>/dev/null
        xdotool key --clearmodifiers Down Return
        caught_up || { echo "NOT-CAUGHT-UP-MENU"; exit 6; }
        xdotool key Escape; sleep 0.5
        echo "IGNORED"
        save_as
        wait_for $window_wait named Ignored >/dev/null || { echo "NOT-RENAMED"; exit 7; }
        echo "SAVED"
        quit_and_look Ignored
    )SH");
    const auto run = programscript::runOnXServer(
        script, {document, testsupport::screenshotPath("quit-ignore-spelling.png")}, 600000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectCleanEnd(*run, {"NEW-DOCUMENT", "TYPED", "IGNORED", "SAVED"});
    // The document keeps the word among those it was told to ignore.
    EXPECT_EQ(testsupport::plistlibEval(
                  document + "/Contents/Resources/content.qdk",
                  "any(isinstance(o, dict) and 'Qzxvbkw' in o.get('_ignoredWords', []) "
                  "for o in plist['$objects'])"),
              QStringLiteral("True"));
}
