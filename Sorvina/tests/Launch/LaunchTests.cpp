#include "Shell/SorvinaShell.h"
#include "TestSupport.h"

#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/Window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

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
// keyboard through xdotool: the Help menu opens, About shows its alert, Return
// dismisses it, and File > Close closes the only window, which ends the
// program cleanly. Every wait is bounded and polls for what it waits for.
TEST(Launch, OnARealScreenAMenuCommandRunsAndClosingTheWindowEndsTheProgram)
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
        windows() { xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l; }
        count_is() { [ "$(windows)" -eq "$1" ]; }
        count_above() { [ "$(windows)" -gt "$1" ]; }
        ended() { ! kill -0 $pid 2>/dev/null; }
        wid=$(timeout 60 xdotool search --sync --onlyvisible --pid $pid --name '^Sorvina$' | head -1)
        [ -n "$wid" ] || { echo "NO-WINDOW"; exit 3; }
        echo "WINDOW $(xdotool getwindowname $wid)"
        timeout 20 xdotool windowfocus --sync $wid || { echo "NO-FOCUS"; exit 3; }
        wait_for 20 test "$(xdotool getwindowfocus)" = "$wid" || { echo "NO-FOCUS"; exit 3; }
        base=$(windows)
        # The Help menu, by its mnemonic: its popup is a window of its own.
        xdotool key --clearmodifiers alt+h
        wait_for 20 count_above $base || { echo "NO-MENU"; exit 4; }
        echo "MENU OPEN"
        # About Sorvina, by its mnemonic: the menu closes, the alert opens.
        xdotool key --clearmodifiers a
        wait_for 20 count_above $base || { echo "NO-ALERT"; exit 5; }
        alert=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -vx "$wid" | head -1)
        echo "ALERT $(xdotool getwindowgeometry $alert | tr '\n' ' ')"
        timeout 20 xdotool windowfocus --sync $alert
        xdotool key --clearmodifiers Return
        wait_for 20 count_is $base || { echo "ALERT-STAYS"; exit 6; }
        echo "ALERT CLOSED"
        # File > Close: the last window closes and the program ends.
        timeout 20 xdotool windowfocus --sync $wid
        xdotool key --clearmodifiers alt+f
        wait_for 20 count_above $base || { echo "NO-FILE-MENU"; exit 7; }
        xdotool key --clearmodifiers c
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
    EXPECT_TRUE(out.contains("ALERT CLOSED")) << report;
    EXPECT_TRUE(out.contains("EXIT 0")) << report;
}

// The shell's menus: File, Edit, Window and Help in the window's menu bar,
// items validated through the action chain (nothing handles Save yet; the
// window handles Close, the application Quit).
TEST(Launch, MainWindowCarriesTheValidatedMenuBar)
{
    auto app = platform::Application::sharedApplication();
    auto shell = platform::create<SorvinaShell>();
    app->setDelegateObject(shell);
    shell->applicationWillFinishLaunching();
    shell->applicationDidFinishLaunching();
    auto window = shell->mainWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), "Sorvina");
    auto *host = qobject_cast<QMainWindow *>(window->widget());
    ASSERT_TRUE(host);
    QStringList titles;
    for (QAction *action : host->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Window", "&Help"}));

    app->updateMenus();
    auto file = app->mainMenu()->itemAtIndex(0)->submenu();
    auto item = [&](const char *action) {
        return file->itemAtIndex(file->indexOfItemWithAction(action));
    };
    EXPECT_TRUE(item("terminate:")->isEnabled());
    EXPECT_TRUE(item("performClose:")->isEnabled());
    EXPECT_FALSE(item("saveDocument:")->isEnabled());
    EXPECT_EQ(item("terminate:")->qAction()->shortcut(), QKeySequence("Ctrl+Q"));
    auto edit = app->mainMenu()->itemAtIndex(1)->submenu();
    EXPECT_FALSE(edit->itemAtIndex(edit->indexOfItemWithAction("undo:"))->isEnabled());

    // For a person to look at: the empty main window with its menu bar.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    const QString path = QDir::temp().filePath("sorvina-main-window.png");
    EXPECT_TRUE(window->widget()->grab().save(path));
    std::printf("screenshot: %s\n", qPrintable(path));

    app->setDelegateObject(nullptr);
    window->close();
}
