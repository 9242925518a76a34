#pragma once

#include "PDF/PDFByteSink.h"

#include <QByteArray>

#include <cstddef>
#include <memory>

namespace platform {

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

} // namespace platform
