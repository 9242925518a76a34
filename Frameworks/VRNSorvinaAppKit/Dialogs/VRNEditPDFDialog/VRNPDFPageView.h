#pragma once

#include "Graphics/ImageRep.h"
#include "Graphics/PDFImageRep.h"
#include "Interface/View.h"

// Shows one PDF page, scaled to fit and centred on a grey ground, on a
// white sheet of the page's proportions. Main thread.
class VRNPDFPageView : public platform::View
{
    PLATFORM_OBJECT(VRNPDFPageView, platform::View)

    VRNPDFPageView() = default;
    explicit VRNPDFPageView(const platform::Rect &frame) : platform::View(frame) {}

    platform::PDFImageRepPtr page() const { return m_page; }
    // Null shows the ground alone.
    void setPage(const platform::PDFImageRepPtr &page);
    // Where the page is drawn, in the view's coordinates (empty without one).
    platform::Rect pageRect() const;

    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    platform::PDFImageRepPtr m_page;
};
