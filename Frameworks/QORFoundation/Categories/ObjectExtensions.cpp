/*
 * Runs blocks with a target on the main thread, a given thread, a background thread or an
 * operation queue, or after a delay. Calls that wait use the caller's block by reference; the
 * others put a copy on the heap and share it with the scheduled closure. The delayed form also
 * returns that copy, which is the key for cancelling it. Two small functions at the end find the
 * bundle of a class or object.
 */
#include "ObjectExtensions.h"

#include "Foundation/OperationQueue.h"
#include "Foundation/Threading.h"
#include "Runtime/Exception.h"

namespace QORFoundation {

void invokeTargetBlock(const platform::ObjectPtr &target, const TargetBlock &block)
{
    // An empty block is skipped here, so the scheduling functions below need not test for one.
    if (block)
        block(target);
}

void performBlockOnMainThread(const std::function<void()> &block)
{
    if (!block)
        return;
    // On the main thread the block runs before this returns; from other threads it is queued
    // without waiting.
    if (platform::isMainThread())
        block();
    else
        platform::performOnMainThread(block, false);
}

void performBlockOnMainThread(const platform::ObjectPtr &target, const TargetBlock &block,
                              bool wait, const QStringList &modes)
{
    // References are enough here because the caller's arguments outlive the wait.
    if (wait) {
        platform::performOnMainThread([&] { invokeTargetBlock(target, block); }, true, modes);
        return;
    }
    // The caller's block may be gone when the closure runs, so the closure keeps its own copy
    // alive.
    auto copy = std::make_shared<const TargetBlock>(block);
    platform::performOnMainThread([target, copy] { invokeTargetBlock(target, *copy); }, false,
                                  modes);
}

void performBlock(const platform::ObjectPtr &target, const TargetBlock &block, QThread *thread,
                  bool wait, const QStringList &modes)
{
    if (wait) {
        platform::performOnThread(
            thread, [&] { invokeTargetBlock(target, block); }, true, modes);
        return;
    }
    auto copy = std::make_shared<const TargetBlock>(block);
    platform::performOnThread(
        thread, [target, copy] { invokeTargetBlock(target, *copy); }, false, modes);
}

void performBlockInBackground(const platform::ObjectPtr &target, const TargetBlock &block)
{
    auto copy = std::make_shared<const TargetBlock>(block);
    platform::performInBackground([target, copy] { invokeTargetBlock(target, *copy); });
}

void performBlock(const platform::ObjectPtr &target, const TargetBlock &block,
                  platform::OperationQueue *queue, bool wait)
{
    if (!queue)
        platform::raise(platform::InvalidArgumentException,
                        QStringLiteral("aQueue is NULL (in '%1')")
                            .arg(QStringLiteral("performBlock:onQueue:waitUntilDone:")));
    if (wait) {
        // The captured references stay valid only because waitUntilFinished() holds this call
        // until the operation is done.
        queue->addOperation([&] { invokeTargetBlock(target, block); })->waitUntilFinished();
        return;
    }
    auto copy = std::make_shared<const TargetBlock>(block);
    queue->addOperation([target, copy] { invokeTargetBlock(target, *copy); });
}

TargetBlockRef performBlock(const platform::ObjectPtr &target, const TargetBlock &block,
                            double delay, const QStringList &modes)
{
    auto copy = std::make_shared<const TargetBlock>(block);
    // Target and copy addresses identify the request. Each call makes a new copy, so scheduling
    // the same block twice gives two requests that can be cancelled separately.
    platform::RunLoop::current().performAfterDelay(
        [target, copy] { invokeTargetBlock(target, *copy); }, delay, modes, target.get(),
        copy.get());
    return copy;
}

void cancelPreviousPerformRequests(const platform::ObjectPtr &target, const TargetBlockRef &block)
{
    if (!target || !block)
        return;
    // Has to be called on the thread that scheduled the block, since it looks only in the current
    // run loop, and with the reference performBlock() returned.
    platform::RunLoop::current().cancelPerformRequests(target.get(), block.get());
}

platform::BundlePtr bundle(const platform::Class &cls)
{
    return platform::Bundle::bundleForClass(cls);
}

platform::BundlePtr bundle(const platform::Object &object)
{
    return platform::Bundle::bundleForClass(object.objectClass());
}

} // namespace QORFoundation
