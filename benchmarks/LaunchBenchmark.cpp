// Launching the program from its runnable tree with every plug-in it ships,
// until its first window is on the screen (the welcome window or an
// untitled document): at most 0.5 s. Needs an X server (xvfb-run); each
// launch is timed from the start of the process to the first visible window
// of that process, found with xdotool, and the program is then killed.
#include "BenchmarkMain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

namespace {

const QString programPath = QStringLiteral(SORVINA_TREE_DIR "/bin/Sorvina");

bool hasVisibleWindow(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid)});
    search.waitForFinished(2000);
    return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
}

void BM_LaunchToFirstWindow(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs an X server (run under xvfb-run)");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("SORVINA_TREE")); // the program finds its tree itself
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        program.start(programPath, {});
        if (!program.waitForStarted()) {
            state.SkipWithError("the program does not start");
            return;
        }
        bool shown = false;
        while (!shown && clock.elapsed() < 30000 && program.state() == QProcess::Running) {
            shown = hasVisibleWindow(program.processId());
            if (!shown)
                QThread::msleep(2);
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        program.kill();
        program.waitForFinished();
        if (!shown) {
            state.SkipWithError("no window within 30 s");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_LaunchToFirstWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
