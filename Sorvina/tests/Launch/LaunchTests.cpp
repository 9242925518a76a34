#include "ProgramScript.h"
#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace {

const QString programPath = QStringLiteral(SORVINA_TREE_DIR "/bin/Sorvina");

using programscript::Prelude;

std::optional<programscript::Run> runOnXServer(const QString &script, const QStringList &extra,
                                               int timeoutMs)
{
    return programscript::runOnXServer(script, extra, timeoutMs);
}

// Shell functions of the launches that save a document and start again, on
// top of the Prelude's. autosave_after sets the program's autosaving delay
// to $1 seconds; new_document_saved_as makes a new document and saves it as
// $doc, whose window is then titled $1; type_in_new_text_frame draws a text
// frame around the centre (cx, cy) and types $1 into it; question gives the
// window of a question the program asks: neither a window titled $1 nor a
// panel; restore_offered waits for the offer of the unsaved changes of the
// document titled $1 at a launch and focuses it, restore takes it (the
// default button) and waits for the document's window; save_holding saves
// the document titled $2 with the keyboard and waits until its file holds
// $1; saved_quit_and_launched saves the focused untitled document as $doc,
// whose window is then titled $1, quits and launches the program again
// until it shows that window (with windows kept at quit). user_default sets
// a user default before a launch; keep_windows the choice to keep windows.
const QString Restarts = QStringLiteral(R"SH(
        # The user default $1 set to $2 (a Python value) before a launch.
        user_default() {
            local config="${XDG_CONFIG_HOME:-$HOME/.config}/Sorvina"
            mkdir -p "$config"
            python3 - "$config/org.vrn.sorvina.plist" "$1" "$2" <<'PY'
import ast, os, plistlib, sys
path = sys.argv[1]
values = {}
if os.path.exists(path):
    with open(path, 'rb') as f:
        values = plistlib.load(f)
values[sys.argv[2]] = ast.literal_eval(sys.argv[3])
with open(path, 'wb') as f:
    plistlib.dump(values, f)
PY
        }
        autosave_after() { user_default SorvinaAutosavingDelay "$1"; }
        # The user's choice to keep windows at quit: True or False.
        keep_windows() { user_default NSQuitAlwaysKeepsWindows "$1"; }
        new_document_saved_as() {
            start_with_new_document "$log"
            focus $(named Untitled) || { echo "NO-FOCUS-UNTITLED"; exit 4; }
            save_as
            wait_for $window_wait named "$1" >/dev/null || { echo "NOT-RENAMED"; exit 6; }
        }
        type_in_new_text_frame() {
            xdotool key t; sleep 0.5
            drag $((cx - 150)) $((cy - 100)) $((cx + 100)) $((cy + 20))
            xdotool type --delay 20 "$1"
            caught_up || { echo "NOT-CAUGHT-UP-TYPING"; exit 7; }
        }
        question() {
            for q in $(ids); do
                case "$(xdotool getwindowname $q 2>/dev/null)" in
                    "$1"* | Tools | Inspector*) ;;
                    *) echo $q; return 0 ;;
                esac
            done
            return 1
        }
        no_question() { ! question "$1" >/dev/null; }
        restore_offered() {
            wait_for $launch_wait question "$1" >/dev/null || { echo "NOT-OFFERED"; exit 9; }
            focus $(question "$1") || { echo "NO-FOCUS-QUESTION"; exit 9; }
        }
        restore() {
            xdotool key --clearmodifiers Return
            wait_for $launch_wait named "$1" >/dev/null || { echo "NOT-RESTORED"; exit 10; }
        }
        saved_quit_and_launched() {
            save_as
            wait_for $window_wait named "$1" >/dev/null || { echo "NOT-RENAMED"; exit 6; }
            echo "SAVED"
            quit "$1" || { echo "STILL-RUNNING"; exit 7; }
            echo "QUIT"
            "$prog" 2>>"$log" & pid=$!
            wait_for $launch_wait named "$1" >/dev/null || { echo "NOT-RESTORED"; exit 8; }
        }
        save_holding() {
            focus $(named "$2") || { echo "NO-FOCUS-RESTORED"; exit 11; }
            xdotool key --clearmodifiers ctrl+s
            holding=$1
            saved() { grep -q "$holding" "$doc/Contents/Resources/content.qdk"; }
            wait_for $window_wait saved || { echo "NOT-SAVED"; exit 11; }
            echo "SAVED"
        }
)SH");

// The script ran to its end and printed each of the steps.
void expectSteps(const programscript::Run &run, std::initializer_list<const char *> steps)
{
    EXPECT_EQ(run.code, 0) << run.report;
    for (const char *step : steps)
        EXPECT_TRUE(run.out.contains(step)) << step << "\n" << run.report;
}

} // namespace

// The program starts from its runnable tree, loads every plug-in it ships
// through the plug-in list and keeps running with its main window.
TEST(Launch, LoadsTheShippedPlugInsAndKeepsRunning)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("SORVINA_TREE"); // the program finds its tree from its own location
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(programPath, {});
    ASSERT_TRUE(program.waitForStarted());
    QString output;
    for (int i = 0; i < 600 && !output.contains("Loaded plug-ins"); ++i) {
        program.waitForReadyRead(100);
        output += QString::fromUtf8(program.readAllStandardError());
    }
    // Still running: the event loop waits for the user.
    EXPECT_FALSE(program.waitForFinished(500)) << output.toStdString();
    program.kill();
    program.waitForFinished();
    output += QString::fromUtf8(program.readAllStandardError());
    for (const char *plugIn : {"VRNStandardLayoutViewPlugIn", "VRNStockShapeListsPlugIn",
                               "StockStrokeStylesPlugIn", "VRNHyphenatorPlugIn", "AlbarindPlugIn"})
        EXPECT_TRUE(output.contains(plugIn)) << plugIn << " not loaded:\n" << output.toStdString();
    EXPECT_FALSE(output.contains("Number of errors tacked")) << output.toStdString();
}

// The real program on a real X server, driven as a person would with the
// keyboard through xdotool: the Help menu opens, About Sorvina shows its panel,
// the panel closes when the welcome window is brought back to the front, and
// File > Quit ends the program cleanly. Every wait is bounded and polls for
// what it waits for.
TEST(Launch, OnARealScreenAMenuCommandRunsAndItsWindowCloses)
{
    if (!testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "needs xdotool";
    const QString script = QStringLiteral(R"SH(
        set -u
        export QT_QPA_PLATFORM=xcb
        unset SORVINA_TREE
        "$0" 2>"$1" &
        pid=$!
        trap 'kill $pid 2>/dev/null' EXIT
        # A sanitized build on a busy machine can take minutes to start.
        launch_wait=240
        # Polls a condition every 50 ms for up to $1 seconds.
        wait_for() {
            local deadline=$(( $(date +%s%N) + $1 * 1000000000 )); shift
            until "$@"; do
                [ "$(date +%s%N)" -lt "$deadline" ] || return 1
                [ "$1" = ended ] || kill -0 $pid 2>/dev/null || return 1
                sleep 0.05
            done
        }
)SH") + programscript::WindowIds +
                           QStringLiteral(R"SH(
        visible() { ids | grep -qx "$1"; }
        hidden() { ! visible "$1"; }
        # The visible window named exactly $1 (other windows of the program
        # may carry its name in their class).
        named() {
            for w in $(ids); do
                # A document window adds its editor's title: "Untitled - Pages".
                case "$(xdotool getwindowname $w 2>/dev/null)" in
                    "$1" | "$1 - "*) echo $w; return 0 ;;
                esac
            done
            return 1
        }
        # Visible windows that were not there when $1 was taken.
        newer() { comm -13 <(echo "$1") <(ids) | grep .; }
        ended() { ! kill -0 $pid 2>/dev/null; }
        focus() {
            timeout 20 xdotool windowfocus --sync $1 >/dev/null 2>&1
            wait_for 20 test "$(xdotool getwindowfocus)" = "$1"
        }
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WINDOW"; exit 3; }
        wid=$(named Sorvina)
        echo "WINDOW $(xdotool getwindowname $wid)"
        focus $wid || { echo "NO-FOCUS"; exit 3; }
        base=$(ids)
        # The Help menu, by its mnemonic: its popup is a window of its own.
        xdotool key --clearmodifiers alt+h
        wait_for 20 newer "$base" >/dev/null || { echo "NO-MENU"; exit 4; }
        menu=$(newer "$base")
        echo "MENU OPEN"
        # About Sorvina, by its mnemonic: the menu closes, the panel opens.
        xdotool key --clearmodifiers a
        about_open() { hidden "$menu" && newer "$base" >/dev/null; }
        wait_for 20 about_open || { echo "NO-ABOUT"; exit 5; }
        about=$(newer "$base" | head -1)
        echo "ABOUT SHOWN"
        # Back to the welcome window: the about panel closes as it loses the key.
        focus $wid || { echo "NO-FOCUS-BACK"; exit 6; }
        wait_for 20 hidden "$about" || { echo "ABOUT-STAYS"; exit 6; }
        echo "ABOUT CLOSED"
        # File > Quit Sorvina: the program ends.
        base=$(ids)
        xdotool key --clearmodifiers alt+f
        wait_for 20 newer "$base" >/dev/null || { echo "NO-FILE-MENU"; exit 7; }
        xdotool key --clearmodifiers q
        wait_for 30 ended || { echo "STILL-RUNNING"; exit 8; }
        trap - EXIT
        wait $pid
        echo "EXIT $?"
    )SH");
    const auto run = runOnXServer(script, {}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    std::printf("%s", qPrintable(run->out));
    expectSteps(*run, {"WINDOW Sorvina", "MENU OPEN", "ABOUT SHOWN", "ABOUT CLOSED", "EXIT 0"});
}

// A document made in the real program on a real X server: File > New runs
// the new-document assistant, whose Create (Return) shows an untitled
// document of the default domain, File > Save writes its
// package through the save panel, quitting saves the default styles; with
// windows kept at quit the next launch restores the document's window from
// the package; with them no longer kept the launch after brings nothing back
// but the welcome window, whose File > Open reopens it.
TEST(Launch, ADocumentIsMadeSavedAndReopenedInTheRunningProgram)
{
    if (!testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "needs xdotool";
    const QString folder = testsupport::temporaryFolder();
    const QString document = folder + "/Brochure.sorvina";
    const QString screenshot = testsupport::screenshotPath("launch-document-reopened.png");
    const QString script = Prelude + Restarts + QStringLiteral(R"SH(
        # Settings of this test alone.
        export XDG_CONFIG_HOME=$(mktemp -d)
        keep_windows True
        start_with_new_document "$1"
        echo "UNTITLED SHOWN"
        focus $(named Untitled) || { echo "NO-FOCUS-UNTITLED"; exit 4; }
        saved_quit_and_launched Brochure
        echo "RESTORED"
        quit Brochure || { echo "STILL-RUNNING-AGAIN"; exit 8; }
        keep_windows False
        "$prog" 2>>"$1" & pid=$!
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME-AGAIN"; exit 9; }
        named Brochure >/dev/null && { echo "RESTORED-UNKEPT"; exit 9; }
        focus $(named Sorvina) || { echo "NO-FOCUS-AGAIN"; exit 9; }
        xdotool key --clearmodifiers ctrl+o
        wait_for $window_wait named Open >/dev/null || { echo "NO-OPEN-PANEL"; exit 10; }
        focus $(named Open) || { echo "NO-FOCUS-OPEN"; exit 10; }
        # The panel sets up its name field as it opens: what is typed
        # goes in once it has handled that.
        caught_up || { echo "OPEN-PANEL-NOT-CAUGHT-UP"; exit 10; }
        xdotool type --delay 10 "$doc"
        panel_return Open || { echo "OPEN-PANEL-STAYS"; exit 11; }
        wait_for $window_wait named Brochure >/dev/null || { echo "NOT-OPENED"; exit 11; }
        echo "REOPENED"
        import -window root "$shot" 2>/dev/null
        quit Brochure || { echo "STILL-RUNNING-AT-END"; exit 12; }
        trap - EXIT
        echo "DONE"
    )SH");
    const auto run = runOnXServer(script, {document, screenshot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectSteps(*run, {"UNTITLED SHOWN", "SAVED", "QUIT", "RESTORED", "REOPENED", "DONE"});
    // The package holds the document the program made, in the current layout.
    EXPECT_EQ(
        testsupport::plistlibEval(document + "/Contents/Resources/content.qdk", "classname(root)"),
        QStringLiteral("KPLDoc"));
    EXPECT_TRUE(QFile::exists(document + "/Contents/Info.plist"));
    // Quitting saved the default styles in the user's support folder.
    EXPECT_TRUE(
        QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Sorvina/DefaultStyles.data"))
        << run->report;
}

// Driven by events alone: a new document gets a text frame drawn with the
// text tool and two typed paragraphs (one with a letter off the keyboard),
// a rectangle drawn with the shape tool and moved with the select
// tool, a star from the shape list turned in the inspector; it is saved, the
// program quits, and the next start shows the same document again.
TEST(Launch, ADocumentDrawnAndTypedByEventsComesBackTheSame)
{
    if (!testsupport::haveProgram("xdotool") || !testsupport::haveProgram("import"))
        GTEST_SKIP() << "needs xdotool and ImageMagick";
    const QString folder = testsupport::temporaryFolder();
    const QString document = folder + "/Drawn.sorvina";
    const QString before = testsupport::screenshotPath("launch-drawn-before.png");
    const QString after = testsupport::screenshotPath("launch-drawn-reopened.png");
    const QString script = Prelude + Restarts + QStringLiteral(R"SH(
        before=$4
        # A drag in a window of the program as a hand makes it: press, held
        # past the drag-start delay once the program has taken the press,
        # eight steps, release; returns once the program has taken the release.
        drag() {
            local pressed
            xdotool mousemove $1 $2
            pressed=$(taken_time)
            xdotool mousedown 1
            wait_for $launch_wait taken_after $pressed || return 1
            sleep 0.3
            for i in 1 2 3 4 5 6 7 8; do
                xdotool mousemove $(( $1 + ($3 - $1) * i / 8 )) $(( $2 + ($4 - $2) * i / 8 ))
                sleep 0.08
            done
            xdotool mouseup 1
            caught_up
        }
        # Settings of this test alone.
        export XDG_CONFIG_HOME=$(mktemp -d)
        keep_windows True
        start_with_new_document "$1"
        w=$(named Untitled)
        focus $w || { echo "NO-FOCUS-UNTITLED"; exit 4; }
        caught_up || { echo "NOT-CAUGHT-UP"; exit 4; }
        eval $(xdotool getwindowgeometry --shell $w)
        cx=$(( X + WIDTH / 2 )); cy=$(( Y + HEIGHT / 2 ))
        xdotool key t
        drag $((cx - 150)) $((cy - 200)) $((cx + 100)) $((cy - 60))
        xdotool type --delay 20 "First paragraph of text"
        xdotool key Return
        xdotool type --delay 20 "Second paragraph, Caf"
        # A letter no key of the keyboard carries: xdotool lends it a key for
        # the moment it types it (its delay), and the program must read the
        # press while the key is lent, or it reads another letter. The lend
        # is held until the program has caught up with the press (a busy
        # machine can take seconds), then let go.
        caught_up || { echo "NOT-CAUGHT-UP-TYPING"; exit 4; }
        xdotool type --delay 60000 "é" & lender=$!
        caught_up
        kill $lender 2>/dev/null; wait $lender 2>/dev/null
        xdotool key Escape
        xdotool key m
        drag $((cx - 150)) $((cy + 20)) $((cx - 40)) $((cy + 120))
        xdotool key v
        drag $((cx - 95)) $((cy + 70)) $((cx + 20)) $((cy + 110))
        # The star from the shape tool's list in the tool box (the fourth row,
        # below the transformation tools): a held press opens the list, Up goes
        # to its last entry.
        tools=$(named Tools) || { echo "NO-TOOLS"; exit 5; }
        eval $(xdotool getwindowgeometry --shell $tools)
        xdotool windowraise $tools
        xdotool mousemove $((X + 42)) $((Y + 107))
        pressed=$(taken_time)
        shown=$(ids)
        xdotool mousedown 1
        # Held until the list is shown, however long the program takes.
        wait_for 60 taken_after $pressed || { echo "NO-PRESS-ON-TOOLS"; exit 5; }
        wait_for $window_wait newer "$shown" >/dev/null || { echo "NO-TOOL-LIST"; exit 5; }
        xdotool mouseup 1
        caught_up 60
        xdotool key Up Return
        caught_up 60
        focus $w || { echo "NO-FOCUS-BACK"; exit 5; }
        drag $((cx + 60)) $((cy + 20)) $((cx + 180)) $((cy + 140))
        # Turned by 30 degrees in the inspector's geometry pane.
        inspector=$(named Inspector) || { echo "NO-INSPECTOR"; exit 5; }
        eval $(xdotool getwindowgeometry --shell $inspector)
        xdotool windowraise $inspector
        focus $inspector || { echo "NO-FOCUS-INSPECTOR"; exit 5; }
        xdotool mousemove $((X + 197)) $((Y + 147)) click 1
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 20 "30"; xdotool key Return
        caught_up
        focus $w || { echo "NO-FOCUS-AFTER-TURN"; exit 5; }
        xdotool key v
        # Nothing selected, so both pictures show the document alone.
        xdotool mousemove $((cx + 250)) $((cy + 250)) click 1
        # On top of the program's panels (no window manager stacks them).
        xdotool windowraise $w
        caught_up
        settled_shot $w "$before"
        echo "DRAWN"
        saved_quit_and_launched Drawn
        w=$(named Drawn)
        xdotool windowraise $w
        focus $w || { echo "NO-FOCUS-REOPENED"; exit 8; }
        caught_up
        settled_shot $w "$shot"
        echo "REOPENED"
        quit Drawn || { echo "STILL-RUNNING-AT-END"; exit 9; }
        trap - EXIT
        echo "DONE"
    )SH");
    const auto run = runOnXServer(script, {document, after, before}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    const std::string &report = run->report;
    expectSteps(*run, {"DRAWN", "SAVED", "QUIT", "REOPENED", "DONE"});
    // The package holds both paragraphs and the two frames.
    EXPECT_EQ(testsupport::plistlibEval(document + "/Contents/Resources/content.qdk",
                                        "'First paragraph of text' in repr(plist['$objects']), "
                                        "'Second paragraph, Caf\u00e9' in repr(plist['$objects'])"),
              QStringLiteral("True True"));
    // The reopened window shows what was drawn: the same picture, but for
    // the odd pixel of the caret or a cursor.
    const QImage shownBefore = QImage(before).convertToFormat(QImage::Format_RGB32);
    const QImage shownAfter = QImage(after).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shownBefore.isNull()) << report;
    ASSERT_EQ(shownBefore.size(), shownAfter.size()) << report;
    qint64 differing = 0;
    for (int y = 0; y < shownBefore.height(); ++y)
        for (int x = 0; x < shownBefore.width(); ++x) {
            const QRgb a = shownBefore.pixel(x, y), b = shownAfter.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                    std::abs(qBlue(a) - qBlue(b)) >
                96)
                ++differing;
        }
    EXPECT_LT(double(differing) / (shownBefore.width() * shownBefore.height()), 0.005)
        << differing << " pixels differ; see " << before.toStdString() << " and "
        << after.toStdString();
}

// Under a window manager, as a user meets it: what the welcome window starts
// never ends the program. "Open a Document" runs the open panel, and
// cancelled it leaves the welcome window; "Help" keeps the program running;
// the new-document assistant cancelled leaves the welcome window; closing
// the last document window shows the welcome window again; closing the
// welcome window with no document open ends the program.
TEST(Launch, TheWelcomeWindowsChoicesNeverEndTheProgram)
{
    if (!testsupport::haveProgram("xdotool") || !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "needs xdotool and openbox";
    const QString script = Prelude + QStringLiteral(R"SH(
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        launch "$1"
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        welcome_option 2 || { echo "NO-FOCUS"; exit 4; }
        wait_for $window_wait named Open >/dev/null || { echo "NO-OPEN-PANEL"; exit 4; }
        focus $(named Open) || { echo "NO-FOCUS-OPEN"; exit 4; }
        xdotool key --clearmodifiers Escape
        wait_for $window_wait gone Open || { echo "OPEN-PANEL-STAYS"; exit 4; }
        stays 2 || { echo "ENDED-AFTER-OPEN-PANEL"; exit 4; }
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME-AFTER-OPEN-PANEL"; exit 4; }
        echo "OPEN-PANEL-CANCELLED"
        before_help=$(ids)
        welcome_option 3 || { echo "NO-FOCUS-HELP"; exit 5; }
        stays 3 || { echo "ENDED-AFTER-HELP"; exit 5; }
        # Where nothing can show help pages, an alert says so: answer it.
        help_alert=$(comm -13 <(echo "$before_help") <(ids) | head -n 1)
        if [ -n "$help_alert" ]; then
            focus $help_alert || { echo "NO-FOCUS-HELP-ALERT"; exit 5; }
            xdotool key --clearmodifiers Return
            alert_gone() { ! ids | grep -qx "$help_alert"; }
            wait_for 20 alert_gone || { echo "HELP-ALERT-STAYS"; exit 5; }
        fi
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME-AFTER-HELP"; exit 5; }
        echo "HELP-KEPT-RUNNING"
        welcome_option 0 || { echo "NO-FOCUS-NEW"; exit 6; }
        wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 6; }
        focus $(named "New Document") || { echo "NO-FOCUS-ASSISTANT"; exit 6; }
        xdotool key --clearmodifiers Escape
        wait_for $window_wait gone "New Document" || { echo "ASSISTANT-STAYS"; exit 6; }
        stays 2 || { echo "ENDED-AFTER-ASSISTANT"; exit 6; }
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME-AFTER-ASSISTANT"; exit 6; }
        echo "ASSISTANT-CANCELLED"
        welcome_option 0 || { echo "NO-FOCUS-NEW-AGAIN"; exit 7; }
        wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT-AGAIN"; exit 7; }
        focus $(named "New Document") || { echo "NO-FOCUS-ASSISTANT-AGAIN"; exit 7; }
        xdotool key --clearmodifiers Return
        wait_for $window_wait named Untitled >/dev/null || { echo "NO-UNTITLED"; exit 7; }
        focus $(named Untitled) || { echo "NO-FOCUS-UNTITLED"; exit 7; }
        xdotool key --clearmodifiers ctrl+w
        wait_for $window_wait gone Untitled || { echo "UNTITLED-STAYS"; exit 7; }
        stays 2 || { echo "ENDED-AFTER-LAST-DOCUMENT"; exit 7; }
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME-AFTER-LAST-DOCUMENT"; exit 7; }
        echo "LAST-DOCUMENT-CLOSED"
        # The welcome window's close box, through the window manager.
        focus $(named Sorvina) || { echo "NO-FOCUS-WELCOME"; exit 8; }
        xdotool key --clearmodifiers alt+F4
        wait_for 30 ended || { echo "STILL-RUNNING"; exit 8; }
        wait $pid
        echo "EXIT $?"
    )SH");
    const auto run = runOnXServer(script, {}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectSteps(*run, {"OPEN-PANEL-CANCELLED", "HELP-KEPT-RUNNING", "ASSISTANT-CANCELLED",
                       "LAST-DOCUMENT-CLOSED", "EXIT 0"});
}

// Quit with an unsaved change asks first, as closing the window does: Cancel
// keeps the program and the document; Don't Save then ends the program and
// leaves the saved package as it was.
TEST(Launch, QuittingWithUnsavedChangesAsksFirst)
{
    if (!testsupport::haveProgram("xdotool") || !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "needs xdotool and openbox";
    const QString document = testsupport::temporaryFolder() + "/Unsaved.sorvina";
    const QString script = Prelude + Restarts + QStringLiteral(R"SH(
        doc=$2
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        new_document_saved_as Unsaved
        saved=$(stat -c %Y%N "$doc/Contents/Resources/content.qdk")
        w=$(named Unsaved)
        focus $w || { echo "NO-FOCUS-DOCUMENT"; exit 7; }
        xdotool windowmove --sync $w 330 0 >/dev/null 2>&1
        focus $w || { echo "NO-FOCUS-MOVED"; exit 7; }
        geometry $w
        xdotool key m; sleep 0.5
        drag $(( X + WIDTH / 2 - 60 )) $(( Y + HEIGHT / 2 - 60 )) $(( X + WIDTH / 2 + 40 )) $(( Y + HEIGHT / 2 + 40 ))
        xdotool key --clearmodifiers ctrl+q
        wait_for 20 question Unsaved >/dev/null || { echo "NO-QUESTION"; exit 8; }
        running || { echo "ENDED-WITHOUT-ASKING"; exit 8; }
        echo "ASKED"
        focus $(question Unsaved) || { echo "NO-FOCUS-QUESTION"; exit 9; }
        xdotool key --clearmodifiers Escape
        wait_for 20 no_question Unsaved || { echo "QUESTION-STAYS"; exit 9; }
        stays 3 || { echo "ENDED-AFTER-CANCEL"; exit 9; }
        named Unsaved >/dev/null || { echo "DOCUMENT-GONE"; exit 9; }
        echo "CANCEL-KEPT-RUNNING"
        focus $(named Unsaved) || { echo "NO-FOCUS-AGAIN"; exit 10; }
        xdotool key --clearmodifiers ctrl+q
        wait_for 20 question Unsaved >/dev/null || { echo "NO-QUESTION-AGAIN"; exit 10; }
        focus $(question Unsaved) || { echo "NO-FOCUS-QUESTION-AGAIN"; exit 10; }
        # Don't Save: the third button, by its mnemonic-free place.
        xdotool key --clearmodifiers Tab Tab space
        wait_for 30 ended || { echo "STILL-RUNNING"; exit 10; }
        [ "$(stat -c %Y%N "$doc/Contents/Resources/content.qdk")" = "$saved" ] || { echo "SAVED-ANYWAY"; exit 10; }
        echo "DISCARDED-AND-ENDED"
    )SH");
    const auto run = runOnXServer(script, {document}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectSteps(*run, {"ASKED", "CANCEL-KEPT-RUNNING", "DISCARDED-AND-ENDED"});
}

// A crash loses at most the autosave interval: text typed into a saved
// document is autosaved a moment later without touching the document's
// file; the program is killed, and the next launch offers the autosaved
// state, which opens in the document's window and saves into its file.
TEST(Launch, AfterAKillTheNextLaunchOpensTheAutosavedState)
{
    if (!testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "needs xdotool";
    const QString document = testsupport::temporaryFolder() + "/Kept.sorvina";
    const QString screenshot = testsupport::screenshotPath("launch-autosave-restored.png");
    const QString script = Prelude + Restarts + QStringLiteral(R"SH(
        autosaves="${XDG_STATE_HOME:-$HOME/.local/state}/Sorvina/Autosave"
        # Autosave two seconds after an edit.
        autosave_after 2
        new_document_saved_as Kept
        w=$(named Kept)
        focus $w || { echo "NO-FOCUS-DOCUMENT"; exit 6; }
        sleep 1
        eval $(xdotool getwindowgeometry --shell $w)
        cx=$(( X + WIDTH / 2 )); cy=$(( Y + HEIGHT / 2 ))
        type_in_new_text_frame "Words kept by autosave"
        # A slow program may autosave while the words still come in: the
        # copy that counts is the one holding all of them.
        recorded() {
            ls "$autosaves"/*.plist >/dev/null 2>&1 &&
                grep -rqs "Words kept by autosave" "$autosaves"
        }
        wait_for $window_wait recorded || { echo "NOT-AUTOSAVED"; exit 7; }
        # The copy is written with its record; a moment for it to settle.
        sleep 1
        echo "AUTOSAVED"
        kill -9 $pid
        wait_for 20 ended || { echo "NOT-KILLED"; exit 8; }
        grep -q "Words kept by autosave" "$doc/Contents/Resources/content.qdk" && { echo "FILE-CHANGED"; exit 8; }
        echo "KILLED"
        launch "$1"
        restore_offered Kept
        restore Kept
        w=$(named Kept)
        sleep 2
        xdotool windowraise $w; sleep 1
        settled_shot $w "$shot"
        echo "RESTORED"
        save_holding "Words kept by autosave" Kept
        quit Kept || { echo "STILL-RUNNING"; exit 12; }
        ls "$autosaves" 2>/dev/null | grep -q . && { echo "COPY-LEFT"; exit 12; }
        trap - EXIT
        echo "DONE"
    )SH");
    const auto run = runOnXServer(script, {document, screenshot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectSteps(*run, {"AUTOSAVED", "KILLED", "RESTORED", "SAVED", "DONE"});
    // The saved file holds the restored text, for the search services too.
    EXPECT_EQ(testsupport::plistlibEval(document + "/Contents/Resources/metadata.plist",
                                        "repr(plist['kMDItemTextContent'])"),
              QStringLiteral("'Words kept by autosave '"))
        << run->report;
}

// Logging out or shutting down sends SIGTERM: the program keeps what was
// typed since the last autosave (here autosave is an hour away) in an
// autosaved copy and ends by itself; the next launch offers it back as
// after a crash, in one window of the document, and it saves into the file.
TEST(Launch, AfterSIGTERMTheNextLaunchOffersTheUnsavedChanges)
{
    if (!testsupport::haveProgram("xdotool") || !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "needs xdotool and openbox";
    const QString document = testsupport::temporaryFolder() + "/LoggedOut.sorvina";
    const QString screenshot = testsupport::screenshotPath("launch-sigterm-offered.png");
    const QString script = Prelude + Restarts + QStringLiteral(R"SH(
        autosaves="${XDG_STATE_HOME:-$HOME/.local/state}/Sorvina/Autosave"
        autosave_after 3600
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        new_document_saved_as LoggedOut
        w=$(named LoggedOut)
        focus $w || { echo "NO-FOCUS-DOCUMENT"; exit 6; }
        geometry $w
        cx=$(( X + WIDTH / 2 )); cy=$(( Y + HEIGHT / 2 ))
        type_in_new_text_frame "Typed just before logging out"
        grep -rqs "Typed just before" "$autosaves" && { echo "AUTOSAVED-EARLY"; exit 7; }
        echo "TYPED"
        kill -TERM $pid
        wait_for $window_wait ended || { echo "NOT-ENDED"; exit 8; }
        grep -q "Typed just before" "$doc/Contents/Resources/content.qdk" && { echo "FILE-CHANGED"; exit 8; }
        echo "ENDED"
        launch "$1"
        restore_offered LoggedOut
        import -window root "$shot" 2>/dev/null
        echo "OFFERED"
        restore LoggedOut
        # The restored windows of the last run add no second window of it.
        sleep 3
        [ "$(for i in $(ids); do xdotool getwindowname $i; done | grep -c '^LoggedOut')" = 1 ] || { echo "TWO-WINDOWS"; exit 10; }
        echo "RESTORED"
        save_holding "Typed just before" LoggedOut
        quit LoggedOut || { echo "STILL-RUNNING"; exit 12; }
        trap - EXIT
        echo "DONE"
    )SH");
    const auto run = runOnXServer(script, {document, screenshot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectSteps(*run, {"TYPED", "ENDED", "OFFERED", "RESTORED", "SAVED", "DONE"});
}

// A second launch with a document the running program has open: it hands
// the file over and ends; the running program brings the document's one
// window forward with the keyboard, over the window that was in front.
TEST(Launch, ASecondLaunchBringsTheOpenDocumentForward)
{
    if (!testsupport::haveProgram("xdotool") || !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "needs xdotool and openbox";
    const QString document = testsupport::temporaryFolder() + "/Handed.sorvina";
    const QString screenshot = testsupport::screenshotPath("launch-second-launch.png");
    const QString script = Prelude + Restarts + QStringLiteral(R"SH(
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        new_document_saved_as Handed
        handed=$(named Handed)
        # A second document in front of it.
        focus $handed || { echo "NO-FOCUS-HANDED"; exit 5; }
        xdotool key --clearmodifiers ctrl+n
        wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 5; }
        focus $(named "New Document") || { echo "NO-FOCUS-ASSISTANT"; exit 5; }
        xdotool key --clearmodifiers Return
        # The second new document may be counted on from the first.
        second_document() { named Untitled || named "Untitled 2"; }
        wait_for $window_wait second_document >/dev/null || { echo "NO-SECOND-DOCUMENT"; exit 5; }
        focus $(second_document) || { echo "NO-FOCUS-SECOND"; exit 5; }
        echo "TWO-DOCUMENTS"
        "$prog" "$doc" >>"$1" 2>&1 & second=$!
        second_ended() { ! kill -0 $second 2>/dev/null; }
        wait_for $window_wait second_ended || { kill $second; echo "SECOND-STAYS"; exit 6; }
        wait $second; echo "SECOND-EXIT $?"
        in_front() { [ "$(xdotool getwindowfocus)" = "$handed" ]; }
        wait_for $window_wait in_front || { echo "NOT-FORWARD"; exit 7; }
        [ "$(for i in $(ids); do xdotool getwindowname $i; done | grep -c '^Handed')" = 1 ] || { echo "TWO-WINDOWS"; exit 7; }
        sleep 1
        import -window root "$shot" 2>/dev/null
        echo "FORWARD"
        running || { echo "FIRST-ENDED"; exit 8; }
        xdotool key --clearmodifiers ctrl+q
        wait_for 30 ended || { echo "STILL-RUNNING"; exit 9; }
        trap - EXIT
        echo "DONE"
    )SH");
    const auto run = runOnXServer(script, {document, screenshot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectSteps(*run, {"TWO-DOCUMENTS", "SECOND-EXIT 0", "FORWARD", "DONE"});
}

// Files named on the command line, as a file manager's "Open With" hands
// them over, are read together: however many there are, each gets its
// window, no progress window stays, the program answers, and it still ends
// when the session does (SIGTERM).
namespace {

// The counts go to two tests, each within a test's time on a busy machine.
void expectDocumentsNamedTogetherOpen(const QStringList &counts)
{
    if (!testsupport::haveProgram("xdotool") || !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "needs xdotool and openbox";
    const QString document = testsupport::temporaryFolder() + "/Together.sorvina";
    const QString screenshot = testsupport::screenshotPath("launch-documents-together.png");
    const QString script = QStringLiteral("counts='%1'\n").arg(counts.join(' ')) + Prelude +
                           Restarts + QStringLiteral(R"SH(
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        new_document_saved_as Together
        w=$(named Together)
        focus $w || { echo "NO-FOCUS-DOCUMENT"; exit 3; }
        geometry $w
        cx=$(( X + WIDTH / 2 )); cy=$(( Y + HEIGHT / 2 ))
        type_in_new_text_frame "Read along with the others"
        xdotool key Escape
        xdotool key --clearmodifiers ctrl+s
        saved() { grep -q "Read along" "$doc/Contents/Resources/content.qdk"; }
        wait_for $window_wait saved || { echo "NOT-SAVED"; exit 3; }
        quit Together || { echo "STILL-RUNNING"; exit 3; }
        echo "MADE"
        folder=$(dirname "$doc")
        for count in ${counts}; do
            files=()
            for i in $(seq 1 $count); do
                cp -R "$doc" "$folder/Copy $count-$i.sorvina"
                files+=("$folder/Copy $count-$i.sorvina")
            done
            [ -z "${XDG_STATE_HOME:-}" ] || rm -rf "$XDG_STATE_HOME/Sorvina/SavedState"
            "$prog" "${files[@]}" >>"$log" 2>&1 & pid=$!
            all_open() {
                local i
                for i in $(seq 1 $count); do named "Copy $count-$i" >/dev/null || return 1; done
            }
            wait_for $launch_wait all_open || { echo "NOT-ALL-OPEN $count"; exit 4; }
            none_opening() { ! named "Opening Document" >/dev/null; }
            wait_for $window_wait none_opening || { echo "STILL-OPENING $count"; exit 5; }
            focus $(named "Copy $count-$count") || { echo "NO-FOCUS $count"; exit 6; }
            caught_up || { echo "NOT-ANSWERING $count"; exit 6; }
            [ $count != 12 ] || import -window root "$shot" 2>/dev/null
            kill -TERM $pid
            wait_for $window_wait ended || { echo "NOT-ENDED $count"; exit 7; }
            pid=0
            echo "OPENED $count"
        done
        trap - EXIT
        echo "DONE"
    )SH");
    const auto run = runOnXServer(script, {document, screenshot}, 1800000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectSteps(*run, {"MADE", "DONE"});
    for (const QString &count : counts)
        EXPECT_TRUE(run->out.contains("OPENED " + count)) << count.toStdString() << run->report;
    // Nothing but the note of each end the session asked for.
    QStringList unexpected = programscript::unexpectedOutput(run->programLog);
    unexpected.removeIf([](const QString &line) { return line.contains("was asked to end"); });
    EXPECT_TRUE(unexpected.isEmpty()) << run->report;
}

} // namespace

TEST(Launch, OneThreeAndTwelveDocumentsNamedTogetherAllOpen)
{
    expectDocumentsNamedTogetherOpen({"1", "3", "12"});
}

TEST(Launch, TwentyDocumentsNamedTogetherAllOpen)
{
    expectDocumentsNamedTogetherOpen({"20"});
}

// Ctrl+N while the welcome window shows: the new-document assistant comes
// up over it with the keyboard, so Return alone creates the document.
TEST(Launch, CtrlNOverTheWelcomeWindowGivesTheAssistantTheKeyboard)
{
    if (!testsupport::haveProgram("xdotool") || !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "needs xdotool and openbox";
    const QString screenshot = testsupport::screenshotPath("launch-ctrl-n-over-welcome.png");
    const QString script = Prelude + QStringLiteral(R"SH(
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        launch "$1"
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        welcome=$(named Sorvina)
        focus $welcome || { echo "NO-FOCUS-WELCOME"; exit 3; }
        xdotool key --clearmodifiers ctrl+n
        wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 4; }
        assistant=$(named "New Document")
        has_keyboard() { [ "$(xdotool getwindowfocus)" = "$assistant" ]; }
        wait_for $window_wait has_keyboard || { echo "ASSISTANT-WITHOUT-KEYBOARD"; exit 5; }
        # Later in the window manager's stacking list is higher on screen.
        place() {
            xprop -root _NET_CLIENT_LIST_STACKING | tr -s ', ' '\n' | grep -n "^$(printf '0x%x' $1)$" | cut -d: -f1
        }
        above() { [ -n "$(place $assistant)" ] && [ -n "$(place $welcome)" ] && [ "$(place $assistant)" -gt "$(place $welcome)" ]; }
        wait_for $window_wait above || { echo "ASSISTANT-UNDER-WELCOME"; exit 5; }
        sleep 1
        import -window root "$shot" 2>/dev/null
        echo "ASSISTANT-IN-FRONT"
        xdotool key --clearmodifiers Return
        wait_for $window_wait named Untitled >/dev/null || { echo "NOT-CREATED"; exit 6; }
        echo "CREATED"
        quit Untitled || { echo "STILL-RUNNING"; exit 7; }
        trap - EXIT
        echo "DONE"
    )SH");
    const auto run = runOnXServer(script, {QString(), screenshot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectSteps(*run, {"ASSISTANT-IN-FRONT", "CREATED", "DONE"});
}

// A crash of the last run is offered at the next launch in front of the
// welcome window, with the keyboard; declined, the welcome window is there
// to work with.
TEST(Launch, TheOfferOfACrashReportStandsInFrontOfTheWelcomeWindow)
{
    if (!testsupport::haveProgram("xdotool") || !testsupport::haveProgram("openbox") ||
        !testsupport::haveProgram("xprop"))
        GTEST_SKIP() << "needs xdotool, openbox and xprop";
    const QString screenshot = testsupport::screenshotPath("launch-crash-report-offered.png");
    const QString script = Prelude + QStringLiteral(R"SH(
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        # The report the last run left as it crashed.
        reports="${XDG_DATA_HOME:-$HOME/.local/share}/Sorvina/CrashReports"
        mkdir -p "$reports"
        printf 'Sorvina crash report\nSignal: SIGSEGV (11)\nStack:\n0 sorvina\n' \
            >"$reports/PendingCrashReport.txt"
        launch "$1"
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        wait_for $launch_wait named "Crash Report" >/dev/null || { echo "NO-OFFER"; exit 3; }
        welcome=$(named Sorvina); offer=$(named "Crash Report")
        place() {
            xprop -root _NET_CLIENT_LIST_STACKING | tr -s ', ' '\n' | grep -n "^$(printf '0x%x' $1)$" | cut -d: -f1
        }
        above() { [ -n "$(place $offer)" ] && [ -n "$(place $welcome)" ] && [ "$(place $offer)" -gt "$(place $welcome)" ]; }
        has_keyboard() { [ "$(xdotool getwindowfocus)" = "$offer" ]; }
        wait_for $window_wait above || { echo "OFFER-UNDER-WELCOME"; exit 4; }
        wait_for $window_wait has_keyboard || { echo "OFFER-WITHOUT-KEYBOARD"; exit 4; }
        sleep 1
        import -window root "$shot" 2>/dev/null
        echo "OFFER-IN-FRONT"
        # Don't Send.
        xdotool key --clearmodifiers Escape
        wait_for $window_wait gone "Crash Report" || { echo "OFFER-STAYS"; exit 5; }
        named Sorvina >/dev/null || { echo "NO-WELCOME-AFTER"; exit 5; }
        echo "DECLINED"
        quit Sorvina || { echo "STILL-RUNNING"; exit 6; }
        trap - EXIT
        echo "DONE"
    )SH");
    const auto run = runOnXServer(script, {QString(), screenshot}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectSteps(*run, {"OFFER-IN-FRONT", "DECLINED", "DONE"});
}

// A second launch while nothing is open (the panels in front, the welcome
// window behind them) is a reopen: the welcome window comes forward with
// the keyboard, where New, Open and Quit are at hand.
TEST(Launch, ASecondLaunchWithNothingOpenBringsTheWelcomeWindow)
{
    if (!testsupport::haveProgram("xdotool") || !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "needs xdotool and openbox";
    const QString script = Prelude + QStringLiteral(R"SH(
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        launch "$1"
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
        welcome=$(named Sorvina)
        wait_for $window_wait named Inspector >/dev/null || { echo "NO-INSPECTOR"; exit 3; }
        inspector=$(named Inspector)
        focus $inspector || { echo "NO-FOCUS-INSPECTOR"; exit 4; }
        echo "PANEL-IN-FRONT"
        "$prog" >>"$1" 2>&1 & second=$!
        second_ended() { ! kill -0 $second 2>/dev/null; }
        wait_for $window_wait second_ended || { kill $second; echo "SECOND-STAYS"; exit 5; }
        has_keyboard() { [ "$(xdotool getwindowfocus)" = "$welcome" ]; }
        wait_for $window_wait has_keyboard || { echo "WELCOME-NOT-FORWARD"; exit 6; }
        echo "WELCOME-FORWARD"
        quit Sorvina || { echo "STILL-RUNNING"; exit 7; }
        trap - EXIT
        echo "DONE"
    )SH");
    const auto run = runOnXServer(script, {}, 900000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    expectSteps(*run, {"PANEL-IN-FRONT", "WELCOME-FORWARD", "DONE"});
}
