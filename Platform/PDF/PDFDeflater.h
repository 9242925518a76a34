#pragma once

#include "PDF/PDFByteSink.h"

#include <QByteArray>

#include <cstddef>
#include <memory>

namespace platform {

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

} // namespace platform
