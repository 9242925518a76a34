#pragma once

// Arc-length measurement and cutting of Bézier paths. Lengths are in the
// path's units and accurate to a maximum error (0.1 unless given); distances
// between points are measured in single precision. Angles from
// pointOnPathAtLength and slopeStartingPath are radians; startAngle and
// endAngle are degrees.

#include "Geometry/BezierPath.h"

namespace VRNAppKit {

constexpr double kDefaultMaximumError = 0.1;

// A cubic segment: start, first control point, second control point, end.
using Cubic = platform::Point[4];

// Arc length of a cubic. An error of 0 or less is raised to a small positive
// value, and subdivision stops at a fixed depth.
double lengthOfBezier(const platform::Point bezier[4], double maximumError);
// Splits a cubic at parameter t by de Casteljau (platform::splitCubicAt with
// this framework's argument order). VRNSubdivideBezierAtT is the same function
// under its other name.
void splitBezierCurveTo(const platform::Point bezier[4], platform::Point left[4],
                        platform::Point right[4], double t);
inline constexpr auto VRNSubdivideBezierAtT = &splitBezierCurveTo;
// Splits a cubic where its left part is `length` long (within the error).
void subdivideBezierAtLength(const platform::Point bezier[4], platform::Point left[4],
                             platform::Point right[4], double length, double maximumError);

double length(const platform::BezierPath &path);
double lengthWithMaximumError(const platform::BezierPath &path, double maximumError);
// -1 for an index outside the path, 0 for index 0.
double lengthOfElement(const platform::BezierPath &path, int index);
double lengthOfPathFromElement(const platform::BezierPath &path, int first, int last);

// The first `length` units of the path (the path itself when it is not longer).
platform::BezierPath bezierPathByTrimmingToLength(const platform::BezierPath &path, double length,
                                                  double maximumError = kDefaultMaximumError);
// The path without its first `length` units.
platform::BezierPath bezierPathByTrimmingFromLength(const platform::BezierPath &path, double length,
                                                    double maximumError = kDefaultMaximumError);
// The path without `length` units at each end.
platform::BezierPath bezierPathByTrimmingFromBothEnds(const platform::BezierPath &path,
                                                      double length,
                                                      double maximumError = kDefaultMaximumError);
// The path without `length` units around its middle: two pieces.
platform::BezierPath bezierPathByTrimmingFromCentre(const platform::BezierPath &path, double length,
                                                    double maximumError = kDefaultMaximumError);
// The piece that starts at `start` and is `length` long.
platform::BezierPath
bezierPathByTrimmingFromLengthToLength(const platform::BezierPath &path, double start,
                                       double length, double maximumError = kDefaultMaximumError);

// The point at an arc length (the last point beyond the end); the direction
// there in radians through slope when not null.
platform::Point pointOnPathAtLength(const platform::BezierPath &path, double length, double *slope);
platform::Point firstPoint(const platform::BezierPath &path);
platform::Point lastPoint(const platform::BezierPath &path);
double slopeStartingPath(const platform::BezierPath &path);
double startAngle(const platform::BezierPath &path);
double endAngle(const platform::BezierPath &path);

} // namespace VRNAppKit
