#pragma once

#include "Runtime/Object.h"

#include <QString>

#include <functional>
#include <map>
#include <mutex>

// The progress of one piece of work: completed and total units (a total of
// -1 means unknown length), descriptions, and cancellation. Any thread may
// update it; observers and the cancellation handler run on the thread that
// made the change, outside the progress's lock.
class QORProgress : public platform::Object
{
    PLATFORM_OBJECT(QORProgress, platform::Object)

    QORProgress() = default;
    explicit QORProgress(qint64 totalUnitCount) : m_total(totalUnitCount) {}

    qint64 totalUnitCount() const;
    void setTotalUnitCount(qint64 count);
    qint64 completedUnitCount() const;
    void setCompletedUnitCount(qint64 count);
    // 0 to 1; 0 while indeterminate.
    double fractionCompleted() const;
    bool isIndeterminate() const;
    // Done by counting: a known total that the completed count has reached.
    bool isFinished() const;

    QString localizedDescription() const;
    void setLocalizedDescription(const QString &text);
    bool isCancellable() const;
    void setCancellable(bool cancellable);
    bool isCancelled() const;
    // Marks the progress cancelled (once) and runs the cancellation handler.
    // A progress that cannot be cancelled ignores it.
    void cancel();
    // Runs at the first cancel(); set on an already cancelled progress, it
    // runs at once. Replaces the handlers set or added before.
    void setCancellationHandler(std::function<void()> handler);
    // Runs at the first cancel() after the handlers set or added before, so
    // that a display watching the progress does not take the worker's
    // handler away; added to an already cancelled progress, it alone runs at
    // once.
    void addCancellationHandler(std::function<void()> handler);

    // ---- Progress of work that does not know who shows it
    // While a progress is current on a thread (becomeCurrent ...
    // resignCurrent, which nest), a progress made on that thread with
    // progressWithTotalUnitCount becomes its child for the pending units:
    // the parent's completed count follows the child's share of them, and
    // the child's description, and a finished child has completed them all.
    // Without a current progress (or with no pending units) the new
    // progress stands alone.
    static std::shared_ptr<QORProgress> progressWithTotalUnitCount(qint64 totalUnitCount);
    static std::shared_ptr<QORProgress> currentProgress();
    void becomeCurrentWithPendingUnitCount(qint64 pendingUnitCount);
    // Ends this progress being current (it must be the one current); the
    // one current before is current again.
    void resignCurrent();

    // Called after every change of the counts, the description or the
    // cancelled state.
    using Observer = std::function<void(QORProgress &)>;
    int addObserver(Observer observer);
    void removeObserver(int token);

private:
    void notify();
    // A field read under the lock, and one set under it and then announced.
    template <typename T> T read(const T &field) const
    {
        std::lock_guard lock(m_lock);
        return field;
    }
    template <typename T> void store(T &field, const T &value)
    {
        {
            std::lock_guard lock(m_lock);
            field = value;
        }
        notify();
    }

    mutable std::mutex m_lock;
    qint64 m_total = 0;
    qint64 m_completed = 0;
    QString m_description;
    bool m_cancellable = true;
    bool m_cancelled = false;
    std::function<void()> m_cancellationHandler;
    std::map<int, Observer> m_observers;
    int m_nextToken = 1;
};

using QORProgressPtr = std::shared_ptr<QORProgress>;
