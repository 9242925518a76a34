/*
 * Runs live-link tests against a private D-Bus daemon and a partner process. The bus must be set
 * up before a partner starts, because the child takes the bus address from its inherited
 * environment. Commands go to the partner's standard input, and its reports are gathered line by
 * line from its output.
 */
#include "LiveLinkTestSupport.h"

#include "TestSupport.h"

#include <memory>

namespace testsupport {

namespace {

struct PrivateBusDaemon
{
    QProcess daemon;
    QString address;
    ~PrivateBusDaemon()
    {
        daemon.kill();
        daemon.waitForFinished();
    }
};

} // namespace

bool usePrivateSessionBus()
{
    static std::unique_ptr<PrivateBusDaemon> bus;
    // The daemon is started once per program; a failed first try is remembered too, so later calls
    // return false without retrying.
    if (bus)
        return !bus->address.isEmpty();
    bus = std::make_unique<PrivateBusDaemon>();
    // The test program's main() names the bus's address before anything
    // can reach for the bus (the D-Bus library keeps the first address it
    // reads): the daemon listens there.
    const QString named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QStringList arguments = {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")};
    if (named.startsWith(QLatin1String("unix:path=")))
        arguments.append(QStringLiteral("--address=") + named);
    bus->daemon.start(QStringLiteral("dbus-daemon"), arguments);
    if (bus->daemon.waitForReadyRead(5000))
        bus->address = QString::fromUtf8(bus->daemon.readLine()).trimmed();
    if (bus->address.isEmpty())
        return false;
    // With a unix:path= address the variable already names the daemon's socket; otherwise the
    // address the daemon printed is published here.
    if (!named.startsWith(QLatin1String("unix:path=")))
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address.toUtf8());
    return true;
}

LiveLinkPartner::LiveLinkPartner(const QString &serverName, const QString &mode)
    : m_serverName(serverName), m_mode(mode)
{
}

LiveLinkPartner::~LiveLinkPartner()
{
    kill();
}

bool LiveLinkPartner::start()
{
    // Only standard output is captured for waitForLine(); the partner's errors go straight to the
    // test's own error stream.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(SORVINA_BINARY_DIR "/tests/LiveLinkTestPartner"),
                    {m_serverName, m_mode});
    return m_process.waitForStarted(5000) && !waitForLine(QStringLiteral("ready")).isEmpty();
}

QString LiveLinkPartner::waitForLine(const QString &prefix, int ms)
{
    QString found;
    spinUntil(
        [&] {
            // Lines that don't match stay in m_unread in arrival order, so waiting for "sent"
            // doesn't lose an earlier "edit". The match is by prefix: "closed 1" also takes
            // "closed 12".
            while (m_process.canReadLine())
                m_unread.append(QString::fromUtf8(m_process.readLine()).trimmed());
            for (qsizetype i = 0; i < m_unread.size(); ++i)
                if (m_unread.at(i).startsWith(prefix)) {
                    found = m_unread.takeAt(i);
                    return true;
                }
            return false;
        },
        ms);
    // Empty when no matching line came within the time given.
    return found;
}

void LiveLinkPartner::command(const QString &line)
{
    m_process.write((line + QLatin1Char('\n')).toUtf8());
    m_process.waitForBytesWritten(1000);
}

void LiveLinkPartner::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace testsupport
