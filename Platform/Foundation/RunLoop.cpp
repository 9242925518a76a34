/*
 * Queues functions to run on a chosen thread, driven by that thread's Qt event loop and filtered
 * by a stack of named modes. The public calls wrap a function in a PerformRequest and give it to
 * Private::schedule, which files it by kind and posts an event where one is needed; a dispatcher
 * object living on the loop's thread receives the event and starts a pass over the waiting
 * requests. Delayed requests go through a timer instead. Requests whose modes do not match stay in
 * their table until a later pass. Where two locks are held, the loop's mutex is taken before a
 * request's.
 */
#include "RunLoop.h"

#include "Runtime/FailureReport.h"
#include "Runtime/Log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <climits>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

const QString DefaultRunLoopMode = QStringLiteral("DefaultRunLoopMode");
const QString ModalPanelRunLoopMode = QStringLiteral("ModalPanelRunLoopMode");
const QString EventTrackingRunLoopMode = QStringLiteral("EventTrackingRunLoopMode");
const QString ConnectionReplyMode = QStringLiteral("ConnectionReplyMode");
const QString RunLoopCommonModes = QStringLiteral("RunLoopCommonModes");

namespace detail {

enum class RequestKind { Perform, EndOfTurn, Idle, Delayed };

// One scheduled function, shared by the loop's tables and the tokens handed out. Pending leads to
// Running and then Finished, or else to Cancelled; starting and cancelling both test for Pending
// under the mutex, so just one of them gets the function. This mutex covers state, function and
// exception, while order and sequence of a scheduled request change under the loop's mutex.
struct PerformRequest
{
    enum class State { Pending, Running, Finished, Cancelled };

    std::mutex mutex;
    std::condition_variable condition;
    State state = State::Pending;
    RunLoop::Function function;
    QStringList modes;
    RequestKind kind = RequestKind::Perform;
    qint64 order = 0;
    quint64 sequence = 0;
    const void *target = nullptr;
    const void *argument = nullptr;
    QDateTime due;
    // Set when a thread waits in performAndWait: an exception is then kept for that thread instead
    // of being reported.
    bool waited = false;
    std::exception_ptr exception;

    // Pending -> Running; hands out the function.
    bool start(RunLoop::Function &out)
    {
        std::lock_guard lock(mutex);
        if (state != State::Pending)
            return false;
        state = State::Running;
        out = std::move(function);
        function = nullptr;
        return true;
    }

    void finish(std::exception_ptr error)
    {
        {
            std::lock_guard lock(mutex);
            state = State::Finished;
            exception = std::move(error);
        }
        // Notified after the lock is let go, so that a woken waiter can take it at once.
        condition.notify_all();
    }

    bool cancel()
    {
        RunLoop::Function dropped; // released outside the lock
        {
            std::lock_guard lock(mutex);
            if (state != State::Pending)
                return false;
            state = State::Cancelled;
            dropped = std::move(function);
            function = nullptr;
        }
        condition.notify_all();
        return true;
    }

    bool isPending()
    {
        std::lock_guard lock(mutex);
        return state == State::Pending;
    }
};

} // namespace detail

using detail::PerformRequest;
using detail::RequestKind;
using RequestPtr = std::shared_ptr<PerformRequest>;

void PerformToken::cancel() const
{
    if (m_request)
        m_request->cancel();
}

bool PerformToken::isPending() const
{
    return m_request && m_request->isPending();
}

// True as well when the function ended with an exception, since runRequest finishes the request
// either way.
bool PerformToken::isFinished() const
{
    if (!m_request)
        return false;
    std::lock_guard lock(m_request->mutex);
    return m_request->state == PerformRequest::State::Finished;
}

bool PerformToken::isCancelled() const
{
    if (!m_request)
        return false;
    std::lock_guard lock(m_request->mutex);
    return m_request->state == PerformRequest::State::Cancelled;
}

namespace {

QEvent::Type turnEventType()
{
    // Registered once, on the first call, and the same for every loop.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QEvent::Type idleEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Performs sort before every end-of-turn hook.
constexpr qint64 PerformOrder = LLONG_MIN;
// Idle work waits behind every other posted event.
constexpr int IdleEventPriority = INT_MIN + 1;

// A new pending request of the kind for the modes. Idle requests take no
// order: they are not sorted with the turn's work.
RequestPtr makeRequest(RunLoop::Function function, const QStringList &modes, RequestKind kind,
                       qint64 order = PerformOrder)
{
    auto request = std::make_shared<PerformRequest>();
    request->function = std::move(function);
    request->modes = modes;
    request->kind = kind;
    request->order = kind == RequestKind::Idle ? 0 : order;
    return request;
}

// Runs a request on the calling thread unless it was started or cancelled before; this is how a
// request cancelled through its token, which stays in its table, is passed over. Exceptions of the
// function are caught here, so that they do not unwind through the event loop.
void runRequest(const RequestPtr &request)
{
    RunLoop::Function function;
    if (!request->start(function))
        return;
    std::exception_ptr error;
    try {
        if (function)
            function();
    } catch (const std::exception &exception) {
        if (request->waited)
            error = std::current_exception();
        else
            reportEndedCallback(QStringLiteral("scheduled work"),
                                QString::fromUtf8(exception.what()));
    } catch (...) {
        if (request->waited)
            error = std::current_exception();
        else
            reportEndedCallback(QStringLiteral("scheduled work"), QString());
    }
    // Captured objects are released before waiters wake up.
    function = nullptr;
    request->finish(error);
}

} // namespace

class RunLoopDispatcher;

// The state of one loop. The mutex guards the tables, the sequence counter and the flags. It is
// not held while a request's function runs, so that the function may itself schedule or cancel
// work.
struct RunLoop::Private
{
    QThread *thread = nullptr;
    QPointer<RunLoopDispatcher> dispatcher;
    QStringList modeStack; // used on the loop's thread only

    std::mutex mutex;
    // Keyed by order, then sequence, so iteration gives the order of running. A perform with
    // sequence 5 has the key (LLONG_MIN, 5) and comes before an end-of-turn hook of order 0 with
    // sequence 3, whose key is (0, 3).
    std::map<std::pair<qint64, quint64>, RequestPtr> ready;
    std::map<quint64, RequestPtr> idle;
    std::vector<RequestPtr> delayed;
    quint64 nextSequence = 1;
    // True from the posting of a turn event until the pass it starts, so that many requests share
    // one event.
    bool turnPosted = false;
    bool idlePosted = false;
    bool stopped = false;

    QString currentMode() const
    {
        return modeStack.isEmpty() ? DefaultRunLoopMode : modeStack.constLast();
    }

    void postTurn();
    void postIdle();
    PerformToken schedule(const RequestPtr &request);
    // Cancels the delayed requests, waiting or due, that match.
    void cancelDelayed(const std::function<bool(const PerformRequest &)> &matches);
    void runReady(const QString *fixedMode, bool performsOnly);
    void runIdle();
    void startTimer(const RequestPtr &request);
    void timerFired(const RequestPtr &request);
    void modeChanged();
    void shutDown();
};

// Receives the posted events on the thread it lives in, which is why passes run on the loop's
// thread. Its loop pointer is cleared at shutdown, so an event still queued then does nothing.
class RunLoopDispatcher : public QObject
{
public:
    RunLoop::Private *loop = nullptr;

    bool event(QEvent *event) override
    {
        if (event->type() == turnEventType()) {
            if (loop)
                loop->runReady(nullptr, false);
            return true;
        }
        if (event->type() == idleEventType()) {
            if (loop)
                loop->runIdle();
            return true;
        }
        return QObject::event(event);
    }
};

void RunLoop::Private::postTurn()
{
    if (dispatcher)
        QCoreApplication::postEvent(dispatcher, new QEvent(turnEventType()), Qt::HighEventPriority);
}

void RunLoop::Private::postIdle()
{
    if (dispatcher)
        QCoreApplication::postEvent(dispatcher, new QEvent(idleEventType()), IdleEventPriority);
}

// Gives the request its sequence number and files it. On a stopped loop the request is cancelled
// instead, and the token returned shows that. A delayed request is only stored here;
// performAfterDelay sees to its timer.
PerformToken RunLoop::Private::schedule(const RequestPtr &request)
{
    bool post = false;
    bool postIdleEvent = false;
    {
        std::lock_guard lock(mutex);
        if (stopped) {
            request->cancel();
            return PerformToken(request);
        }
        request->sequence = nextSequence++;
        switch (request->kind) {
        case RequestKind::Perform:
        case RequestKind::EndOfTurn:
            ready.emplace(std::make_pair(request->order, request->sequence), request);
            // Only the first request since the last turn began posts an event; the later ones are
            // found by the pass that event starts.
            post = !turnPosted;
            turnPosted = true;
            break;
        case RequestKind::Idle:
            idle.emplace(request->sequence, request);
            postIdleEvent = !idlePosted;
            idlePosted = true;
            break;
        case RequestKind::Delayed:
            delayed.push_back(request);
            break;
        }
    }
    if (post)
        postTurn();
    if (postIdleEvent)
        postIdle();
    return PerformToken(request);
}

// Runs, one at a time, the waiting requests that were scheduled before the
// pass began and match the mode. Requests are taken out of the table just
// before they run, so a nested loop started by one of them finds the others
// and may run them itself.
void RunLoop::Private::runReady(const QString *fixedMode, bool performsOnly)
{
    quint64 generation;
    {
        std::lock_guard lock(mutex);
        // A pass with a fixed mode was not started by a turn event, so one that is still queued
        // stays marked as posted.
        if (!fixedMode)
            turnPosted = false;
        // Requests scheduled from now on get this number or a higher one and are left for another
        // pass, so a function that schedules itself again cannot keep this one going. With
        // nextSequence at 8, only requests numbered up to 7 may run.
        generation = nextSequence;
    }
    std::optional<std::pair<qint64, quint64>> last;
    for (;;) {
        RequestPtr request;
        {
            const QString mode = fixedMode ? *fixedMode : currentMode();
            std::lock_guard lock(mutex);
            // Searching by key instead of keeping an iterator holds up when the function just run,
            // or a loop nested in it, added or erased entries.
            auto it = last ? ready.upper_bound(*last) : ready.begin();
            for (; it != ready.end(); ++it) {
                // Performs have the lowest order and sort first, so the first key of another order
                // ends the search.
                if (performsOnly && it->first.first != PerformOrder)
                    break;
                if (it->second->sequence < generation && modesInclude(it->second->modes, mode))
                    break;
            }
            if (it == ready.end() || (performsOnly && it->first.first != PerformOrder))
                return;
            last = it->first;
            request = it->second;
            ready.erase(it);
        }
        runRequest(request);
    }
}

// One pass over the idle requests that were there when it began, in the order they were scheduled,
// by the same scheme as runReady.
void RunLoop::Private::runIdle()
{
    quint64 generation;
    {
        std::lock_guard lock(mutex);
        idlePosted = false;
        generation = nextSequence;
    }
    std::optional<quint64> last;
    for (;;) {
        RequestPtr request;
        {
            const QString mode = currentMode();
            std::lock_guard lock(mutex);
            auto it = last ? idle.upper_bound(*last) : idle.begin();
            while (it != idle.end() &&
                   !(it->first < generation && modesInclude(it->second->modes, mode)))
                ++it;
            if (it == idle.end())
                return;
            last = it->first;
            request = it->second;
            idle.erase(it);
        }
        runRequest(request);
    }
}

// The wait is worked out from the due date, not from the delay asked for, so time lost on the way
// to this call counts: a delay of 500 ms that gets here 30 ms late waits 470 ms. A due date
// already past gives 0.
void RunLoop::Private::startTimer(const RequestPtr &request)
{
    const qint64 remaining =
        std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(request->due));
    const int ms = int(std::min<qint64>(remaining, INT_MAX));
    // The delayed table keeps the request alive, not the timer. Once it has left the table and no
    // token holds it, the timer finds nothing to do.
    std::weak_ptr<PerformRequest> weak = request;
    QTimer::singleShot(ms, Qt::PreciseTimer, dispatcher, [this, weak] {
        if (RequestPtr request = weak.lock())
            timerFired(request);
    });
}

void RunLoop::Private::timerFired(const RequestPtr &request)
{
    {
        std::lock_guard lock(mutex);
        auto it = std::find(delayed.begin(), delayed.end(), request);
        if (it == delayed.end())
            return; // cancelled by tag
        delayed.erase(it);
        // A request cancelled through its token stays in the table until its timer fires, and is
        // dropped here.
        if (!request->isPending())
            return;
        if (!modesInclude(request->modes, currentMode())) {
            // Due, but not in this mode: it waits with the performs for a
            // turn in one of its modes.
            request->order = PerformOrder;
            // The new number puts it behind the performs already waiting. No event is posted, as a
            // turn in the present mode would pass it over; modeChanged posts one when a fitting
            // mode comes.
            request->sequence = nextSequence++;
            ready.emplace(std::make_pair(request->order, request->sequence), request);
            return;
        }
    }
    runRequest(request);
}

// Makes up for passes that used up their event but left requests of other modes behind. A request
// for the default mode alone, scheduled while a modal panel's mode is current, is passed over by
// its turn; when the panel's scope ends, it is found here and gets a new event. Nothing is posted
// when no request matches or an event is already on its way.
void RunLoop::Private::modeChanged()
{
    const QString mode = currentMode();
    bool post = false;
    bool postIdleEvent = false;
    {
        std::lock_guard lock(mutex);
        if (!turnPosted)
            for (const auto &entry : ready)
                if (modesInclude(entry.second->modes, mode)) {
                    post = turnPosted = true;
                    break;
                }
        if (!idlePosted)
            for (const auto &entry : idle)
                if (modesInclude(entry.second->modes, mode)) {
                    postIdleEvent = idlePosted = true;
                    break;
                }
    }
    if (post)
        postTurn();
    if (postIdleEvent)
        postIdle();
}

// Ends the loop: waiting requests are cancelled, and schedule cancels later ones. Further calls
// return early, which is needed because both the end of the thread and the destructor come here.
// The requests are gathered under the lock but cancelled after it, since cancelling releases
// captured objects whose destructors could call into the loop.
void RunLoop::Private::shutDown()
{
    std::vector<RequestPtr> pending;
    {
        std::lock_guard lock(mutex);
        if (stopped)
            return;
        stopped = true;
        for (auto &entry : ready)
            pending.push_back(entry.second);
        for (auto &entry : idle)
            pending.push_back(entry.second);
        pending.insert(pending.end(), delayed.begin(), delayed.end());
        ready.clear();
        idle.clear();
        delayed.clear();
    }
    // Waiters on other threads wake up; the work never runs.
    for (const auto &request : pending)
        request->cancel();
    if (dispatcher) {
        dispatcher->loop = nullptr;
        dispatcher->deleteLater();
    }
}

namespace {

// The loops by thread. The map shares ownership, so a loop lives at least until its thread ends,
// even if no caller keeps it.
struct Registry
{
    std::mutex mutex;
    std::unordered_map<QThread *, std::shared_ptr<RunLoop>> loops;
};

// Never destroyed: loops may be reached while the program exits.
Registry &registry()
{
    static auto *instance = new Registry;
    return *instance;
}

} // namespace

RunLoop::RunLoop(QThread *thread) : d(std::make_unique<Private>())
{
    d->thread = thread;
    auto *dispatcher = new RunLoopDispatcher;
    dispatcher->loop = d.get();
    // An object can only be moved from the thread it lives in, which here is still the creating
    // one.
    if (dispatcher->thread() != thread)
        dispatcher->moveToThread(thread);
    d->dispatcher = dispatcher;
}

RunLoop::~RunLoop()
{
    d->shutDown();
}

// Gives the one loop of a thread, made on first use, or null for no thread or one that has
// finished. The registry's lock is held from lookup to insertion, so two threads asking at once
// get the same loop.
std::shared_ptr<RunLoop> RunLoop::forThread(QThread *thread)
{
    if (!thread || thread->isFinished())
        return nullptr;
    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.loops.find(thread);
    if (it != reg.loops.end())
        return it->second;
    std::shared_ptr<RunLoop> loop(new RunLoop(thread));
    reg.loops.emplace(thread, loop);
    // The loop ends with its thread; pending work is cancelled.
    RunLoop *raw = loop.get();
    auto end = [thread, raw] {
        std::shared_ptr<RunLoop> removed;
        {
            std::lock_guard lock(registry().mutex);
            auto found = registry().loops.find(thread);
            // Both signals lead here, so the loop may already be gone, or a newer one may be
            // registered under the same thread pointer; the comparison leaves that one alone.
            if (found == registry().loops.end() || found->second.get() != raw)
                return;
            removed = std::move(found->second);
            registry().loops.erase(found);
        }
        // Done after the registry's lock is released, as the objects let go by cancelled work
        // might ask for a loop themselves.
        removed->d->shutDown();
    };
    // Direct, because a queued call would need the event loop of the thread, which has ended by
    // then.
    QObject::connect(thread, &QThread::finished, loop->d->dispatcher, end, Qt::DirectConnection);
    QObject::connect(thread, &QObject::destroyed, loop->d->dispatcher, end, Qt::DirectConnection);
    return loop;
}

RunLoop &RunLoop::current()
{
    return *forThread(QThread::currentThread());
}

RunLoop &RunLoop::main()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object the calling thread's loop takes the place of the main one.
    if (!app)
        return current();
    return *forThread(app->thread());
}

QThread *RunLoop::thread() const
{
    return d->thread;
}

QString RunLoop::currentMode() const
{
    return d->currentMode();
}

// The common modes stand for the default, modal panel and event tracking modes. A request for them
// does not run in ConnectionReplyMode unless its list names that mode too.
bool RunLoop::modesInclude(const QStringList &modes, const QString &mode)
{
    if (modes.contains(mode))
        return true;
    return modes.contains(RunLoopCommonModes) &&
           (mode == DefaultRunLoopMode || mode == ModalPanelRunLoopMode ||
            mode == EventTrackingRunLoopMode);
}

// Puts the calling thread's loop into a mode for the life of the scope. Scopes must end on the
// same thread and in the reverse order of their creation, because the destructor removes whichever
// mode is last. Both ends call modeChanged, so that requests held back until then get an event.
RunLoop::ModeScope::ModeScope(const QString &mode) : m_loop(RunLoop::current())
{
    m_loop.d->modeStack.append(mode);
    m_loop.d->modeChanged();
}

RunLoop::ModeScope::~ModeScope()
{
    m_loop.d->modeStack.removeLast();
    m_loop.d->modeChanged();
}

PerformToken RunLoop::perform(Function function, const QStringList &modes)
{
    return d->schedule(makeRequest(std::move(function), modes, RequestKind::Perform));
}

// On the loop's own thread the function runs at once, whatever the modes, since waiting there
// would block the thread that has to run it. Other threads block until the request is finished or
// cancelled; false means cancelled, as happens when the loop shuts down. Either way an exception
// of the function reaches the caller.
bool RunLoop::performAndWait(Function function, const QStringList &modes)
{
    if (QThread::currentThread() == d->thread) {
        function();
        return true;
    }
    const RequestPtr request = makeRequest(std::move(function), modes, RequestKind::Perform);
    // Set before scheduling, as the loop's thread may run the request right after.
    request->waited = true;
    d->schedule(request);
    std::unique_lock lock(request->mutex);
    request->condition.wait(lock, [&] {
        return request->state == PerformRequest::State::Finished ||
               request->state == PerformRequest::State::Cancelled;
    });
    if (request->exception)
        std::rethrow_exception(request->exception);
    return request->state == PerformRequest::State::Finished;
}

// Hooks run after the performs of the same pass, lower orders first and equal orders as scheduled.
// An int order widened to qint64 is above PerformOrder even at its lowest, so a hook cannot pass
// for a perform.
PerformToken RunLoop::performAtEndOfTurn(Function function, int order, const QStringList &modes)
{
    return d->schedule(makeRequest(std::move(function), modes, RequestKind::EndOfTurn, order));
}

PerformToken RunLoop::performWhenIdle(Function function, const QStringList &modes)
{
    return d->schedule(makeRequest(std::move(function), modes, RequestKind::Idle));
}

// Fixes the due date, files the request and has the timer started on the loop's thread, through a
// queued call when the caller is on another one. The target and argument serve to find the request
// again in cancelPerformRequests.
PerformToken RunLoop::performAfterDelay(Function function, double seconds, const QStringList &modes,
                                        const void *target, const void *argument)
{
    const RequestPtr request = makeRequest(std::move(function), modes, RequestKind::Delayed);
    request->target = target;
    request->argument = argument;
    double ms = seconds * 1000.0;
    if (!(ms > 0)) // negative or not a number
        ms = 0;
    // Timer intervals are int milliseconds, so a delay ends at INT_MAX ms, about 24.8 days.
    // Rounding up below turns 0.0004 s, which is 0.4 ms, into 1 ms and not 0.
    ms = std::min(ms, double(INT_MAX));
    request->due = QDateTime::currentDateTimeUtc().addMSecs(qint64(std::ceil(ms)));
    PerformToken token = d->schedule(request);
    // Already cancelled, for instance because the loop has stopped; no timer is needed.
    if (!request->isPending())
        return token;
    if (QThread::currentThread() == d->thread) {
        d->startTimer(request);
    } else if (d->dispatcher) {
        Private *loop = d.get();
        QMetaObject::invokeMethod(
            d->dispatcher, [loop, request] { loop->startTimer(request); }, Qt::QueuedConnection);
    }
    return token;
}

void RunLoop::Private::cancelDelayed(const std::function<bool(const PerformRequest &)> &matches)
{
    std::vector<RequestPtr> cancelled;
    {
        std::lock_guard lock(mutex);
        std::erase_if(delayed, [&](const RequestPtr &request) {
            if (!matches(*request))
                return false;
            cancelled.push_back(request);
            return true;
        });
        // A delayed request that came due in a mode it does not run in waits here. It keeps its
        // kind, which tells it from the ordinary performs, and those are left alone.
        std::erase_if(ready, [&](const auto &entry) {
            const RequestPtr &request = entry.second;
            if (request->kind != RequestKind::Delayed || !matches(*request))
                return false;
            cancelled.push_back(request);
            return true;
        });
    }
    // Outside the lock: cancelling wakes whoever waits on the request.
    for (const auto &request : cancelled)
        request->cancel();
}

void RunLoop::cancelPerformRequests(const void *target)
{
    // A null target cancels nothing; without this test it would match every delayed request made
    // without a target.
    if (target)
        d->cancelDelayed(
            [target](const PerformRequest &request) { return request.target == target; });
}

void RunLoop::cancelPerformRequests(const void *target, const void *argument)
{
    if (target)
        d->cancelDelayed([target, argument](const PerformRequest &request) {
            return request.target == target && request.argument == argument;
        });
}

// Runs the waiting performs of the given mode, whatever mode is current, but no end-of-turn hooks.
// Then it gives the earliest due date among the delayed requests still pending, or nothing when
// there are none. The lock is taken only after runReady, which locks the same mutex itself.
std::optional<QDateTime> RunLoop::limitDateForMode(const QString &mode)
{
    d->runReady(&mode, true);
    std::optional<QDateTime> next;
    std::lock_guard lock(d->mutex);
    for (const auto &request : d->delayed)
        if (request->isPending() && (!next || request->due < *next))
            next = request->due;
    return next;
}

} // namespace platform
