#include "VRNControlDrawing/VRNControlDrawing.h"

#include <cmath>

using namespace platform;

void VRNFillWithInnerShadow(GraphicsContext &context, const BezierPath &path, const Color &color)
{
    context.saveGState();
    context.setFillColor(color);
    context.fillPath(path);
    context.clipToPath(path);
    // A frame around the shape, filled with its hole: only its shadow falls
    // inside the shape.
    const Rect box = path.bounds();
    BezierPath frame = BezierPath::withRect(box.insetBy(-10, -10));
    frame.appendPath(path);
    frame.setWindingRule(WindingRule::EvenOdd);
    context.setShadow(Size(0.1, 0.1), 1, Color::deviceGray(0, 1));
    context.setFillColor(Color::deviceGray(0, 1));
    context.fillPath(frame);
    context.restoreGState();
}

void VRNStrokePath(GraphicsContext &context, const BezierPath &path, const Color &color,
                   double lineWidth)
{
    context.saveGState();
    context.setStrokeColor(color);
    context.setLineWidth(lineWidth);
    context.beginPath();
    context.addPath(path);
    context.strokePath();
    context.restoreGState();
}

void VRNStrokeAsHelpPath(GraphicsContext &context, const BezierPath &path, const Color &color)
{
    context.saveGState();
    context.setShouldAntialias(false);
    context.setStrokeColor(color);
    // One device pixel, whatever the scale.
    const AffineTransform ctm = context.ctm();
    const double scale = std::sqrt(std::abs(ctm.m11 * ctm.m22 - ctm.m12 * ctm.m21));
    context.setLineWidth(scale > 0 ? 1 / scale : 1);
    context.beginPath();
    context.addPath(path);
    context.strokePath();
    context.restoreGState();
}

Color VRNDarkGrayColor()
{
    return Color::calibratedGray(1.0 / 3.0);
}

Color VRNGrayColor()
{
    return Color::calibratedGray(0.5);
}

Color VRNLightGrayColor()
{
    return Color::calibratedGray(2.0 / 3.0);
}
