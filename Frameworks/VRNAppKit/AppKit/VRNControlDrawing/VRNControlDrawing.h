#pragma once

#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"

// Drawing steps shared by the framework's hand-drawn controls.

// Fills the path with the colour, then casts a black inner shadow (offset
// (0.1, 0.1), blur 1) inside it, clipped to the path.
void VRNFillWithInnerShadow(platform::GraphicsContext &context, const platform::BezierPath &path,
                            const platform::Color &color);

// Strokes the path at the line width in the colour.
void VRNStrokePath(platform::GraphicsContext &context, const platform::BezierPath &path,
                   const platform::Color &color, double lineWidth);

// The thinnest device line along the path, without anti-aliasing (guide and
// tick lines).
void VRNStrokeAsHelpPath(platform::GraphicsContext &context, const platform::BezierPath &path,
                         const platform::Color &color);

// The platform's greys of control drawing.
platform::Color VRNDarkGrayColor();  // 1/3
platform::Color VRNGrayColor();      // 1/2
platform::Color VRNLightGrayColor(); // 2/3
