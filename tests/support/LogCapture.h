#pragma once

#include "Runtime/Log.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace testsupport {

// Collects what the program logs (from any thread) while it lives, in place
// of where it went before.
class LogCapture
{
public:
    LogCapture()
        : m_state(std::make_shared<State>()),
          m_previous(platform::setLogHandler([state = m_state](const QString &line) {
              std::lock_guard guard(state->lock);
              state->lines << line;
          }))
    {
    }
    ~LogCapture() { platform::setLogHandler(m_previous); }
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

private:
    struct State
    {
        std::mutex lock;
        QStringList lines;
    };
    std::shared_ptr<State> m_state;
    platform::LogHandler m_previous;
};

} // namespace testsupport
