#pragma once

// Fitting a chain of cubic Bézier segments to a polyline of sampled points
// (a mouse trace). The fitter is greedy and local: each segment starts where
// the previous one ended and takes in input points for as long as they stay
// within the precision; its end tangents come from the neighbouring input
// points, so consecutive segments meet with a common tangent direction.
//
// Tangent estimates and the error measure read the input coordinates
// truncated towards zero to whole numbers; segment end points keep the full
// coordinates.

#include "Geometry/BezierPath.h"

#include <span>
#include <vector>

namespace VRNAppKit {

// One fitted cubic; note the order of the points.
struct BezierSegment
{
    platform::Point start;
    platform::Point end;
    platform::Point control1;
    platform::Point control2;
};

// The point at index, each coordinate truncated towards zero (whole numbers
// in doubles). Outside the input and with mirror set, the polyline is
// mirrored about its end points: index -j gives 2 P[0] - P[j], an index past
// the end 2 P[last] - P[2 count - index - 2]; anything further out, or any
// index outside without mirror, gives (0, 0).
void PointAtIndex(std::span<const platform::Point> points, int index, double *x, double *y,
                  bool mirror);
// The tangent estimate at index: 0.7 of the unit near chord P(i+1) - P(i-1)
// plus 0.3 of the unit wide chord P(i+2) - P(i-2) (not normalised again).
void CalculateSlopeAtPoint(std::span<const platform::Point> points, int index, double *tangentX,
                           double *tangentY);
// Fills segment with the cubic from points[startIndex] to points[endIndex]
// whose control arms are factor / 2 of the chord long along the tangents.
// An end whose index lies outside the input keeps what segment holds.
void CreateBezierSegment(std::span<const platform::Point> points, int startIndex, int endIndex,
                         BezierSegment &segment, double factor);
// The distance from point to the curve along the line through point at right
// angles to the unit direction, found by Newton's method from startParameter.
double IntersectBezierAndLine(const BezierSegment &segment, double directionX, double directionY,
                              double pointX, double pointY, double startParameter);
// The largest distance of the interior input points from the segment; 0 for
// fewer than two steps.
double BezierSegmentError(std::span<const platform::Point> points, int startIndex, int endIndex,
                          const BezierSegment &segment);
// The fitted segments (at most one per input point). Smoothness 0..100 sets
// the arm length; the precision is the largest error in points a segment may
// take in before it ends (values of 0 or less count as a small positive one).
std::vector<BezierSegment> BezierApproximation(std::span<const platform::Point> points,
                                               double smoothness, double precision);
// 1 + 3n points: the first start point, then per segment its two control
// points (coordinates rounded to whole numbers) and its end point.
std::vector<platform::Point> BezierListToPolyBezier(std::span<const BezierSegment> segments);

// A move-to and one curve-to per fitted segment; an empty path for fewer than
// two points.
platform::BezierPath bezierPathApproximationFromPointArray(std::span<const platform::Point> points,
                                                           double smoothness, double precision);
// Fits the move-to and line-to points of a flattened path (curves and
// close-paths are skipped). A path of fewer than two elements is returned as
// it is.
platform::BezierPath bezierPathApproximationForFlattenedPath(const platform::BezierPath &path,
                                                             double smoothness, double precision);

} // namespace VRNAppKit
