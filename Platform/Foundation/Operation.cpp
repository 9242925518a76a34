/*
 * Tracks one unit of work from waiting through executing to finished and decides when its
 * dependencies let it start. A queue drives it: run() calls beginExecuting(), then main() unless
 * it was cancelled, then finish(), which wakes the waiters. cancel() and removeDependency() can
 * make it ready, so both send its queue back to schedule(). Dependencies are held strongly,
 * dependents weakly. m_mutex must be free whenever the queue is called, because schedule() locks
 * it again through isReady().
 */
#include "Operation.h"

#include "OperationQueue.h"
#include "Threading.h"

namespace platform {

namespace {

class BlockOperation : public Operation
{
public:
    explicit BlockOperation(std::function<void()> block) : m_block(std::move(block)) {}
    void main() override
    {
        if (m_block)
            m_block();
    }

private:
    std::function<void()> m_block;
};

} // namespace

Operation::Operation() = default;

Operation::~Operation() = default;

std::shared_ptr<Operation> Operation::withBlock(std::function<void()> block)
{
    return std::make_shared<BlockOperation>(std::move(block));
}

void Operation::main() {}

void Operation::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    // A cancelled operation is ready at once.
    OperationQueue::reschedule(queueState());
}

bool Operation::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool Operation::isExecuting() const
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Executing;
}

bool Operation::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Finished;
}

bool Operation::isReady() const
{
    std::vector<std::shared_ptr<Operation>> dependencies;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return true;
        // Copied so that two operations are not locked at once: isFinished() locks the dependency.
        // A cancelled dependency still holds this one back until it has passed through finish().
        dependencies = m_dependencies;
    }
    for (const auto &dependency : dependencies)
        if (!dependency->isFinished())
            return false;
    return true;
}

void Operation::addDependency(const std::shared_ptr<Operation> &operation)
{
    if (!operation || operation.get() == this)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_dependencies.begin(), m_dependencies.end(), operation) !=
            m_dependencies.end())
            return;
        m_dependencies.push_back(operation);
    }
    // Locked after the own mutex is released, so two threads making two operations depend on each
    // other cannot deadlock.
    std::lock_guard lock(operation->m_mutex);
    operation->m_dependents.push_back(weak_from_this());
}

void Operation::removeDependency(const std::shared_ptr<Operation> &operation)
{
    if (!operation)
        return;
    {
        std::lock_guard lock(m_mutex);
        // The other operation keeps its weak entry for this one, which costs at most an extra
        // schedule() when it finishes.
        m_dependencies.erase(std::remove(m_dependencies.begin(), m_dependencies.end(), operation),
                             m_dependencies.end());
    }
    OperationQueue::reschedule(queueState());
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const
{
    std::lock_guard lock(m_mutex);
    return m_dependencies;
}

bool Operation::beginExecuting()
{
    std::lock_guard lock(m_mutex);
    // The main run loop and runMainQueueUntil() can both reach the same operation; the first gets
    // true, the second leaves it alone.
    if (m_state != State::Waiting)
        return false;
    m_state = State::Executing;
    return true;
}

std::shared_ptr<void> Operation::queueState() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.lock();
}

void Operation::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_state = State::Finished;
    }
    m_finished.notify_all();
}

void Operation::waitUntilFinished()
{
    if (isMainThread()) {
        bool inMainQueue;
        {
            std::lock_guard lock(m_mutex);
            inMainQueue =
                m_enqueued && !m_queue.expired() &&
                m_queue.lock() == std::static_pointer_cast<void>(OperationQueue::mainQueue().d);
        }
        if (inMainQueue)
            OperationQueue::runMainQueueUntil([this] { return isFinished(); });
    }
    std::unique_lock lock(m_mutex);
    // The predicate also covers a finish() that came before the wait.
    m_finished.wait(lock, [this] { return m_state == State::Finished; });
}

} // namespace platform
