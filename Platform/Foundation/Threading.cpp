#include "Threading.h"

#include "Runtime/FailureReport.h"
#include "Runtime/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <thread>

namespace platform {

namespace {
// The thread that loaded the library stands for the main thread until an
// application object exists.
const std::thread::id loadingThread = std::this_thread::get_id();
} // namespace

bool isMainThread()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == loadingThread;
}

void performOnMainThread(std::function<void()> function, bool wait, const QStringList &modes)
{
    if (wait)
        RunLoop::main().performAndWait(std::move(function), modes);
    else
        RunLoop::main().perform(std::move(function), modes);
}

void performOnThread(QThread *thread, std::function<void()> function, bool wait,
                     const QStringList &modes)
{
    if (wait && thread == QThread::currentThread()) {
        function();
        return;
    }
    std::shared_ptr<RunLoop> loop = RunLoop::forThread(thread);
    if (!loop)
        return;
    if (wait)
        loop->performAndWait(std::move(function), modes);
    else
        loop->perform(std::move(function), modes);
}

void performInBackground(std::function<void()> function)
{
    auto work = [function = std::move(function)] {
        try {
            if (function)
                function();
        } catch (const std::exception &exception) {
            reportEndedCallback(QStringLiteral("background work"),
                                QString::fromUtf8(exception.what()));
        } catch (...) {
            reportEndedCallback(QStringLiteral("background work"), QString());
        }
    };
    // A thread of Qt's, not a bare one: work that makes a timer or a
    // notifier (a file watch, a socket) finds the event dispatcher Qt needs
    // for it instead of warning. Without an application nothing would
    // delete the thread object, so a bare thread serves then.
    if (!QCoreApplication::instance()) {
        std::thread(std::move(work)).detach();
        return;
    }
    QThread *thread = QThread::create(std::move(work));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Owned by the main thread, whose loop deletes it once it has finished.
    thread->moveToThread(QCoreApplication::instance()->thread());
    thread->start();
}

PerformToken performAfterDelay(std::function<void()> function, double seconds,
                               const QStringList &modes, const void *target, const void *argument)
{
    return RunLoop::current().performAfterDelay(std::move(function), seconds, modes, target,
                                                argument);
}

void cancelPreviousPerformRequests(const void *target)
{
    RunLoop::current().cancelPerformRequests(target);
}

void cancelPreviousPerformRequests(const void *target, const void *argument)
{
    RunLoop::current().cancelPerformRequests(target, argument);
}

} // namespace platform
