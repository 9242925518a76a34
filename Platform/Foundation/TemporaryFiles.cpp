#include "Foundation/TemporaryFiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const char LockFileName[] = ".owner";

struct ProcessFolder
{
    std::mutex lock;
    QString path;
    pid_t owner = 0;
    int lockFile = -1;
};

ProcessFolder &processFolder()
{
    static ProcessFolder *folder = new ProcessFolder;
    return *folder;
}

// The user's folder of folders, made when missing; empty unless it is a
// real folder (no link) of this user that no one else can enter.
QString userFolder()
{
    const QString path = QDir::tempPath() + QStringLiteral("/sorvina-%1").arg(quint64(::getuid()));
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info;
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return {};
    return path;
}

// Whether the process that made the folder has ended: it holds the lock on
// the folder's lock file while it runs. Without a lock file (its owner
// ended before making one, or is making it now) only a process that is
// gone counts.
bool ownerHasEnded(const QString &path, qint64 pid)
{
    const QByteArray lockPath = QFile::encodeName(path + QLatin1Char('/') + LockFileName);
    const int lockFile = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (lockFile < 0)
        return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    const bool ended = ::flock(lockFile, LOCK_EX | LOCK_NB) == 0;
    ::close(lockFile);
    return ended;
}

void removeAtExit()
{
    removeProcessTemporaryFolder();
}

} // namespace

QString processTemporaryFolder()
{
    ProcessFolder &folder = processFolder();
    std::lock_guard guard(folder.lock);
    // A child made by fork() makes a folder of its own.
    if (!folder.path.isEmpty() && folder.owner == ::getpid())
        return folder.path;
    const QString base = userFolder();
    if (base.isEmpty())
        return {};
    const pid_t pid = ::getpid();
    const QString path = base + QLatin1Char('/') + QString::number(pid);
    const QByteArray native = QFile::encodeName(path);
    // A folder of this number left by an ended process is cleared first;
    // one whose owner still runs (another process namespace sharing the
    // folder) is left alone.
    if (QFileInfo::exists(path)) {
        if (!ownerHasEnded(path, pid))
            return {};
        QDir(path).removeRecursively();
    }
    if (::mkdir(native.constData(), 0700) != 0)
        return {};
    const QByteArray lockPath = QFile::encodeName(path + QLatin1Char('/') + LockFileName);
    const int lockFile =
        ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFile < 0 || ::flock(lockFile, LOCK_EX | LOCK_NB) != 0) {
        if (lockFile >= 0)
            ::close(lockFile);
        QDir(path).removeRecursively();
        return {};
    }
    const bool first = folder.owner == 0;
    folder.path = path;
    folder.owner = pid;
    folder.lockFile = lockFile;
    if (first)
        std::atexit(removeAtExit);
    return path;
}

QString temporaryFileTemplate(const QString &nameTemplate)
{
    const QString folder = processTemporaryFolder();
    return (folder.isEmpty() ? QDir::tempPath() : folder) + QLatin1Char('/') + nameTemplate;
}

int removeTemporaryFilesOfEndedProcesses()
{
    const QString base = userFolder();
    if (base.isEmpty())
        return 0;
    int removed = 0;
    const QStringList names =
        QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names) {
        bool numeric = false;
        const qint64 pid = name.toLongLong(&numeric);
        if (!numeric || pid <= 0 || pid == ::getpid())
            continue;
        const QString path = base + QLatin1Char('/') + name;
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        if (ownerHasEnded(path, pid) && QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

void removeProcessTemporaryFolder()
{
    ProcessFolder &folder = processFolder();
    std::lock_guard guard(folder.lock);
    if (folder.path.isEmpty() || folder.owner != ::getpid())
        return;
    QDir(folder.path).removeRecursively();
    if (folder.lockFile >= 0)
        ::close(folder.lockFile);
    folder.lockFile = -1;
    folder.path.clear();
}

} // namespace platform
