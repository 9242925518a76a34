#pragma once

// Handing a block to another thread, an operation queue or a later turn of a
// run loop, for any object of the system: the object is the block's target
// and is passed to it when it runs. Also the bundle that holds a class.
//
// A block that runs later (nothing waits for it) is copied first and the copy
// is what gets scheduled; a block that is waited for runs as it was given.
// Scheduled work holds its target and its block until it has run. An empty
// block is scheduled all the same and does nothing when its turn comes.

#include "Foundation/Bundle.h"
#include "Foundation/RunLoop.h"
#include "Runtime/Object.h"

#include <QStringList>

#include <functional>
#include <memory>

class QThread;

namespace platform {
class OperationQueue;
}

namespace QORFoundation {

// A block that receives the object it was performed for.
using TargetBlock = std::function<void(const platform::ObjectPtr &target)>;
// A scheduled copy of a block: what performBlock(target, block, delay) gives
// back and what cancelPreviousPerformRequests matches, by identity.
using TargetBlockRef = std::shared_ptr<const TargetBlock>;

// Calls the block with the target; an empty block does nothing.
void invokeTargetBlock(const platform::ObjectPtr &target, const TargetBlock &block);

// On the main thread the block runs at once, before the call returns; from
// another thread it runs later on the main thread and the call returns at
// once. An empty block does nothing.
void performBlockOnMainThread(const std::function<void()> &block);

// The block runs on the main thread, in a turn of its run loop in one of the
// modes (common modes by default). With wait the caller blocks until it has
// run, and on the main thread it runs at once; without wait it runs in a
// later turn, also when the caller is the main thread.
void performBlockOnMainThread(const platform::ObjectPtr &target, const TargetBlock &block,
                              bool wait, const QStringList &modes = {platform::RunLoopCommonModes});

// The same for a thread that runs a Qt event loop; with wait on that thread
// itself the block runs at once.
void performBlock(const platform::ObjectPtr &target, const TargetBlock &block, QThread *thread,
                  bool wait, const QStringList &modes = {platform::RunLoopCommonModes});

// A new background thread runs a copy of the block; never waits.
void performBlockInBackground(const platform::ObjectPtr &target, const TargetBlock &block);

// The queue runs the block. With wait the caller blocks until it has run (on
// the main thread, the main queue runs it at once); a caller must not wait on
// a serial queue it is itself running on. A null queue throws
// InvalidArgumentException "aQueue is NULL (in 'performBlock:onQueue:waitUntilDone:')"
// and schedules nothing.
void performBlock(const platform::ObjectPtr &target, const TargetBlock &block,
                  platform::OperationQueue *queue, bool wait);

// Runs a copy of the block on the calling thread's run loop after the delay
// (seconds), in one of the modes (the default mode unless given), and gives
// that copy back for cancelPreviousPerformRequests.
TargetBlockRef performBlock(const platform::ObjectPtr &target, const TargetBlock &block,
                            double delay,
                            const QStringList &modes = {platform::DefaultRunLoopMode});

// Cancels the calling thread's delayed perform of that target with that
// scheduled copy. Only the copy that performBlock gave back matches; a null
// target or block cancels nothing.
void cancelPreviousPerformRequests(const platform::ObjectPtr &target, const TargetBlockRef &block);

// The bundle that holds the class (a framework's, a plug-in's or the main
// bundle), for finding the class's own resources.
platform::BundlePtr bundle(const platform::Class &cls);
platform::BundlePtr bundle(const platform::Object &object);

} // namespace QORFoundation
