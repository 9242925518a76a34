/*
 * Supplies the stock destinations for PDF bytes: a pair of callbacks, a byte array built on those
 * callbacks, and a file written through a POSIX descriptor. The file consumer keeps the first
 * error it meets, and putBytes, hasFailed and failure all answer from that one value. Closing can
 * also set it, so the result is final only after release().
 */
#include "PDFDataConsumer.h"

#include "Runtime/FileWriteError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

class CallbackConsumer : public PDFDataConsumer
{
public:
    CallbackConsumer(std::function<size_t(const char *, size_t)> put, std::function<void()> release)
        : m_put(std::move(put)), m_release(std::move(release))
    {
    }
    size_t putBytes(const char *bytes, size_t count) override
    {
        // With no callback nothing is taken, which a caller sees as a failed write for a non-empty
        // piece.
        return m_put ? m_put(bytes, count) : 0;
    }
    void release() override
    {
        if (m_release)
            m_release();
    }

private:
    std::function<size_t(const char *, size_t)> m_put;
    std::function<void()> m_release;
};

class FileConsumer : public PDFDataConsumer
{
public:
    explicit FileConsumer(const QString &path) : m_path(path) {}
    ~FileConsumer() override { closeFile(); }
    bool open()
    {
        // An existing file is emptied here, before any byte arrives.
        m_fd = ::open(QFile::encodeName(m_path).constData(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return m_fd >= 0;
    }
    // The writer hands over large pieces, so they go straight to the file.
    size_t putBytes(const char *bytes, size_t count) override
    {
        size_t done = 0;
        // A write may take only part: of 100 bytes, if 60 go out, the next turn offers the last 40
        // from offset 60. An earlier error skips the loop, so nothing is written after a gap.
        while (done < count && m_errno == 0) {
            const ssize_t written = ::write(m_fd, bytes + done, count - done);
            // A write of zero bytes is recorded as EIO, since retrying it could loop forever.
            if (written > 0)
                done += size_t(written);
            else if (written < 0 && errno == EINTR)
                continue;
            else
                m_errno = written < 0 ? errno : EIO;
        }
        return done;
    }
    // Some file systems report a failed write only as the file is closed.
    void release() override { closeFile(); }
    bool hasFailed() const override { return m_errno != 0; }
    Error failure() const override { return m_errno ? fileWriteError(m_path, m_errno) : Error(); }

private:
    void closeFile()
    {
        if (m_fd < 0)
            return;
        // An earlier write error is kept, as it is the first cause.
        if (::close(m_fd) != 0 && errno != EINTR && m_errno == 0)
            m_errno = errno;
        // Marks the descriptor closed, so the destructor after release() does not close a number
        // since reused elsewhere.
        m_fd = -1;
    }

    QString m_path;
    int m_fd = -1;
    int m_errno = 0;
};

} // namespace

std::shared_ptr<PDFDataConsumer>
PDFDataConsumer::withCallbacks(std::function<size_t(const char *, size_t)> putBytes,
                               std::function<void()> release)
{
    return std::make_shared<CallbackConsumer>(std::move(putBytes), std::move(release));
}

std::shared_ptr<PDFDataConsumer> PDFDataConsumer::forData(QByteArray *data)
{
    return withCallbacks([data](const char *bytes, size_t count) {
        data->append(bytes, qsizetype(count));
        return count;
    });
}

std::shared_ptr<PDFDataConsumer> PDFDataConsumer::forFile(const QString &path)
{
    auto consumer = std::make_shared<FileConsumer>(path);
    if (!consumer->open())
        return nullptr;
    return consumer;
}

} // namespace platform
