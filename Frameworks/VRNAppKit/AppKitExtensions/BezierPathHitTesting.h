#pragma once

// What on a path lies under a location: points by partcode, elements with
// the parameter of the nearest point, snapping, and element boxes.

#include "Geometry/BezierPath.h"
#include "Geometry/Rect.h"

#include <span>
#include <vector>

namespace VRNAppKit {

// Snap types (bits) and the changed coordinates reported by snapPoint.
enum : int { SnapX = 1, SnapY = 2 };

// Moves *point onto the path point under it, or onto the nearest point of the
// element under it; gives the bits of the coordinates that changed.
int snapPoint(const platform::BezierPath &path, platform::Point *point, int snapType,
              double padding);
// The first on-path point within padding of p, else p itself.
platform::Point positionOfPointAtPoint(const platform::BezierPath &path, const platform::Point &p,
                                       double padding);

// The partcode of the point hit by p, or 0. With priority, on-path points win
// over the control points of the curve that follows them.
int partcodeHitByPoint(const platform::BezierPath &path, const platform::Point &p, double tolerance,
                       int startingFromElement = 0, bool prioritiseOnPathPoints = false);
// The index of the first (or, reversed, the last) point hit by p, or -1.
int pointInPointArray(const platform::Point &p, std::span<const platform::Point> points,
                      double tolerance, bool reverse = false);

// The element whose segment passes within tolerance of p (0 for a move-to,
// -1 for none); its parameter and nearest point through the pointers.
int elementHitByPoint(const platform::BezierPath &path, const platform::Point &p, double tolerance,
                      double *t = nullptr, platform::Point *nearestPoint = nullptr);
platform::Point nearestPointToPoint(const platform::BezierPath &path, const platform::Point &p,
                                    double tolerance);
int elementBoundsContainsPoint(const platform::BezierPath &path, const platform::Point &p,
                               double tolerance);
platform::Rect boundingBoxForElement(const platform::BezierPath &path, int element);
// The boxes to redraw when the point of a partcode moves (without repeats).
std::vector<platform::Rect> boundingBoxesForPartcode(const platform::BezierPath &path,
                                                     int partcode);
std::vector<platform::Rect> allBoundingBoxes(const platform::BezierPath &path);
// A debugging aid: strokes every element's box in red, one device pixel
// wide, into the current graphics context (nothing without one). The
// paths' class-wide default line width stays as it is.
void drawElementsBoundingBoxes(const platform::BezierPath &path);

// Segments in power form, each entry an (x, y) pair: a line [P0, P1 - P0], a
// cubic [P0, 3(P1 - P0), 3(P0 - 2 P1 + P2), 3(P1 - P2) + (P3 - P0)].
void parameterizeLine(double coefficients[4], const platform::Point &start,
                      const platform::Point &end);
void parameterizeCurve(double coefficients[8], const platform::Point &start,
                       const platform::Point &end, const platform::Point &control1,
                       const platform::Point &control2);

// Segment hit tests against the stroke: within line width / 2 + padding.
bool straightLineHit(const platform::BezierPath &path, double *t, const platform::Point &start,
                     const platform::Point &end, const platform::Point &p, double padding);
bool curvedLineHit(const platform::BezierPath &path, const platform::Point &p,
                   const platform::Point &start, const platform::Point &end,
                   const platform::Point &control1, const platform::Point &control2, double *t,
                   double padding);
// The index of the first element whose stroke p hits, 0 for none.
int segmentHitByPoint(const platform::BezierPath &path, const platform::Point &p, double *t,
                      double padding);
platform::Point endPointForSegment(const platform::BezierPath &path, int element);
// The point and tangent at a position 0..1 spread evenly over the elements.
void pointInfoForPosition(const platform::BezierPath &path, double position, platform::Point *point,
                          platform::Point *tangent);

} // namespace VRNAppKit
