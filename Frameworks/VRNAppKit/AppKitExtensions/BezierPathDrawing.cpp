/*
 * Draws paths in device space by cancelling the context's transform for the length of a call. The
 * public functions end in two helpers: one transforms the path itself onto the device, the other
 * keeps the shape's own size and only moves the origin to the device position of a point. The
 * first puts the transform back itself, the second relies on a saved graphics state.
 */
#include "BezierPathDrawing.h"

#include "Graphics/GraphicsContext.h"

using platform::AffineTransform;
using platform::BezierPath;
using platform::GraphicsContext;

namespace VRNAppKit {

namespace {

enum class Paint { Fill, Stroke };

void drawAsHelpPath(const BezierPath &path, Paint paint, double lineWidth, bool antiAliasing)
{
    if (path.isEmpty())
        return;
    const platform::Rect bounds = path.bounds();
    // Both extents must be zero to skip, so a purely horizontal or vertical line is still drawn.
    if (bounds.width() == 0 && bounds.height() == 0)
        return;
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    const AffineTransform m = context->ctm();
    // From here user space equals device space until m is concatenated again at the end; the early
    // returns above come before this and leave nothing to undo.
    context->concatCTM(m.inverted());
    if (!antiAliasing)
        context->setShouldAntialias(false);
    BezierPath device = path.transformed(m);
    if (paint == Paint::Stroke) {
        device.setLineWidth(lineWidth);
        context->strokePath(device);
    } else {
        context->fillPath(device);
    }
    if (!antiAliasing)
        context->setShouldAntialias(true);
    context->concatCTM(m);
}

void drawAsGrabpoint(BezierPath &path, const platform::Point &point, Paint paint, double lineWidth,
                     bool antiAliasing)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    context->saveGState();
    const AffineTransform m = context->ctm();
    context->concatCTM(m.inverted());
    if (!antiAliasing)
        context->setShouldAntialias(false);
    const platform::Point device = m.transformPoint(point);
    context->translateCTM(device.x, device.y);
    if (paint == Paint::Stroke) {
        path.setLineWidth(lineWidth);
        context->strokePath(path);
    } else {
        context->fillPath(path);
    }
    if (!antiAliasing)
        context->setShouldAntialias(true);
    context->restoreGState();
}

} // namespace

void strokeAsHelpPath(const BezierPath &path)
{
    strokeAsHelpPathWithLineWidth(path, 0, false);
}

void fillAsHelpPath(const BezierPath &path)
{
    fillAsHelpPathWithAntiAliasing(path, false);
}

void strokeAsHelpPathWithLineWidth(const BezierPath &path, double lineWidth, bool antiAliasing)
{
    drawAsHelpPath(path, Paint::Stroke, lineWidth, antiAliasing);
}

void fillAsHelpPathWithAntiAliasing(const BezierPath &path, bool antiAliasing)
{
    drawAsHelpPath(path, Paint::Fill, 0, antiAliasing);
}

void strokeAsGrabpointAtPoint(BezierPath &path, const platform::Point &point, double lineWidth,
                              bool antiAliasing)
{
    drawAsGrabpoint(path, point, Paint::Stroke, lineWidth, antiAliasing);
}

void fillAsGrabpointAtPoint(const BezierPath &path, const platform::Point &point, bool antiAliasing)
{
    // The helper takes a mutable path because stroking writes the line width into it; the copy
    // lets a const path be passed.
    BezierPath copy = path;
    drawAsGrabpoint(copy, point, Paint::Fill, 0, antiAliasing);
}

} // namespace VRNAppKit
