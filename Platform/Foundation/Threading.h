#pragma once

#include "RunLoop.h"

#include <functional>

class QThread;

namespace platform {

// True on the thread that runs the application's main event loop.
bool isMainThread();

// Runs the function on the main thread. With wait, the caller blocks until it
// has run (on the main thread it runs at once, before the call returns).
// Without wait it runs in a later turn of the main run loop in one of the
// modes, also when the caller is the main thread.
void performOnMainThread(std::function<void()> function, bool wait,
                         const QStringList &modes = {RunLoopCommonModes});

// The same for any thread that runs a Qt event loop. With wait on the thread
// itself the function runs at once. A finished (or null) thread runs nothing.
void performOnThread(QThread *thread, std::function<void()> function, bool wait,
                     const QStringList &modes = {RunLoopCommonModes});

// Runs the function on a new background thread of its own; never waits.
void performInBackground(std::function<void()> function);

// Runs the function on the calling thread's run loop once the delay (seconds)
// has passed, in one of the modes. target and argument tag the request for
// cancelPreviousPerformRequests (compared by identity only).
PerformToken performAfterDelay(std::function<void()> function, double seconds,
                               const QStringList &modes = {DefaultRunLoopMode},
                               const void *target = nullptr, const void *argument = nullptr);

// Cancels the calling thread's delayed requests tagged with target (and
// argument). Requests of other threads are not affected.
void cancelPreviousPerformRequests(const void *target);
void cancelPreviousPerformRequests(const void *target, const void *argument);

} // namespace platform
