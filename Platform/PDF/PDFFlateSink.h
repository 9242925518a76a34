#pragma once

#include "PDF/PDFByteSink.h"

#include <QByteArray>

#include <cstddef>
#include <memory>

namespace platform {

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

} // namespace platform
