#include <gtest/gtest.h>

#include "Interface/GuardedApplication.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An X server of the test program's own (Xvfb), so that test programs run
// side by side never take each other's keyboard focus, pointer or clipboard.
// It ends with the program, also when the program is killed.
class PrivateXServer
{
public:
    ~PrivateXServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts the server and gives its display (":N"), or an empty string.
    QByteArray start()
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return {};
        const QByteArray descriptor = QByteArray::number(pipeEnds[1]);
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            ::close(pipeEnds[0]);
            const int devNull = ::open("/dev/null", O_WRONLY);
            if (devNull >= 0) {
                ::dup2(devNull, STDOUT_FILENO);
                ::dup2(devNull, STDERR_FILENO);
            }
            ::execlp("Xvfb", "Xvfb", "-displayfd", descriptor.constData(), "-screen", "0",
                     "1600x1200x24", "-nolisten", "tcp", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        QByteArray display;
        if (m_pid > 0) {
            // The server writes its display number once it takes connections.
            pollfd wait{pipeEnds[0], POLLIN, 0};
            char buffer[32];
            while (::poll(&wait, 1, 30000) > 0) {
                const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
                if (got <= 0)
                    break;
                display.append(buffer, got);
                if (display.contains('\n'))
                    break;
            }
        }
        ::close(pipeEnds[0]);
        display = display.trimmed();
        return display.isEmpty() ? QByteArray() : ':' + display;
    }

private:
    pid_t m_pid = -1;
};

// The Qt platform of this run. A program that CTest marks for the X server
// (SORVINA_TEST_PLATFORM=xcb: its windows, events, drag loops, clipboard and
// input methods) runs on an Xvfb of its own; every other program runs on Qt's
// offscreen platform unless QT_QPA_PLATFORM says otherwise. Child processes
// that a test starts inherit the display and platform.
bool choosePlatform(std::unique_ptr<PrivateXServer> &server)
{
    const QByteArray wanted = qgetenv("SORVINA_TEST_PLATFORM");
    qunsetenv("SORVINA_TEST_PLATFORM");
    if (wanted != "xcb") {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    server = std::make_unique<PrivateXServer>();
    QByteArray display = server->start();
    if (display.isEmpty())
        display = qgetenv("DISPLAY"); // no Xvfb: a server that is already there
    if (display.isEmpty()) {
        if (qEnvironmentVariableIsSet("SORVINA_REQUIRE_X")) {
            std::fprintf(stderr, "This test program runs on an X server, and Xvfb could not be "
                                 "started (scripts/install-deps installs it).\n");
            return false;
        }
        std::fprintf(stderr, "No X server: this run uses Qt's offscreen platform.\n");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// The temporary folders of a test program are named by its process
// ("Sorvina-test-<pid>-XXXXXX", testsupport::temporaryFolder's too) and go
// when it ends. One that ended without cleaning up (killed at a time-out,
// crashed, stopped by a sanitizer) left them behind: remove those of
// processes that are gone.
const QString TestFolderPrefix = QStringLiteral("Sorvina-test-");

void removeFoldersOfEndedRuns()
{
    QDir temp(QDir::tempPath());
    for (const QString &name :
         temp.entryList({TestFolderPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::Hidden)) {
        const QString pidText = name.mid(TestFolderPrefix.size()).section(QLatin1Char('-'), 0, 0);
        bool isNumber = false;
        const qint64 pid = pidText.toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid == qint64(::getpid()))
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue; // still running, or not ours to judge
        QDir(temp.filePath(name)).removeRecursively();
    }
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<PrivateXServer> server;
    if (!choosePlatform(server))
        return 1;
    removeFoldersOfEndedRuns();
    // Settings and application-support files of a test run never touch the
    // user's own folders.
    QTemporaryDir home(QDir::tempPath() + QLatin1Char('/') + TestFolderPrefix +
                       QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!qEnvironmentVariableIsSet("SORVINA_KEEP_XDG")) {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
        qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    }
    // The runtime folder too: programs a test starts meet only each other
    // (the program hands its files to one already running there).
    const QString runtime = home.path() + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    // The session message bus of a test run is its own too, and its address
    // is fixed before anything in the process can first use the bus: the
    // D-Bus library reads the address once per process, so a test that
    // starts the bus later (testsupport::usePrivateSessionBus) must find the
    // process's connections already aimed at it. No daemon listens there until
    // a test starts one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() + "/session-bus").toUtf8());
    if (!qEnvironmentVariableIsSet("SORVINA_TREE"))
        qputenv("SORVINA_TREE", SORVINA_TREE_DIR);
    int status = 0;
    {
        platform::GuardedApplication app(argc, argv);
        QApplication::setApplicationName("Sorvina");
        status = RUN_ALL_TESTS();
    }
    return status;
}
