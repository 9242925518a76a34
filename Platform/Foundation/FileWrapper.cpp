#include "FileWrapper.h"

#include "Runtime/Error.h"
#include "Runtime/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool setModificationTime(const QString &path, const QDateTime &date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(ms / 1000);
    times[1].tv_nsec = long((ms % 1000) * 1000000);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) ==
           0;
}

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

void removeTree(const QString &path)
{
    QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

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

FileWrapperPtr FileWrapper::readFromPath(const QString &path, Error *error)
{
    return read(path, 0, error);
}

FileWrapperPtr FileWrapper::read(const QString &path, int depth, Error *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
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
            if (entry.isSymLink() || (!entry.isDir() && !entry.isFile()))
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
    wrapper->m_diskModified = info.lastModified();
    wrapper->m_modificationDate = info.lastModified();
    return wrapper;
}

QByteArray FileWrapper::regularFileContents(Error *error) const
{
    if (m_kind != Kind::RegularFile)
        return {};
    if (!m_loaded) {
        QFile file(m_diskPath);
        if (!file.open(QIODevice::ReadOnly)) {
            setError(error,
                     fileError(file.exists() ? FileReadUnknownError : FileNoSuchFileError,
                               m_diskPath,
                               QStringLiteral("The file \u201c%1\u201d couldn\u2019t be read."),
                               file.errorString()));
            return {};
        }
        m_contents = file.readAll();
        m_loaded = true;
    }
    return m_contents;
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

bool FileWrapper::writeInto(const QString &path, const QString &replacing, Error *error) const
{
    if (m_kind == Kind::Directory) {
        if (!QDir().mkdir(path)) {
            setError(error, writeError(path, QStringLiteral("The folder could not be made.")));
            return false;
        }
        for (auto it = m_children.cbegin(); it != m_children.cend(); ++it) {
            if (!isPlainFilename(it.key())) {
                setError(
                    error,
                    writeError(path,
                               QStringLiteral("\u201c%1\u201d is not a file name.").arg(it.key())));
                return false;
            }
            if (!it.value()->writeInto(path + QLatin1Char('/') + it.key(), replacing, error))
                return false;
        }
    } else if (!m_loaded) {
        // Carried over from where it was read. A file inside what is being
        // replaced is hard-linked (the old one goes away right after); any
        // other is copied, so the two never share their contents.
        const bool inside = m_diskPath.startsWith(replacing + QLatin1Char('/'));
        const QByteArray from = QFile::encodeName(m_diskPath);
        const QByteArray to = QFile::encodeName(path);
        if (!(inside && ::link(from.constData(), to.constData()) == 0) &&
            !QFile::copy(m_diskPath, path)) {
            setError(
                error,
                writeError(path,
                           QStringLiteral("\u201c%1\u201d could not be copied.").arg(m_diskPath)));
            return false;
        }
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            file.write(m_contents) != m_contents.size() || !file.flush()) {
            setError(error, writeError(path, file.errorString()));
            return false;
        }
    }
    if (m_modificationDate.isValid() && m_kind == Kind::RegularFile && m_loaded)
        setModificationTime(path, m_modificationDate);
    return true;
}

void FileWrapper::didWrite(const QString &path)
{
    const QFileInfo info(path);
    m_filename = info.fileName();
    m_diskPath = info.absoluteFilePath();
    m_diskModified = info.lastModified();
    m_diskSize = m_kind == Kind::RegularFile ? info.size() : -1;
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        it.value()->didWrite(path + QLatin1Char('/') + it.key());
}

bool FileWrapper::writeToPath(const QString &path, Error *error)
{
    const QFileInfo target(path);
    const QString fresh = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                          QStringLiteral(".saving-%1")
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (!writeInto(fresh, target.absoluteFilePath(), error)) {
        removeTree(fresh);
        return false;
    }
    if (m_kind == Kind::Directory && m_modificationDate.isValid())
        setModificationTime(fresh, m_modificationDate);
    QString aside;
    if (target.exists() || target.isSymLink()) {
        if (!swapInto(fresh, path, &aside)) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            removeTree(fresh);
            setError(error, writeError(path, reason));
            return false;
        }
    } else if (::rename(QFile::encodeName(fresh).constData(),
                        QFile::encodeName(path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        removeTree(fresh);
        setError(error, writeError(path, reason));
        return false;
    }
    // Contents still to be read came from the old place: keep the new one.
    didWrite(path);
    if (!aside.isEmpty())
        removeTree(aside);
    return true;
}

bool FileWrapper::matchesContentsOfPath(const QString &path) const
{
    const QFileInfo info(path);
    if (m_diskPath.isEmpty() || !info.exists() || info.isSymLink())
        return false;
    if (m_kind == Kind::RegularFile)
        return info.isFile() && info.size() == m_diskSize && info.lastModified() == m_diskModified;
    if (!info.isDir())
        return false;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
    qsizetype count = 0;
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || (!entry.isDir() && !entry.isFile()))
            continue;
        ++count;
        const FileWrapperPtr child = m_children.value(entry.fileName());
        if (!child || !child->matchesContentsOfPath(entry.filePath()))
            return false;
    }
    return count == m_children.size();
}

} // namespace platform
