#pragma once

#include <QString>

#include <functional>

namespace platform {

// Where the boundaries that stop exceptions (the application's event
// handling, scheduled work, operations, background work) report what they
// stopped. Each kind of failure (its reason) is logged once, naming what was
// being done, and handed once to the failure handler, however often it comes
// back (a view whose drawing fails fails at every paint). Any thread.
//
// what: what was being done ("Paint sent to QWidget"); reason: the
// exception's text, empty for an exception of unknown type.
void reportEndedCallback(const QString &what, const QString &reason);

// Tells the user of a new kind of failure: called on the main thread, after
// the callback that failed has ended, with the reason. Empty: failures are
// only logged. Gives the previous handler.
using FailureHandler = std::function<void(const QString &reason)>;
FailureHandler setFailureHandler(FailureHandler handler);

// How many callbacks an exception has ended in this process, for tests.
int endedCallbackCount();

} // namespace platform
