/*
 * Gives themed controls stateless helpers that mix colours, draw images upright, outline capsules
 * and pick font sizes.
 */
#include "QORThemeDrawing.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"

#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"

#include <algorithm>

namespace qor {

platform::Color blendedColor(const platform::Color &color, const platform::Color &other,
                             double fraction)
{
    // An invalid colour means none, so it stays none instead of being mixed into a visible one.
    if (!color.isValid())
        return color;
    const auto a = color.toRGBA();
    const auto b = other.toRGBA();
    const double f = std::clamp(fraction, 0.0, 1.0);
    // Alpha is mixed like the other channels; red 0.2 moved 0.25 of the way to 0.6 gives 0.3.
    return platform::Color::deviceRGB(
        a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f,
        a.blue + (b.blue - a.blue) * f, a.alpha + (b.alpha - a.alpha) * f);
}

void drawImageUpright(platform::GraphicsContext &context, const platform::Image &image,
                      const platform::Rect &rect, bool flipped, double alpha)
{
    if (image.isNull() || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    context.saveGState();
    context.setAlpha(std::clamp(alpha, 0.0, 1.0));
    if (flipped) {
        // Together these two steps map y to minY + maxY - y, turning the image over within its own
        // rectangle: for 10 to 30, y 10 lands on 30.
        context.translateCTM(0, rect.minY() + rect.maxY());
        context.scaleCTM(1, -1);
    }
    context.drawImage(rect, image);
    context.restoreGState();
}

platform::BezierPath capsulePath(const platform::Rect &rect, double centreShift)
{
    platform::BezierPath path;
    if (rect.size.width <= 0 || rect.size.height <= 0)
        return path;
    // Half the shorter side is the radius; 100 by 20 gives 10, with the arc centres 10 in from the
    // left and right edges.
    const double r = std::min(rect.size.height, rect.size.width) / 2;
    path.appendArc({rect.minX() + r, rect.minY() + r + centreShift}, r, 90, 270, false);
    path.appendArc({rect.maxX() - r, rect.minY() + r + centreShift}, r, 270, 90, false);
    path.closePath();
    return path;
}

double controlFontSize(unsigned controlSize)
{
    switch (controlSize) {
    case 1:
        return smallSystemFontSize();
    case 2:
        return miniSystemFontSize();
    default:
        return systemFontSize();
    }
}

} // namespace qor
