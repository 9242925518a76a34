#pragma once

// Small element-level helpers shared by the path operations.

#include "Geometry/BezierPath.h"

#include <QString>

namespace VRNAppKit {

// The on-path point of an element: the end point of a curve-to, the point of
// a move-to or line-to, the subpath start for a close-path.
inline platform::Point onPathPoint(const platform::BezierPath &path, int index)
{
    return path.endPointOfElement(index);
}

// The first associated point of an element (a curve's first control point);
// for a close-path, the start of its subpath.
platform::Point firstPointOfElement(const platform::BezierPath &path, int index);

// Appends one element. A line-to or curve-to on an empty path becomes a
// move-to its end point; a close-path on an empty path is refused with the log
// line "<operation> Cannot close an empty path.".
void appendElement(platform::BezierPath &path, platform::PathElement kind,
                   const platform::Point *points, const char *operation);

// Appends a close-path, or logs "<operation> Cannot close an empty path."
// when the path is empty.
void closePathOrLog(platform::BezierPath &path, const char *operation);

} // namespace VRNAppKit
