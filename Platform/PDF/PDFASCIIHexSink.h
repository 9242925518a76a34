#pragma once

#include "PDF/PDFByteSink.h"

#include <QByteArray>

#include <cstddef>
#include <memory>

namespace platform {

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
