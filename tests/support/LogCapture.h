#pragma once

#include "Runtime/Log.h"

#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <mutex>

namespace testsupport {

// Collects what the program logs (from any thread) while it lives, in place
// of where it went before. Asked to, it also collects Qt's own messages
// (warnings of Qt classes), apart from the log.
class LogCapture
{
public:
    enum class Sources { Log, LogAndQtMessages };

    explicit LogCapture(Sources sources = Sources::Log)
        : m_state(std::make_shared<State>()),
          m_previous(platform::setLogHandler([state = m_state](const QString &line) {
              std::lock_guard guard(state->lock);
              state->lines << line;
          }))
    {
        if (sources == Sources::LogAndQtMessages) {
            {
                std::lock_guard guard(qtSink().lock);
                m_previousQtState = qtSink().current;
                qtSink().current = m_state;
            }
            m_previousQtHandler = qInstallMessageHandler(&LogCapture::collectQtMessage);
            m_capturesQtMessages = true;
        }
    }
    ~LogCapture()
    {
        if (m_capturesQtMessages) {
            qInstallMessageHandler(m_previousQtHandler);
            std::lock_guard guard(qtSink().lock);
            qtSink().current = m_previousQtState;
        }
        platform::setLogHandler(m_previous);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        std::lock_guard guard(m_state->lock);
        return m_state->lines;
    }
    // The lines that contain the text.
    qsizetype count(const QString &text) const
    {
        qsizetype found = 0;
        for (const QString &line : lines())
            if (line.contains(text))
                ++found;
        return found;
    }
    // What Qt said, when asked to collect it.
    QStringList qtMessages() const
    {
        std::lock_guard guard(m_state->lock);
        return m_state->qtMessages;
    }
    // Forgets what was collected so far.
    void clear()
    {
        std::lock_guard guard(m_state->lock);
        m_state->lines.clear();
        m_state->qtMessages.clear();
    }

private:
    struct State
    {
        std::mutex lock;
        QStringList lines;
        QStringList qtMessages;
    };
    // Qt takes a plain function: the capture it reports to sits here.
    struct QtSink
    {
        std::mutex lock;
        std::shared_ptr<State> current;
    };
    static QtSink &qtSink()
    {
        static QtSink sink;
        return sink;
    }
    static void collectQtMessage(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        std::shared_ptr<State> state;
        {
            std::lock_guard guard(qtSink().lock);
            state = qtSink().current;
        }
        if (!state)
            return;
        std::lock_guard guard(state->lock);
        state->qtMessages << text;
    }

    std::shared_ptr<State> m_state;
    platform::LogHandler m_previous;
    bool m_capturesQtMessages = false;
    QtMessageHandler m_previousQtHandler = nullptr;
    std::shared_ptr<State> m_previousQtState;
};

} // namespace testsupport
