#pragma once

#include "VRNError.h"

#include <QList>
#include <QStringList>

#include <memory>

class QThread;

// Collects the errors that code detects at run time without stopping the work,
// and reports them in one batch at the next turn of its thread's event loop:
// one log entry per error, a header with their number, one beep. Each thread
// that wants this keeps its own tracker in its thread dictionary under
// "VRNErrorTracker"; reports made on a thread without one are dropped.
class VRNErrorTracker : public platform::Object
{
    PLATFORM_OBJECT(VRNErrorTracker, platform::Object)

    VRNErrorTracker();
    ~VRNErrorTracker() override;
    void init() override;

    // Makes a new tracker and stores it in the thread's dictionary, replacing
    // any earlier one. Reports run on the run loop of the thread that records
    // the errors.
    static std::shared_ptr<VRNErrorTracker> addTrackerToThread(QThread *thread);
    // The tracker of the current thread, or null.
    static std::shared_ptr<VRNErrorTracker> currentTracker();

    // Records one error. The first error of a batch schedules the report.
    void addError(qint64 type, const char *file, qint64 line, const platform::ObjectPtr &object,
                  const platform::Class *cls, const QString &selectorName,
                  const QString &description);

    // Logs the batch and empties it.
    void reportErrors(QList<std::shared_ptr<VRNError>> *errors);

    const QList<std::shared_ptr<VRNError>> &errors() const { return m_errors; }
    // The modes in which a report may run: it must not wait for a modal panel
    // or a mouse drag to end.
    const QStringList &modeArray() const { return m_modeArray; }

    QString description() const override;

private:
    QList<std::shared_ptr<VRNError>> m_errors;
    QStringList m_modeArray;
};

// Reports an error with the current thread's tracker, naming this source file,
// line and function; object is the object concerned (as a rule the reporter).
#define VRN_REPORT_ERROR(object, cls, description)                                                 \
    do {                                                                                           \
        if (auto tracker_ = VRNErrorTracker::currentTracker())                                     \
            tracker_->addError(VRNError::ErrorLevel, __FILE__, __LINE__, (object), (cls),          \
                               QString::fromUtf8(static_cast<const char *>(__func__)),             \
                               (description));                                                     \
    } while (false)
