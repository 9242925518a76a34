/*
 * Paints a dark ground and draws the latest picture over the full bounds; with a null picture only
 * the ground shows, which is how a histogram is cleared.
 */
#include "Dialogs/VRNImageEditorWindowController/VRNHistogramView.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNHistogramView, [](Class &) {})

void VRNHistogramView::setImage(const QImage &image)
{
    m_image = image;
    setNeedsDisplay(true);
}

void VRNHistogramView::drawRect(const Rect &, GraphicsContext &context)
{
    context.setFillColor(Color::deviceGray(0.2));
    context.fillRect(bounds());
    if (!m_image.isNull())
        context.drawImage(bounds(), Image::fromQImage(m_image));
}
