#include "Instance/InstanceChannel.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A launch on a thread of its own, as a second process would be: it waits
// for the answer while this thread's event loop lets the channel answer.
InstanceChannel::HandOver launchHanding(const QString &socketPath, const QList<QUrl> &files)
{
    std::atomic<int> outcome{-1};
    std::thread launch(
        [&] { outcome = int(InstanceChannel::handToRunningInstance(socketPath, files, 20000)); });
    testsupport::spinUntil([&] { return outcome.load() != -1; }, 30000);
    launch.join();
    return InstanceChannel::HandOver(outcome.load());
}

QString privateRuntimeFolder(const QString &name)
{
    const QString folder = testsupport::temporaryFolder() + '/' + name;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

} // namespace

// A launch finds the running program through its socket and hands it the
// files; the running program gets them on its event loop. Without a running
// program (no socket, or one left by a program that ended) the launch goes
// on by itself, and the next program to listen takes the place over.
TEST(InstanceChannel, ALaunchHandsItsFilesToTheRunningProgram)
{
    const QString path = privateRuntimeFolder("runtime-handing") + "/Sorvina/instance";
    const QList<QUrl> files = {QUrl::fromLocalFile("/tmp/A Flyer.sorvina"),
                               QUrl::fromLocalFile("/tmp/Brochure.sorvina")};
    EXPECT_EQ(launchHanding(path, files), InstanceChannel::HandOver::NoRunningInstance);

    QList<QList<QUrl>> received;
    {
        InstanceChannel running(path);
        QString error;
        ASSERT_TRUE(running.listen(&error)) << error.toStdString();
        running.setHandler([&](const QList<QUrl> &handed) { received.append(handed); });
        EXPECT_EQ(launchHanding(path, files), InstanceChannel::HandOver::HandedOver);
        EXPECT_EQ(launchHanding(path, {}), InstanceChannel::HandOver::HandedOver);
        ASSERT_TRUE(testsupport::spinUntil([&] { return received.size() == 2; }));
        EXPECT_EQ(received[0], files);
        EXPECT_TRUE(received[1].isEmpty());
        // A second program does not take the place of the running one.
        InstanceChannel second(path);
        EXPECT_FALSE(second.listen());
    }
    EXPECT_EQ(launchHanding(path, files), InstanceChannel::HandOver::NoRunningInstance);

    // A socket left behind by a program that was killed: bound, never
    // listened on nor removed.
    {
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(stale, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
        ::close(stale);
        ASSERT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_EQ(launchHanding(path, files), InstanceChannel::HandOver::NoRunningInstance);
    InstanceChannel next(path);
    QString error;
    EXPECT_TRUE(next.listen(&error)) << error.toStdString();
    next.setHandler([&](const QList<QUrl> &handed) { received.append(handed); });
    EXPECT_EQ(launchHanding(path, files), InstanceChannel::HandOver::HandedOver);
}

// The socket lives only in a folder that is the user's own and private:
// in a folder others may enter nothing listens and no launch talks.
TEST(InstanceChannel, OnlyAPrivateFolderHoldsTheSocket)
{
    const QString folder = testsupport::temporaryFolder() + "/runtime-shared";
    QDir().mkpath(folder + "/Sorvina");
    QFile::setPermissions(folder + "/Sorvina", QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther);
    InstanceChannel running(folder + "/Sorvina/instance");
    QString error;
    EXPECT_FALSE(running.listen(&error));
    EXPECT_TRUE(error.contains("private")) << error.toStdString();
    EXPECT_EQ(launchHanding(folder + "/Sorvina/instance", {}),
              InstanceChannel::HandOver::NoRunningInstance);
}
