/*
 * Compresses, expands and hex-encodes bytes for PDF output. The two sinks form links of a chain:
 * each write transforms its bytes and passes them to the next sink, and finish sends the closing
 * bytes before finishing that sink in turn. PDFDeflater instead compresses whole buffers and keeps
 * its zlib states and output buffer between calls, while the static compress and decompress
 * functions work on one buffer and keep nothing.
 */
#include "PDFByteSink.h"
#include "PDFASCIIHexSink.h"
#include "PDFDeflater.h"
#include "PDFFlateSink.h"

#include <zlib.h>

#include <limits>
#include <memory>
#include <vector>

namespace platform {

struct PDFFlateSink::State
{
    // Zeroed, which makes zlib use its default allocation functions.
    z_stream stream{};
    char buffer[32768];
};

PDFFlateSink::PDFFlateSink(PDFByteSink &next, int level) : m_next(next), m_state(new State)
{
    deflateInit(&m_state->stream, level);
}

PDFFlateSink::~PDFFlateSink()
{
    deflateEnd(&m_state->stream);
}

// Runs deflate until it leaves room in the buffer, the sign that it has no more to give for now.
// With Z_FINISH, Z_OK means that the stream is not complete yet. An output of 70,000 bytes leaves
// in pieces of 32,768, 32,768 and 4,464.
void PDFFlateSink::pump(int flush)
{
    z_stream &z = m_state->stream;
    int status;
    do {
        z.next_out = reinterpret_cast<Bytef *>(m_state->buffer);
        z.avail_out = sizeof m_state->buffer;
        status = deflate(&z, flush);
        size_t produced = sizeof m_state->buffer - z.avail_out;
        if (produced)
            m_next.write(m_state->buffer, produced);
    } while (z.avail_out == 0 || (flush == Z_FINISH && status == Z_OK));
}

void PDFFlateSink::write(const char *bytes, size_t count)
{
    if (m_finished || count == 0)
        return;
    z_stream &z = m_state->stream;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes));
    z.avail_in = uInt(count);
    // All input is consumed before this returns, so the caller may reuse its bytes at once, even
    // though the compressed result may still be held inside zlib.
    pump(Z_NO_FLUSH);
}

void PDFFlateSink::finish()
{
    if (m_finished)
        return;
    // Later writes are ignored and a second finish does nothing, so the next sink is finished only
    // once from here.
    m_finished = true;
    m_state->stream.avail_in = 0;
    pump(Z_FINISH);
    m_next.finish();
}

// One zlib state for each window size and level: a stream that fits a
// smaller window (every match distance within reach) compresses as well in
// it, and its tables are a fraction of the size to clear for every stream
// (most page streams are a few kilobytes).
struct PDFDeflater::State
{
    struct Window
    {
        int bits;          // log2 of the window
        int memLevel;      // log2 of the hash table, less 7
        qsizetype longest; // the longest stream it takes whole
    };
    // Ordered from small to large: 3,834 bytes still fit the first row, 3,835 to 16,122 take the
    // second, and longer streams the third. The last row accepts every length, which is what ends
    // the search in streamFor.
    static constexpr Window Windows[] = {
        {12, 5, 4096 - 262},
        {14, 7, 16384 - 262},
        {15, 8, std::numeric_limits<qsizetype>::max()},
    };

    struct Stream
    {
        int window = 0;
        int level = 0;
        // Remembers that zlib could not set up this state: it is not tried again and must not be
        // passed to deflateEnd.
        bool failed = false;
        z_stream z{};
    };

    int level = 6;
    // Held by pointer because zlib's internal state points back to its z_stream, which must not
    // move when the vector grows.
    std::vector<std::unique_ptr<Stream>> streams;

    ~State()
    {
        for (const auto &stream : streams)
            if (!stream->failed)
                deflateEnd(&stream->z);
    }

    // The state for a stream of the given length at the level, made when
    // first needed; null when zlib cannot make it.
    z_stream *streamFor(qsizetype length, int streamLevel)
    {
        int window = 0;
        while (length > Windows[window].longest)
            ++window;
        // A reset keeps the allocated tables and starts a new stream with its totals at zero.
        // Window and level must both match.
        for (const auto &stream : streams)
            if (stream->window == window && stream->level == streamLevel)
                return stream->failed || deflateReset(&stream->z) != Z_OK ? nullptr : &stream->z;
        auto made = std::make_unique<Stream>();
        made->window = window;
        made->level = streamLevel;
        made->failed = deflateInit2(&made->z, streamLevel, Z_DEFLATED, Windows[window].bits,
                                    Windows[window].memLevel, Z_DEFAULT_STRATEGY) != Z_OK;
        streams.push_back(std::move(made));
        return streams.back()->failed ? nullptr : &streams.back()->z;
    }
};

PDFDeflater::PDFDeflater(int level) : m_state(new State)
{
    m_state->level = level;
}

PDFDeflater::~PDFDeflater() = default;

// The result is a view into m_output, valid until the next call or the end of the deflater. An
// empty view means failure, since even empty input gives a zlib header and trailer. A negative
// level selects the one given at construction.
QByteArrayView PDFDeflater::compress(QByteArrayView data, int level)
{
    z_stream *stream = m_state->streamFor(data.size(), level < 0 ? m_state->level : level);
    if (!stream)
        return {};
    z_stream &z = *stream;
    // With at least this much room, a single deflate call can complete the stream, so any other
    // status counts as failure. The buffer grows when needed and is never shrunk.
    const auto bound = qsizetype(deflateBound(&z, uLong(data.size())));
    if (m_output.size() < bound)
        m_output.resize(bound);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(m_output.data());
    z.avail_out = uInt(m_output.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        return {};
    return QByteArrayView(m_output.constData(), qsizetype(z.total_out));
}

QByteArray PDFFlateSink::compress(const QByteArray &data, int level)
{
    // Holds the capacity on the way in and the compressed length on the way out, to which the
    // result is then cut.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()),
                  level) != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

// Writes to *out only on success. The limit applies to the expanded size: a result of exactly that
// many bytes passes.
bool PDFFlateSink::decompress(const QByteArray &data, QByteArray *out, qsizetype limit)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    QByteArray result;
    char buffer[32768];
    int status;
    do {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&z);
            return false;
        }
        result.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        // Checked after each piece, so at most one buffer of 32,768 bytes is gathered beyond the
        // limit before the function gives up.
        if (result.size() > limit) {
            inflateEnd(&z);
            return false;
        }
    } while (status != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    // Input that ends early leaves the loop without Z_STREAM_END and is refused. Bytes after the
    // end of the stream are ignored.
    if (status != Z_STREAM_END)
        return false;
    *out = std::move(result);
    return true;
}

void PDFASCIIHexSink::write(const char *bytes, size_t count)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Two digits a byte, a line break for every 32 bytes, and one more for a line that an earlier
    // write began: 100 bytes reserve 204.
    out.reserve(qsizetype(count * 2 + count / 32 + 1));
    for (size_t i = 0; i < count; ++i) {
        // Unsigned, or bytes from 0x80 up could give a negative index. 0x4F becomes "4F".
        auto c = static_cast<unsigned char>(bytes[i]);
        out.append(hex[c >> 4]);
        out.append(hex[c & 15]);
        // The column carries over between writes, so lines hold 64 digits however the input is
        // divided.
        if (++m_column == 32) {
            out.append('\n');
            m_column = 0;
        }
    }
    m_next.write(out);
}

void PDFASCIIHexSink::finish()
{
    // The ">" is the end-of-data mark of ASCIIHexDecode and has to reach the next sink before that
    // is finished.
    m_next.write(">", 1);
    m_next.finish();
}

} // namespace platform
