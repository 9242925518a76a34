#include "PDFDataConsumer.h"

#include <QFile>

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
    explicit FileConsumer(const QString &path) : m_file(path) {}
    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    size_t putBytes(const char *bytes, size_t count) override
    {
        qint64 written = m_file.write(bytes, qint64(count));
        return written < 0 ? 0 : size_t(written);
    }
    // The last bytes reach the file only as it is closed (a full disk shows
    // then): a failed flush fails the file.
    void release() override
    {
        if (!m_file.isOpen())
            return;
        m_failed = !m_file.flush();
        m_file.close();
        m_failed = m_failed || m_file.error() != QFileDevice::NoError;
    }
    bool hasFailed() const override { return m_failed; }

private:
    QFile m_file;
    bool m_failed = false;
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
