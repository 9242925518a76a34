/*
 * Checks how work reaches the main thread, another thread or a later turn of the run loop, and in
 * which order and mode it runs there. Blocks set flags or append to a list, and the tests spin the
 * loop until the expected state appears. The main thread's run loop is shared by the tests, so
 * work left waiting would run in a later test with references to dead locals; it has to be drained
 * or cancelled first. The last test checks that signals also arrive through the event loop.
 */
#include "Foundation/RunLoop.h"
#include "Foundation/SignalNotifier.h"
#include "Foundation/Threading.h"
#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

using namespace platform;

using testsupport::spinUntil;

TEST(MainThread, WaitingOnTheMainThreadRunsAtOnceNotWaitingRunsInALaterTurn)
{
    // The checks below hold only if the test body itself runs on the main thread.
    ASSERT_TRUE(isMainThread());
    bool ran = false;
    // Runs inside the call. Queuing the block and waiting for it here would deadlock, since this
    // is the thread that has to run it.
    performOnMainThread([&] { ran = true; }, true);
    EXPECT_TRUE(ran);

    ran = false;
    performOnMainThread([&] { ran = true; }, false);
    EXPECT_FALSE(ran);
    testsupport::spinEventLoop();
    EXPECT_TRUE(ran);
}

TEST(MainThread, FromABackgroundThreadWithoutWaitTheCallReturnsFirst)
{
    std::atomic<bool> ran{false};
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] {
        EXPECT_FALSE(isMainThread());
        performOnMainThread(
            [&] {
                ranOnMain = isMainThread();
                ran = true;
            },
            false);
    });
    worker.join(); // the main loop did not turn meanwhile
    EXPECT_FALSE(ran);
    ASSERT_TRUE(spinUntil([&] { return ran.load(); }));
    EXPECT_TRUE(ranOnMain);
}

TEST(MainThread, FromABackgroundThreadWithWaitTheCallerBlocksUntilItRan)
{
    std::atomic<bool> ran{false};
    std::atomic<bool> sawRunAfterReturn{false};
    std::atomic<bool> workerDone{false};
    // A plain string is enough: the worker writes it and this thread reads it only after the join.
    QString caught;
    std::thread worker([&] {
        performOnMainThread([&] { ran = isMainThread(); }, true);
        sawRunAfterReturn = ran.load();
        try {
            performOnMainThread([] { raise(InvalidArgumentException, QStringLiteral("bad")); },
                                true);
        } catch (const Exception &exception) {
            caught = exception.reason();
        }
        workerDone = true;
    });
    // The loop has to turn before the join. The worker is blocked until the main thread runs its
    // block, so joining first would deadlock.
    const bool finished = spinUntil([&] { return workerDone.load(); });
    // Comes before the assertion, which returns from the test on failure; destroying a thread that
    // is still joinable terminates the process.
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(sawRunAfterReturn);
    EXPECT_EQ(caught, "bad"); // the exception reaches the waiting thread
}

TEST(MainThread, PerformOnThreadRunsOnThatThreadsEventLoop)
{
    QThread thread;
    thread.start();
    std::atomic<QThread *> ranOn{nullptr};
    performOnThread(
        &thread, [&] { ranOn = QThread::currentThread(); }, true);
    // Can be read straight away, because the call above waited for the block to run.
    EXPECT_EQ(ranOn.load(), &thread);

    std::atomic<bool> later{false};
    performOnThread(
        &thread, [&] { later = true; }, false);
    // Waits for the block before the thread is told to quit, which would otherwise race with it.
    EXPECT_TRUE(spinUntil([&] { return later.load(); }));
    thread.quit();
    thread.wait();

    // A finished thread runs nothing, and a waiting caller is not stuck.
    bool ran = false;
    // The event loop of this thread has ended, so the call has to return without running the block
    // even though it was asked to wait.
    performOnThread(
        &thread, [&] { ran = true; }, true);
    EXPECT_FALSE(ran);
}

TEST(RunLoopTurn, PerformsRunFirstThenEndOfTurnHooksByOrder)
{
    QStringList record;
    bool done = false;
    RunLoop &loop = RunLoop::main();
    // Scheduling from inside a turn puts all five pieces of work into the same following turn,
    // where their relative order can be compared.
    loop.perform([&] {
        // Scheduled while a turn is being handled: all run in the next one.
        loop.performAtEndOfTurn([&] { record << "order 3"; }, 3, {RunLoopCommonModes});
        loop.performAtEndOfTurn([&] { record << "order 1 a"; }, 1, {RunLoopCommonModes});
        loop.performAtEndOfTurn([&] { record << "order 1 b"; }, 1, {RunLoopCommonModes});
        loop.perform([&] { record << "perform"; });
        // Order 4 is the highest, so when this flag is seen the other four have run. Hooks go by
        // ascending order, and the two with order 1 keep the sequence in which they were
        // scheduled.
        loop.performAtEndOfTurn([&] { done = true; }, 4, {RunLoopCommonModes});
    });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(record, QStringList({"perform", "order 1 a", "order 1 b", "order 3"}));
}

TEST(RunLoopTurn, WorkThatReschedulesItselfRunsOncePerTurnAndDoesNotStarveTheLoop)
{
    int turns = 0;
    bool stop = false;
    // The function refers to itself, so it must stay alive for as long as a scheduled run remains.
    std::function<void()> hook = [&] {
        ++turns;
        if (!stop)
            RunLoop::current().performAtEndOfTurn(hook, 0, {DefaultRunLoopMode});
    };
    RunLoop::current().performAtEndOfTurn(hook, 0, {DefaultRunLoopMode});
    bool timerFired = false;
    // Fires only if the loop gets past the hook. Were a rescheduled hook run again within the same
    // turn, that turn would never end.
    QTimer::singleShot(20, [&] { timerFired = true; });
    EXPECT_TRUE(spinUntil([&] { return timerFired; }));
    stop = true;
    // Runs the hook that is still scheduled one last time, while its captured locals exist; it
    // sees the stop flag and does not reschedule.
    testsupport::spinEventLoop();
    EXPECT_GT(turns, 1);
}

TEST(RunLoopModes, NestedModalLoopRunsOnlyWorkForItsMode)
{
    RunLoop &loop = RunLoop::main();
    QStringList duringModal;
    QStringList record;
    bool finished = false;
    const QStringList trackerModes = {DefaultRunLoopMode, ConnectionReplyMode,
                                      ModalPanelRunLoopMode, EventTrackingRunLoopMode};
    loop.perform([&] {
        RunLoop::ModeScope modal(ModalPanelRunLoopMode);
        EXPECT_EQ(loop.currentMode(), ModalPanelRunLoopMode);
        // Its modes include the modal one, so it runs in the nested loop, yet after the common
        // work: performs come before end-of-turn hooks.
        loop.performAtEndOfTurn([&] { record << "tracker"; }, 1, trackerModes);
        loop.performAtEndOfTurn([&] { record << "default only"; }, 0, {DefaultRunLoopMode});
        loop.perform([&] { record << "common"; });
        loop.perform([&] { record << "tracking only"; }, {EventTrackingRunLoopMode});
        // The 1 ms delay passes while the modal loop runs for 60 ms, but with the default modes
        // the block still waits until that loop has ended.
        performAfterDelay([&] { record << "delayed default"; }, 0.001);
        QEventLoop nested;
        QTimer::singleShot(60, &nested, &QEventLoop::quit);
        nested.exec();
        // A copy taken while the mode is still modal, which keeps what ran in the nested loop
        // apart from what follows.
        duringModal = record;
    });
    loop.performAtEndOfTurn([&] { finished = true; }, 100, {DefaultRunLoopMode});
    // The flag alone is not enough, since the delayed block may come in a later turn. The four
    // entries are common, tracker, default only and delayed default.
    ASSERT_TRUE(spinUntil([&] { return finished && record.size() >= 4; }));
    EXPECT_EQ(duringModal, QStringList({"common", "tracker"}));
    EXPECT_EQ(loop.currentMode(), DefaultRunLoopMode);
    // Default-mode work waited for the modal loop to end; tracking-only work
    // waits for a tracking loop.
    EXPECT_TRUE(record.contains("default only"));
    EXPECT_TRUE(record.contains("delayed default"));
    EXPECT_FALSE(record.contains("tracking only"));

    {
        RunLoop::ModeScope tracking(EventTrackingRunLoopMode);
        // Shows that the work was held and not lost, and also takes it off the shared loop before
        // the list it refers to goes away.
        EXPECT_TRUE(spinUntil([&] { return record.contains("tracking only"); }, 1000));
    }
}

TEST(RunLoopModes, CommonModesStandForTheThreeInteractiveModes)
{
    const QStringList common = {RunLoopCommonModes};
    EXPECT_TRUE(RunLoop::modesInclude(common, DefaultRunLoopMode));
    EXPECT_TRUE(RunLoop::modesInclude(common, ModalPanelRunLoopMode));
    EXPECT_TRUE(RunLoop::modesInclude(common, EventTrackingRunLoopMode));
    // The placeholder covers three modes and not this one, so work that should also run while
    // waiting for a reply has to name that mode itself.
    EXPECT_FALSE(RunLoop::modesInclude(common, ConnectionReplyMode));
    EXPECT_FALSE(RunLoop::modesInclude({DefaultRunLoopMode}, ModalPanelRunLoopMode));
}

TEST(RunLoopDelay, CancelledRequestsNeverRun)
{
    int a = 0, b = 0, c = 0, d = 0;
    // Equal values on purpose of the check: requests are told apart by the addresses of these
    // variables, not by what they hold.
    const int target = 0, argument = 0, other = 0;
    PerformToken token = performAfterDelay([&] { ++a; }, 0.0);
    performAfterDelay([&] { ++b; }, 0.0, {DefaultRunLoopMode}, &target, &argument);
    performAfterDelay([&] { ++c; }, 0.0, {DefaultRunLoopMode}, &target, &other);
    performAfterDelay([&] { ++d; }, 0.01, {DefaultRunLoopMode}, &other, &argument);
    token.cancel();
    // Target and argument must both match. That stops b, while c has another argument and d
    // another target, so both still run; a was stopped through its token.
    cancelPreviousPerformRequests(&target, &argument);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_TRUE(spinUntil([&] { return c == 1 && d == 1; }));
    // Gives the cancelled requests time to run by mistake before the counters are checked.
    testsupport::spinEventLoop(20);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 1);

    // All requests of a target.
    int e = 0;
    performAfterDelay([&] { ++e; }, 0.0, {DefaultRunLoopMode}, &target, &argument);
    performAfterDelay([&] { ++e; }, 0.0, {DefaultRunLoopMode}, &target, &other);
    // Without an argument, the requests of this target are cancelled whatever their argument, so
    // both increments of e are stopped.
    cancelPreviousPerformRequests(&target);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(e, 0);
}

TEST(RunLoopDelay, RunsNoEarlierThanAsked)
{
    QElapsedTimer timer;
    timer.start();
    // -1 means the block has not run yet, as a real reading is zero or more.
    qint64 elapsed = -1;
    performAfterDelay([&] { elapsed = timer.elapsed(); }, 0.05);
    ASSERT_TRUE(spinUntil([&] { return elapsed >= 0; }));
    // The delay is 0.05 seconds, or 50 ms; the bound of 49 leaves one millisecond for rounding.
    EXPECT_GE(elapsed, 49);
}

TEST(RunLoopIdle, IdleWorkRunsAfterWorkOfTheTurn)
{
    QStringList record;
    RunLoop &loop = RunLoop::current();
    // Scheduled in a different order from the one expected, so the result shows the ranking of the
    // three kinds: performs, end-of-turn hooks, then idle work.
    loop.performWhenIdle([&] { record << "idle"; });
    loop.perform([&] { record << "perform"; });
    loop.performAtEndOfTurn([&] { record << "end of turn"; }, 0, {DefaultRunLoopMode});
    ASSERT_TRUE(spinUntil([&] { return record.size() == 3; }));
    EXPECT_EQ(record, QStringList({"perform", "end of turn", "idle"}));
}

TEST(RunLoopPass, LimitDateForModeRunsWaitingPerformsOfThatModeOnly)
{
    RunLoop &loop = RunLoop::current();
    QStringList record;
    loop.perform([&] { record << "default"; }, {DefaultRunLoopMode});
    loop.perform([&] { record << "modal"; }, {ModalPanelRunLoopMode});
    loop.performAtEndOfTurn([&] { record << "hook"; }, 0, {DefaultRunLoopMode});
    PerformToken delayed = performAfterDelay([] {}, 30);
    // One pass runs the waiting performs of the given mode but no end-of-turn hook. It returns the
    // time of the next delayed request, if there is one.
    std::optional<QDateTime> next = loop.limitDateForMode(DefaultRunLoopMode);
    EXPECT_EQ(record, QStringList({"default"}));
    // Other tests may have left earlier requests; none is later than ours.
    ASSERT_TRUE(next.has_value());
    EXPECT_LE(QDateTime::currentDateTimeUtc().msecsTo(*next), 30000);
    // Otherwise the request would stay on the shared loop for 30 seconds, into later tests.
    delayed.cancel();
    // The mode passed in decides what runs, so modal work is performed here without a modal scope
    // being entered.
    loop.limitDateForMode(ModalPanelRunLoopMode);
    EXPECT_EQ(record, QStringList({"default", "modal"}));
    testsupport::spinEventLoop();
    EXPECT_EQ(record, QStringList({"default", "modal", "hook"}));
}

TEST(MainThread, ManyThreadsHandingWorkToTheMainThread)
{
    std::atomic<int> ran{0};
    std::atomic<int> workersDone{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&, t] {
            // Mixes both kinds of call: i + t is a multiple of 10 for 20 of the 200 rounds in each
            // thread, so 80 of the 800 calls wait and the rest return at once.
            for (int i = 0; i < 200; ++i)
                performOnMainThread([&] { ++ran; }, (i + t) % 10 == 0);
            ++workersDone;
        });
    // Both conditions are needed, because calls that did not wait may still be queued when the
    // workers are done. Spinning also has to precede the joins, as waiting workers depend on this
    // loop.
    const bool finished = spinUntil([&] { return workersDone == 4 && ran == 800; });
    for (auto &worker : workers)
        worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(ran.load(), 800);
}

// A watched signal reaches its handler on the event loop, not inside the
// signal handler: nothing is called while the signal is raised, each signal
// is handled once with its own number, and a signal no longer watched is
// not handed on.
TEST(SignalNotifier, SignalsAreHandledOnTheEventLoop)
{
    std::vector<int> received;
    QString error;
    // Must succeed before anything is raised: the default action of both signals ends the process.
    ASSERT_TRUE(SignalNotifier::watch(
        {SIGHUP, SIGUSR2}, [&](int signal) { received.push_back(signal); }, &error))
        << error.toStdString();
    ::raise(SIGHUP);
    ::raise(SIGUSR2);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(spinUntil([&] { return received.size() >= 2; }));
    EXPECT_EQ(received, (std::vector<int>{SIGHUP, SIGUSR2}));

    SignalNotifier::stopWatching(SIGHUP);
    // Gives SIGHUP a handler of its own, while SIGUSR2 keeps the first one. The last entry is
    // therefore the signal's number and not -1.
    ASSERT_TRUE(SignalNotifier::watch({SIGHUP}, [&](int) { received.push_back(-1); }));
    ::raise(SIGUSR2);
    EXPECT_TRUE(spinUntil([&] { return received.size() >= 3; }));
    EXPECT_EQ(received.back(), SIGUSR2);
    // The handlers refer to locals of this test, so both signals are released before it returns.
    SignalNotifier::stopWatching(SIGHUP);
    SignalNotifier::stopWatching(SIGUSR2);
}
