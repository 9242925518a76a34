#pragma once

// Paths derived from a path's stroke: the stroke outline, arrow heads bent
// along the ends, roughened outlines, zig-zag and wave lines.

#include "Geometry/BezierPath.h"

#include <QPainterPath>

#include <optional>

namespace VRNAppKit {

// The path as a drawing-library path (same coordinates); none for an empty
// path. Option bit 1 closes an open last subpath.
std::optional<QPainterPath> graphicsPathWithOptions(const platform::BezierPath &path, int options);
platform::BezierPath bezierPathWithGraphicsPath(const QPainterPath &graphicsPath);

// The outline of the stroke with the path's own width, cap, join, miter limit
// and dash; none for an empty path, a line width of 0 or zero bounds.
std::optional<platform::BezierPath> strokedPath(const platform::BezierPath &path);
std::optional<platform::BezierPath> strokedPathWithStrokeWidth(const platform::BezierPath &path,
                                                               double width);
platform::Rect strokedPathBounds(const platform::BezierPath &path);

// Two barbs of `length` along the start of the path turned by ±angle degrees.
platform::BezierPath bezierPathWithArrowHeadForStartOfLength(const platform::BezierPath &path,
                                                             double length, double angle,
                                                             bool closingPath);
platform::BezierPath bezierPathWithArrowHeadForEndOfLength(const platform::BezierPath &path,
                                                           double length, double angle,
                                                           bool closingPath);
std::optional<platform::BezierPath>
bezierPathWithRoughenedStrokeOutline(const platform::BezierPath &path, double roughness);
platform::BezierPath bezierPathWithFragmentedLineSegments(const platform::BezierPath &path,
                                                          double fragmentLength);
platform::BezierPath bezierPathByRandomisingPoints(const platform::BezierPath &path, double amount);
// zig must be > 0 (an assertion failure otherwise).
platform::BezierPath bezierPathWithZig(const platform::BezierPath &path, double zig, double zag);
// wavelength must be > 0 (an assertion failure otherwise).
platform::BezierPath bezierPathWithWavelength(const platform::BezierPath &path, double wavelength,
                                              double amplitude, double spread);

} // namespace VRNAppKit
