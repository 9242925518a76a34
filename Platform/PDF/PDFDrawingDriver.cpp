/*
 * Runs a drawing callback once per page against a PDF context, bracketing each page with beginPage
 * and endPage, and closes the context however the loop ends.
 */
#include "PDFDrawingDriver.h"

namespace platform {

bool PDFDrawingDriver::write(std::shared_ptr<PDFDataConsumer> consumer,
                             const PDFContext::Options &options, int pageCount,
                             const PageBoxes &boxes, const PageDrawer &draw,
                             const Progress &progress, Error *error)
{
    PDFContext context(std::move(consumer), options);
    bool cancelled = false;
    for (int page = 0; page < pageCount && !context.failed(); ++page) {
        context.beginPage(boxes(page));
        {
            // The inner block ends this scope before endPage runs.
            GraphicsContextScope scope(context);
            draw(context, page);
        }
        context.endPage();
        if (progress && !progress(page + 1, pageCount)) {
            cancelled = true;
            break;
        }
    }
    // Closed before the cancel is looked at, so a cancelled run still ends its file; the cancel
    // error then decides the answer, whatever close returned.
    bool ok = context.close(error);
    if (cancelled) {
        setError(error, Error::withDescription(PlatformErrorDomain, UserCancelledError,
                                               QStringLiteral("Writing the PDF was cancelled.")));
        return false;
    }
    return ok;
}

} // namespace platform
