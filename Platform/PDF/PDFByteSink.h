#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>

namespace platform {

// One link of a filter chain: bytes written here are transformed and handed to
// the next sink. `finish` flushes what the filter still holds and finishes the
// next sink in turn; nothing may be written after it.
class PDFByteSink
{
public:
    virtual ~PDFByteSink() = default;
    virtual void write(const char *bytes, size_t count) = 0;
    virtual void finish() {}
    void write(const QByteArray &bytes) { write(bytes.constData(), size_t(bytes.size())); }
};

// The end of a chain: collects the bytes in memory.
class PDFBufferSink : public PDFByteSink
{
public:
    void write(const char *bytes, size_t count) override { m_data.append(bytes, qsizetype(count)); }
    using PDFByteSink::write;
    const QByteArray &data() const { return m_data; }
    QByteArray takeData() { return std::exchange(m_data, {}); }

private:
    QByteArray m_data;
};

// Deflate (the FlateDecode filter's encoding, zlib format) in front of another
// sink, which must outlive this one.
class PDFFlateSink : public PDFByteSink
{
public:
    explicit PDFFlateSink(PDFByteSink &next, int level = 6);
    ~PDFFlateSink() override;
    void write(const char *bytes, size_t count) override;
    using PDFByteSink::write;
    void finish() override;

    // Compresses a whole buffer in one call.
    static QByteArray compress(const QByteArray &data, int level = 6);
    // Inflates zlib data; false when the data are damaged or inflate past
    // `limit` bytes.
    static bool decompress(const QByteArray &data, QByteArray *out, qsizetype limit = 1 << 28);

private:
    struct State;
    void pump(int flush);
    PDFByteSink &m_next;
    std::unique_ptr<State> m_state;
    bool m_finished = false;
};

// Compresses whole buffers one after another with one zlib state, reset
// between them: a writer of many streams sets the state (a quarter of a
// megabyte) up once, and keeps its output buffer.
class PDFDeflater
{
public:
    explicit PDFDeflater(int level = 6);
    ~PDFDeflater();
    PDFDeflater(const PDFDeflater &) = delete;
    PDFDeflater &operator=(const PDFDeflater &) = delete;

    // The zlib data of `data` at the level (a negative level: the
    // deflater's own), valid until the next call; empty when zlib fails.
    QByteArrayView compress(QByteArrayView data, int level = -1);

private:
    struct State;
    std::unique_ptr<State> m_state;
    QByteArray m_output;
};

// ASCIIHexDecode's encoding, for the few places that want plain text output.
class PDFASCIIHexSink : public PDFByteSink
{
public:
    explicit PDFASCIIHexSink(PDFByteSink &next) : m_next(next) {}
    void write(const char *bytes, size_t count) override;
    using PDFByteSink::write;
    void finish() override;

private:
    PDFByteSink &m_next;
    int m_column = 0;
};

} // namespace platform
