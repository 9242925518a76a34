#pragma once

#include "Geometry/BezierPath.h"

#include <vector>

namespace platform {
class LayoutManager;
}

namespace VRNAppKit {

// The outlines of the glyphs that the layout manager sets in its first text
// container, one path per drawn glyph, in container coordinates (y down): each
// glyph stands where the layout manager draws it. Empty without a container
// or text.
std::vector<platform::BezierPath>
bezierPathsWithGlyphsFromLayoutManager(platform::LayoutManager *layoutManager);
// All of them appended into one path.
platform::BezierPath bezierPathWithGlyphsFromLayoutManager(platform::LayoutManager *layoutManager);

} // namespace VRNAppKit
