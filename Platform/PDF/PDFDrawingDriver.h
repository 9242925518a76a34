#pragma once

#include "PDF/PDFContext.h"

#include <functional>
#include <memory>

namespace platform {

// The driver of the PDF writer: draws a document page by page into a PDF
// context and reports progress through a callback, never through a dialog.
class PDFDrawingDriver
{
public:
    using PageBoxes = std::function<PDFPageBoxes(int pageIndex)>;
    using PageDrawer = std::function<void(PDFContext &context, int pageIndex)>;
    // Called after each page with the pages done and the page count; answering
    // false cancels (the file is ended with the pages done so far and the
    // answer is a UserCancelledError).
    using Progress = std::function<bool(int pagesDone, int pageCount)>;

    static bool write(std::shared_ptr<PDFDataConsumer> consumer, const PDFContext::Options &options,
                      int pageCount, const PageBoxes &boxes, const PageDrawer &draw,
                      const Progress &progress = {}, Error *error = nullptr);
};

} // namespace platform
