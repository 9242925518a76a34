/*
 * Draws a progress as a rounded track with either a filled part or stripes, redrawing when
 * setProgress changes what is shown.
 */
#include "QORProgressBarView.h"

#include "AppKit/QORThemes/QORSystemColors.h"

#include "Graphics/GraphicsContext.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(QORProgressBarView, [](platform::Class &) {})

void QORProgressBarView::setProgress(double fraction, bool indeterminate)
{
    // Clamped before comparing, so going from 1.2 to 1.5 causes no redraw.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_fraction && indeterminate == m_indeterminate)
        return;
    m_fraction = fraction;
    m_indeterminate = indeterminate;
    setNeedsDisplay(true);
}

void QORProgressBarView::drawRect(const platform::Rect &, platform::GraphicsContext &context)
{
    // The half-unit inset lets the outline, 1 wide, cover whole units: an edge at 0.5 is stroked
    // from 0 to 1.
    const platform::Rect b = bounds().insetBy(0.5, 0.5);
    const platform::BezierPath track = platform::BezierPath::withRoundedRect(b, 3, 3);
    context.saveGState();
    context.setFillColor(platform::Color::deviceGray(0.88));
    context.fillPath(track);
    context.clipToPath(track);
    const platform::Color accent = qor::systemColor::selectedTextBackground();
    context.setFillColor(accent);
    if (m_indeterminate) {
        // Stripes 8 wide repeat every 16. Starting one height further left covers the left edge
        // despite the slant.
        for (double x = b.minX() - b.size.height; x < b.maxX(); x += 16) {
            context.beginPath();
            context.moveTo(x, b.maxY());
            context.lineTo(x + 8, b.maxY());
            context.lineTo(x + 8 + b.size.height, b.minY());
            context.lineTo(x + b.size.height, b.minY());
            context.closePath();
            context.fillPath();
        }
    } else if (m_fraction > 0) {
        context.fillRect({b.minX(), b.minY(), b.size.width * m_fraction, b.size.height});
    }
    // Drops the clip, which would cut off the outline's outer half.
    context.restoreGState();
    context.saveGState();
    context.setStrokeColor(platform::Color::deviceGray(0.6));
    context.setLineWidth(1);
    context.strokePath(track);
    context.restoreGState();
}
