/*
 * Places and paints one image in a flipped view. setImage stores the image and asks for a redraw,
 * and drawRect gets the placement from imageRect each time, so nothing has to be updated when the
 * bounds change.
 */
#include "Interface/ImageView.h"

#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"

#include <algorithm>

namespace platform {

PLATFORM_DEFINE_CLASS(ImageView, [](Class &) {})

void ImageView::setImage(const QImage &image)
{
    m_image = image;
    setNeedsDisplay(true);
}

Rect ImageView::imageRect() const
{
    if (m_image.isNull())
        return ZeroRect;
    const Rect b = bounds();
    const double iw = m_image.width() / m_image.devicePixelRatio();
    const double ih = m_image.height() / m_image.devicePixelRatio();
    // The 1.0 caps the factor: 200 by 100 points in bounds of 100 by 100 give 0.5, so 100 by 50.
    const double r = std::min({1.0, b.width() / iw, b.height() / ih});
    const double w = iw * r, h = ih * r;
    return Rect(b.midX() - w / 2, b.midY() - h / 2, w, h);
}

void ImageView::drawRect(const Rect &, GraphicsContext &context)
{
    const Rect target = imageRect();
    if (target.isEmpty())
        return;
    context.saveGState();
    // Images are drawn upright in an unflipped space.
    context.translateCTM(0, target.minY() + target.maxY());
    // With the translation, y becomes minY + maxY - y: the target covers the same area, its
    // content turned over.
    context.scaleCTM(1, -1);
    context.drawImage(target, Image::fromQImage(m_image));
    context.restoreGState();
}

} // namespace platform
