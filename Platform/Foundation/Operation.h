#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class OperationQueue;

// One unit of work for an OperationQueue. Subclasses override main(); a block
// operation runs a function. An operation runs once: it waits until every
// dependency has finished (a cancelled one counts as finished), then runs
// unless it was cancelled, then is finished.
class Operation : public std::enable_shared_from_this<Operation>
{
public:
    Operation();
    virtual ~Operation();
    Operation(const Operation &) = delete;
    Operation &operator=(const Operation &) = delete;

    static std::shared_ptr<Operation> withBlock(std::function<void()> block);

    // The work. Long work may look at isCancelled() and stop early.
    virtual void main();

    // An operation cancelled before it starts never runs main(); it finishes
    // as soon as its queue gets to it.
    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;
    // True when every dependency has finished (or it was cancelled).
    bool isReady() const;

    // Dependencies may sit in other queues. Adding one after the operation
    // started has no effect on it.
    void addDependency(const std::shared_ptr<Operation> &operation);
    void removeDependency(const std::shared_ptr<Operation> &operation);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    // Blocks until the operation has finished. On the main thread an
    // operation of the main queue is run at once instead (with what it
    // depends on in that queue), so the wait cannot block the loop that
    // would run it.
    void waitUntilFinished();

private:
    friend class OperationQueue;
    enum class State { Waiting, Executing, Finished };

    bool beginExecuting(); // Waiting -> Executing, once
    std::shared_ptr<void> queueState() const;
    void finish();

    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    State m_state = State::Waiting;
    bool m_cancelled = false;
    bool m_enqueued = false;
    std::vector<std::shared_ptr<Operation>> m_dependencies;
    std::vector<std::weak_ptr<Operation>> m_dependents;
    std::weak_ptr<void> m_queue; // OperationQueue's shared state
};

using OperationPtr = std::shared_ptr<Operation>;

} // namespace platform
