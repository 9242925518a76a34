#include "FileWrapper.h"

#include "RegularFile.h"
#include "ReplacedPackageRemovals.h"

#include "Runtime/Error.h"
#include "Runtime/Exception.h"
#include "Runtime/FileWriteError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/fs.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Deeper folders than this are not read (a package is shallow; this bounds
// the recursion on strange trees).
constexpr int MaximumFolderDepth = 64;

Error fileError(qint64 code, const QString &path, const QString &description, const QString &reason)
{
    return Error(PlatformErrorDomain, code,
                 {{FilePathErrorKey, path},
                  {LocalizedDescriptionKey, description.arg(QFileInfo(path).fileName())},
                  {LocalizedFailureReasonKey, reason}});
}

Error writeError(const QString &path, const QString &reason)
{
    return fileError(FileWriteUnknownError, path,
                     QStringLiteral("The file \u201c%1\u201d couldn\u2019t be saved."), reason);
}

bool isPlainFilename(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool setModificationTime(int descriptor, const QDateTime &date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(ms / 1000);
    times[1].tv_nsec = long((ms % 1000) * 1000000);
    return ::futimens(descriptor, times) == 0;
}

// An open file descriptor, closed when it goes.
class FileDescriptor
{
public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { close(); }

    bool isValid() const { return m_descriptor >= 0; }
    int get() const { return m_descriptor; }
    int release() { return std::exchange(m_descriptor, -1); }
    // False (errno set) when closing reports a failure of a delayed write.
    bool close()
    {
        if (m_descriptor < 0)
            return true;
        return ::close(std::exchange(m_descriptor, -1)) == 0;
    }

private:
    int m_descriptor;
};

// Writes all of data; false with errno set on failure.
bool writeAll(int descriptor, const QByteArray &data)
{
    const char *next = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// Fills target with the contents of the open regular file source: a clone
// sharing the source's blocks where the file system offers one, else a copy
// made by the kernel, else one read and written here. False with errno set.
bool cloneOrCopy(int source, int target)
{
    if (::ioctl(target, FICLONE, source) == 0)
        return true;
    for (;;) {
        const ssize_t copied =
            ::copy_file_range(source, nullptr, target, nullptr, size_t(1) << 30, 0);
        if (copied == 0)
            return true;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;
    }
    // What copy_file_range did not take (nothing when it copied none).
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(source, chunk.data(), size_t(chunk.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(target, QByteArray::fromRawData(chunk.constData(), got)))
            return false;
    }
}

// Where the symbolic link at path points, as stored; empty when it is none.
QByteArray linkDestinationAt(const QString &path)
{
    QByteArray destination(PATH_MAX, Qt::Uninitialized);
    const ssize_t length =
        ::readlink(QFile::encodeName(path).constData(), destination.data(), size_t(PATH_MAX));
    if (length <= 0 || length >= PATH_MAX)
        return {};
    destination.truncate(length);
    return destination;
}

// A modification time in milliseconds, as QFileInfo gives it.
qint64 modifiedMilliseconds(const struct stat &status)
{
    return qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

void syncFolder(const QString &path)
{
    FileDescriptor folder(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isValid())
        ::fsync(folder.get());
}

// The hidden entries that a save of a document named name writes beside it
// start with this.
QString savingPrefix(const QString &name)
{
    return QLatin1Char('.') + name + QStringLiteral(".saving-");
}

// How many entries a save keeps open to flush them together at its end;
// entries beyond are flushed as they are made.
constexpr size_t MaximumUnflushedEntries = 256;

// How long an unlocked entry of a save by a running program is left alone.
constexpr qint64 StaleSaveGraceSeconds = 60;

// Swaps two paths atomically where the file system can; else moves the old
// one aside, the new one in and gives the old one's new place through aside.
bool swapInto(const QString &fresh, const QString &target, QString *aside)
{
    const QByteArray from = QFile::encodeName(fresh);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        *aside = fresh;
        return true;
    }
    const QString moved = fresh + QStringLiteral(".old");
    if (::rename(to.constData(), QFile::encodeName(moved).constData()) != 0)
        return false;
    if (::rename(from.constData(), to.constData()) != 0) {
        ::rename(QFile::encodeName(moved).constData(), to.constData());
        return false;
    }
    *aside = moved;
    return true;
}

// Removes the entry name of the open folder and, when it is a folder,
// everything in it (links are removed, never followed). Deeper folders than
// any package holds are removed through their paths.
void removeEntry(int folder, const char *name, const QString &path, int depth)
{
    if (::unlinkat(folder, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    if (depth > MaximumFolderDepth) {
        QDir(path).removeRecursively();
        return;
    }
    const int descriptor = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return;
    DIR *entries = ::fdopendir(descriptor);
    if (!entries) {
        ::close(descriptor);
        return;
    }
    while (const struct dirent *entry = ::readdir(entries)) {
        const char *child = entry->d_name;
        if (std::strcmp(child, ".") == 0 || std::strcmp(child, "..") == 0)
            continue;
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) {
            ::unlinkat(::dirfd(entries), child, 0);
            continue;
        }
        removeEntry(::dirfd(entries), child, path + QLatin1Char('/') + QFile::decodeName(child),
                    depth + 1);
    }
    ::closedir(entries);
    ::unlinkat(folder, name, AT_REMOVEDIR);
}

void removeTree(const QString &path)
{
    removeEntry(AT_FDCWD, QFile::encodeName(path).constData(), path, 0);
}

// The old packages that saves swapped out, removed on threads of their own:
// a package of many files takes an unlink for each, which the user need not
// wait for. Each save waits for the removals that earlier saves started
// before it swaps its own package in (so at most one is ever pending per
// save in progress); closing a document and the end of the process wait for
// all. A process killed meanwhile leaves the old package under its hidden
// name, which the next save of the document removes (removeStaleSaves).
class ReplacedPackageRemovals
{
public:
    static ReplacedPackageRemovals &shared()
    {
        static ReplacedPackageRemovals removals;
        return removals;
    }
    ReplacedPackageRemovals() = default;
    ReplacedPackageRemovals(const ReplacedPackageRemovals &) = delete;
    ReplacedPackageRemovals &operator=(const ReplacedPackageRemovals &) = delete;
    ~ReplacedPackageRemovals() { joinAll(take()); }

    // Removes the package at path on a thread of its own (here when no
    // thread can be started).
    void start(const QString &path)
    {
        try {
            std::thread removal([path] { removeTree(path); });
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_running.push_back(std::move(removal));
        } catch (const std::system_error &) {
            removeTree(path);
        }
    }
    // The removals started so far, for the caller to join.
    std::vector<std::thread> take()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_running, {});
    }
    static void joinAll(std::vector<std::thread> removals)
    {
        for (std::thread &removal : removals)
            removal.join();
    }

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_running;
};

// The removals started before a save began, joined before the save reports
// back (or earlier, through join()).
class EarlierRemovals
{
public:
    EarlierRemovals() : m_removals(ReplacedPackageRemovals::shared().take()) {}
    EarlierRemovals(const EarlierRemovals &) = delete;
    EarlierRemovals &operator=(const EarlierRemovals &) = delete;
    ~EarlierRemovals() { join(); }
    void join() { ReplacedPackageRemovals::joinAll(std::exchange(m_removals, {})); }

private:
    std::vector<std::thread> m_removals;
};

// The file where a regular file's contents were read or last written:
// found from its folder of the replaced document when that is open (source
// is not -1), else by its path.
struct SourceFile
{
    SourceFile(const QString &diskPath, int source, const char *entryName)
        : folder(source), name(entryName), inReplacedFolder(source >= 0)
    {
        if (!diskPath.isEmpty() && source < 0) {
            path = QFile::encodeName(diskPath);
            folder = AT_FDCWD;
            name = path.constData();
        }
    }
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;

    // Whether a regular file is there still, of the size and modification
    // time seen.
    bool isStill(qint64 size, qint64 modified) const
    {
        struct stat status;
        return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(status.st_mode) && qint64(status.st_size) == size &&
               modifiedMilliseconds(status) == modified;
    }

    QByteArray path;
    int folder;
    const char *name;
    bool inReplacedFolder;
};

} // namespace

FileWrapperPtr FileWrapper::regularFile(const QByteArray &contents,
                                        const QString &preferredFilename)
{
    FileWrapperPtr wrapper(new FileWrapper(Kind::RegularFile));
    wrapper->m_contents = contents;
    wrapper->m_preferredFilename = preferredFilename;
    return wrapper;
}

FileWrapperPtr FileWrapper::directory(const QMap<QString, FileWrapperPtr> &children,
                                      const QString &preferredFilename)
{
    FileWrapperPtr wrapper(new FileWrapper(Kind::Directory));
    wrapper->m_preferredFilename = preferredFilename;
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        PLATFORM_PARAMETER_ASSERT(it.value() && isPlainFilename(it.key()));
        it.value()->m_preferredFilename = it.key();
        wrapper->m_children.insert(it.key(), it.value());
    }
    return wrapper;
}

FileWrapperPtr FileWrapper::symbolicLink(const QString &destination,
                                         const QString &preferredFilename)
{
    FileWrapperPtr wrapper(new FileWrapper(Kind::SymbolicLink));
    wrapper->m_linkDestination = destination;
    wrapper->m_preferredFilename = preferredFilename;
    return wrapper;
}

FileWrapperPtr FileWrapper::readFromPath(const QString &path, Error *error)
{
    return read(path, 0, error);
}

FileWrapperPtr FileWrapper::read(const QString &path, int depth, Error *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        struct stat status;
        const QByteArray name = QFile::encodeName(path);
        if (::lstat(name.constData(), &status) == 0 && S_ISLNK(status.st_mode) &&
            ::stat(name.constData(), &status) != 0 && errno == ELOOP) {
            setError(error,
                     fileError(FileReadUnknownError, path,
                               QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened."),
                               QStringLiteral("It is a symbolic link that leads back to itself "
                                              "(a loop of links).")));
            return nullptr;
        }
        setError(error, fileError(FileNoSuchFileError, path,
                                  QStringLiteral("The file \u201c%1\u201d doesn\u2019t exist."),
                                  QStringLiteral("No such file or folder.")));
        return nullptr;
    }
    FileWrapperPtr wrapper;
    if (info.isDir()) {
        if (depth > MaximumFolderDepth) {
            setError(error,
                     fileError(FileReadUnknownError, path,
                               QStringLiteral("The folder \u201c%1\u201d couldn\u2019t be read."),
                               QStringLiteral("Folders are nested too deep.")));
            return nullptr;
        }
        wrapper.reset(new FileWrapper(Kind::Directory));
        const QDir dir(path);
        if (!dir.isReadable()) {
            setError(error,
                     fileError(FileReadUnknownError, path,
                               QStringLiteral("The folder \u201c%1\u201d couldn\u2019t be read."),
                               QStringLiteral("Permission denied.")));
            return nullptr;
        }
        const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (entry.isSymLink()) {
                // Kept as the link it is; never followed.
                const QByteArray destination = linkDestinationAt(entry.filePath());
                if (destination.isEmpty())
                    continue;
                FileWrapperPtr link =
                    symbolicLink(QFile::decodeName(destination), entry.fileName());
                link->m_filename = entry.fileName();
                link->m_diskPath = entry.absoluteFilePath();
                wrapper->m_children.insert(entry.fileName(), link);
                continue;
            }
            if (!entry.isDir() && !entry.isFile())
                continue;
            FileWrapperPtr child = read(entry.filePath(), depth + 1, error);
            if (!child)
                return nullptr;
            wrapper->m_children.insert(entry.fileName(), child);
        }
    } else if (info.isFile()) {
        wrapper.reset(new FileWrapper(Kind::RegularFile));
        wrapper->m_loaded = false;
        wrapper->m_diskSize = info.size();
    } else {
        setError(error, fileError(FileReadUnknownError, path,
                                  QStringLiteral("The file \u201c%1\u201d couldn\u2019t be read."),
                                  QStringLiteral("It is neither a file nor a folder.")));
        return nullptr;
    }
    wrapper->m_filename = info.fileName();
    wrapper->m_preferredFilename = info.fileName();
    wrapper->m_diskPath = info.absoluteFilePath();
    wrapper->m_modificationDate = info.lastModified();
    wrapper->m_diskModified = wrapper->m_modificationDate.toMSecsSinceEpoch();
    return wrapper;
}

QByteArray FileWrapper::regularFileContents(Error *error) const
{
    return regularFileContents(std::numeric_limits<qint64>::max(), error);
}

QByteArray FileWrapper::regularFileContents(qint64 maxSize, Error *error) const
{
    if (m_kind != Kind::RegularFile)
        return {};
    if (!m_loaded) {
        // Only a regular file is read (what lies there may have changed
        // since it was listed), and never more than asked for.
        Error readError;
        QByteArray contents = readRegularFile(m_diskPath, maxSize, &readError);
        if (!readError.isNull()) {
            setError(error, readError);
            return {};
        }
        m_contents = std::move(contents);
        m_loaded = true;
    } else if (m_contents.size() > maxSize) {
        setError(error, fileError(FileReadTooLargeError, m_diskPath,
                                  QStringLiteral("The file \u201c%1\u201d couldn\u2019t be read."),
                                  QStringLiteral("It is larger than may be read.")));
        return {};
    }
    return m_contents;
}

qint64 FileWrapper::regularFileSize() const
{
    if (m_kind != Kind::RegularFile)
        return 0;
    return m_loaded ? qint64(m_contents.size()) : m_diskSize;
}

void FileWrapper::setRegularFileContents(const QByteArray &contents)
{
    PLATFORM_PARAMETER_ASSERT(m_kind == Kind::RegularFile);
    m_contents = contents;
    m_loaded = true;
    m_diskSize = -1; // no longer what is on disk
}

QString FileWrapper::uniqueFilename(const QString &name, const QMap<QString, FileWrapperPtr> &taken)
{
    if (!taken.contains(name))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot + 1) : QString();
    for (qint64 counter = 2;; ++counter) {
        QString candidate = base + QStringLiteral(" %1").arg(counter);
        if (hasExtension)
            candidate += QLatin1Char('.') + extension;
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString FileWrapper::addFileWrapper(const FileWrapperPtr &child)
{
    PLATFORM_PARAMETER_ASSERT(m_kind == Kind::Directory);
    PLATFORM_PARAMETER_ASSERT(child && isPlainFilename(child->preferredFilename()));
    const QString name = uniqueFilename(child->preferredFilename(), m_children);
    child->setPreferredFilename(name);
    m_children.insert(name, child);
    return name;
}

QString FileWrapper::addRegularFile(const QByteArray &contents, const QString &preferredFilename)
{
    return addFileWrapper(regularFile(contents, preferredFilename));
}

void FileWrapper::removeFileWrapper(const FileWrapperPtr &child)
{
    const QString key = keyForFileWrapper(child);
    if (!key.isNull())
        m_children.remove(key);
}

QString FileWrapper::keyForFileWrapper(const FileWrapperPtr &child) const
{
    for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
        if (it.value() == child)
            return it.key();
    }
    return {};
}

// What every entry of one save shares: the document it replaces (which
// failures name, and whose files may be hard-linked) and where the error goes.
// The steps of writing one entry (writeInto) report to it.
struct FileWrapper::WriteTarget
{
    QString replacing;
    // replacing and a slash: the start of the paths of its files.
    QString inside;
    Error *error;
    // The entries made and still open, to be flushed once all are made.
    std::vector<int> *unflushed;

    // Failures name the document being saved and say what the system
    // reported, or why the entry cannot be written.
    bool fail(int errnum) const
    {
        setError(error, fileWriteError(replacing, errnum));
        return false;
    }
    bool fail(const QString &reason) const
    {
        setError(error, writeError(replacing, reason));
        return false;
    }
    // Every file and folder is flushed to the disk before the new document
    // is swapped in, so a power cut leaves the old document or the new one:
    // each entry made stays open until the whole document is written and is
    // flushed then (writeToPath), beyond a bound of open entries at once.
    // The first entry made (the one swapped in) is locked while the save
    // runs, which tells other saves of the document that it is in use.
    bool finish(const FileWrapper &wrapper, FileDescriptor &descriptor,
                int *lockedDescriptor) const;
    static void lock(FileDescriptor &descriptor, const int *lockedDescriptor)
    {
        if (lockedDescriptor)
            ::flock(descriptor.get(), LOCK_EX);
    }
    // What a regular file holds once written, taken over when the save is
    // in place.
    static bool noteWritten(const FileWrapper &wrapper, int descriptor);

    bool writeFolder(const FileWrapper &wrapper, int folder, const char *name,
                     int *lockedDescriptor) const;
    bool writeLink(const FileWrapper &wrapper, int folder, const char *name,
                   int *lockedDescriptor) const;
    // A regular file carried over from where it was read or last written:
    // hard-linked from the replaced document, else cloned or copied. Nothing
    // when it is gone from there and its contents were read: they are
    // written instead.
    std::optional<bool> carryOver(const FileWrapper &wrapper, const SourceFile &from, int folder,
                                  const char *name, int *lockedDescriptor) const;
    bool writeContents(const FileWrapper &wrapper, int folder, const char *name,
                       int *lockedDescriptor) const;
};

bool FileWrapper::WriteTarget::finish(const FileWrapper &wrapper, FileDescriptor &descriptor,
                                      int *lockedDescriptor) const
{
    if (lockedDescriptor) {
        if (wrapper.m_modificationDate.isValid() && wrapper.m_kind == Kind::Directory)
            setModificationTime(descriptor.get(), wrapper.m_modificationDate);
        *lockedDescriptor = descriptor.release();
        return true;
    }
    if (unflushed->size() < MaximumUnflushedEntries) {
        unflushed->push_back(descriptor.release());
        return true;
    }
    if (::fsync(descriptor.get()) != 0)
        return fail(errno);
    if (!descriptor.close())
        return fail(errno);
    return true;
}

bool FileWrapper::WriteTarget::noteWritten(const FileWrapper &wrapper, int descriptor)
{
    struct stat status;
    if (::fstat(descriptor, &status) != 0)
        return false;
    wrapper.m_writtenSize = qint64(status.st_size);
    wrapper.m_writtenModified = modifiedMilliseconds(status);
    return true;
}

bool FileWrapper::WriteTarget::writeFolder(const FileWrapper &wrapper, int folder, const char *name,
                                           int *lockedDescriptor) const
{
    if (::mkdirat(folder, name, 0777) != 0)
        return fail(errno);
    FileDescriptor made(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.isValid())
        return fail(errno);
    lock(made, lockedDescriptor);
    // The folder this one replaces, when it lies in the replaced document:
    // its files are reached from it by name.
    const QString &diskPath = wrapper.m_diskPath;
    const bool inReplaced =
        !diskPath.isEmpty() && (diskPath == replacing || diskPath.startsWith(inside));
    FileDescriptor original(inReplaced ? ::open(QFile::encodeName(diskPath).constData(),
                                                O_PATH | O_DIRECTORY | O_CLOEXEC)
                                       : -1);
    for (auto it = wrapper.m_children.cbegin(); it != wrapper.m_children.cend(); ++it) {
        const QString &key = it.key();
        if (!isPlainFilename(key))
            return fail(QStringLiteral("\u201c%1\u201d is not a file name.").arg(key));
        const QString &childPath = it.value()->m_diskPath;
        const bool besideOriginal =
            original.isValid() && childPath.size() == diskPath.size() + 1 + key.size() &&
            childPath.startsWith(diskPath) && childPath.at(diskPath.size()) == QLatin1Char('/') &&
            childPath.endsWith(key);
        if (!it.value()->writeInto(made.get(), QFile::encodeName(key).constData(),
                                   besideOriginal ? original.get() : -1, *this, nullptr))
            return false;
    }
    return finish(wrapper, made, lockedDescriptor);
}

bool FileWrapper::WriteTarget::writeLink(const FileWrapper &wrapper, int folder, const char *name,
                                         int *lockedDescriptor) const
{
    // Written as it stands, never followed; the folder's flush keeps it.
    const QString &destination = wrapper.m_linkDestination;
    if (destination.isEmpty() ||
        ::symlinkat(QFile::encodeName(destination).constData(), folder, name) != 0)
        return fail(destination.isEmpty() ? EINVAL : errno);
    if (lockedDescriptor)
        *lockedDescriptor = -1;
    return true;
}

std::optional<bool> FileWrapper::WriteTarget::carryOver(const FileWrapper &wrapper,
                                                        const SourceFile &from, int folder,
                                                        const char *name,
                                                        int *lockedDescriptor) const
{
    // A file inside what is being replaced is hard-linked (the old one goes
    // away right after): nothing is written, and its contents are on the
    // disk already. Any other is cloned or copied, so the two never share
    // their contents.
    const QString &diskPath = wrapper.m_diskPath;
    if (!diskPath.isEmpty() && (from.inReplacedFolder || diskPath.startsWith(inside)) &&
        ::linkat(from.folder, from.name, folder, name, 0) == 0) {
        // A link is the same file: its size and time stay as they are.
        wrapper.m_writtenSize = wrapper.m_diskSize;
        wrapper.m_writtenModified = wrapper.m_diskModified;
        if (!lockedDescriptor)
            return true;
        FileDescriptor linked(::openat(folder, name, O_RDONLY | O_CLOEXEC));
        if (!linked.isValid())
            return fail(errno);
        lock(linked, lockedDescriptor);
        return finish(wrapper, linked, lockedDescriptor);
    }
    FileDescriptor original(openRegularFile(diskPath, nullptr));
    if (original.isValid()) {
        FileDescriptor copy(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!copy.isValid())
            return fail(errno);
        lock(copy, lockedDescriptor);
        if (!cloneOrCopy(original.get(), copy.get()) || !noteWritten(wrapper, copy.get()))
            return fail(errno);
        return finish(wrapper, copy, lockedDescriptor);
    }
    if (!wrapper.m_loaded)
        return fail(QStringLiteral("\u201c%1\u201d could not be copied.").arg(diskPath));
    return std::nullopt;
}

bool FileWrapper::WriteTarget::writeContents(const FileWrapper &wrapper, int folder,
                                             const char *name, int *lockedDescriptor) const
{
    FileDescriptor file(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.isValid())
        return fail(errno);
    lock(file, lockedDescriptor);
    if (!writeAll(file.get(), wrapper.m_contents))
        return fail(errno);
    if (wrapper.m_modificationDate.isValid())
        setModificationTime(file.get(), wrapper.m_modificationDate);
    if (!noteWritten(wrapper, file.get()))
        return fail(errno);
    return finish(wrapper, file, lockedDescriptor);
}

bool FileWrapper::writeInto(int folder, const char *name, int source, const WriteTarget &target,
                            int *lockedDescriptor) const
{
    if (m_kind == Kind::Directory)
        return target.writeFolder(*this, folder, name, lockedDescriptor);
    if (m_kind == Kind::SymbolicLink)
        return target.writeLink(*this, folder, name, lockedDescriptor);
    // Contents that were read count as unchanged while the file they were
    // read from is still as it was seen there; ones never read are that
    // file's, whatever it holds now.
    const SourceFile from(m_diskPath, source, name);
    const bool unchanged = m_loaded && m_diskSize >= 0 && !m_diskPath.isEmpty() &&
                           from.isStill(m_diskSize, m_diskModified);
    if (!m_loaded || unchanged) {
        if (const std::optional<bool> carried =
                target.carryOver(*this, from, folder, name, lockedDescriptor))
            return *carried;
        // Gone from there meanwhile: the contents read are written.
    }
    return target.writeContents(*this, folder, name, lockedDescriptor);
}

void FileWrapper::didWrite(const QString &path)
{
    // path is absolute; what each file holds was noted as it was written.
    m_filename = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    m_diskPath = path;
    m_diskSize = m_kind == Kind::RegularFile ? m_writtenSize : -1;
    m_diskModified = m_kind == Kind::RegularFile ? m_writtenModified : 0;
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        it.value()->didWrite(path + QLatin1Char('/') + it.key());
}

bool FileWrapper::writeToPath(const QString &path, Error *error)
{
    const QFileInfo target(path);
    const QString targetPath = target.absoluteFilePath();
    // Written while what earlier saves replaced is still being removed.
    EarlierRemovals earlier;
    removeStaleSaves(targetPath);
    const QString fresh = target.absolutePath() + QLatin1Char('/') +
                          savingPrefix(target.fileName()) +
                          QStringLiteral("%1-%2")
                              .arg(::getpid())
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    int lockedDescriptor = -1;
    std::vector<int> unflushed;
    const WriteTarget write{targetPath, targetPath + QLatin1Char('/'), error, &unflushed};
    const bool written =
        writeInto(AT_FDCWD, QFile::encodeName(fresh).constData(), -1, write, &lockedDescriptor);
    // Held until the save is over; the new document carries it into place.
    FileDescriptor lock(lockedDescriptor);
    // Everything made is flushed now, the entry at the top last. Flushed
    // together, the entries reach the disk with a few commits of the file
    // system's journal instead of one for each folder as it was made.
    int flushError = 0;
    for (const int descriptor : unflushed) {
        if (written && flushError == 0 && ::fsync(descriptor) != 0)
            flushError = errno;
        if (::close(descriptor) != 0 && written && flushError == 0)
            flushError = errno;
    }
    if (written && flushError == 0 && lock.isValid() && ::fsync(lock.get()) != 0)
        flushError = errno;
    if (!written || flushError != 0) {
        if (written)
            setError(error, fileWriteError(targetPath, flushError));
        lock.close();
        removeTree(fresh);
        return false;
    }
    earlier.join();
    QString aside;
    if (target.exists() || target.isSymLink()) {
        if (!swapInto(fresh, targetPath, &aside)) {
            const int errnum = errno;
            removeTree(fresh);
            setError(error, fileWriteError(targetPath, errnum));
            return false;
        }
    } else if (::rename(QFile::encodeName(fresh).constData(),
                        QFile::encodeName(targetPath).constData()) != 0) {
        const int errnum = errno;
        removeTree(fresh);
        setError(error, fileWriteError(targetPath, errnum));
        return false;
    }
    // The swap itself reaches the disk before the old document goes.
    syncFolder(target.absolutePath());
    // Contents still to be read came from the old place: keep the new one.
    didWrite(targetPath);
    if (!aside.isEmpty()) {
        // A replaced file goes at once; a replaced package, file by file,
        // after the save has reported back.
        struct stat status;
        if (::lstat(QFile::encodeName(aside).constData(), &status) == 0 && S_ISDIR(status.st_mode))
            ReplacedPackageRemovals::shared().start(aside);
        else
            removeTree(aside);
    }
    return true;
}

void waitUntilReplacedPackagesAreRemoved()
{
    ReplacedPackageRemovals::joinAll(ReplacedPackageRemovals::shared().take());
}

void FileWrapper::removeStaleSaves(const QString &path)
{
    const QFileInfo target(path);
    const QString prefix = savingPrefix(target.fileName());
    const QString folder = target.absolutePath();
    // "<pid>-<8 hex digits>", or the 8 hex digits of earlier versions; ".old"
    // marks an old document moved aside where the swap was not atomic.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:([0-9]{1,10})-)?[0-9a-f]{8}(\\.old)?$"));
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(prefix))
            continue;
        const QRegularExpressionMatch match = pattern.match(name.mid(prefix.size()));
        if (!match.hasMatch())
            continue;
        const QString entry = folder + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(entry);
        struct stat status;
        if (::lstat(encoded.constData(), &status) != 0 || status.st_uid != ::getuid() ||
            !(S_ISDIR(status.st_mode) || S_ISREG(status.st_mode)))
            continue;
        // An old document moved aside is kept while nothing replaced it.
        if (match.capturedLength(2) > 0 && !target.exists() && !target.isSymLink())
            continue;
        FileDescriptor entryDescriptor(
            ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC |
                                            (S_ISDIR(status.st_mode) ? O_DIRECTORY : 0)));
        if (!entryDescriptor.isValid() || ::flock(entryDescriptor.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // a save in progress holds it
        // A save that has just made its entry locks it a moment later: an
        // entry of a running program is left alone for a minute.
        const qint64 pid = match.captured(1).toLongLong();
        const bool running =
            pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
        const qint64 age = qint64(::time(nullptr)) - qint64(status.st_ctime);
        if (running && age < StaleSaveGraceSeconds)
            continue;
        removeTree(entry);
    }
}

bool FileWrapper::matchesContentsOfPath(const QString &path) const
{
    const QFileInfo info(path);
    if (m_kind == Kind::SymbolicLink)
        return info.isSymLink() && QFile::encodeName(m_linkDestination) == linkDestinationAt(path);
    if (m_diskPath.isEmpty() || !info.exists() || info.isSymLink())
        return false;
    if (m_kind == Kind::RegularFile)
        return info.isFile() && info.size() == m_diskSize &&
               info.lastModified().toMSecsSinceEpoch() == m_diskModified;
    if (!info.isDir())
        return false;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    qsizetype count = 0;
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() && !entry.isDir() && !entry.isFile())
            continue;
        ++count;
        const FileWrapperPtr child = m_children.value(entry.fileName());
        if (!child || !child->matchesContentsOfPath(entry.filePath()))
            return false;
    }
    return count == m_children.size();
}

} // namespace platform
