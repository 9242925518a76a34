#pragma once

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/ThreadDictionary.h"
#include "Runtime/Object.h"

#include <QThread>

#include <memory>

namespace coretests {

// A new error tracker on the current thread for as long as this lives; then
// the thread gets back the tracker it had (or none). A tracker left behind
// would collect the errors of the tests that run after it in the same
// process, and keep alive the objects those errors name.
class ThreadErrorTracker
{
public:
    ThreadErrorTracker()
        : m_previous(VRNErrorTracker::currentTracker()),
          m_tracker(VRNErrorTracker::addTrackerToThread(QThread::currentThread()))
    {
    }
    ~ThreadErrorTracker()
    {
        // The thread keeps its tracker in its dictionary under the class name.
        platform::setThreadDictionaryValue(QStringLiteral("VRNErrorTracker"),
                                           m_previous ? platform::toVariant(m_previous)
                                                      : QVariant());
    }
    ThreadErrorTracker(const ThreadErrorTracker &) = delete;
    ThreadErrorTracker &operator=(const ThreadErrorTracker &) = delete;

    VRNErrorTracker *operator->() const { return m_tracker.get(); }

private:
    std::shared_ptr<VRNErrorTracker> m_previous;
    std::shared_ptr<VRNErrorTracker> m_tracker;
};

} // namespace coretests
