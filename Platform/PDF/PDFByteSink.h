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

} // namespace platform
