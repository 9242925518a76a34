#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

namespace platform {

// Signals handled on the main thread's event loop rather than inside the
// signal handler: the handler only writes the signal's number into a pipe,
// and a socket notifier on the other end calls the handler given here once
// the event loop runs. Main thread only.
namespace SignalNotifier {

// Calls handler(signal) on the event loop for each of the signals received
// from now on (replacing an earlier handler of the same signal). False with
// a reason when the pipe or the signal handler cannot be set up.
bool watch(std::initializer_list<int> signals, const std::function<void(int signal)> &handler,
           QString *error = nullptr);
// Gives the signal back its default action.
void stopWatching(int signal);

} // namespace SignalNotifier

} // namespace platform
