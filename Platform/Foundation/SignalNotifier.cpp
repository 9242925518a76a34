/*
 * Carries POSIX signals from signal context to the Qt event loop through a self-pipe. The first
 * watch() makes the pipe and its socket notifier; later calls reuse both. A received signal
 * becomes one byte in the pipe, and the notifier's slot drains the bytes and looks each number up
 * in the handler map. The signal handler touches only the pipe, so the map needs no lock while its
 * users stay on one thread.
 */
#include "Foundation/SignalNotifier.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace platform {

namespace {

// The pipe's ends: the handler writes, the notifier reads.
int g_pipe[2] = {-1, -1};

std::map<int, std::function<void(int)>> &handlers()
{
    static std::map<int, std::function<void(int)>> map;
    return map;
}

// Only what is safe in a signal handler: one write to a non-blocking pipe.
void writeSignal(int signal)
{
    // write() may change errno, and the interrupted code may be about to read its own value.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

void readSignals()
{
    unsigned char number = 0;
    // The read end is non-blocking, so the loop ends once the pipe is empty instead of hanging the
    // event loop.
    while (::read(g_pipe[0], &number, 1) == 1) {
        // A byte may outlive its handler: after stopWatching() it finds no entry and is dropped.
        const auto it = handlers().find(int(number));
        if (it == handlers().end())
            continue;
        // A copy: the handler may stop watching or watch anew.
        const std::function<void(int)> handler = it->second;
        if (handler)
            handler(int(number));
    }
}

bool openPipe(QString *error)
{
    if (g_pipe[0] >= 0)
        return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = QStringLiteral("The signal pipe cannot be made: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    auto *notifier =
        new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readSignals(); });
    return true;
}

} // namespace

bool SignalNotifier::watch(std::initializer_list<int> signals,
                           const std::function<void(int)> &handler, QString *error)
{
    if (!openPipe(error))
        return false;
    for (const int signal : signals) {
        handlers()[signal] = handler;
        struct sigaction action
        {
        };
        action.sa_handler = writeSignal;
        // Slow system calls that the signal interrupts are restarted where the system allows it,
        // rather than failing with EINTR.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (::sigaction(signal, &action, nullptr) != 0) {
            handlers().erase(signal);
            if (error)
                *error = QStringLiteral("Signal %1 cannot be handled: %2")
                             .arg(signal)
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    return true;
}

void SignalNotifier::stopWatching(int signal)
{
    ::signal(signal, SIG_DFL);
    handlers().erase(signal);
}

} // namespace platform
