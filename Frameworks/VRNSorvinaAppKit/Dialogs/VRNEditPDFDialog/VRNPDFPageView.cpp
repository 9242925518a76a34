/*
 * Draws one PDF page fitted into a view: setPage stores the page and requests a redraw, and
 * drawRect asks pageRect where it goes.
 */
#include "Dialogs/VRNEditPDFDialog/VRNPDFPageView.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/PDFImageRep.h"

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNPDFPageView, [](Class &) {})

void VRNPDFPageView::setPage(const PDFImageRepPtr &page)
{
    m_page = page;
    setNeedsDisplay(true);
}

// The smaller ratio keeps the whole page inside a margin of 12. Bounds of 224 x 324 at the origin
// leave 200 x 300; a 400 x 400 page takes min(0.5, 0.75) = 0.5 and lands at (12, 62), sized 200 x
// 200.
Rect VRNPDFPageView::pageRect() const
{
    if (!m_page)
        return {};
    const Size size = m_page->bounds().size;
    const Rect area = bounds().insetBy(12, 12);
    if (!(size.width > 0) || !(size.height > 0) || area.width() <= 0 || area.height() <= 0)
        return {};
    const double scale = std::min(area.width() / size.width, area.height() / size.height);
    const double width = size.width * scale;
    const double height = size.height * scale;
    return Rect(area.midX() - width / 2, area.midY() - height / 2, width, height);
}

void VRNPDFPageView::drawRect(const Rect &, GraphicsContext &context)
{
    context.setFillColor(Color::deviceGray(0.55));
    context.fillRect(bounds());
    const Rect sheet = pageRect();
    // Covers a null page too, so m_page can be dereferenced below.
    if (sheet.isEmpty())
        return;
    context.setFillColor(Color::deviceGray(1));
    context.fillRect(sheet);
    m_page->drawInRect(context, sheet);
}
