#pragma once

#include "Operation.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Runs operations on worker threads (the main queue: on the main thread, in
// turns of its run loop), at most maxConcurrentOperationCount at a time, in
// the order they were added as far as their dependencies allow. A count of 1
// makes the queue serial.
//
// Work that throws is logged; the operation still finishes.
class OperationQueue
{
public:
    // The default concurrency: as many as the machine suits.
    static constexpr int DefaultMaxConcurrentOperationCount = -1;

    OperationQueue();
    // Cancels what has not started and waits for what is running.
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    // The serial queue of the main thread.
    static OperationQueue &mainQueue();

    QString name() const;
    void setName(const QString &name);

    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);

    // An operation belongs to one queue, once: adding one that is already in
    // a queue or has finished throws InvalidArgumentException.
    void addOperation(const OperationPtr &operation);
    OperationPtr addOperation(std::function<void()> block);
    void addOperations(const std::vector<OperationPtr> &operations, bool waitUntilFinished);

    // The operations added and not yet finished, in the order they were added.
    std::vector<OperationPtr> operations() const;
    int operationCount() const;

    void cancelAllOperations();
    // Blocks until every operation has finished. On the main thread the main
    // queue runs its operations at once instead; calling this from inside an
    // operation of the same queue returns when only the callers are left
    // (main queue) or never returns (other queues).
    void waitUntilAllOperationsAreFinished();

    struct Private;

private:
    friend class Operation;
    explicit OperationQueue(bool mainThread);
    // On the main thread: runs main-queue operations until done() holds or
    // nothing more can run there.
    static void runMainQueueUntil(const std::function<bool()> &done);
    // An operation of the queue (given by its shared state) may have become
    // ready.
    static void reschedule(const std::shared_ptr<void> &queueState);
    std::shared_ptr<Private> d;
};

} // namespace platform
