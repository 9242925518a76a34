/*
 * Counts the units of a piece of work and tells observers and cancellation handlers about changes.
 * State is read and written under m_lock, while callbacks run after it is released, so they may
 * call back into the progress. A per-thread stack of current progresses links a new child to its
 * parent: an observer on the child writes its share into the parent, whose own observers pass it
 * further up.
 */
#include "QORProgress.h"

#include <algorithm>
#include <vector>

PLATFORM_DEFINE_CLASS(QORProgress, [](platform::Class &) {})

namespace {

// The progresses current on this thread, innermost last, with the units a
// child made meanwhile stands for and the parent's completed count when it
// became current.
struct CurrentProgress
{
    // Weak, so being current does not keep a progress alive; a child made after it has gone stands
    // alone.
    std::weak_ptr<QORProgress> progress;
    qint64 pending = 0;
    qint64 base = 0;
};

std::vector<CurrentProgress> &currentProgresses()
{
    // One stack for each thread: a progress made on another thread does not become a child.
    thread_local std::vector<CurrentProgress> stack;
    return stack;
}

} // namespace

std::shared_ptr<QORProgress> QORProgress::progressWithTotalUnitCount(qint64 totalUnitCount)
{
    auto child = platform::create<QORProgress>(totalUnitCount);
    const auto &stack = currentProgresses();
    if (stack.empty())
        return child;
    const CurrentProgress current = stack.back();
    if (current.pending <= 0 || current.progress.expired())
        return child;
    const std::weak_ptr<QORProgress> parent = current.progress;
    // With 20 units done when the parent became current and 30 pending, a child at 5 of 10 sets
    // the parent to 20 + 15 = 35, and a finished child to 50.
    child->addObserver([parent, current](QORProgress &made) {
        const auto shown = parent.lock();
        if (!shown)
            return;
        // Finished is tested apart because a child with a total of 0 has the fraction 0, yet must
        // yield all its pending units.
        const qint64 share = made.isFinished()
                                 ? current.pending
                                 : qint64(double(current.pending) * made.fractionCompleted());
        // Equal values are not stored again, which spares the parent's observers a needless call.
        if (shown->completedUnitCount() != current.base + share)
            shown->setCompletedUnitCount(current.base + share);
        const QString description = made.localizedDescription();
        if (!description.isEmpty() && shown->localizedDescription() != description)
            shown->setLocalizedDescription(description);
    });
    return child;
}

std::shared_ptr<QORProgress> QORProgress::currentProgress()
{
    const auto &stack = currentProgresses();
    return stack.empty() ? nullptr : stack.back().progress.lock();
}

void QORProgress::becomeCurrentWithPendingUnitCount(qint64 pendingUnitCount)
{
    currentProgresses().push_back(
        {std::static_pointer_cast<QORProgress>(self()), pendingUnitCount, completedUnitCount()});
}

void QORProgress::resignCurrent()
{
    auto &stack = currentProgresses();
    // If another progress is innermost, the stack stays as it is.
    if (!stack.empty() && stack.back().progress.lock().get() == this)
        stack.pop_back();
}

qint64 QORProgress::totalUnitCount() const
{
    return read(m_total);
}

void QORProgress::setTotalUnitCount(qint64 count)
{
    store(m_total, count);
}

qint64 QORProgress::completedUnitCount() const
{
    return read(m_completed);
}

void QORProgress::setCompletedUnitCount(qint64 count)
{
    store(m_completed, count);
}

double QORProgress::fractionCompleted() const
{
    std::lock_guard lock(m_lock);
    // Covers unknown length and avoids dividing by zero.
    if (m_total <= 0)
        return 0;
    return std::clamp(double(m_completed) / double(m_total), 0.0, 1.0);
}

bool QORProgress::isIndeterminate() const
{
    std::lock_guard lock(m_lock);
    return m_total < 0;
}

bool QORProgress::isFinished() const
{
    std::lock_guard lock(m_lock);
    // A total of 0 with 0 completed counts as finished; a negative total never does.
    return m_total >= 0 && m_completed == m_total;
}

QString QORProgress::localizedDescription() const
{
    return read(m_description);
}

void QORProgress::setLocalizedDescription(const QString &text)
{
    store(m_description, text);
}

bool QORProgress::isCancellable() const
{
    return read(m_cancellable);
}

void QORProgress::setCancellable(bool cancellable)
{
    store(m_cancellable, cancellable);
}

bool QORProgress::isCancelled() const
{
    return read(m_cancelled);
}

void QORProgress::cancel()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_lock);
        if (m_cancelled || !m_cancellable)
            return;
        m_cancelled = true;
        // Copied under the lock and run outside it: the mutex is not recursive, so a handler
        // asking isCancelled would otherwise deadlock.
        handler = m_cancellationHandler;
    }
    if (handler)
        handler();
    notify();
}

void QORProgress::setCancellationHandler(std::function<void()> handler)
{
    bool runNow = false;
    {
        std::lock_guard lock(m_lock);
        m_cancellationHandler = handler;
        // Storing the handler and reading the flag under one lock means a concurrent cancel()
        // either sees this handler or leaves it to run here, not both.
        runNow = m_cancelled;
    }
    if (runNow && handler)
        handler();
}

void QORProgress::addCancellationHandler(std::function<void()> handler)
{
    if (!handler)
        return;
    bool runNow = false;
    {
        std::lock_guard lock(m_lock);
        runNow = m_cancelled;
        if (!runNow) {
            // Handlers nest: adding B after A gives A, B; adding C wraps that pair and gives A, B,
            // C.
            if (std::function<void()> before = std::move(m_cancellationHandler))
                m_cancellationHandler = [before = std::move(before), handler] {
                    before();
                    handler();
                };
            else
                m_cancellationHandler = handler;
        }
    }
    if (runNow)
        handler();
}

int QORProgress::addObserver(Observer observer)
{
    std::lock_guard lock(m_lock);
    const int token = m_nextToken++;
    m_observers.emplace(token, std::move(observer));
    return token;
}

void QORProgress::removeObserver(int token)
{
    // An unknown token is ignored. A notify that has already copied the list may still call the
    // removed observer.
    std::lock_guard lock(m_lock);
    m_observers.erase(token);
}

void QORProgress::notify()
{
    // Calling from a copy lets an observer add or remove observers meanwhile; they run in token
    // order.
    std::vector<Observer> observers;
    {
        std::lock_guard lock(m_lock);
        for (const auto &entry : m_observers)
            observers.push_back(entry.second);
    }
    for (const Observer &observer : observers)
        observer(*this);
}
