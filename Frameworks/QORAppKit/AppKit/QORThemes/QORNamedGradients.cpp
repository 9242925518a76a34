/*
 * Makes the shared bar and button gradients, and paints a gradient into a rectangle or path. Each
 * named getter builds its gradient through makeGradient on the first call and keeps it in a
 * function-local static; the lookups by type only choose among those getters. Both paint functions
 * set a clip and then hand over to drawAlongAngle, which works out the gradient line from the box
 * and the angle.
 */
#include "QORNamedGradients.h"

#include "Graphics/GraphicsContext.h"

#include <cmath>
#include <numbers>

namespace qor {

namespace {

using platform::Color;

Color white(double w, double alpha = 1)
{
    return Color::calibratedGray(w, alpha);
}

} // namespace

QORGradientRef makeGradient(const std::vector<Color> &colors, const std::vector<double> &locations)
{
    // The first colour supplies the colour space, so an empty list has to leave here before
    // front() is called.
    if (colors.empty())
        return nullptr;
    return std::make_shared<const platform::Gradient>(
        platform::Gradient::fromColors(colors.front().colorSpace(), colors, locations));
}

QORGradientRef glassBarGradient()
{
    // Two stops at 0.5 make a hard edge: the first half stays flat at 0.882, then the white jumps
    // to 0.945 and rises to 0.996.
    static const QORGradientRef gradient =
        makeGradient({white(0.882), white(0.882), white(0.945), white(0.996)}, {0, 0.5, 0.5, 1});
    return gradient;
}

QORGradientRef grayBarGradient()
{
    static const QORGradientRef gradient = makeGradient({white(0.678), white(0.821)}, {0, 1});
    return gradient;
}

QORGradientRef lightGrayBarGradient()
{
    static const QORGradientRef gradient = makeGradient({white(0.821), white(0.956)}, {0, 1});
    return gradient;
}

QORGradientRef blueBarGradient()
{
    static const QORGradientRef gradient = makeGradient(
        {Color::calibratedRGB(0.925, 0.933, 0.976), Color::calibratedRGB(0.855, 0.871, 0.929),
         Color::calibratedRGB(0.855, 0.871, 0.929), Color::calibratedRGB(0.741, 0.761, 0.827)},
        {0, 0.5, 0.5, 1});
    return gradient;
}

QORGradientRef controlWindowBarGradient()
{
    // The stops at 0.56, 0.57 and 0.58 squeeze the rise from 0.122 to 0.184 into two hundredths of
    // the length, a steep step but not a hard edge.
    static const QORGradientRef gradient =
        makeGradient({white(0.051), white(0.122), white(0.157), white(0.184), white(0.247)},
                     {0, 0.56, 0.57, 0.58, 1});
    return gradient;
}

namespace {

// A white band in the middle of the button, clear at both ends. The middle
// stop's alpha is out of range in the original table; it is taken as opaque.
QORGradientRef buttonBand()
{
    return makeGradient({white(0.7, 0), white(0.7, 1), white(0.7, 0)}, {0, 0.5, 1});
}

} // namespace

QORGradientRef highlightedButtonGradient()
{
    static const QORGradientRef gradient = buttonBand();
    return gradient;
}

QORGradientRef selectedButtonGradient()
{
    static const QORGradientRef gradient = buttonBand();
    return gradient;
}

QORGradientRef gradientByType(unsigned type)
{
    switch (type) {
    case 0:
        return grayBarGradient();
    case 1:
        return blueBarGradient();
    case 2:
        return glassBarGradient();
    case 3:
        return controlWindowBarGradient();
    case 100:
        return lightGrayBarGradient();
    case 200:
        return highlightedButtonGradient();
    case 201:
        return selectedButtonGradient();
    default:
        return nullptr;
    }
}

QORGradientRef inactiveGradientByType(unsigned type)
{
    return type == 0 ? lightGrayBarGradient() : gradientByType(type);
}

namespace {

void drawAlongAngle(platform::GraphicsContext &context, const platform::Gradient &gradient,
                    const platform::Rect &box, double angle)
{
    // For a box 100 wide and 20 high, 90 degrees gives a half length of 10, so the line spans the
    // height; 0 degrees gives 50 and spans the width.
    const double radians = angle * std::numbers::pi / 180.0;
    const double dx = std::cos(radians);
    const double dy = std::sin(radians);
    // Half the length of the gradient line: far enough that both far corners
    // of the box lie on its ends' perpendiculars.
    const double half = (std::abs(box.size.width * dx) + std::abs(box.size.height * dy)) / 2.0;
    const platform::Point centre(box.midX(), box.midY());
    // The end colours continue past both ends of the line, so this call relies on the caller's
    // clip to stop the paint at the shape.
    context.drawLinearGradient(gradient, {centre.x - dx * half, centre.y - dy * half},
                               {centre.x + dx * half, centre.y + dy * half},
                               platform::GradientDrawsBeforeStart |
                                   platform::GradientDrawsAfterEnd);
}

} // namespace

void drawGradientInRect(platform::GraphicsContext &context, const platform::Gradient &gradient,
                        const platform::Rect &rect, double angle)
{
    if (!gradient.isValid() || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    context.saveGState();
    // Drops whatever path the context was building, so that the clip is cut from the rectangle
    // alone.
    context.beginPath();
    context.addRect(rect);
    context.clip();
    drawAlongAngle(context, gradient, rect, angle);
    context.restoreGState();
}

void drawGradientInPath(platform::GraphicsContext &context, const platform::Gradient &gradient,
                        const platform::BezierPath &path, double angle)
{
    if (!gradient.isValid() || path.isEmpty())
        return;
    context.saveGState();
    context.beginPath();
    context.addPath(path);
    // The path's own winding rule decides which parts count as inside, so holes stay unpainted;
    // the gradient line is still measured on the bounding box.
    context.clip(path.windingRule());
    drawAlongAngle(context, gradient, path.bounds(), angle);
    context.restoreGState();
}

} // namespace qor
