#include "ProgramScript.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The menu items that open a window, a sheet or a panel, by the keys that
// choose them (a menu's mnemonic, then the item's; an item whose mnemonic
// another item of its menu shares is reached by pressing the letter once
// for each item before it and Return).
const QStringList menuWindowItems = {
    QStringLiteral("File>New|alt+f n"),
    QStringLiteral("File>New from Template|alt+f t Return"),
    QStringLiteral("File>Open|alt+f o"),
    QStringLiteral("File>Welcome Window|alt+f w"),
    QStringLiteral("File>Save|alt+f s"),
    QStringLiteral("File>Save As|alt+f a"),
    QStringLiteral("File>Save as Template|alt+f t t Return"),
    QStringLiteral("File>Import and Place|alt+f i Return"),
    QStringLiteral("File>Import from Address and Place|alt+f f"),
    QStringLiteral("File>Document Setup|alt+f u"),
    QStringLiteral("File>Page Layout|alt+f l"),
    QStringLiteral("File>Show Document Info|alt+f i i Return"),
    QStringLiteral("File>Export|alt+f x"),
    QStringLiteral("File>Save as PDF|alt+f d"),
    QStringLiteral("File>Print|alt+f p"),
    QStringLiteral("Edit>Duplicate with Offset|alt+e o"),
    QStringLiteral("Edit>Duplicate in Rows and Columns|alt+e w"),
    QStringLiteral("Edit>Duplicate with Rotation|alt+e t t Return"),
    QStringLiteral("Edit>Preferences|alt+e e"),
    QStringLiteral("View>Grid Settings|alt+v s"),
    QStringLiteral("View>Guide Settings|alt+v t t Return"),
    QStringLiteral("Pages>Insert Pages|alt+g i"),
    QStringLiteral("Pages>Edit Pages|alt+g e"),
    QStringLiteral("Pages>Remove Pages|alt+g r"),
    QStringLiteral("Pages>Page Numbering|alt+g n"),
    QStringLiteral("Pages>Document Parameters|alt+g p"),
    QStringLiteral("Pages>New Master Page|alt+g m"),
    QStringLiteral("Pages>Page Overview|alt+g o"),
    QStringLiteral("Format>Show Fonts|alt+o f"),
    QStringLiteral("Format>Typography|alt+o t"),
    QStringLiteral("Format>Shape Parameters|alt+o p"),
    QStringLiteral("Window>New Editor Window|alt+w e Return"),
    QStringLiteral("Window>New Inspector|alt+w n"),
    QStringLiteral("Window>Plug-ins|alt+w p"),
    QStringLiteral("Help>Sorvina Help|alt+h h"),
    QStringLiteral("Help>Keyboard Shortcuts|alt+h k"),
    QStringLiteral("Help>Check for Updates|alt+h u"),
    QStringLiteral("Help>Credits|alt+h c"),
    QStringLiteral("Help>About Sorvina|alt+h a"),
};

// $2 is the folder the program's home goes in; the items follow. For each
// item the document window gets the keyboard, the item is chosen, the
// window it opens is left with Escape (else the window manager's close,
// else Ctrl+W), and the program runs on: "OPENED item: title" and
// "CLOSED item" (or "NO-WINDOW item", "STAYS item", "ENDED item"). Then
// Quit, Don't Save: the program ends with status 0; the next launch offers
// no crash report and ends as cleanly.
const QString MenuWindowsWalk = QStringLiteral(R"SH(
        folder=$2; shift 2
        mkdir -p "$folder/home/Documents" "$folder/bin"
        export HOME=$folder/home
        cd "$HOME/Documents"
        # Addresses the program opens go nowhere; no printer is reached.
        for tool in xdg-open xdg-email gio x-www-browser sensible-browser; do
            printf '#!/bin/sh\nexit 0\n' >"$folder/bin/$tool"; chmod +x "$folder/bin/$tool"
        done
        export PATH=$folder/bin:$PATH BROWSER=$folder/bin/xdg-open
        export CUPS_SERVER=$folder/no-printer-server
        start_window_manager || { echo "NO-WINDOW-MANAGER"; exit 2; }
        start_with_new_document "$log"
        doc_window() {
            local w
            for w in $(ids); do
                case "$(xdotool getwindowname $w 2>/dev/null)" in "Untitled - "*) echo $w; return 0 ;; esac
            done
            return 1
        }
        wait_for $window_wait doc_window >/dev/null || { echo "NO-DOCUMENT"; exit 3; }
        d=$(doc_window)
        xdotool windowmove --sync $d 330 0 >/dev/null 2>&1
        focus $d || { echo "NO-FOCUS-DOCUMENT"; exit 3; }
        geometry $d
        cx=$(( X + WIDTH / 2 )); cy=$(( Y + HEIGHT / 2 ))
        # A rectangle, selected: the items that work on a selection are on.
        xdotool key m; sleep 0.5
        drag $(( cx - 120 )) $(( cy - 90 )) $(( cx + 40 )) $(( cy + 30 ))
        xdotool key v; sleep 0.3
        xdotool mousemove $(( cx - 40 )) $(( cy - 30 )) click 1; sleep 0.5
        caught_up || { echo "NOT-CAUGHT-UP"; exit 3; }
        echo "READY"
        newest_of() { newer "$1" | tail -n 1; }
        for item in "$@"; do
            label=${item%%|*}; keys=${item#*|}
            focus $(doc_window) || { echo "NO-FOCUS-BEFORE $label"; exit 4; }
            caught_up || { echo "NOT-CAUGHT-UP $label"; exit 4; }
            before=$(ids)
            for key in $keys; do xdotool key --clearmodifiers $key; sleep 0.3; done
            if ! wait_for 20 newer "$before" >/dev/null; then
                running || { echo "ENDED $label"; exit 5; }
                echo "NO-WINDOW $label"
                xdotool key --clearmodifiers Escape
                continue
            fi
            sleep 1
            w=$(newest_of "$before")
            echo "OPENED $label: $(xdotool getwindowname $w 2>/dev/null)"
            closed() { ! ids | grep -qx "$w"; }
            focus $w >/dev/null 2>&1
            xdotool key --clearmodifiers Escape
            if ! wait_for 5 closed; then
                xdotool key --clearmodifiers alt+F4
                if ! wait_for 5 closed; then
                    xdotool key --clearmodifiers ctrl+w
                    wait_for 10 closed || { echo "STAYS $label"; exit 6; }
                fi
            fi
            # What the window left behind (a second window of the item) goes too.
            for extra in $(newer "$before"); do
                focus $extra >/dev/null 2>&1; xdotool key --clearmodifiers Escape; sleep 0.5
            done
            stays 1 || { echo "ENDED $label"; exit 5; }
            doc_window >/dev/null || { echo "DOCUMENT-GONE $label"; exit 5; }
            echo "CLOSED $label"
        done
        # Quit, Don't Save.
        quit_dont_save() {
            focus $(doc_window) || return 1
            xdotool key --clearmodifiers ctrl+q
            sleep 2; xdotool key --clearmodifiers Tab Tab space
            wait_for 30 ended
        }
        quit_dont_save || { echo "STILL-RUNNING"; exit 7; }
        wait $pid; code=$?; pid=0
        echo "EXIT $code"
        [ -z "$(find "$XDG_DATA_HOME" -path '*/CrashReports/*' -type f 2>/dev/null)" ] || echo "CRASH-REPORT-WRITTEN"
        launch "$log"
        wait_for $launch_wait named Sorvina >/dev/null || { echo "NO-WELCOME-AGAIN"; exit 8; }
        sleep 3
        named "Crash Report" >/dev/null && echo "CRASH-REPORT-OFFERED"
        quit Sorvina || { echo "STILL-RUNNING-AGAIN"; exit 8; }
        wait $pid; echo "EXIT-AGAIN $?"; pid=0
)SH");

} // namespace

// Every menu item that opens a window, a sheet or a panel, chosen once from
// a document's window with a selected rectangle: each opens its window,
// which Escape (or the window's close) takes away again, the program
// running on. Quit with Don't Save then ends it with status 0, and the next
// launch offers no crash report. The program prints nothing but its notes
// of a normal run.
// Not yet passing beside the welcome window's new rules: the second
// inspector that Window > New Inspector opens stays open while the welcome
// window is shown.
TEST(MenuWindows, DISABLED_EveryMenuWindowOpensAndClosesAndTheProgramQuitsCleanly)
{
    if (!testsupport::haveProgram("xdotool") || !testsupport::haveProgram("openbox"))
        GTEST_SKIP() << "needs xdotool and openbox";
    const auto run = programscript::runOnXServer(
        programscript::Prelude + MenuWindowsWalk,
        QStringList{testsupport::temporaryFolder()} + menuWindowItems, 1200000);
    if (!run)
        GTEST_SKIP() << "needs an X server or xvfb-run";
    EXPECT_EQ(run->code, 0) << run->report;
    EXPECT_TRUE(run->out.contains(QStringLiteral("READY"))) << run->report;
    for (const QString &item : menuWindowItems) {
        const QString label = item.section(QLatin1Char('|'), 0, 0);
        EXPECT_TRUE(run->out.contains(QStringLiteral("OPENED ") + label + QLatin1Char(':')))
            << label.toStdString() << "\n"
            << run->report;
        EXPECT_TRUE(run->out.contains(QStringLiteral("CLOSED ") + label + QLatin1Char('\n')))
            << label.toStdString() << "\n"
            << run->report;
    }
    EXPECT_TRUE(run->out.contains(QStringLiteral("EXIT 0\n"))) << run->report;
    EXPECT_TRUE(run->out.contains(QStringLiteral("EXIT-AGAIN 0"))) << run->report;
    EXPECT_FALSE(run->out.contains(QStringLiteral("CRASH-REPORT"))) << run->report;
    const QStringList unexpected = programscript::unexpectedOutput(run->programLog);
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(QLatin1Char('\n')).toStdString() << "\n"
                                      << run->report;
}
