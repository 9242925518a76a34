/*
 * Passes each message to the installed handler or, when there is none, writes it to standard error
 * as stamped UTF-8 text; one mutex guards the handler that log() and setLogHandler() share.
 */
#include "Log.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex &logMutex()
{
    static std::mutex mutex;
    return mutex;
}
LogHandler &currentHandler()
{
    static LogHandler handler;
    return handler;
}
} // namespace

void log(const QString &message)
{
    // Copied under the lock but called after its release: the mutex is not recursive, so a handler
    // that logs or replaces the handler would otherwise deadlock.
    LogHandler handler;
    {
        std::lock_guard lock(logMutex());
        handler = currentHandler();
    }
    if (handler) {
        handler(message);
        return;
    }
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    const QString name = QCoreApplication::instance() ? QCoreApplication::applicationName()
                                                      : QStringLiteral("Sorvina");
    const QByteArray line =
        (stamp + QLatin1Char(' ') + name + QStringLiteral(": ") + message).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
}

LogHandler setLogHandler(LogHandler handler)
{
    std::lock_guard lock(logMutex());
    LogHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace platform
