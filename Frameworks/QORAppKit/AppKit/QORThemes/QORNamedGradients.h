#pragma once

#include "QORTheme.h"

#include "Geometry/BezierPath.h"
#include "Geometry/Rect.h"

namespace platform {
class GraphicsContext;
}

// Shared gradients by name or type. Each is made on first use and the same
// object is handed out from then on (main thread).
namespace qor {

QORGradientRef glassBarGradient();
QORGradientRef grayBarGradient();
QORGradientRef lightGrayBarGradient();
QORGradientRef blueBarGradient();
QORGradientRef controlWindowBarGradient();
QORGradientRef highlightedButtonGradient();
QORGradientRef selectedButtonGradient();

// Types: 0 gray bar, 1 blue bar, 2 glass bar, 3 control-window bar,
// 100 light-gray bar, 200 highlighted button, 201 selected button; other
// types give null.
QORGradientRef gradientByType(unsigned type);
// As gradientByType, except that type 0 gives the light-gray bar.
QORGradientRef inactiveGradientByType(unsigned type);

// A gradient of colours at locations (all colours in the first one's space).
QORGradientRef makeGradient(const std::vector<platform::Color> &colors,
                            const std::vector<double> &locations);

// Paints the gradient over the rectangle (or path) along the angle in
// degrees of the current user space, clipped to it; the clip and the path
// of the context are left as they were.
void drawGradientInRect(platform::GraphicsContext &context, const platform::Gradient &gradient,
                        const platform::Rect &rect, double angle);
void drawGradientInPath(platform::GraphicsContext &context, const platform::Gradient &gradient,
                        const platform::BezierPath &path, double angle);

} // namespace qor
