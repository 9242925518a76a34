#pragma once

#include "Font.h"
#include "Geometry/BezierPath.h"

namespace platform {

// The outline of one glyph of font, in points, y up, with the glyph's origin
// (on the baseline) at {0, 0}; quadratic segments become cubic ones. Empty for
// an invalid font or a glyph without contours (a space).
BezierPath glyphOutline(const Font &font, quint32 glyph);

} // namespace platform
