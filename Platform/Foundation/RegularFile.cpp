/*
 * Opens, reads and compares files named by paths, refusing whatever is not a regular file.
 * openRegularFile makes the checks, before and after opening, and the two functions that read
 * contents build on it; they hold its result in a Descriptor, so that an early return closes the
 * file. The bytes come through readInto, which treats a file that became shorter as success with a
 * lower count, so its callers look at the count as well as at the result. Failures become errors
 * with one shared description and a reason of their own.
 */
#include "RegularFile.h"

#include "Runtime/Error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Pieces in which contents are read and compared.
constexpr qint64 PieceSize = 1 << 20;

Error readError(qint64 code, const QString &path, const QString &reason)
{
    return Error(
        PlatformErrorDomain, code,
        {{FilePathErrorKey, path},
         {LocalizedDescriptionKey, QStringLiteral("The file \u201c%1\u201d couldn\u2019t be read.")
                                       .arg(QFileInfo(path).fileName())},
         {LocalizedFailureReasonKey, reason}});
}

Error notRegularError(const QString &path)
{
    return readError(FileReadUnknownError, path,
                     QStringLiteral("It is not a regular file (a folder, a device or a pipe)."));
}

// Reads exactly size bytes (fewer when the file shrank); false on a read error.
bool readInto(int descriptor, char *into, qint64 size, qint64 *read)
{
    *read = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until size is reached.
    // With size 10 and a file cut to 6 bytes it gets 6, then 0, and returns true with *read at 6.
    while (*read < size) {
        const ssize_t got = ::read(descriptor, into + *read, size_t(size - *read));
        if (got < 0) {
            // A signal interrupted the read before a byte came; it is tried again.
            if (errno == EINTR)
                continue;
            // errno is still that of the failed read, and readRegularFile reports it.
            return false;
        }
        if (got == 0)
            break;
        *read += got;
    }
    return true;
}

// Owns a file descriptor and closes it at the end of the scope. It may hold -1, the failure value
// of openRegularFile, and then closes nothing. Copying is ruled out because two owners would close
// the same number twice, the second time perhaps after another open has reused it.
class Descriptor
{
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    int get() const { return m_descriptor; }
    bool isValid() const { return m_descriptor >= 0; }

private:
    int m_descriptor;
};

} // namespace

bool isRegularFileAtPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

int openRegularFile(const QString &path, qint64 *size, Error *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (path.isEmpty() || ::stat(name.constData(), &status) != 0) {
        // Copied at once, as building the error runs code that may change errno.
        const int errnum = errno;
        setError(error, readError(errnum == ENOENT ? FileNoSuchFileError : FileReadUnknownError,
                                  path, QString::fromLocal8Bit(std::strerror(errnum))));
        return -1;
    }
    // Refused before it is opened: opening a device may already do something.
    if (!S_ISREG(status.st_mode)) {
        setError(error, notRegularError(path));
        return -1;
    }
    // Non-blocking, so that a FIFO put in its place meanwhile cannot hold the
    // open; the check is made again on what was opened.
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        setError(error, readError(FileReadUnknownError, path,
                                  QString::fromLocal8Bit(std::strerror(errno))));
        return -1;
    }
    // fstat asks about the file that was opened, whatever the path names by now; the size handed
    // out below comes from this call too.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        setError(error, notRegularError(path));
        return -1;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    if (size)
        *size = qint64(status.st_size);
    // The caller owns the descriptor from here on and must close it.
    return descriptor;
}

QByteArray readRegularFile(const QString &path, qint64 maxSize, Error *error)
{
    qint64 size = 0;
    Descriptor file(openRegularFile(path, &size, error));
    if (!file.isValid())
        return {};
    // Checked before the buffer is allocated, so maxSize bounds the memory used as well. A file of
    // exactly maxSize bytes is accepted.
    if (size > maxSize) {
        setError(error, readError(FileReadTooLargeError, path,
                                  QStringLiteral("It is larger (%1 bytes) than the %2 bytes "
                                                 "that may be read.")
                                      .arg(size)
                                      .arg(maxSize)));
        return {};
    }
    QByteArray contents(size, Qt::Uninitialized);
    qint64 read = 0;
    if (!readInto(file.get(), contents.data(), size, &read)) {
        setError(error, readError(FileReadUnknownError, path,
                                  QString::fromLocal8Bit(std::strerror(errno))));
        return {};
    }
    // A file that grows while it is read is read up to the size it had.
    contents.truncate(read);
    return contents;
}

std::optional<bool> regularFilesHaveSameContents(const QString &first, const QString &second)
{
    qint64 firstSize = 0;
    qint64 secondSize = 0;
    Descriptor one(openRegularFile(first, &firstSize));
    if (!one.isValid())
        return std::nullopt;
    Descriptor other(openRegularFile(second, &secondSize));
    if (!other.isValid())
        return std::nullopt;
    if (firstSize != secondSize)
        return false;
    QByteArray a(PieceSize, Qt::Uninitialized);
    QByteArray b(PieceSize, Qt::Uninitialized);
    // Two files of 2.5 MiB are compared in pieces of 1, 1 and 0.5 MiB; two empty files skip the
    // loop and count as equal.
    for (qint64 left = firstSize; left > 0;) {
        const qint64 piece = std::min(left, PieceSize);
        qint64 readA = 0;
        qint64 readB = 0;
        if (!readInto(one.get(), a.data(), piece, &readA) ||
            !readInto(other.get(), b.data(), piece, &readB))
            return std::nullopt;
        // The counts are compared first, so memcmp never goes past what was read into either
        // buffer.
        if (readA != readB || std::memcmp(a.constData(), b.constData(), size_t(readA)) != 0)
            return false;
        if (readA < piece)
            break; // both shrank alike
        left -= piece;
    }
    return true;
}

} // namespace platform
