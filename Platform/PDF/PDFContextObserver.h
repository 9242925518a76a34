#pragma once

#include <functional>
#include <memory>

namespace platform {

class PDFDataConsumer;
struct PDFPageBoxes;

// Something that sees every PDF context of the process as it is made: it may
// put a consumer of its own between the context and the destination (to read
// or extend the PDF on its way out) and may change each page's boxes before
// the page begins. One observer is installed at a time; contexts made while
// none is installed are not observed.
class PDFContextObserver
{
public:
    struct Attachment
    {
        // The consumer the context writes into; the destination itself when
        // the observer stays out of the way.
        std::shared_ptr<PDFDataConsumer> consumer;
        // Called on the drawing thread as each page of the context begins.
        std::function<void(PDFPageBoxes &boxes)> willBeginPage;
    };

    virtual ~PDFContextObserver() = default;

    // Called while a context is being made, before it writes a byte, on the
    // thread that makes it. The destination may be null.
    virtual Attachment attach(std::shared_ptr<PDFDataConsumer> destination) = 0;

    // Installs (or, with null, removes) the process's observer; thread-safe.
    static void install(std::shared_ptr<PDFContextObserver> observer);
    static std::shared_ptr<PDFContextObserver> installed();
    // What a new context uses: the installed observer's attachment, or the
    // destination unchanged.
    static Attachment attachTo(std::shared_ptr<PDFDataConsumer> destination);
};

} // namespace platform
