/*
 * Paints the preview in three layers: a checkerboard, the picture centred on it, and the traced
 * outline on top. The setters store their value and ask for a redraw; drawRect then reads both, so
 * either may be set first.
 */
#include "Dialogs/VRNTraceDialogs/VRNTraceDialogContentView.h"

#include "Geometry/AffineTransform.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"

#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNTraceDialogContentView, [](Class &) {})

void VRNTraceDialogContentView::setTraceImage(const QImage &image)
{
    m_traceImage = image;
    setNeedsDisplay(true);
}

void VRNTraceDialogContentView::setTracedPath(const BezierPath &path)
{
    m_tracedPath = path;
    setNeedsDisplay(true);
}

Rect VRNTraceDialogContentView::imageRect() const
{
    if (m_traceImage.isNull())
        return {};
    const double width = m_traceImage.width();
    const double height = m_traceImage.height();
    // A 300 by 200 picture in a 300 by 300 view gets its origin at (0, 50).
    return Rect((bounds().width() - width) / 2, (bounds().height() - height) / 2, width, height);
}

void VRNTraceDialogContentView::drawRect(const Rect &, GraphicsContext &context)
{
    // The checkerboard of transparency.
    constexpr double square = 8;
    const Rect area = bounds();
    context.setFillColor(Color::deviceGray(1));
    context.fillRect(area);
    context.setFillColor(Color::deviceGray(0.8));
    // Odd rows start one square further right, which staggers the grey squares.
    for (int row = 0; row * square < area.height(); ++row)
        for (int column = row % 2; column * square < area.width(); column += 2)
            context.fillRect(Rect(column * square, row * square, square, square));
    if (m_traceImage.isNull())
        return;
    const Rect shown = imageRect();
    context.drawImage(shown, Image::fromQImage(m_traceImage));
    if (m_tracedPath.isEmpty())
        return;
    context.saveGState();
    // The path's y runs down from the picture's top edge.
    context.translateCTM(shown.origin.x, shown.origin.y + shown.height());
    // A point is scaled before it is shifted: y = 10 in the path becomes -10 and lands 10 below
    // the picture's top edge.
    context.scaleCTM(1, -1);
    context.fillPathInColor(m_tracedPath, Color::calibratedRGB(1, 0, 0, 0.5));
    context.restoreGState();
}
