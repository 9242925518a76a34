/*
 * Runs bash scripts that drive the program on an X server and sorts what the program printed. The
 * caller puts the script together, Prelude included: runOnXServer adds only a few variable
 * settings in front, chooses the X server and gathers exit code, script output and program log in
 * a Run. Inside a script the shell functions share state: launch sets pid, which ids, ended and
 * the exit trap read, and start_window_manager sets wm, which decides how focus works. So a script
 * launches the program before it asks for windows. unexpectedOutput then takes the programLog of a
 * finished run.
 */
#include "ProgramScript.h"

#include "SanitizedWaits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

namespace programscript {

namespace {

// The build supplies SORVINA_TREE_DIR as a string literal, which the compiler joins to the rest of
// the path. Scripts see the result as $0.
const QString programPath = QStringLiteral(SORVINA_TREE_DIR "/bin/Sorvina");

} // namespace

// ids lists the program's shown windows. xdotool walks every window of the
// display and dies with an X error when one of them is destroyed under it,
// answering nothing: a window closing anywhere (a dialog the program ends)
// would make every window of the program look gone for that moment. Such a
// search is asked again.
const QString WindowIds = QStringLiteral(R"SH(
        ids() {
            local out tries=0
            while :; do
                out=$(xdotool search --onlyvisible --pid $pid 2>&1)
                case "$out" in
                    *"X Error"*) tries=$(( tries + 1 )); [ $tries -lt 50 ] || break; sleep 0.05 ;;
                    *) break ;;
                esac
            done
            printf '%s\n' "$out" | sed -n '/^[0-9][0-9]*$/p' | sort
        }
)SH");

// WindowIds must stay defined above this string, which copies it during static initialisation.
// wait_scale and failure_shot come from runOnXServer; both are read with a default because set -u
// would otherwise end a script that lacks them. With wait_scale 5, wait_for 30 waits up to 150
// seconds, wait_for 120 is cut from 600 to launch_wait's 240, and wait_for 300 keeps its 300. The
// exit trap saves $? first, since its next command would overwrite it. welcome_option measures
// from the window's bottom edge, so the menu bar's height does not matter: option 2 is clicked 134
// + 124 = 258 below the content's top.
const QString Prelude = QStringLiteral(R"SH(
        set -u
        export QT_QPA_PLATFORM=xcb
        unset SORVINA_TREE
        prog=$0; log=$1; doc=${2:-}; shot=${3:-}
        pid=0; wm=0
        # A program left running when the script ends is ended and waited
        # for: asked to end, it keeps its unsaved changes in the state
        # folder, and a sanitized build can take a while to do so; the next
        # script would otherwise find them there and be offered them.
        # A script that stops at a step leaves a picture of the screen and
        # names the program's windows, to show what the step met.
        trap 'status=$?
              if [ $status != 0 ] && [ $pid != 0 ] && [ -n "${failure_shot:-}" ]; then
                  import -window root "$failure_shot" 2>/dev/null
                  echo "WINDOWS: $(for i in $(ids); do xdotool getwindowname $i 2>/dev/null; done | paste -sd "|")"
              fi
              [ $pid = 0 ] || { kill $pid 2>/dev/null; wait_for $launch_wait ended; }
              [ $wm = 0 ] || kill $wm 2>/dev/null' EXIT
        # Each script starts without the windows an earlier one left to
        # restore, the autosaved changes of a program it ended (the launch
        # would ask about them first) and the report of a crash it caused.
        [ -z "${XDG_STATE_HOME:-}" ] || rm -rf "$XDG_STATE_HOME/Sorvina/SavedState" \
            "$XDG_STATE_HOME/Sorvina/Autosave"
        [ -z "${XDG_DATA_HOME:-}" ] || find "$XDG_DATA_HOME" -path '*/CrashReports/*' -delete 2>/dev/null
        # A desktop session's private runtime folder.
        export XDG_RUNTIME_DIR=$(mktemp -d)
        chmod 700 "$XDG_RUNTIME_DIR"
        # Each poll starts a few processes (xdotool, date): ten polls a
        # second leave the processor to the program that is waited for. A
        # sanitized build runs several times slower: there a wait grows by
        # wait_scale, up to the longest the program's start may take (a wait
        # that long already is left as it is).
        wait_for() {
            local seconds=$1 scaled=$(( $1 * ${wait_scale:-1} )); shift
            [ $scaled -le $launch_wait ] || scaled=$launch_wait
            [ $scaled -ge $seconds ] || scaled=$seconds
            local deadline=$(( $(date +%s%N) + scaled * 1000000000 ))
            until "$@"; do
                [ "$(date +%s%N)" -lt "$deadline" ] || return 1
                sleep 0.1
            done
        }
        # The program starting, or showing its welcome window again after a
        # window closed, can take minutes when the build is sanitized and the
        # machine busy: what waits for it fails only when it is stuck.
        launch_wait=240
        # A window or panel the program opens, closes or focuses, or a file it
        # writes, in answer to a key or a click: quick on a plain build, but a
        # sanitized one on a busy machine can take far longer than a person
        # would wait.
        window_wait=120
)SH") + WindowIds + QStringLiteral(R"SH(
        # A picture of window $1 in file $2 once its drawing has settled: two
        # pictures a moment apart are the same (or ten seconds have gone).
        settled_shot() {
            local previous="" current i
            for i in $(seq 1 50); do
                current=$(import -window $1 ppm:- 2>/dev/null | md5sum)
                [ "$current" = "$previous" ] && break
                previous=$current
                sleep 0.2
            done
            import -window $1 "$2" 2>/dev/null
        }
        named() {
            for w in $(ids); do
                # A document window adds its editor's title: "Untitled - Pages".
                case "$(xdotool getwindowname $w 2>/dev/null)" in
                    "$1" | "$1 - "*) echo $w; return 0 ;;
                esac
            done
            return 1
        }
        gone() { ! named "$1" >/dev/null; }
        # X, Y, WIDTH and HEIGHT of window $1 on the screen (xdotool's own
        # answer counts a window manager's frame twice).
        geometry() {
            eval $(xwininfo -id $1 2>/dev/null | awk '
                /Absolute upper-left X/ { print "X=" $4 }
                /Absolute upper-left Y/ { print "Y=" $4 }
                /^  Width/ { print "WIDTH=" $2 }
                /^  Height/ { print "HEIGHT=" $2 }')
        }
        # Window $1 focused: a sanitized build on a busy machine can take
        # long to answer the window manager.
        focus() {
            if [ $wm != 0 ]; then
                timeout $window_wait xdotool windowactivate --sync $1 >/dev/null 2>&1
            else
                timeout $window_wait xdotool windowfocus --sync $1 >/dev/null 2>&1
            fi
            wait_for $window_wait test "$(xdotool getwindowfocus)" = "$1"
        }
        running() { kill -0 $pid 2>/dev/null; }
        ended() { ! running; }
        # Still running after $1 seconds.
        stays() { ! wait_for $1 ended; }
        quit() {
            focus $(named "$1") || return 1
            xdotool key --clearmodifiers ctrl+q
            wait_for 30 ended
        }
        # openbox on the display, as on a desktop: windows get frames, focus
        # and stacking from a window manager.
        start_window_manager() {
            openbox --sm-disable >/dev/null 2>&1 & wm=$!
            wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
        }
        # Starts the program, its output going to $1.
        launch() { "$prog" >>"$1" 2>&1 & pid=$!; }
        # Visible windows that were not there when $1 was taken.
        newer() { comm -13 <(echo "$1") <(ids) | grep .; }
        # The latest time of a key or button press the program has taken, in
        # the window system's milliseconds: Qt notes each press's time on the
        # window it went to as it takes the press (on the window that
        # _NET_WM_USER_TIME_WINDOW names, under a window manager).
        taken_time() {
            local w u t latest=0
            for w in $(ids); do
                u=$(xprop -id $w _NET_WM_USER_TIME_WINDOW 2>/dev/null | grep -o '0x[0-9a-f][0-9a-f]*$') || u=$w
                t=$(xprop -id $u _NET_WM_USER_TIME 2>/dev/null | grep -o '[0-9][0-9]*$') || continue
                [ "$t" -le $latest ] || latest=$t
            done
            echo $latest
        }
        taken_after() { [ "$(taken_time)" -gt "$1" ]; }
        # Waits (up to $1 seconds each, $launch_wait by default) until the
        # program has handled every event sent to it so far. A Shift pressed
        # and released queues behind them, and the program notes that press
        # once it reads it; but it reads the events that came together before
        # it handles them, so a second Shift, sent once the first was read,
        # is read only after the first one's company was handled. A window of
        # the program must have the keyboard.
        caught_up() {
            local before i
            for i in 1 2; do
                before=$(taken_time)
                xdotool key shift
                wait_for ${1:-$launch_wait} taken_after $before || return 1
            done
        }
        # A drag as a hand makes it: press, eight steps, release.
        drag() {
            xdotool mousemove $1 $2; sleep 0.3; xdotool mousedown 1; sleep 0.3
            for i in 1 2 3 4 5 6 7 8; do
                xdotool mousemove $(( $1 + ($3 - $1) * i / 8 )) $(( $2 + ($4 - $2) * i / 8 ))
                sleep 0.08
            done
            sleep 0.3; xdotool mouseup 1; sleep 1
        }
        # Clicks start option $1 of the welcome window (0 new document, 1 from
        # a template, 2 open a document, 3 help): the options are 62 points
        # apart below the menu bar, on a content 440 points high.
        welcome_option() {
            local w
            w=$(named Sorvina) || return 1
            focus $w || return 1
            # The window manager may still be placing the window as it
            # shows: its place is read once the program has caught up.
            caught_up || return 1
            geometry $w
            xdotool mousemove $(( X + 184 )) $(( Y + HEIGHT - 440 + 134 + 62 * $1 )) click 1
        }
        # Starts the program (its output going to $1) and makes a new
        # document from the assistant's defaults.
        start_with_new_document() {
            launch "$1"
            wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME"; exit 3; }
            focus $(named Sorvina) || { echo "NO-FOCUS"; exit 3; }
            xdotool key --clearmodifiers ctrl+n
            wait_for $window_wait named "New Document" >/dev/null || { echo "NO-ASSISTANT"; exit 4; }
            focus $(named "New Document") || { echo "NO-FOCUS-ASSISTANT"; exit 4; }
            xdotool key --clearmodifiers Return
            wait_for $window_wait named Untitled >/dev/null || { echo "NO-UNTITLED"; exit 4; }
        }
        # Return in file panel $1 once a path is typed into its name field.
        # The list of completions the panel shows below the field takes a
        # Return of its own, and a slow program (a sanitized build) shows it
        # before the Return comes: Return goes again while the panel stays.
        panel_return() {
            local i
            for i in 1 2 3; do
                xdotool key --clearmodifiers Return
                wait_for 10 gone "$1" && return 0
            done
            return 1
        }
        # Saves the focused untitled document as $doc through the Save As panel.
        save_as() {
            xdotool key --clearmodifiers ctrl+s
            wait_for $window_wait named "Save As" >/dev/null || { echo "NO-SAVE-PANEL"; exit 5; }
            focus $(named "Save As") || { echo "NO-FOCUS-PANEL"; exit 5; }
            # The panel sets up its name field as it opens: what is typed
            # goes in once it has handled that.
            caught_up || { echo "PANEL-NOT-CAUGHT-UP"; exit 5; }
            xdotool key --clearmodifiers ctrl+a
            xdotool type --delay 10 "$doc"
            panel_return "Save As" || { echo "SAVE-PANEL-STAYS"; exit 5; }
            # A sanitized build writes the package slowly on a busy machine.
            wait_for $launch_wait test -f "$doc/Contents/Resources/content.qdk" || { echo "NOT-SAVED"; exit 6; }
        }
)SH");

// An empty result means only that no X server could be had and nothing ran, so a test can tell
// that from a failure. A script that ran and failed still gives a Run, with its exit code and
// whatever it printed. The timeout is handed on as given, with no scaling here, and covers the
// whole script: it has to leave room for the script's own waits, which do grow with the build's
// slowness.
std::optional<Run> runOnXServer(const QString &script, const QStringList &extra, int timeoutMs)
{
    // The script gets this path as $1 and has to direct the program's output there itself. The
    // shell function launch appends to the file, so a program started twice in one script leaves
    // the output of both runs in it.
    const QString log = testsupport::temporaryFolder() + "/program-output.txt";
    // The script's waits for the program grow with this build's slowness.
    QString preamble = QStringLiteral("wait_scale=%1\n").arg(testsupport::waitScale);
    // GoogleTest gives no current test outside a running one, as in a suite's shared set-up.
    // failure_shot then stays unset and the exit trap takes no picture. Otherwise the picture
    // carries the test's name, so that tests do not overwrite each other's: test Opens of suite
    // Panel gets stopped-Panel.Opens.png. The path stands between single quotes in the script and
    // so must not contain one.
    if (const auto *test = ::testing::UnitTest::GetInstance()->current_test_info())
        preamble += QStringLiteral("failure_shot='%1'\n")
                        .arg(testsupport::screenshotPath(
                            QStringLiteral("stopped-%1.%2.png")
                                .arg(QString::fromUtf8(test->test_suite_name()),
                                     QString::fromUtf8(test->name()))));
    // The settings go first because the script's own commands, from Prelude's exit trap to its
    // first wait, read them. Each ends with a line break, which keeps it apart from the script's
    // first line.
    const QString scaledScript = preamble + script;
    // After -c and the script, bash takes the next word as $0 and the one after it as $1. The
    // extra arguments therefore begin at $2, which Prelude names doc, followed by $3, which it
    // names shot.
    QStringList arguments = QStringList{"-c", scaledScript, programPath, log} + extra;
    QString shell = "bash";
    // A display at hand is used only when the test itself runs on it, with QT_QPA_PLATFORM exactly
    // "xcb". With "offscreen", or nothing set, even a valid DISPLAY is passed over, so the
    // script's keys and clicks do not land on the desktop of whoever runs the test.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || qgetenv("DISPLAY").isEmpty()) {
        if (!testsupport::haveProgram("xvfb-run"))
            return std::nullopt;
        // The order matters: bash goes in front of its own arguments first, then xvfb-run's
        // options in front of that, giving xvfb-run -a -s "-screen ..." bash -c SCRIPT PROGRAM
        // LOG. The -a option looks for a free display number, so runs side by side do not collide.
        // The screen settings stay one argument, as -s takes a single string.
        arguments.prepend("bash");
        arguments = QStringList{"-a", "-s", "-screen 0 1280x1024x24"} + arguments;
        shell = "xvfb-run";
    }
    Run run;
    QString err;
    // The script's standard output is kept by itself in run.out, where a test can look for the
    // words the script echoes. Its error output goes into the report alone.
    run.code = testsupport::runProgram(shell, arguments, &run.out, &err, timeoutMs);
    QFile output(log);
    // A log that cannot be opened, as when the script stopped before it launched anything, counts
    // as empty and not as an error.
    run.programLog =
        output.open(QIODevice::ReadOnly) ? QString::fromUtf8(output.readAll()) : QString();
    run.report = (run.out + err + "\nprogram:\n" + run.programLog).toStdString();
    return run;
}

// Keeps the order of the lines, so the result can be shown as it is in a failure message. An empty
// log gives an empty list too: the result alone does not prove that the program ran.
QStringList unexpectedOutput(const QString &programLog)
{
    // The pattern has to cover the whole line. "Sorvina ended" passes, with or without one word
    // and "Sorvina: " before it, as in "12:30:05 Sorvina: Sorvina ended"; "Sorvina ended early"
    // does not.
    static const QRegularExpression normal(
        QStringLiteral("^(\\S+ Sorvina: )?(Loaded plug-ins: .*|Sorvina ended)$"));
    QStringList unexpected;
    // Empty lines are dropped by the split, but a line of spaces alone is not empty and gets
    // reported. Trimming serves the comparison only: a reported line keeps its spaces.
    for (const QString &line : programLog.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!normal.match(line.trimmed()).hasMatch())
            unexpected.append(line);
    return unexpected;
}

} // namespace programscript
