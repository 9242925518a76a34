#pragma once

#include "Runtime/Error.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

// Where a PDF's bytes go. A consumer receives the bytes in pieces of any size
// and answers how many it took; an answer smaller than the piece is a failed
// write. `release` is called once, after the last piece, whether the writing
// succeeded or not.
class PDFDataConsumer
{
public:
    virtual ~PDFDataConsumer() = default;
    virtual size_t putBytes(const char *bytes, size_t count) = 0;
    virtual void release() {}
    // Whether the consumer could not deliver everything it took, also what it
    // wrote while being released (a consumer that passes the bytes on may
    // write more at the end). The writer reports such a file as failed.
    virtual bool hasFailed() const { return false; }
    // What went wrong, when the consumer can tell (a file consumer: the
    // system's reason, such as a full disk); null otherwise.
    virtual Error failure() const { return {}; }

    // A consumer made of two callbacks.
    static std::shared_ptr<PDFDataConsumer>
    withCallbacks(std::function<size_t(const char *, size_t)> putBytes,
                  std::function<void()> release = {});
    // A consumer that appends to a byte array (which must outlive it).
    static std::shared_ptr<PDFDataConsumer> forData(QByteArray *data);
    // A consumer that writes a file; null when the file cannot be opened. A
    // failed write or close is a file-write error of the platform's domain
    // that gives the system's reason (`fileWriteError`).
    static std::shared_ptr<PDFDataConsumer> forFile(const QString &path);
};

} // namespace platform
