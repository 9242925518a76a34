#pragma once

#include "AppKit/Network/VRNCrashReporter/VRNCrashReporter.h"

// The window that shows a report before it is sent.
class VRNCrashReporterWindowController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNCrashReporterWindowController, platform::WindowController)

    std::optional<VRNCrashReport> report() const { return m_report; }
    void setReport(const std::optional<VRNCrashReport> &report) { m_report = report; }
    // The question the window asks above the report: a headline and a text.
    void setQuestion(const QString &title, const QString &text)
    {
        m_questionTitle = title;
        m_questionText = text;
    }
    // Shows the report in an ordinary window, in front, the rest of the
    // program working on; without a report, beeps.
    void showWindow(platform::Object *sender) override;
    // Both buttons: tag 1 sends, others cancel.
    void sendActionAbort(platform::Object *sender);

    QUrl endpointURL() const;
    void setEndpointURL(const QUrl &url) { m_endpoint = url; }
    // Called after a send was handed to the network (with the form body).
    std::function<void(const QByteArray &body)> didSend;
    // Called once the window shows, for scripted runs.
    std::function<void(VRNCrashReporterWindowController &)> whileShown;

    QPlainTextEdit *reportTextView() const { return m_reportText; }
    QPlainTextEdit *describeTextView() const { return m_describeText; }
    // The headline and question above the report.
    QLabel *questionLabel() const { return m_question; }
    std::shared_ptr<platform::TextField> emailField() const { return m_email; }
    std::shared_ptr<platform::Button> sendButton() const { return m_send; }
    std::shared_ptr<platform::Button> abortButton() const { return m_abort; }

protected:
    void loadWindow() override;

private:
    std::optional<VRNCrashReport> m_report;
    QUrl m_endpoint;
    QPlainTextEdit *m_reportText = nullptr;
    QPlainTextEdit *m_describeText = nullptr;
    std::shared_ptr<platform::TextField> m_email;
    QLabel *m_question = nullptr;
    QString m_questionTitle, m_questionText;
    std::shared_ptr<platform::Button> m_send;
    std::shared_ptr<platform::Button> m_abort;
};
