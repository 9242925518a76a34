#pragma once

// Point, line, curve and rectangle arithmetic shared by the whole system.
// Rectangles are unflipped: bottom is minimum y, top is maximum y.

#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Geometry/Size.h"

#include <span>

// The point that stands for "no point": functions that may find nothing give
// it, and callers compare with it.
extern const platform::Point QORNotFoundPoint; // (-10000000.2, -999999.6)

// Handle indexes of a rectangle:
//   0 bottom middle, 1 left middle, 2 top middle, 3 right middle,
//   4 bottom left (origin), 5 bottom right, 6 top right, 7 top left, 8 centre.
// Edge numbers: 0 minX, 1 minY, 2 maxX, 3 maxY.
// Alignment numbers: 0 centre, 1 top, 2 top left, 3 top right, 4 left,
//   5 bottom, 6 bottom left, 7 bottom right, 8 right.

// Points and lines. QORSlope, QORLineLength, QORRelPoint and QORAngleBetween
// measure in single precision (the results are widened back to double).
double QORSnapAngleToStandardAngles(double degrees);
double QORSlope(platform::Point a, platform::Point b); // radians, -pi..pi
double QORLineLength(platform::Point a, platform::Point b);
// Distance p-a divided by distance a-b (p is not projected); 0 when a == b.
double QORRelPoint(platform::Point p, platform::Point a, platform::Point b);
platform::Point QORBisectLine(platform::Point a, platform::Point b);
platform::Point QORInterpolate(platform::Point a, platform::Point b, double t);
double QORSquaredLength(platform::Point v);
platform::Point QORDiffPoint(platform::Point a, platform::Point b);
double QORDiffPointSquaredLength(platform::Point a, platform::Point b);
platform::Point QORSumPoint(platform::Point a, platform::Point b);
double QORDotProduct(platform::Point a, platform::Point b);
// Slope a->b minus slope b->c, not reduced to a range.
double QORAngleBetween(platform::Point a, platform::Point b, platform::Point c);
// Intersection of the infinite lines a1-a2 and b1-b2; non-finite when parallel.
platform::Point QORPointIntersection(platform::Point a1, platform::Point a2, platform::Point b1,
                                     platform::Point b2);
// Intersection of the segment a1-a2 with the infinite line b1-b2, or
// QORNotFoundPoint.
platform::Point QORPointIntersection2(platform::Point a1, platform::Point a2, platform::Point b1,
                                      platform::Point b2);
platform::Point QORNearestPointOnLine(platform::Point p, platform::Point a, platform::Point b);
// Non-finite for collinear points.
platform::Point QORCenterOfCircleFromThreePoints(platform::Point p1, platform::Point p2,
                                                 platform::Point p3);

// Curves. QORBezier evaluates a curve of degree 0 to 5 (degree + 1 control
// points) at t by de Casteljau; left and right, when not null, receive the
// degree + 1 points of the two halves. Other degrees give the zero point.
platform::Point QORBezier(const platform::Point *controlPoints, int degree, platform::Point *left,
                          platform::Point *right, double t);
// Tangent angle in radians of the cubic v[0..3] at t (clamped to 0..1).
double QORBezierSlope(const platform::Point v[4], double t);
// The point of the cubic v[0..3] nearest to p; its parameter through t.
platform::Point QORNearestPointOnCurve(platform::Point p, const platform::Point v[4],
                                       double *t = nullptr);

// Rectangles.
platform::Rect QORMakeRectFromPoint(platform::Point p);
platform::Rect QORRectWithSizeAndOriginAtCenter(platform::Size s);
platform::Rect QORMakeRectFromTwoPoints(platform::Point a, platform::Point b);
platform::Rect QORNormalizedRect(platform::Rect r);
platform::Point QORGetPointOfRect(unsigned index, platform::Rect r);
bool QORIsCorner(unsigned index);
// -1 (all bits set) for an index other than 0 to 8.
unsigned QOROppositePointIndex(unsigned index);
platform::Point QOROppositePoint(unsigned index, platform::Rect r);
// Moves a handle of *rect to p; gives the index of the handle that lies at p
// afterwards (mirrored when the handle crossed the opposite edge).
unsigned QORMovePointTo(platform::Rect *rect, unsigned index, platform::Point p);
platform::Rect QORCenterOnPoint(platform::Point p, platform::Rect r);
platform::Rect QORCenterOn(platform::Point p, platform::Rect r);
platform::Rect QORExtendRectByPoint(platform::Rect r, platform::Point p);
// Unlike Rect::united, a rectangle of zero size still counts.
platform::Rect QORUnionRect(platform::Rect a, platform::Rect b);
// Non-zero flag: the centre of a lies in b; 0: a and b intersect.
bool QORIntersectsRect(int centreFlag, platform::Rect a, platform::Rect b);
bool QORPointInRects(platform::Point p, std::span<const platform::Rect> rects);
bool QORAreSimilarPoints(platform::Point a, platform::Point b, double tolerance);
bool QORAreSimilarSizes(platform::Size a, platform::Size b, double tolerance);
bool QORAreSimilarRects(platform::Rect a, platform::Rect b, double tolerance);
double QORCoordinateForRectEdge(int edge, platform::Rect r);
platform::Rect QORAlignRectangles(platform::Rect r, platform::Rect bounds, int alignment);
// Mode 0 shrinks proportionally when too large, 1 scales proportionally to
// fit, any other takes the bounds' size.
platform::Rect QORScaleRectToFitInRect(platform::Rect r, platform::Rect bounds, int mode,
                                       int alignment);
