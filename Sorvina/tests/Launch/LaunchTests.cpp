#include "TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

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

// On a real X server: the window titled "Sorvina" shows its menu bar; a click
// on "File" opens the menu, and its last item, Quit, ends the program cleanly.
TEST(Launch, QuitsFromTheMenuBarOnARealScreen)
{
    if (!testsupport::haveProgram("xvfb-run") || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool";
    const QString script = QStringLiteral(R"SH(
        export QT_QPA_PLATFORM=xcb
        unset SORVINA_TREE
        "$0" 2>"$1" &
        pid=$!
        wid=""
        for i in $(seq 200); do
            wid=$(xdotool search --onlyvisible --name '^Sorvina' 2>/dev/null | head -1)
            [ -n "$wid" ] && break
            sleep 0.1
        done
        [ -z "$wid" ] && { echo "NO-WINDOW"; kill $pid; exit 3; }
        echo "WINDOW $(xdotool getwindowname $wid)"
        sleep 0.5
        before=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)
        eval $(xdotool getwindowgeometry --shell $wid)
        xdotool mousemove $((X + 18)) $((Y + 10)) click 1
        sleep 0.8
        after=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)
        echo "WINDOWS $before $after"
        xdotool key Up
        sleep 0.2
        xdotool key Return
        for i in $(seq 100); do
            kill -0 $pid 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 $pid 2>/dev/null; then echo "STILL-RUNNING"; kill $pid; exit 4; fi
        wait $pid
        echo "EXIT $?"
    )SH");
    const QString log = testsupport::temporaryFolder() + "/stderr.txt";
    QString out, err;
    const int code = testsupport::runProgram(
        "xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "bash", "-c", script, programPath, log},
        &out, &err, 120000);
    EXPECT_EQ(code, 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("WINDOW Sorvina")) << out.toStdString();
    // The File menu opened as a window of its own over the main window.
    QRegularExpression windows("WINDOWS (\\d+) (\\d+)");
    const auto match = windows.match(out);
    ASSERT_TRUE(match.hasMatch()) << out.toStdString();
    EXPECT_GT(match.captured(2).toInt(), match.captured(1).toInt()) << out.toStdString();
    EXPECT_TRUE(out.contains("EXIT 0")) << out.toStdString();
}
