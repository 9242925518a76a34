#pragma once

#include "Geometry/BezierPath.h"

#include <polyclipping/clipper.hpp>

// Approximate boolean operations and offsetting of paths through the polygon
// clipper: paths are flattened, scaled by 10 and rounded to integers, and the
// clipper's integer polygons are scaled back. Results are good to about a
// tenth of a unit; the exact, curve-preserving operations are those of
// VRNBezierArea. Paths are flattened with a flatness of their own (the
// class-wide default stays as it is), so these functions may run on several
// threads at once.
namespace VRNAppKit {

// Scale between path coordinates and the clipper's integer coordinates.
constexpr double BezierPathClipperScale = 10;

// Clip types, as the clipper numbers them.
enum : unsigned {
    BezierPathClipIntersection = 0,
    BezierPathClipUnion = 1,
    BezierPathClipDifference = 2,
    BezierPathClipXor = 3,
};

platform::BezierPath bezierPathByIntersectingPath(const platform::BezierPath &path,
                                                  const platform::BezierPath &other);
platform::BezierPath bezierPathByUnionWithPath(const platform::BezierPath &path,
                                               const platform::BezierPath &other);
// path minus other.
platform::BezierPath bezierPathByDifferenceWithPath(const platform::BezierPath &path,
                                                    const platform::BezierPath &other);
platform::BezierPath bezierPathByXORWithPath(const platform::BezierPath &path,
                                             const platform::BezierPath &other);
// Both operands are read with the even-odd rule. An unknown operation, a
// failed clipping or coordinates out of the clipper's range give an empty path.
platform::BezierPath bezierPathByApplyingBooleanOperation(const platform::BezierPath &path,
                                                          unsigned operation,
                                                          const platform::BezierPath &other);

// The outline grown by offset (shrunk for a negative one), joined by the join
// style (bevel joins become square ones); miterLimit is a ratio. An offset of 0
// gives the path unchanged.
platform::BezierPath bezierPathWithOffset(const platform::BezierPath &path, double offset,
                                          platform::LineJoinStyle joinStyle, double miterLimit);
// With the path's own join style and miter limit.
platform::BezierPath bezierPathWithOffset(const platform::BezierPath &path, double offset);

// True when the path holds a close element anywhere.
bool isClosed(const platform::BezierPath &path);

// One polygon per subpath, flattened and scaled, each implicitly closed.
// Throws platform::Exception (InvalidArgumentException) for coordinates that
// are not finite or too large for the clipper.
ClipperLib::Paths getPolygonsForBezierPath(const platform::BezierPath &path, double scale);
// Each polygon a closed subpath (a single point a lone move), scaled down.
platform::BezierPath getBezierPathForPolygons(const ClipperLib::Paths &polygons, double scale);

} // namespace VRNAppKit
