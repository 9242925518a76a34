// PDF data checked as a placed or pasted PDF is: read with the drawing's own
// reader, which either refuses it with an error or gives pages that have an
// area, each of which can be read on its own.
#include "Graphics/ImageRep.h"
#include "Graphics/PDFImageRep.h"
#include "Runtime/Error.h"

#include <QByteArray>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

namespace {

bool hasArea(const platform::PDFImageRep &page)
{
    const platform::Rect bounds = page.bounds();
    return std::isfinite(bounds.width()) && std::isfinite(bounds.height()) && bounds.width() > 0 &&
           bounds.height() > 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    platform::Error error;
    const auto first = platform::PDFImageRep::fromData(input, 0, &error);
    if (!first) {
        if (error.isNull())
            std::abort();
        return 0;
    }
    if (first->pageCount() < 1 || !hasArea(*first))
        std::abort();
    // A few more pages, and one past the last, which is refused.
    const int last = std::min(first->pageCount(), 3);
    for (int index = 1; index <= last; ++index) {
        platform::Error pageError;
        const auto page = platform::PDFImageRep::fromData(input, index, &pageError);
        if (index == first->pageCount()) {
            if (page || pageError.isNull())
                std::abort();
        } else if (page && !hasArea(*page)) {
            std::abort();
        }
    }
    return 0;
}
