/*
 * Runs blocks as operations on worker queues and on the main queue, and checks limits,
 * dependencies, cancelling, exceptions and waiting. Worker blocks report through atomics or under
 * a mutex, and the tests wait for the operations before judging the results. The main queue has no
 * thread of its own to run on: its operations proceed only while the main thread spins its event
 * loop or waits on that queue.
 */
#include "Foundation/OperationQueue.h"
#include "Foundation/Threading.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

// Counts how many operations run at the same time.
struct Concurrency
{
    std::atomic<int> now{0};
    std::atomic<int> peak{0};
    // Raises the peak without a lock. A failed exchange reloads seen, so the loop ends once this
    // value is stored or another thread has recorded one at least as high: with value 3 and seen 2
    // it stores 3, but if another thread stored 3 first, it stops.
    void enter()
    {
        int value = ++now;
        int seen = peak.load();
        while (value > seen && !peak.compare_exchange_weak(seen, value)) {
        }
    }
    void leave() { --now; }
};

} // namespace

class MaxConcurrency : public ::testing::TestWithParam<int>
{
};

TEST_P(MaxConcurrency, NeverRunsMoreAtOnceThanAllowed)
{
    const int limit = GetParam();
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(limit);
    Concurrency concurrency;
    std::mutex mutex;
    std::vector<int> order;
    // The index is captured by value, since the loop variable changes before the operation runs.
    for (int i = 0; i < 12; ++i)
        queue.addOperation([&, i] {
            concurrency.enter();
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            // Keeps operations inside the counted section long enough to overlap, so that a queue
            // exceeding its limit would show in the peak.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            concurrency.leave();
        });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue.operationCount(), 0);
    // An upper bound only: scheduling may keep the peak below the limit.
    EXPECT_LE(concurrency.peak.load(), limit);
    // Stops the test here on a wrong size, because the loop below indexes all 12 entries.
    ASSERT_EQ(order.size(), 12u);
    if (limit == 1) { // serial: in the order added
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(order[i], i);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, MaxConcurrency, ::testing::Values(1, 2, 3));

TEST(OperationQueue, DependenciesAcrossQueuesHoldAnOperationBack)
{
    OperationQueue first, second;
    std::atomic<bool> slowDone{false};
    std::atomic<bool> sawSlowDone{false};
    OperationPtr slow = Operation::withBlock([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        slowDone = true;
    });
    OperationPtr after = Operation::withBlock([&] { sawSlowDone = slowDone.load(); });
    // The dependent operation is queued before the slow one is queued at all. If the dependency
    // were ignored, it could run at once and record false.
    after->addDependency(slow);
    EXPECT_FALSE(after->isReady());
    second.addOperation(after);
    first.addOperation(slow);
    // Waiting for this one is enough, as it cannot start until the slow operation has finished.
    after->waitUntilFinished();
    EXPECT_TRUE(sawSlowDone);
    EXPECT_TRUE(after->isFinished());
}

TEST(OperationQueue, CancelledOperationsFinishWithoutRunning)
{
    OperationQueue queue;
    std::atomic<int> ran{0};
    // Never added to a queue, so it never finishes and the operations that depend on it cannot
    // become ready by themselves.
    OperationPtr blocker = Operation::withBlock([] {});
    std::vector<OperationPtr> held;
    for (int i = 0; i < 5; ++i) {
        OperationPtr operation = Operation::withBlock([&] { ++ran; });
        operation->addDependency(blocker); // cannot start before the blocker
        held.push_back(operation);
        queue.addOperation(operation);
    }
    held[0]->cancel();
    held[0]->waitUntilFinished(); // a cancelled one is ready at once
    EXPECT_TRUE(held[0]->isFinished());
    // Lets the other four finish although their dependency never does. Without it the wait below
    // would not return.
    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 0);
    for (const auto &operation : held)
        EXPECT_TRUE(operation->isCancelled() && operation->isFinished());
}

TEST(OperationQueue, AnOperationBelongsToOneQueueOnce)
{
    OperationQueue queue;
    OperationPtr operation = Operation::withBlock([] {});
    queue.addOperation(operation);
    // The first add may already have started or even finished the operation, and adding it again
    // must throw in either case.
    EXPECT_THROW(queue.addOperation(operation), Exception);
    OperationQueue other;
    EXPECT_THROW(other.addOperation(operation), Exception);
    operation->waitUntilFinished();
}

TEST(OperationQueue, ThrowingWorkIsLoggedAndTheOperationFinishes)
{
    // Capturing starts before the operation is added, since a worker may run it and log
    // immediately.
    testsupport::LogCapture logCapture;
    OperationQueue queue;
    OperationPtr operation =
        queue.addOperation([] { raise(GenericException, QStringLiteral("broken")); });
    // Returns although the block threw: the exception stays on the worker, leaves one log line and
    // still counts as finishing.
    operation->waitUntilFinished();
    const QStringList logged = logCapture.lines();
    EXPECT_TRUE(operation->isFinished());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("broken"));
}

TEST(MainOperationQueue, RunsOnTheMainThreadInLaterTurns)
{
    std::atomic<int> onMain{0};
    std::atomic<int> count{0};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            OperationQueue::mainQueue().addOperation([&] {
                // Adds 1 for true and 0 for false, so this sum equals the count only if every
                // operation ran on the main thread.
                onMain += isMainThread();
                ++count;
            });
    });
    // Joining before the loop turns works because adding an operation does not wait for it to run.
    worker.join();
    OperationQueue::mainQueue().addOperation([&] {
        onMain += isMainThread();
        ++count;
    });
    EXPECT_EQ(count.load(), 0); // never at once, also when added on the main thread
    QElapsedTimer timer;
    timer.start();
    // Spins until the three operations from the worker and the one added here have run, or gives
    // up after 5 seconds instead of hanging.
    while (count < 4 && timer.elapsed() < 5000)
        testsupport::spinEventLoop(1);
    EXPECT_EQ(count.load(), 4);
    EXPECT_EQ(onMain.load(), 4);
}

TEST(MainOperationQueue, WaitingOnTheMainThreadRunsTheQueueInsteadOfBlocking)
{
    // Needs no lock: only main queue operations append to it, and they run on this thread.
    QStringList order;
    OperationPtr background =
        Operation::withBlock([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    OperationQueue workers;
    OperationPtr dependent = Operation::withBlock([&] { order << "after background"; });
    dependent->addDependency(background);
    OperationQueue::mainQueue().addOperation([&] { order << "first"; });
    OperationQueue::mainQueue().addOperation(dependent);
    OperationQueue::mainQueue().addOperation([&] {
        // Appended before the nested wait, so the expected order holds whether the dependent
        // operation runs inside that wait or later.
        order << "last";
        // Waiting from inside one of its own operations does not hang.
        OperationQueue::mainQueue().waitUntilAllOperationsAreFinished();
    });
    // Started only now and sleeping for 20 ms, so the dependent operation is not ready when the
    // main queue reaches it and last overtakes it.
    workers.addOperation(background);
    OperationQueue::mainQueue().waitUntilAllOperationsAreFinished();
    // A serial queue skips what is not ready yet.
    EXPECT_EQ(order, QStringList({"first", "last", "after background"}));
    testsupport::spinEventLoop(); // the turns scheduled for them find nothing to do
    EXPECT_EQ(order.size(), 3);
}
