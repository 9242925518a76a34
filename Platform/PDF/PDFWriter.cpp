#include "PDFWriter.h"

#include "PDF/PDFByteSink.h"
#include "PDF/PDFContentFingerprint.h"
#include "PDF/PDFDataConsumer.h"
#include "PDF/PDFDeflater.h"

#include <QCryptographicHash>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {
// Bytes are handed to the consumer in pieces of about this size.
constexpr qsizetype FlushSize = 64 * 1024;
// Room beyond a piece for the append that crosses the limit.
constexpr qsizetype FlushSlack = 4096;
// Streams up to this length stay uncompressed under Automatic encoding.
constexpr qsizetype ShortStream = 64;
// Digits of a cross-reference offset, and the length of one entry.
constexpr int XRefEntryLength = 20;
// Streams at least this long are compressed on another thread when there
// is one; shorter ones cost less than handing them over (a page of a few
// dozen objects, 2 to 3 KB of operators, measured no faster on four cores
// handed over than compressed where it was drawn).
constexpr qsizetype BackgroundStreamLength = 4096;
// Streams waiting for their compression at most: enough to keep every core
// busy, few enough that their memory stays small.
constexpr size_t MaxPendingStreams = 16;

// The threads that compress streams, shared by every writer; none on a
// machine of one core.
QThreadPool *compressionThreads()
{
    static QThreadPool *const pool = [] {
        const int cores = QThread::idealThreadCount();
        if (cores < 2)
            return static_cast<QThreadPool *>(nullptr);
        auto *threads = new QThreadPool; // lives as long as the process
        threads->setMaxThreadCount(cores);
        return threads;
    }();
    return pool;
}
} // namespace

// A stream waiting for its compressed bytes. Whoever takes it first (a
// compression thread, or the writer when it needs the stream) compresses it.
struct PDFWriter::PendingStream
{
    PDFReference reference;
    PDFObject dictionary;
    QByteArray data;
    int level = 6;
    std::atomic<bool> taken{false};
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    QByteArray compressed; // null when zlib failed

    void compressIfFree(PDFDeflater &deflater)
    {
        if (taken.exchange(true))
            return;
        const QByteArrayView view = deflater.compress(data, level);
        QByteArray result = view.isNull() ? QByteArray() : view.toByteArray();
        const std::lock_guard lock(mutex);
        compressed = std::move(result);
        done = true;
        ready.notify_all();
    }

    void wait(PDFDeflater &deflater)
    {
        compressIfFree(deflater);
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return done; });
    }
};

PDFWriter::PDFWriter(std::shared_ptr<PDFDataConsumer> consumer, Options options)
    : m_consumer(std::move(consumer)), m_options(std::move(options)),
      m_hash(new PDFContentFingerprint), m_deflater(new PDFDeflater(m_options.compressionLevel))
{
    static std::atomic<quint64> serials{0};
    m_serial = ++serials;
    if (!m_options.creationDate.isValid())
        m_options.creationDate = m_options.deterministic
                                     ? QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc())
                                     : QDateTime::currentDateTime();
    m_offsets.push_back(0); // object 0 heads the free list
    m_buffer.reserve(FlushSize + FlushSlack);
    // The binary comment marks the file as 8-bit for transfer programs.
    append(QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"));
}

PDFWriter::~PDFWriter()
{
    if (!m_finished)
        abandon();
}

void PDFWriter::append(const char *bytes, size_t count)
{
    if (m_failed || m_finished)
        return;
    m_buffer.append(bytes, qsizetype(count));
    m_offset += count;
    if (m_buffer.size() >= FlushSize)
        flush();
}

void PDFWriter::flush()
{
    if (m_buffer.isEmpty() || m_failed)
        return;
    m_hash->addData(m_buffer);
    size_t taken =
        m_consumer ? m_consumer->putBytes(m_buffer.constData(), size_t(m_buffer.size())) : 0;
    if (taken != size_t(m_buffer.size())) {
        m_failed = true;
        m_failure = QStringLiteral("the destination took %1 of %2 bytes at byte %3")
                        .arg(taken)
                        .arg(m_buffer.size())
                        .arg(m_offset - quint64(m_buffer.size()));
        if (m_consumer)
            m_consumerFailure = m_consumer->failure();
    }
    m_buffer.resize(0); // keeps its capacity for the next piece
}

PDFReference PDFWriter::allocate()
{
    m_offsets.push_back(0);
    return {int(m_offsets.size() - 1), 0};
}

void PDFWriter::beginObject(PDFReference reference)
{
    Q_ASSERT(reference.number > 0 && size_t(reference.number) < m_offsets.size());
    Q_ASSERT(m_offsets[size_t(reference.number)] == 0);
    m_offsets[size_t(reference.number)] = m_offset;
    m_scratch.resize(0);
    PDFObject::appendInteger(m_scratch, reference.number);
    m_scratch.append(" 0 obj\n");
    append(m_scratch);
}

void PDFWriter::writeObject(PDFReference reference, const PDFObject &object)
{
    beginObject(reference);
    m_scratch.resize(0);
    object.writeTo(m_scratch);
    m_scratch.append("\nendobj\n");
    append(m_scratch);
}

PDFReference PDFWriter::addObject(const PDFObject &object)
{
    PDFReference reference = allocate();
    writeObject(reference, object);
    return reference;
}

void PDFWriter::writeStream(PDFReference reference, PDFObject dictionary, const QByteArray &data,
                            StreamEncoding encoding, int level)
{
    if (level < 0)
        level = m_options.compressionLevel;
    QByteArrayView bytes = data;
    if (encoding == StreamEncoding::Flate ||
        (encoding == StreamEncoding::Automatic && data.size() > ShortStream)) {
        if (data.size() >= BackgroundStreamLength && !m_failed && !m_finished) {
            auto pending = std::make_shared<PendingStream>();
            pending->reference = reference;
            pending->dictionary = std::move(dictionary);
            pending->data = data;
            pending->level = level;
            m_pending.push_back(pending);
            // Without other threads the stream waits all the same, to be
            // compressed here: the file's bytes do not depend on the cores.
            if (QThreadPool *threads = compressionThreads())
                threads->start([pending] {
                    // The zlib states of each compression thread.
                    thread_local PDFDeflater deflater;
                    pending->compressIfFree(deflater);
                });
            if (m_pending.size() > MaxPendingStreams)
                writeOldestPending();
            return;
        }
        bytes = m_deflater->compress(data, level);
        if (bytes.isNull()) {
            // zlib refused (out of memory): the bytes go out as they are.
            bytes = data;
        } else {
            dictionary.set("Filter", PDFObject::name("FlateDecode"));
        }
    }
    writeStreamBody(reference, dictionary, bytes);
}

void PDFWriter::writeOldestPending()
{
    const std::shared_ptr<PendingStream> pending = std::move(m_pending.front());
    m_pending.pop_front();
    pending->wait(*m_deflater);
    QByteArrayView bytes = pending->compressed;
    if (bytes.isNull()) {
        bytes = pending->data; // zlib refused (out of memory)
    } else {
        pending->dictionary.set("Filter", PDFObject::name("FlateDecode"));
    }
    writeStreamBody(pending->reference, pending->dictionary, bytes);
}

void PDFWriter::writePending()
{
    while (!m_pending.empty())
        writeOldestPending();
}

void PDFWriter::writeStreamBody(PDFReference reference, PDFObject &dictionary, QByteArrayView bytes)
{
    dictionary.set("Length", PDFObject(int64_t(bytes.size())));
    beginObject(reference);
    m_scratch.resize(0);
    dictionary.writeTo(m_scratch);
    m_scratch.append("\nstream\n");
    append(m_scratch);
    append(bytes);
    append("\nendstream\nendobj\n");
}

PDFReference PDFWriter::addStream(PDFObject dictionary, const QByteArray &data,
                                  StreamEncoding encoding, int level)
{
    PDFReference reference = allocate();
    writeStream(reference, std::move(dictionary), data, encoding, level);
    return reference;
}

QByteArray PDFWriter::dateString() const
{
    QDateTime date = m_options.creationDate;
    int offset = date.offsetFromUtc();
    QByteArray text = "D:" + date.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (offset == 0) {
        text.append('Z');
    } else {
        char zone[16];
        int minutes = std::abs(offset) / 60;
        std::snprintf(zone, sizeof zone, "%c%02d'%02d'", offset < 0 ? '-' : '+', minutes / 60,
                      minutes % 60);
        text.append(zone);
    }
    return text;
}

bool PDFWriter::finish(PDFReference catalog, Error *error)
{
    if (m_finished) {
        setError(error, Error::withDescription(PlatformErrorDomain, FileWriteUnknownError,
                                               QStringLiteral("The PDF file was already ended.")));
        return false;
    }
    writePending();
    PDFObject info = PDFObject::dictionary();
    if (!m_options.title.isEmpty())
        info.set("Title", PDFObject::textString(m_options.title));
    if (!m_options.author.isEmpty())
        info.set("Author", PDFObject::textString(m_options.author));
    if (!m_options.creator.isEmpty())
        info.set("Creator", PDFObject::textString(m_options.creator));
    if (!m_options.producer.isEmpty())
        info.set("Producer", PDFObject::textString(m_options.producer));
    info.set("CreationDate", PDFObject::string(dateString()));
    info.set("ModDate", PDFObject::string(dateString()));
    PDFReference infoReference = addObject(info);

    for (size_t number = 1; number < m_offsets.size(); ++number)
        if (m_offsets[number] == 0)
            writeObject({int(number), 0}, PDFObject::null());

    quint64 xref = m_offset;
    QByteArray table;
    table.reserve(qsizetype(m_offsets.size() * XRefEntryLength + 64));
    table.append("xref\n0 ");
    PDFObject::appendInteger(table, int64_t(m_offsets.size()));
    table.append("\n0000000000 65535 f \n");
    char line[24];
    for (size_t number = 1; number < m_offsets.size(); ++number) {
        std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(m_offsets[number]));
        table.append(line, XRefEntryLength);
    }
    append(table);

    // The first half of the identifier hashes the bytes before the table, so it
    // is fixed for a fixed drawing; outside deterministic mode the time is mixed in.
    flush();
    QCryptographicHash idHash(QCryptographicHash::Md5);
    idHash.addData(m_hash->result());
    if (!m_options.deterministic)
        idHash.addData(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    QByteArray id = idHash.result();

    PDFObject trailer = PDFObject::dictionary();
    trailer.set("Size", PDFObject(int64_t(m_offsets.size())));
    trailer.set("Root", catalog);
    trailer.set("Info", infoReference);
    trailer.set("ID", PDFObject::array({PDFObject::hexString(id), PDFObject::hexString(id)}));
    QByteArray tail("trailer\n");
    trailer.writeTo(tail);
    tail.append("\nstartxref\n");
    PDFObject::appendInteger(tail, int64_t(xref));
    tail.append("\n%%EOF\n");
    append(tail);
    flush();
    m_finished = true;
    releaseConsumer();
    if (m_failed && !m_consumerFailure.isNull()) {
        setError(error, m_consumerFailure);
        return false;
    }
    if (m_failed) {
        setError(error, Error::withDescription(
                            PlatformErrorDomain, FileWriteUnknownError,
                            QStringLiteral("The PDF data could not be written completely: %1.")
                                .arg(m_failure)));
        return false;
    }
    return true;
}

void PDFWriter::abandon()
{
    // Streams still being compressed finish on their own and are dropped.
    m_pending.clear();
    m_finished = true;
    m_buffer.clear();
    releaseConsumer();
}

void PDFWriter::releaseConsumer()
{
    if (m_released)
        return;
    m_released = true;
    if (m_consumer) {
        m_consumer->release();
        if (m_consumer->hasFailed() && !m_failed) {
            m_failed = true;
            m_failure = QStringLiteral("the destination failed to store the last bytes");
            m_consumerFailure = m_consumer->failure();
        }
    }
    m_consumer.reset();
}

} // namespace platform
