#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const QString programPath = QStringLiteral(SORVINA_TREE_DIR "/bin/Sorvina");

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
        # Polls a condition every 50 ms for up to $1 seconds.
        wait_for() {
            local deadline=$(( $(date +%s%N) + $1 * 1000000000 )); shift
            until "$@"; do
                [ "$(date +%s%N)" -lt "$deadline" ] || return 1
                [ "$1" = ended ] || kill -0 $pid 2>/dev/null || return 1
                sleep 0.05
            done
        }
        ids() { xdotool search --onlyvisible --pid $pid 2>/dev/null | sort; }
        visible() { ids | grep -qx "$1"; }
        hidden() { ! visible "$1"; }
        # The visible window named exactly $1 (other windows of the program
        # may carry its name in their class).
        named() {
            for w in $(ids); do
                [ "$(xdotool getwindowname $w 2>/dev/null)" = "$1" ] && { echo $w; return 0; }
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
        wait_for 60 named Sorvina >/dev/null || { echo "NO-WINDOW"; exit 3; }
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
    const QString log = testsupport::temporaryFolder() + "/stderr.txt";
    QStringList arguments{"-c", script, programPath, log};
    QString shell = "bash";
    // Run by CTest, this program has an X server of its own; run by hand
    // without one, the script gets one of its own.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || qgetenv("DISPLAY").isEmpty()) {
        if (!testsupport::haveProgram("xvfb-run"))
            GTEST_SKIP() << "needs an X server or xvfb-run";
        arguments.prepend("bash");
        arguments = QStringList{"-a", "-s", "-screen 0 1280x1024x24"} + arguments;
        shell = "xvfb-run";
    }
    QString out, err;
    const int code = testsupport::runProgram(shell, arguments, &out, &err, 180000);
    QFile stderrLog(log);
    const QString programLog =
        stderrLog.open(QIODevice::ReadOnly) ? QString::fromUtf8(stderrLog.readAll()) : QString();
    const std::string report = (out + err + "\nprogram:\n" + programLog).toStdString();
    std::printf("%s", qPrintable(out));
    EXPECT_EQ(code, 0) << report;
    EXPECT_TRUE(out.contains("WINDOW Sorvina")) << report;
    EXPECT_TRUE(out.contains("MENU OPEN")) << report;
    EXPECT_TRUE(out.contains("ABOUT SHOWN")) << report;
    EXPECT_TRUE(out.contains("ABOUT CLOSED")) << report;
    EXPECT_TRUE(out.contains("EXIT 0")) << report;
}
