#pragma once

// Building paths from other paths: copying stroke attributes, rebuilding a
// path element by element, cutting it into subpaths, joining paths, grids and
// rounded rectangles, and simple questions about a path.
//
// Element ranges: the functions that take a range of elements read its
// `length` field as an END index (one past the last element), not as a count:
// {2, 4} means elements 2 and 3. elementRangeForAssembledPathAtIndex answers
// ranges of the same form, so its result can be handed on directly.

#include "Geometry/BezierPath.h"
#include "Runtime/Range.h"

#include <functional>
#include <vector>

namespace VRNAppKit {

// An empty path with the other path's line width, cap and join styles, miter
// limit, flatness, winding rule and dash.
platform::BezierPath bezierPathWithAttributesFromPath(const platform::BezierPath &path);

// Called once per element while a path is rebuilt. points holds the
// element's on-path point (the end point of a curve-to, else its point), its
// first and second control points (for other elements all three are its
// point; for a close-path the start of its subpath), and the last on-path
// point of the current subpath (the point before its close-path when it is
// closed). subpath counts the move-tos met so far from -1, so the first
// subpath is 0; closed tells whether the current subpath ends in a
// close-path. The block appends what it wants to result.
using ElementIterationBlock =
    std::function<void(platform::BezierPath &result, int elementIndex, platform::PathElement kind,
                       const platform::Point points[4], int subpath, bool closed)>;

// A new path built by the block over every element; an empty path for an
// empty receiver. A null block is an assertion failure.
platform::BezierPath bezierPathByIteratingElementsWithBlock(const platform::BezierPath &path,
                                                            const ElementIterationBlock &block);
// The same over the elements range.location up to (not including)
// range.length, limited to the path.
platform::BezierPath bezierPathByIteratingElementsInRange(const platform::BezierPath &path,
                                                          platform::Range range,
                                                          const ElementIterationBlock &block);

// A copy of the elements range.location up to range.length. When the first of
// them is not a move-to, a move-to the on-path point of the element before it
// (for a close-path, the start of its subpath; (0, 0) at element 0) comes
// first.
platform::BezierPath subpathWithElementsInRange(const platform::BezierPath &path,
                                                platform::Range range);

// One path per subpath, each with the receiver's stroke attributes. A move-to
// that ends a path of more than one element stays with the subpath before it.
std::vector<platform::BezierPath> separateAssembledBezierPaths(const platform::BezierPath &path);

// The elements of subpath n (numbered from 0 by their move-tos): location is
// the index of its move-to, length the index where it ends (see above). With
// no such subpath, location is Range::NotFound and length 0.
platform::Range elementRangeForAssembledPathAtIndex(const platform::BezierPath &path, int n);

// Appends the other path without what comes before its first move-to and
// without that move-to, so its first drawing element continues from the
// receiver's current point.
void appendBezierPathRemovingInitialMoveToPoint(platform::BezierPath &path,
                                                const platform::BezierPath &other);

// A closed rectangle whose corners are arcs of the radius, starting at the
// middle of the top edge.
void appendBezierPathWithRoundedRectangle(platform::BezierPath &path, const platform::Rect &rect,
                                          double radius);

// Grid lines over the rectangle: vertical ones every horizontalDistance
// through origin.x, horizontal ones every verticalDistance through origin.y,
// each a move-to and a line-to from edge to edge: first from the origin
// upwards while before the far edge, then from the origin downwards while not
// before the near edge (lines need not start inside the rectangle, and the
// line through the origin is drawn twice). A spacing of 0 or less, or an empty
// extent, leaves that direction out; a run that would give more than a million
// lines is left out.
platform::BezierPath gridPathForRect(const platform::Rect &rect, double horizontalDistance,
                                     double verticalDistance, const platform::Point &origin);

// True when no element is a curve-to and every move-to and line-to point is a
// corner of the bounds; an empty path is rectangular.
bool isRectangular(const platform::BezierPath &path);

// The number of elements of each kind; any pointer may be null.
void getPathMoveToCount(const platform::BezierPath &path, int *moveToCount, int *lineToCount,
                        int *curveToCount, int *closePathCount);

} // namespace VRNAppKit
