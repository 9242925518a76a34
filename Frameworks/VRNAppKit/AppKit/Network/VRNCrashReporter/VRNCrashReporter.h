#pragma once

#include "Documents/WindowController.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
namespace platform {
class Button;
class TextField;
} // namespace platform

extern const QString VRNCrashReportProvidereMailAddressDefaultKey;

// A crash report as the fatal-signal handler writes it: a header line, then
// "Key: value" lines (signal, application, version, process, time) and the
// stack.
struct VRNCrashReport
{
    QString signalName;
    QString text;
    // None for bytes that are not such a report.
    static std::optional<VRNCrashReport> parse(const QByteArray &bytes);
};

class VRNCrashReporterWindowController;

// Catches fatal signals and offers the report of the last crash once, at
// the next launch.
//
// The handler writes the report into the application-support folder with
// async-signal-safe calls only, then lets the signal take its course (the
// process still dies with it). checkForCrash, called once after launch,
// offers a pending report in a window that asks whether to send it and
// shows it, where the user adds a description and an address; Send posts it
// to the maker's crash report service. The window is an ordinary one: it
// blocks nothing, and the user works on beside it. The pending report is
// deleted once offered, whatever the user chooses.
class VRNCrashReporter : public platform::Object
{
    PLATFORM_OBJECT(VRNCrashReporter, platform::Object)

    static std::shared_ptr<VRNCrashReporter> sharedCrashReporter();
    VRNCrashReporter();

    void checkForCrash();
    // Where the pending report is kept.
    QString pendingReportPath() const;
    bool hasPendingReport() const;
    // Installs the fatal-signal handler for this run; false (with a reason)
    // when the report folder cannot be made.
    bool enableCrashReporter(QString *error = nullptr);
    bool isCatchingCrashes() const { return m_catching; }

    std::shared_ptr<VRNCrashReporterWindowController> crashReportWindowController() const
    {
        return m_windowController;
    }
    QString applicationName() const;

private:
    void handleReportData(const QByteArray &bytes);
    std::shared_ptr<VRNCrashReporterWindowController> m_windowController;
    bool m_catching = false;
};
