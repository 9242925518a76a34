/*
 * Counts, logs and passes on the exceptions that ended a callback. A report raises the atomic
 * counter, then checks its reason against the set kept under the lock; a new reason is logged and
 * queued for the handler on the application's thread.
 */
#include "Runtime/FailureReport.h"

#include "Runtime/Log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSet>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

std::atomic<int> g_endedCallbacks{0};

struct Failures
{
    std::mutex lock;
    QSet<QString> kinds; // the reasons met so far
    FailureHandler handler;
};

Failures &failures()
{
    static Failures shared;
    return shared;
}

} // namespace

void reportEndedCallback(const QString &what, const QString &reason)
{
    // Counted before the duplicate check, so repeats that are not logged still show in
    // endedCallbackCount().
    ++g_endedCallbacks;
    FailureHandler handler;
    {
        Failures &shared = failures();
        std::lock_guard guard(shared.lock);
        if (shared.kinds.contains(reason))
            return;
        // The reason is marked as met even with no handler set, so a handler installed later is
        // not told of it.
        shared.kinds.insert(reason);
        // Copied so that logging and queueing run outside the lock; the queued call keeps this
        // handler even if another is set meanwhile.
        handler = shared.handler;
    }
    if (reason.isEmpty())
        log(QStringLiteral("An exception of unknown type ended the handling of %1").arg(what));
    else
        log(QStringLiteral("An exception ended the handling of %1: %2").arg(what, reason));
    QCoreApplication *application = QCoreApplication::instance();
    if (!handler || !application)
        return;
    // Told once the failing callback is over (it may be a paint), on the
    // main thread.
    QMetaObject::invokeMethod(
        application,
        [handler, reason] {
            handler(reason.isEmpty() ? QStringLiteral("An error of unknown kind occurred.")
                                     : reason);
        },
        Qt::QueuedConnection);
}

FailureHandler setFailureHandler(FailureHandler handler)
{
    Failures &shared = failures();
    std::lock_guard guard(shared.lock);
    FailureHandler previous = std::move(shared.handler);
    shared.handler = std::move(handler);
    return previous;
}

int endedCallbackCount()
{
    return g_endedCallbacks.load();
}

} // namespace platform
