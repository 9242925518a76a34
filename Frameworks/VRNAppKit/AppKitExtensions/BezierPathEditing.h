#pragma once

// Editing Bézier paths by partcode: the point k (0..2) of element i has the
// partcode (i + 1) * 4 + k; 0 means no point. For a curve-to, k = 0 and 1 are
// its control points and k = 2 its end point (the on-path point).
//
// Partcodes are checked: one that addresses no point of the path reads as the
// zero point and writes nothing.

#include "Geometry/BezierPath.h"
#include "Runtime/IndexSet.h"

#include <optional>

namespace VRNAppKit {

// Options of moveControlPointPartcode (bits).
enum : int {
    ControlPointMoveSmooth = 1,    // keep the opposite control point in line
    ControlPointMoveMirror = 2,    // with Smooth: the exact mirror
    ControlPointMoveConstrain = 4, // snap to multiples of the constraint angle
    ControlPointMoveWithEndPoint =
        0x1000, // moving an end point moves the curve's first control point
};

// Search flags of the subpath navigation.
enum : int {
    SubpathSearchSkipClosePath = 1,
    SubpathSearchBeforeClosePath = 0x1000,
};

int partcodeForElement(int element);
int partcodeForElementControlPoint(int element, int point);

platform::PathElement elementTypeForPartcode(const platform::BezierPath &path, int partcode);
bool isOnPathPartcode(const platform::BezierPath &path, int partcode);
bool isOpenEndPoint(const platform::BezierPath &path, int partcode);
bool isHeadOrTailPoint(const platform::BezierPath &path, int element);
int partcodeForLastPoint(const platform::BezierPath &path);
platform::Point controlPointForPartcode(const platform::BezierPath &path, int partcode);
void setControlPoint(platform::BezierPath &path, const platform::Point &point, int partcode);
platform::Point referencePointForConstrainedPartcode(const platform::BezierPath &path,
                                                     int partcode);
// Moves a point and the points linked to it, in place. Main thread only.
void moveControlPointPartcode(platform::BezierPath &path, int partcode,
                              const platform::Point &point, int options);
// The path without an on-path point; the path itself for any other partcode.
platform::BezierPath deleteControlPointForPartcode(const platform::BezierPath &path, int partcode);
// The path with an on-path point inserted where p hits it; none when nothing
// is near. Type bit 1 makes the first half of a split curve straight; bit 2
// turns a split line into two straight curves.
std::optional<platform::BezierPath> insertControlPointAtPoint(const platform::BezierPath &path,
                                                              const platform::Point &p,
                                                              double tolerance, int type);

// The angle step of the constraint option, in radians (default pi / 12).
double constraintAngle();
void setConstraintAngle(double radians);
platform::Point colinearPointForPoint(const platform::Point &p, const platform::Point &centre);
platform::Point colinearPointForPoint(const platform::Point &p, const platform::Point &centre,
                                      double radius);
void colineariseVertex(const platform::Point points[3], platform::Point *cpA, platform::Point *cpB);

bool subpathContainingElementIsClosed(const platform::BezierPath &path, int element);
bool isPathClosed(const platform::BezierPath &path);
int subpathStartingElementForElement(const platform::BezierPath &path, int element,
                                     int searchFlags = 0);
int subpathEndingElementForElement(const platform::BezierPath &path, int element,
                                   int searchFlags = 0);
double tangentAtStartOfSubpath(const platform::BezierPath &path, int element);
double tangentAtEndOfSubpath(const platform::BezierPath &path, int element);

platform::BezierPath bezierPathByRemovingTrailingElements(const platform::BezierPath &path,
                                                          int count);
platform::BezierPath bezierPathByStrippingRedundantElements(const platform::BezierPath &path);
platform::BezierPath bezierPathByRemovingElementAtIndex(const platform::BezierPath &path,
                                                        int index);
platform::BezierPath bezierPathByRemovingElementsAtIndexes(const platform::BezierPath &path,
                                                           const platform::IndexSet &indexes);
// A fingerprint of the geometry that changes with any visible change.
quint64 checksum(const platform::BezierPath &path);

} // namespace VRNAppKit
