#pragma once

#include <QString>

#include <functional>

namespace platform {

// The one logging function: writes one entry (a line, or several for a
// multi-line text) to standard error with a time stamp and the program name.
void log(const QString &message);

// Replaces where log entries go (for tests and for the application's own log
// window); an empty handler restores standard error. Gives the previous handler.
using LogHandler = std::function<void(const QString &message)>;
LogHandler setLogHandler(LogHandler handler);

} // namespace platform
