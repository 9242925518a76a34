#pragma once

#include <QString>

namespace platform {

// Which box of a PDF page is meant. Boxes missing from a page fall back as
// PDF says: bleed, trim and art box to the crop box, the crop box to the media
// box.
enum class PDFBox { Media = 0, Crop = 1, Bleed = 2, Trim = 3, Art = 4 };

// One page of a PDF file placed in a drawing (a placed PDF graphic).
//
// GraphicsContext::drawPDFPage draws it in the page's own coordinates: a point
// (x, y) of the page's default user space lands on (x, y) of the current user
// space, clipped to the chosen box; the page's /Rotate is not applied (callers
// turn the page themselves). The Cairo context renders the page with
// poppler-glib, the PDF writer imports it as a form XObject.
struct PlacedPDFPage
{
    QString filePath;
    int pageIndex = 0; // 0-based
    PDFBox box = PDFBox::Crop;

    bool isValid() const { return !filePath.isEmpty() && pageIndex >= 0; }
    friend bool operator==(const PlacedPDFPage &, const PlacedPDFPage &) = default;
};

} // namespace platform
