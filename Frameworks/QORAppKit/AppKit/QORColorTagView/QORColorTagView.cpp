/*
 * Fills an oval in the tag's colour and strokes the same path in white, both within the rectangle
 * that dotRect derives from the bounds.
 */
#include "QORColorTagView.h"

#include "Graphics/GraphicsContext.h"

PLATFORM_DEFINE_CLASS(QORColorTagView, [](platform::Class &) {})

platform::Rect QORColorTagView::dotRect() const
{
    // Bounds of 12 by 12 at the origin with the default insets of 1 give a 10 by 10 rectangle at
    // (1, 1).
    const platform::Rect b = bounds();
    return {b.minX() + m_edgeInsets.left, b.minY() + m_edgeInsets.top,
            b.size.width - m_edgeInsets.left - m_edgeInsets.right,
            b.size.height - m_edgeInsets.top - m_edgeInsets.bottom};
}

void QORColorTagView::drawRect(const platform::Rect &, platform::GraphicsContext &context)
{
    if (!m_color.isValid())
        return;
    const platform::BezierPath oval = platform::BezierPath::withOvalInRect(dotRect());
    context.saveGState();
    context.setFillColor(m_color);
    context.beginPath();
    context.addPath(oval);
    context.fillPath();
    // The rim comes after the fill so that it lies on top of the colour.
    context.setStrokeColor(platform::Color::white());
    context.setLineWidth(1.5);
    context.beginPath();
    context.addPath(oval);
    context.strokePath();
    context.restoreGState();
}
