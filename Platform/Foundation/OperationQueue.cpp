/*
 * Moves operations from waiting to launched as room and dependencies allow, and runs them on a
 * thread pool or on the main run loop. Adding, cancelling, changing the limit and finishing an
 * operation all lead to schedule(), which picks the ready ones; run() then executes one, drops it
 * from launched and schedules again, here and in the queues of its dependents. The lists are
 * guarded by the queue's mutex. Where both are needed, the queue's mutex is taken before an
 * operation's, so schedule() must not be called with either held.
 */
#include "OperationQueue.h"

#include "RunLoop.h"
#include "Runtime/Exception.h"
#include "Runtime/FailureReport.h"
#include "Runtime/Log.h"
#include "Threading.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform {

struct OperationQueue::Private : std::enable_shared_from_this<OperationQueue::Private>
{
    bool mainThread = false;
    QString name;
    int maxCount = DefaultMaxConcurrentOperationCount;
    std::unique_ptr<QThreadPool> pool; // worker queues only

    mutable std::mutex mutex;
    std::condition_variable changed;
    // Added, not yet handed to a thread, in the order they were added.
    std::deque<OperationPtr> waiting;
    // Handed to a thread (or to the main run loop), not yet finished.
    std::vector<OperationPtr> launched;

    // Does not lock; once the queue is shared, callers hold the mutex. With the default of -1,
    // eight ideal threads give 8 and a single one gives 2; a maxCount of 3 gives 3.
    int limit() const
    {
        if (mainThread)
            return 1;
        return maxCount > 0 ? maxCount : std::max(2, QThread::idealThreadCount());
    }

    // Hands ready operations to threads while there is room.
    void schedule()
    {
        std::vector<OperationPtr> starting;
        {
            std::lock_guard lock(mutex);
            // Computed once, before launched grows in the loop. With a limit of 4 and 3 launched,
            // room is 1: if A is not ready but B and C are, A is skipped, B starts and C stays.
            // After the limit was lowered room can be negative, and nothing starts.
            const int room = limit() - int(launched.size());
            for (auto it = waiting.begin(); it != waiting.end() && int(starting.size()) < room;) {
                if ((*it)->isReady()) {
                    starting.push_back(*it);
                    launched.push_back(*it);
                    it = waiting.erase(it);
                } else {
                    ++it;
                }
            }
        }
        std::shared_ptr<Private> self = shared_from_this();
        for (const auto &operation : starting) {
            if (mainThread)
                RunLoop::main().perform([self, operation] { self->run(operation); });
            else
                pool->start([self, operation] { self->run(operation); });
        }
    }

    // Runs one launched operation; whoever gets to it first runs it.
    void run(const OperationPtr &operation)
    {
        // False when runMainQueueUntil() already ran the operation that a run-loop request now
        // comes back for.
        if (!operation->beginExecuting())
            return;
        if (!operation->isCancelled()) {
            try {
                operation->main();
            } catch (const std::exception &exception) {
                reportEndedCallback(QStringLiteral("an operation"),
                                    QString::fromUtf8(exception.what()));
            } catch (...) {
                reportEndedCallback(QStringLiteral("an operation"), QString());
            }
        }
        // Finished before it leaves launched: an empty queue therefore means that its operations
        // are finished, and the schedule() below already sees its dependents as ready.
        operation->finish();
        {
            std::lock_guard lock(mutex);
            launched.erase(std::remove(launched.begin(), launched.end(), operation),
                           launched.end());
        }
        changed.notify_all();
        schedule();
        // Operations waiting on this one, here or in other queues.
        std::vector<std::weak_ptr<Operation>> dependents;
        {
            // Copied under the lock because addDependency() may append from another thread.
            std::lock_guard lock(operation->m_mutex);
            dependents = operation->m_dependents;
        }
        // Dependents in this queue were covered by the schedule() above. One without a queue gives
        // null here and is checked when it is added.
        for (const auto &weak : dependents)
            if (OperationPtr dependent = weak.lock())
                if (auto queue = std::static_pointer_cast<Private>(dependent->queueState());
                    queue && queue.get() != this)
                    queue->schedule();
    }

    // Takes the mutex itself, so the condition-variable predicates, which run with it held, read
    // the two lists directly instead.
    bool empty() const
    {
        std::lock_guard lock(mutex);
        return waiting.empty() && launched.empty();
    }
};

OperationQueue::OperationQueue() : OperationQueue(false) {}

OperationQueue::OperationQueue(bool mainThread) : d(std::make_shared<Private>())
{
    d->mainThread = mainThread;
    if (!mainThread) {
        d->pool = std::make_unique<QThreadPool>();
        d->pool->setMaxThreadCount(d->limit());
    }
}

OperationQueue::~OperationQueue()
{
    // Comes before the wait because an operation whose dependency never finishes would otherwise
    // stay in waiting for good; cancelled, it is ready.
    cancelAllOperations();
    if (!d->mainThread) {
        // Cancelled operations still pass through run(); wait for all of them.
        std::unique_lock lock(d->mutex);
        d->changed.wait(lock, [this] { return d->waiting.empty() && d->launched.empty(); });
    }
}

OperationQueue &OperationQueue::mainQueue()
{
    // Never deleted, so no destructor of the main queue runs at process exit.
    static auto *queue = new OperationQueue(true);
    return *queue;
}

QString OperationQueue::name() const
{
    std::lock_guard lock(d->mutex);
    return d->name;
}

void OperationQueue::setName(const QString &name)
{
    std::lock_guard lock(d->mutex);
    d->name = name;
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(d->mutex);
    return d->mainThread ? 1 : d->maxCount;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    if (d->mainThread)
        return;
    {
        std::lock_guard lock(d->mutex);
        d->maxCount = count > 0 ? count : DefaultMaxConcurrentOperationCount;
        // The pool only grows; a lower limit is enforced by schedule(). Going from 8 to 2 leaves 8
        // pool threads, but no new operation starts until fewer than 2 are launched.
        d->pool->setMaxThreadCount(std::max(d->pool->maxThreadCount(), d->limit()));
    }
    d->schedule();
}

void OperationQueue::addOperation(const OperationPtr &operation)
{
    if (!operation)
        raise(InvalidArgumentException, QStringLiteral("addOperation: operation is null"));
    {
        // Checking and marking under one lock lets just one of two threads adding the same
        // operation succeed. m_enqueued is not cleared later, so an operation that already ran in
        // a queue is refused too.
        std::lock_guard lock(operation->m_mutex);
        if (operation->m_enqueued)
            raise(InvalidArgumentException,
                  QStringLiteral("addOperation: operation is already enqueued on a queue"));
        if (operation->m_state != Operation::State::Waiting)
            raise(InvalidArgumentException,
                  QStringLiteral("addOperation: operation is finished and cannot be enqueued"));
        operation->m_enqueued = true;
        operation->m_queue = d;
    }
    {
        std::lock_guard lock(d->mutex);
        d->waiting.push_back(operation);
    }
    // An operation that is not ready stays in waiting until a later schedule(), such as the one
    // after its last dependency finishes.
    d->schedule();
}

OperationPtr OperationQueue::addOperation(std::function<void()> block)
{
    OperationPtr operation = Operation::withBlock(std::move(block));
    addOperation(operation);
    return operation;
}

void OperationQueue::addOperations(const std::vector<OperationPtr> &operations,
                                   bool waitUntilFinished)
{
    // Each operation may start as soon as it is added, so dependencies have to be set beforehand.
    // If one is refused, those before it stay added.
    for (const auto &operation : operations)
        addOperation(operation);
    if (waitUntilFinished)
        for (const auto &operation : operations)
            operation->waitUntilFinished();
}

std::vector<OperationPtr> OperationQueue::operations() const
{
    std::lock_guard lock(d->mutex);
    // Launched ones come first: if A was added before B but still waits for a dependency while B
    // is launched, the result is B, A.
    std::vector<OperationPtr> all(d->launched.begin(), d->launched.end());
    all.insert(all.end(), d->waiting.begin(), d->waiting.end());
    return all;
}

int OperationQueue::operationCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->waiting.size() + d->launched.size());
}

void OperationQueue::cancelAllOperations()
{
    // Works on the copy from operations(), since cancel() reaches schedule(), which locks the
    // mutex. Operations already executing are only flagged; their main() has to look at
    // isCancelled().
    for (const auto &operation : operations())
        operation->cancel();
    // Cancelled operations are ready at once.
    d->schedule();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    if (d->mainThread && isMainThread()) {
        runMainQueueUntil([this] { return d->empty(); });
        return;
    }
    std::unique_lock lock(d->mutex);
    d->changed.wait(lock, [this] { return d->waiting.empty() && d->launched.empty(); });
}

void OperationQueue::reschedule(const std::shared_ptr<void> &queueState)
{
    // Null when the operation was not added to a queue or its queue is gone. The cast holds
    // because addOperation() stores nothing but a queue's Private in m_queue.
    if (queueState)
        std::static_pointer_cast<Private>(queueState)->schedule();
}

// Each pass runs one operation on the caller's stack, first a launched one, else a ready waiting
// one. The limit of 1 is not applied here, so an operation that waits for another of the main
// queue can run it nested inside itself. It may return with done() still false.
void OperationQueue::runMainQueueUntil(const std::function<bool()> &done)
{
    Private &queue = *mainQueue().d;
    while (!done()) {
        OperationPtr next;
        bool othersRunning = false;
        {
            std::lock_guard lock(queue.mutex);
            for (const auto &operation : queue.launched) {
                if (operation->isExecuting())
                    continue; // a caller further up this thread's stack
                next = operation;
                break;
            }
            if (!next) {
                for (auto it = queue.waiting.begin(); it != queue.waiting.end(); ++it)
                    if ((*it)->isReady()) {
                        next = *it;
                        queue.waiting.erase(it);
                        queue.launched.push_back(next);
                        break;
                    }
            }
            if (!next) {
                // Operations waiting for work of other queues can still
                // become ready; ones only waiting for callers on this
                // thread's stack cannot.
                for (const auto &operation : queue.waiting)
                    for (const auto &dependency : operation->dependencies())
                        if (!dependency->isFinished() &&
                            std::static_pointer_cast<Private>(dependency->queueState()).get() !=
                                &queue)
                            othersRunning = true;
            }
        }
        if (next) {
            // Called without the mutex, which run() locks itself.
            queue.run(next);
            continue;
        }
        if (!othersRunning)
            return;
        std::unique_lock lock(queue.mutex);
        // Work finishing in another queue does not signal this condition variable, so the timeout
        // is what makes the loop look again.
        queue.changed.wait_for(lock, std::chrono::milliseconds(10));
    }
}

} // namespace platform
