#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace platform {

// Run-loop modes. Work is scheduled "in modes": it runs in a turn of the loop
// whose current mode is one of them. A thread's mode is DefaultRunLoopMode
// unless a nested loop (a modal panel, a drag, a synchronous reply) pushed
// another one with RunLoop::ModeScope.
extern const QString DefaultRunLoopMode;       // "DefaultRunLoopMode"
extern const QString ModalPanelRunLoopMode;    // "ModalPanelRunLoopMode"
extern const QString EventTrackingRunLoopMode; // "EventTrackingRunLoopMode"
extern const QString ConnectionReplyMode;      // "ConnectionReplyMode"
// Not a mode of its own: stands for the default, modal-panel and
// event-tracking modes together.
extern const QString RunLoopCommonModes; // "RunLoopCommonModes"

namespace detail {
struct PerformRequest;
}

// A handle on one piece of scheduled work. Copies share the request; a null
// token refers to nothing. Thread-safe.
class PerformToken
{
public:
    PerformToken() = default;

    bool isNull() const { return !m_request; }
    // Work that has not started yet never runs. Work that is running or has
    // run is not affected.
    void cancel() const;
    bool isPending() const;  // neither started nor cancelled
    bool isFinished() const; // has run to its end
    bool isCancelled() const;

    bool operator==(const PerformToken &other) const { return m_request == other.m_request; }

private:
    friend class RunLoop;
    explicit PerformToken(std::shared_ptr<detail::PerformRequest> request)
        : m_request(std::move(request))
    {
    }
    std::shared_ptr<detail::PerformRequest> m_request;
};

// The scheduling side of a thread's Qt event loop, with run-loop modes on top
// (Qt has none). Each thread has one run loop, made on first use.
//
// A "turn" is one pass of the loop: when work is scheduled, the loop posts
// itself an event of high priority, so it is handled right after the event
// being handled now. That pass runs, in this order:
//   1. performs (perform(), performOnMainThread, delays that came due), in the
//      order they were scheduled;
//   2. end-of-turn hooks (performAtEndOfTurn), lower order first, equal
//      orders in the order they were scheduled.
// Only work scheduled before the pass began and whose modes include the
// current mode runs; the rest waits for a later pass in a matching mode.
// Idle work (performWhenIdle) runs from an event of the lowest priority, after
// everything else that is waiting.
//
// Nested loops: a modal panel or a drag runs its own QEventLoop inside a
// ModeScope; the nested loop handles the run loop's events too, so work whose
// modes include the nested mode runs inside it, and the rest runs once the
// scope ends.
//
// Work that throws is logged and the loop goes on, except for work somebody
// waits for (performOnMainThread with wait), whose exception reaches the
// waiter.
class RunLoop
{
public:
    using Function = std::function<void()>;

    ~RunLoop();
    RunLoop(const RunLoop &) = delete;
    RunLoop &operator=(const RunLoop &) = delete;

    // The calling thread's run loop.
    static RunLoop &current();
    // The main thread's run loop.
    static RunLoop &main();
    // The run loop of any thread (made on first use; the thread must run a Qt
    // event loop for work to run there). Null for a null thread or a thread
    // that has finished.
    static std::shared_ptr<RunLoop> forThread(QThread *thread);

    QThread *thread() const;

    // The mode of the loop's current turn; DefaultRunLoopMode outside every
    // ModeScope. Meaningful on the loop's own thread.
    QString currentMode() const;

    // True when one of the modes is the mode, RunLoopCommonModes counting
    // for the three common modes.
    static bool modesInclude(const QStringList &modes, const QString &mode);

    // Pushes a mode on the calling thread's run loop for the length of the
    // scope (a modal panel, a drag, a synchronous reply). Scopes nest.
    class ModeScope
    {
    public:
        explicit ModeScope(const QString &mode);
        ~ModeScope();
        ModeScope(const ModeScope &) = delete;
        ModeScope &operator=(const ModeScope &) = delete;

    private:
        RunLoop &m_loop;
    };

    // Scheduling; each may be called from any thread.
    // Runs the function in the next turn whose mode is in modes.
    PerformToken perform(Function function, const QStringList &modes = {RunLoopCommonModes});
    // Runs the function in the next turn whose mode is in modes and blocks
    // until it has run; on the loop's own thread it runs at once. An exception
    // the function throws reaches the caller. False when the loop ended before
    // the function could run. Waiting on a thread whose loop does not turn
    // (or never enters one of the modes) waits for ever.
    bool performAndWait(Function function, const QStringList &modes = {RunLoopCommonModes});
    // Runs the function at the end of the next turn whose mode is in modes,
    // after that turn's performs, lower order first.
    PerformToken performAtEndOfTurn(Function function, int order, const QStringList &modes);
    // Runs the function when the loop has nothing else to do, in a matching
    // mode.
    PerformToken performWhenIdle(Function function,
                                 const QStringList &modes = {DefaultRunLoopMode});
    // Runs the function once the delay (seconds; negative counts as 0) has
    // passed, in the first turn in a matching mode. target and argument tag
    // the request for cancelPerformRequests; they are compared by identity
    // only, never dereferenced.
    PerformToken performAfterDelay(Function function, double seconds,
                                   const QStringList &modes = {DefaultRunLoopMode},
                                   const void *target = nullptr, const void *argument = nullptr);
    // Cancels the delayed requests of this loop tagged with target (and, in
    // the second form, with argument too). A null target cancels nothing.
    void cancelPerformRequests(const void *target);
    void cancelPerformRequests(const void *target, const void *argument);

    // One pass in the given mode, on the loop's own thread: the
    // performs that are waiting and match the mode run now (end-of-turn hooks
    // and idle work do not). Gives the time at which the next delayed request
    // comes due, or nothing when none is waiting.
    std::optional<QDateTime> limitDateForMode(const QString &mode);

    struct Private; // shared with the loop's event receiver

private:
    friend class ModeScope;
    explicit RunLoop(QThread *thread);
    std::unique_ptr<Private> d;
};

} // namespace platform
