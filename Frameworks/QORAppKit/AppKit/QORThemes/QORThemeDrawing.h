#pragma once

#include "Geometry/BezierPath.h"
#include "Geometry/Rect.h"
#include "Graphics/Color.h"

namespace platform {
class GraphicsContext;
class Image;
} // namespace platform

// Small drawing steps shared by the themed controls.
namespace qor {

// The colour moved `fraction` of the way towards `other`, in RGB.
platform::Color blendedColor(const platform::Color &color, const platform::Color &other,
                             double fraction);

// Draws the image upright over the rectangle, at the alpha (0 to 1), in a
// flipped or unflipped user space.
void drawImageUpright(platform::GraphicsContext &context, const platform::Image &image,
                      const platform::Rect &rect, bool flipped, double alpha);

// A capsule (half circles at both ends) over the rectangle; the arcs' centres
// are moved down by `centreShift`.
platform::BezierPath capsulePath(const platform::Rect &rect, double centreShift = 0);

// The font size of a control size: 0 regular, 1 small, 2 mini.
double controlFontSize(unsigned controlSize);

} // namespace qor
