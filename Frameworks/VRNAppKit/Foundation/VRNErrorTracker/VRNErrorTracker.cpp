/*
 * Gathers errors per thread and logs them together. currentTracker() finds the tracker that
 * addTrackerToThread() stored under the shared key; addError() appends to the pending list and,
 * when that list was empty, queues reportErrors() on the current run loop. Reporting empties the
 * list, which lets the next error queue a new report.
 */
#include "VRNErrorTracker.h"

#include "Foundation/RunLoop.h"
#include "Foundation/ThreadDictionary.h"
#include "Interface/Alert.h"
#include "Runtime/Log.h"

#include <QThread>

namespace {
const QString trackerKey = QStringLiteral("VRNErrorTracker");
const QString separator = QStringLiteral("\n--------------------------\n");
} // namespace

PLATFORM_DEFINE_CLASS(VRNErrorTracker, [](platform::Class &c) { c.setVersion(1); })

VRNErrorTracker::VRNErrorTracker() = default;
VRNErrorTracker::~VRNErrorTracker() = default;

void VRNErrorTracker::init()
{
    // addError() hands these modes to the run loop, so they must be set before the first error is
    // recorded.
    m_modeArray = {platform::DefaultRunLoopMode, platform::ConnectionReplyMode,
                   platform::ModalPanelRunLoopMode, platform::EventTrackingRunLoopMode};
}

std::shared_ptr<VRNErrorTracker> VRNErrorTracker::addTrackerToThread(QThread *thread)
{
    if (!thread)
        thread = QThread::currentThread();
    auto tracker = platform::create<VRNErrorTracker>();
    platform::setThreadDictionaryValue(trackerKey, platform::toVariant(tracker), thread);
    return tracker;
}

std::shared_ptr<VRNErrorTracker> VRNErrorTracker::currentTracker()
{
    return platform::objectFromVariant<VRNErrorTracker>(
        platform::threadDictionaryValue(trackerKey));
}

void VRNErrorTracker::addError(qint64 type, const char *file, qint64 line,
                               const platform::ObjectPtr &object, const platform::Class *cls,
                               const QString &selectorName, const QString &description)
{
    auto error =
        std::make_shared<VRNError>(type, file, line, object, cls, selectorName, description);
    error->init();
    // An empty list means that no report is pending for this batch. The test must come before the
    // append below: three errors in one turn then queue one report, not three or none.
    if (m_errors.isEmpty()) {
        // The report runs at the end of the next turn of this thread's loop
        // in any of the tracker's modes, so a modal panel or a mouse drag
        // does not hold it back.
        std::weak_ptr<VRNErrorTracker> weak =
            std::static_pointer_cast<VRNErrorTracker>(shared_from_this());
        platform::RunLoop::current().performAtEndOfTurn(
            [weak] {
                // The weak pointer keeps a queued report from prolonging the tracker's life; if
                // the tracker is gone by then, its batch goes unreported.
                if (auto tracker = weak.lock())
                    tracker->reportErrors(&tracker->m_errors);
            },
            1, m_modeArray);
    }
    m_errors.append(std::move(error));
}

void VRNErrorTracker::reportErrors(QList<std::shared_ptr<VRNError>> *errors)
{
    if (!errors)
        platform::log(QStringLiteral("missing errors!"));
    // A null argument falls back to the tracker's own list. The batch is a copy because the
    // argument may point at m_errors itself, as it does in the queued call.
    const QList<std::shared_ptr<VRNError>> batch = errors ? *errors : m_errors;
    platform::log(QStringLiteral("\n--------------------------\nNumber of errors tacked:%1\n"
                                 "--------------------------\n")
                      .arg(batch.size()));
    for (const auto &error : batch)
        platform::log(error->description() + separator);
    platform::beep();
    // Clears the tracker's own list whichever list was logged, and with it the references that the
    // errors hold on their objects.
    m_errors.clear();
}

QString VRNErrorTracker::description() const
{
    QStringList parts;
    for (const auto &error : m_errors)
        parts.append(error->description());
    return QStringLiteral("(\n%1\n)").arg(parts.join(QStringLiteral(",\n")));
}
