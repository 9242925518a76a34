#pragma once

#include "PDF/PDFObject.h"
#include "Runtime/Error.h"

#include <QDateTime>

#include <deque>
#include <memory>
#include <vector>

namespace platform {

class PDFContentFingerprint;
class PDFDataConsumer;
class PDFDeflater;

// The file layer of the PDF writer: numbers indirect objects, writes them in
// any order through a data consumer, and ends the file with the cross-reference
// table and the trailer. Bytes are handed to the consumer in pieces of about
// 64 KB; a consumer that takes fewer bytes than offered fails the file, and
// every later write is dropped.
//
// Long streams are compressed on other threads where the machine has more
// than one core, while the caller goes on drawing: such a stream is written
// once the queue of waiting streams is full (its oldest first) or when the
// file ends. When each stream goes out depends only on the order of the
// calls, not on the cores, so a deterministic writer gives the same bytes on
// any machine.
class PDFWriter
{
public:
    struct Options
    {
        // Fixed /ID, fixed dates: the same drawing gives the same bytes.
        bool deterministic = false;
        // zlib level for compressed streams.
        int compressionLevel = 6;
        // zlib level for the content streams of pages and forms: operators
        // written anew for every page, which a fast level compresses nearly
        // as well (a few percent larger) in a fraction of the time.
        int contentCompressionLevel = 3;
        QString title;
        QString author;
        QString creator;
        QString producer = QStringLiteral("Sorvina");
        // The dates written into the document information; invalid means now
        // (or the fixed date in deterministic mode).
        QDateTime creationDate;
    };

    enum class StreamEncoding {
        Raw,       // the bytes as given; the dictionary names any filters itself
        Flate,     // compressed here, /Filter /FlateDecode added
        Automatic, // Flate unless the bytes are short
    };

    PDFWriter(std::shared_ptr<PDFDataConsumer> consumer, Options options);
    ~PDFWriter();

    PDFWriter(const PDFWriter &) = delete;
    PDFWriter &operator=(const PDFWriter &) = delete;

    // Reserves an object number; the object is written later, once.
    PDFReference allocate();
    // Writes an indirect object.
    void writeObject(PDFReference reference, const PDFObject &object);
    PDFReference addObject(const PDFObject &object);
    // Writes a stream object: sets /Length (and /Filter for Flate).
    // Compressed at the zlib level given, or at the options' level.
    void writeStream(PDFReference reference, PDFObject dictionary, const QByteArray &data,
                     StreamEncoding encoding = StreamEncoding::Automatic, int level = -1);
    PDFReference addStream(PDFObject dictionary, const QByteArray &data,
                           StreamEncoding encoding = StreamEncoding::Automatic, int level = -1);

    // Ends the file: document information, cross-reference table, trailer.
    // Reserved objects that were never written are written as null. Then the
    // consumer is released. False (with the reason) when any write failed.
    bool finish(PDFReference catalog, Error *error = nullptr);
    // Abandons the file: releases the consumer without ending the file.
    void abandon();

    bool failed() const { return m_failed; }
    // A number that tells writers of one process apart (never reused).
    quint64 serial() const { return m_serial; }
    bool isFinished() const { return m_finished; }
    const Options &options() const { return m_options; }
    // Bytes produced so far (handed to the consumer or waiting in the buffer).
    quint64 offset() const { return m_offset; }
    // A PDF date string for the writer's creation date ("D:YYYYMMDDHHmmSS+HH'mm'").
    QByteArray dateString() const;

private:
    void append(const char *bytes, size_t count);
    void append(QByteArrayView bytes) { append(bytes.constData(), size_t(bytes.size())); }
    void beginObject(PDFReference reference);
    void flush();
    void releaseConsumer();
    void writeStreamBody(PDFReference reference, PDFObject &dictionary, QByteArrayView bytes);
    struct PendingStream;
    // Writes the oldest waiting stream (compressing it here when no other
    // thread has begun to).
    void writeOldestPending();
    void writePending();

    std::shared_ptr<PDFDataConsumer> m_consumer;
    Options m_options;
    QByteArray m_buffer;
    quint64 m_offset = 0;
    std::vector<quint64> m_offsets; // by object number; 0 = not yet written
    std::unique_ptr<PDFContentFingerprint> m_hash;
    std::unique_ptr<PDFDeflater> m_deflater;              // one zlib state for every stream
    std::deque<std::shared_ptr<PendingStream>> m_pending; // oldest first
    QByteArray m_scratch;                                 // object heads and bodies, reused
    bool m_failed = false;
    QString m_failure;       // what failed, for the error of finish()
    Error m_consumerFailure; // the consumer's own account of it, when it has one
    bool m_finished = false;
    bool m_released = false;
    quint64 m_serial;
};

} // namespace platform
