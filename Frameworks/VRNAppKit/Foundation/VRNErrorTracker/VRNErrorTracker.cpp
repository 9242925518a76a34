#include "VRNErrorTracker.h"

#include "Foundation/ThreadDictionary.h"
#include "Interface/Alert.h"
#include "Runtime/Log.h"

#include <QObject>
#include <QThread>
#include <QTimer>

namespace {
const QString trackerKey = QStringLiteral("VRNErrorTracker");
const QString separator = QStringLiteral("\n--------------------------\n");
} // namespace

PLATFORM_DEFINE_CLASS(VRNErrorTracker, [](platform::Class &c) { c.setVersion(1); })

VRNErrorTracker::VRNErrorTracker() = default;
VRNErrorTracker::~VRNErrorTracker() = default;

void VRNErrorTracker::init()
{
    m_modeArray = {QStringLiteral("DefaultRunLoopMode"), QStringLiteral("ConnectionReplyMode"),
                   QStringLiteral("ModalPanelRunLoopMode"),
                   QStringLiteral("EventTrackingRunLoopMode")};
    m_context = std::make_unique<QObject>();
}

std::shared_ptr<VRNErrorTracker> VRNErrorTracker::addTrackerToThread(QThread *thread)
{
    if (!thread)
        thread = QThread::currentThread();
    auto tracker = platform::create<VRNErrorTracker>();
    if (tracker->m_context->thread() != thread)
        tracker->m_context->moveToThread(thread);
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
    auto error = std::make_shared<VRNError>(type, file, line, object, cls, selectorName,
                                            description);
    error->init();
    if (m_errors.isEmpty()) {
        // Queued events are delivered by nested event loops too (modal panels,
        // drag loops), so the report runs at the next turn in any of the
        // tracker's modes.
        std::weak_ptr<VRNErrorTracker> weak =
            std::static_pointer_cast<VRNErrorTracker>(shared_from_this());
        QTimer::singleShot(0, m_context.get(), [weak] {
            if (auto tracker = weak.lock())
                tracker->reportErrors(&tracker->m_errors);
        });
    }
    m_errors.append(std::move(error));
}

void VRNErrorTracker::reportErrors(QList<std::shared_ptr<VRNError>> *errors)
{
    if (!errors)
        platform::log(QStringLiteral("missing errors!"));
    const QList<std::shared_ptr<VRNError>> batch = errors ? *errors : m_errors;
    platform::log(QStringLiteral("\n--------------------------\nNumber of errors tacked:%1\n"
                                 "--------------------------\n")
                      .arg(batch.size()));
    for (const auto &error : batch)
        platform::log(error->description() + separator);
    platform::beep();
    m_errors.clear();
}

QString VRNErrorTracker::description() const
{
    QStringList parts;
    for (const auto &error : m_errors)
        parts.append(error->description());
    return QStringLiteral("(\n%1\n)").arg(parts.join(QStringLiteral(",\n")));
}
