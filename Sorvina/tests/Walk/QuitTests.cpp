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

bool haveTools()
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
