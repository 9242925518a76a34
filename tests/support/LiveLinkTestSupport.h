#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// Starts the private D-Bus session bus of this test program (at the address
// that main() put in DBUS_SESSION_BUS_ADDRESS, so that connections made
// earlier in the process, by file dialogs and the like, do not keep another
// one) on first call; it stops at exit. The programs a test starts use it
// too. False when no bus daemon can be started.
bool usePrivateSessionBus();

// The live-link test partner program (tests/support/LiveLinkTestPartner.cpp)
// running on the session bus under a server name.
class LiveLinkPartner
{
public:
    // mode: "accept", "refuse" or "silent" (see the program).
    explicit LiveLinkPartner(const QString &serverName,
                             const QString &mode = QStringLiteral("accept"));
    ~LiveLinkPartner();

    // Starts the program and waits until it owns its bus name.
    bool start();
    // Waits (running the event loop) for the next unread output line that
    // starts with the prefix; empty when none comes in time.
    QString waitForLine(const QString &prefix, int ms = 10000);
    // Sends one command line ("send KEY TYPE TEXT", "close KEY", "quit").
    void command(const QString &line);
    // Ends the program at once, as a crash would.
    void kill();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

private:
    QString m_serverName;
    QString m_mode;
    QProcess m_process;
    QStringList m_unread;
};

} // namespace testsupport
