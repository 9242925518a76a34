#include "AppKit/QORAppKitExtensions/WorkspaceExtensions.h"
#include "Entities/QORURLEntity/QORURLEntity.h"

#include "LiveLinkTestSupport.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// The desktop's opener stands in as a program named xdg-open early in PATH
// that writes its arguments, one a line, into a file.
struct RecordingOpener
{
    QString log;
    RecordingOpener()
    {
        const QString folder = QDir(testsupport::temporaryFolder()).filePath("opener-bin");
        QDir().mkpath(folder);
        log = QDir(folder).filePath("opened.txt");
        const QString script = QDir(folder).filePath("xdg-open");
        testsupport::writeFile(script, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf "
                                                      "'%s\\n' \"$a\" >> '%1'; done\n")
                                           .arg(log)
                                           .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (folder + QLatin1Char(':')).toUtf8() + qgetenv("PATH"));
    }
    // The lines written so far, waiting a little for the detached program.
    QStringList opened(int expected) const
    {
        QStringList lines;
        testsupport::spinUntil(
            [&] {
                QFile file(log);
                lines.clear();
                if (file.open(QIODevice::ReadOnly))
                    lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
                return lines.size() >= expected;
            },
            5000);
        return lines;
    }
};

// A file manager on the bus: answers ShowItems and records the items.
class FakeFileManager : public QDBusVirtualObject
{
public:
    std::mutex mutex;
    QStringList shown;
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("ShowItems"))
            return false;
        {
            std::lock_guard lock(mutex);
            shown += message.arguments().value(0).toStringList();
        }
        connection.send(message.createReply());
        return true;
    }
};

// Opening hands the URL to the desktop's opener as one argument; revealing
// asks the file manager over D-Bus, and without one opens the folder that
// holds the file. Names with spaces and shell characters go through as they
// are.
TEST(Workspace, OpenAndRevealGoToTheDesktopAsData)
{
    RecordingOpener opener;
    const QString folder = QDir(testsupport::temporaryFolder()).filePath("a folder; $(touch x)");
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath("it's a \"file\".pdf");
    testsupport::writeFile(file, "%PDF-1.4\n");
    auto entity = platform::create<QORURLEntity>(QUrl::fromLocalFile(file));

    EXPECT_TRUE(entity->openWithFinder());
    const QStringList first = opener.opened(1);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(QUrl(first[0]).toLocalFile(), file);
    EXPECT_FALSE(platform::create<QORURLEntity>(QUrl())->openWithFinder());

    ASSERT_TRUE(testsupport::usePrivateSessionBus()) << "dbus-daemon did not start";
    {
        // No file manager on the bus: the folder opens.
        EXPECT_TRUE(entity->revealInFinder());
        const QStringList lines = opener.opened(2);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(QUrl(lines[1]).toLocalFile(), folder);
    }
    {
        QThread thread; // the file manager answers while the caller waits
        thread.start();
        auto *manager = new FakeFileManager;
        manager->moveToThread(&thread);
        QDBusConnection connection = QDBusConnection::connectToBus(
            qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("fake-file-manager"));
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerVirtualObject(
            QStringLiteral("/org/freedesktop/FileManager1"), manager));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        EXPECT_TRUE(entity->revealInFinder());
        {
            std::lock_guard lock(manager->mutex);
            ASSERT_EQ(manager->shown.size(), 1);
            EXPECT_EQ(QUrl(manager->shown[0]).toLocalFile(), file);
        }
        EXPECT_EQ(opener.opened(2).size(), 2); // the opener was not asked again

        // What does not exist is not shown; a web address cannot be revealed.
        EXPECT_FALSE(qor::selectFile(QDir(folder).filePath("missing.pdf")));
        EXPECT_FALSE(platform::create<QORURLEntity>(QUrl(QStringLiteral("https://example.org/a")))
                         ->revealInFinder());
        connection.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        connection.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
        QDBusConnection::disconnectFromBus(QStringLiteral("org.vrn.sorvina.workspace"));
        thread.quit();
        thread.wait();
        delete manager;
    }
}

} // namespace
