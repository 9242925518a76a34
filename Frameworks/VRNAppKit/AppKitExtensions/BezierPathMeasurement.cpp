/*
 * Measures paths along their curves and cuts them at given arc lengths. A curve is halved until
 * its chord and control polygon agree within the error. The two one-ended trims walk the elements
 * with a running length d and cut only the element that contains the wanted length: a line by
 * proportion, a curve by bisection on its parameter. The other trims are built from these two, and
 * looking up a point reads the end of a path trimmed to that length. The functions share no state
 * and leave the path they are given unchanged.
 */
#include "AppKitExtensions/BezierPathMeasurement.h"

#include "Categories/GeometryExtensions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using platform::BezierPath;
using platform::PathElement;
using platform::Point;

namespace VRNAppKit {

namespace {

// Below this an error cannot be met with single-precision distances anyway.
constexpr double kMinimumError = 1e-4;
// 2^24 pieces of one cubic is far beyond anything a drawing needs.
constexpr int kMaximumDepth = 24;

// The subtraction is done in double and only the difference is narrowed, so large coordinates keep
// small gaps: 100000000.5 and 100000000 give 0.5, while narrowing them first would give 0.
inline float singleDistance(const Point &a, const Point &b)
{
    return std::hypot(static_cast<float>(b.x - a.x), static_cast<float>(b.y - a.y));
}

// The true length lies between the chord and the control polygon, so their mean is off by at most
// half of their difference. For (0,0) (0,10) (10,10) (10,0) the chord is 10 and the polygon 30, so
// with an error of 0.1 the curve is halved and both parts are measured again. The error is passed
// on undivided: it bounds one final piece, not the sum. The depth limit ends the recursion when
// rounding keeps the difference above the error.
double cubicLength(const Point b[4], double error, int depth)
{
    const float chord = singleDistance(b[0], b[3]);
    const double polygon = double(singleDistance(b[0], b[1])) + singleDistance(b[1], b[2]) +
                           singleDistance(b[2], b[3]);
    if (polygon - chord > error && depth < kMaximumDepth) {
        Point left[4], right[4];
        platform::splitCubicAt(b, 0.5, left, right);
        return cubicLength(left, error, depth + 1) + cubicLength(right, error, depth + 1);
    }
    return (polygon + chord) * 0.5;
}

double clampError(double error)
{
    // The comparison is false for NaN, which therefore takes the minimum; turned round, it would
    // let NaN through to the test that ends the subdivision.
    return error > kMinimumError ? error : kMinimumError; // NaN too
}

// The element's points as a cubic starting at `from`.
void cubicFrom(const Point &from, const Point *pts, Point out[4])
{
    out[0] = from;
    out[1] = pts[0];
    out[2] = pts[1];
    out[3] = pts[2];
}

// The end point goes first in curveTo. c[0] is not passed on, so the path's current point must
// already be there.
void appendCurve(BezierPath &path, const Point c[4])
{
    path.curveTo(c[3], c[1], c[2]);
}

} // namespace

double lengthOfBezier(const Point bezier[4], double maximumError)
{
    return cubicLength(bezier, clampError(maximumError), 0);
}

void splitBezierCurveTo(const Point b[4], Point left[4], Point right[4], double t)
{
    platform::splitCubicAt(b, t, left, right);
}

void subdivideBezierAtLength(const Point bezier[4], Point left[4], Point right[4], double length,
                             double maximumError)
{
    const double error = clampError(maximumError);
    // The copy allows left or right to be the same array as bezier, since every step splits the
    // original curve again.
    const Point source[4] = {bezier[0], bezier[1], bezier[2], bezier[3]};
    double t = 0.5, low = 0, high = 1;
    // Bisection halves the interval each time, so it ends within about 60
    // steps even when the error cannot be met; the cap is a second guard.
    for (int step = 0; step < 200; ++step) {
        splitBezierCurveTo(source, left, right, t);
        // Measuring with half the error leaves the other half for the distance from the wanted
        // length.
        const double measured = lengthOfBezier(left, error * 0.5);
        if (std::fabs(length - measured) < error)
            return;
        double next = t;
        if (length > measured) {
            next = (high + t) / 2;
            low = t;
        } else if (length < measured) {
            next = (low + t) / 2;
            high = t;
        }
        // True once no double lies between the limits, and also for a NaN length, which moves
        // neither limit and so ends with the split at 0.5.
        if (next == t)
            return;
        t = next;
    }
}

// The error holds for each curve separately, so the total of a path with many curves can be off by
// more. The index p must keep pace with the kinds: a move or line uses one point, a curve three, a
// close none. Moves add no length, so gaps between subpaths are not counted.
double lengthWithMaximumError(const BezierPath &path, double maximumError)
{
    const double error = clampError(maximumError);
    const auto kinds = path.elementKinds();
    const Point *pts = path.points().data();
    double total = 0;
    Point current, start;
    size_t p = 0;
    for (const uint8_t kind : kinds) {
        switch (PathElement(kind)) {
        case PathElement::MoveTo:
            current = start = pts[p++];
            break;
        case PathElement::LineTo:
            total += singleDistance(current, pts[p]);
            current = pts[p++];
            break;
        case PathElement::CurveTo: {
            const Point c[4] = {current, pts[p], pts[p + 1], pts[p + 2]};
            total += cubicLength(c, error, 0);
            current = pts[p + 2];
            p += 3;
            break;
        }
        case PathElement::ClosePath:
            total += singleDistance(current, start);
            current = start;
            break;
        }
    }
    return total;
}

double length(const BezierPath &path)
{
    return lengthWithMaximumError(path, kDefaultMaximumError);
}

double lengthOfElement(const BezierPath &path, int index)
{
    if (index < 0 || index >= path.elementCount())
        return -1.0;
    // The first element has no predecessor to measure from, and the lookup of index - 1 below
    // needs an index of at least 1.
    if (index == 0)
        return 0;
    const Point from = path.endPointOfElement(index - 1);
    Point pts[3];
    switch (path.elementAt(index, pts)) {
    case PathElement::LineTo:
        return singleDistance(from, pts[0]);
    case PathElement::CurveTo: {
        Point c[4];
        cubicFrom(from, pts, c);
        return lengthOfBezier(c, kDefaultMaximumError);
    }
    case PathElement::ClosePath:
        return singleDistance(from, path.endPointOfElement(index));
    case PathElement::MoveTo:
        return 0;
    }
    return 0;
}

// Both ends are included. The indices are clamped first, so the -1 that lengthOfElement gives for
// a bad index cannot enter the sum: on a path of 5 elements, -2 to 9 becomes 0 to 4. An empty path
// makes last -1 and gives 0.
double lengthOfPathFromElement(const BezierPath &path, int first, int last)
{
    if (last >= path.elementCount())
        last = path.elementCount() - 1;
    if (first < 0)
        first = 0;
    if (last < first)
        return 0;
    double total = 0;
    for (int i = first; i <= last; ++i)
        total += lengthOfElement(path, i);
    return total;
}

BezierPath bezierPathByTrimmingToLength(const BezierPath &path, double length, double maximumError)
{
    // This comparison uses the default error, while the walk below measures curves with the
    // caller's, so the two totals can differ slightly. The walk may then use up the whole path and
    // reach the final return.
    if (VRNAppKit::length(path) <= length)
        return path;
    BezierPath result;
    double d = 0;
    Point current, start;
    Point pts[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAt(i, pts)) {
        case PathElement::MoveTo:
            result.moveTo(pts[0]);
            current = start = pts[0];
            break;
        case PathElement::LineTo: {
            const double s = singleDistance(current, pts[0]);
            if (length >= d + s) {
                result.lineTo(pts[0]);
                d += s;
                current = pts[0];
                break;
            }
            // With a length of 0 or more, s is above 0 here, because length has stayed at or above
            // d but is below d + s. For lines of 10 and 20 and a length of 15, d is 10 and the cut
            // lies (15 - 10) / 20 = 0.25 along the second line.
            result.lineTo(current + (pts[0] - current) * ((length - d) / s));
            return result;
        }
        case PathElement::CurveTo: {
            Point c[4];
            cubicFrom(current, pts, c);
            const double s = lengthOfBezier(c, maximumError);
            if (length >= d + s) {
                result.curveTo(pts[2], pts[0], pts[1]);
                d += s;
                current = pts[2];
                break;
            }
            Point left[4], right[4];
            subdivideBezierAtLength(c, left, right, length - d, maximumError);
            appendCurve(result, left);
            return result;
        }
        case PathElement::ClosePath: {
            const double s = singleDistance(current, start);
            if (length >= d + s) {
                if (!result.isEmpty())
                    result.closePath();
                d += s;
                current = start;
                break;
            }
            // A cut inside the closing segment is drawn as a plain line, which leaves the subpath
            // open.
            result.lineTo(current + (start - current) * ((length - d) / s));
            return result;
        }
        }
    }
    return result;
}

// Elements fall into three cases: those ending at or before the cut are skipped, the one
// containing it starts the result with a move, and later ones are copied. Since d passes length
// only through the middle case, the result has its starting point before anything is copied.
BezierPath bezierPathByTrimmingFromLength(const BezierPath &path, double length,
                                          double maximumError)
{
    // Also takes NaN, which gives the path back whole.
    if (!(length > 0))
        return path;
    BezierPath result;
    double d = 0;
    Point current, start;
    Point pts[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAt(i, pts)) {
        case PathElement::MoveTo:
            if (d > length)
                result.moveTo(pts[0]);
            current = start = pts[0];
            break;
        case PathElement::LineTo: {
            const double s = singleDistance(current, pts[0]);
            if (d > length) {
                result.lineTo(pts[0]);
            } else if (length < d + s) {
                result.moveTo(current + (pts[0] - current) * ((length - d) / s));
                result.lineTo(pts[0]);
            }
            d += s;
            current = pts[0];
            break;
        }
        case PathElement::CurveTo: {
            Point c[4];
            cubicFrom(current, pts, c);
            const double s = lengthOfBezier(c, maximumError);
            if (d > length) {
                result.curveTo(pts[2], pts[0], pts[1]);
            } else if (length < d + s) {
                Point left[4], right[4];
                subdivideBezierAtLength(c, left, right, length - d, maximumError);
                // The right half begins at the cut, and appendCurve relies on the current point
                // being there.
                result.moveTo(right[0]);
                appendCurve(result, right);
            }
            d += s;
            current = pts[2];
            break;
        }
        case PathElement::ClosePath: {
            const double s = singleDistance(current, start);
            if (d > length) {
                result.lineTo(start);
                result.closePath();
            } else if (length < d + s) {
                result.moveTo(current + (start - current) * ((length - d) / s));
                result.lineTo(start);
            }
            d += s;
            current = start;
            break;
        }
        }
    }
    return result;
}

BezierPath bezierPathByTrimmingFromLengthToLength(const BezierPath &path, double start,
                                                  double length, double maximumError)
{
    // The front must go first, so that length is counted from the new start: a start of 10 and a
    // length of 5 keep the stretch from 10 to 15.
    const BezierPath rest = bezierPathByTrimmingFromLength(path, start, maximumError);
    return bezierPathByTrimmingToLength(rest, length, maximumError);
}

BezierPath bezierPathByTrimmingFromBothEnds(const BezierPath &path, double length,
                                            double maximumError)
{
    // On a path of length 100, trimming 10 starts at 10 and keeps 100 - 20 = 80 units, up to 90.
    return bezierPathByTrimmingFromLengthToLength(
        path, length, VRNAppKit::length(path) - 2 * length, maximumError);
}

BezierPath bezierPathByTrimmingFromCentre(const BezierPath &path, double length,
                                          double maximumError)
{
    const double total = VRNAppKit::length(path);
    // For a total of 100 and a length of 20, this keeps the first 40 units and the next line adds
    // what follows 60.
    BezierPath result = bezierPathByTrimmingToLength(path, (total - length) / 2, maximumError);
    result.appendPath(bezierPathByTrimmingFromLength(path, (total + length) / 2, maximumError));
    return result;
}

// Trims the path to the length and reads its last point, so every call walks the path from its
// start again. Beyond the end the trim gives the path itself, and thus its end point. With fewer
// than two elements slope is left unwritten, so callers should set it beforehand.
Point pointOnPathAtLength(const BezierPath &path, double length, double *slope)
{
    if (path.elementCount() < 2)
        return {};
    if (length <= 0) {
        Point p[3];
        path.elementAt(0, p);
        const Point first = p[0];
        Point next;
        if (path.elementAt(1, p) == PathElement::ClosePath)
            next = path.endPointOfElement(1);
        else
            next = p[0];
        if (slope)
            *slope = QORSlope(first, next);
        return first;
    }
    const BezierPath trimmed = bezierPathByTrimmingToLength(path, length);
    const int n = trimmed.elementCount();
    if (n < 2) {
        if (slope)
            *slope = 1.0;
        return {};
    }
    Point p[3];
    if (trimmed.elementAt(n - 1, p) == PathElement::CurveTo) {
        // A curve arrives at its end along the line from its second control point.
        if (slope)
            *slope = QORSlope(p[1], p[2]);
        return p[2];
    }
    const Point point = trimmed.endPointOfElement(n - 1);
    if (slope)
        *slope = QORSlope(trimmed.endPointOfElement(n - 2), point);
    return point;
}

Point firstPoint(const BezierPath &path)
{
    if (path.isEmpty() || path.elementAt(0) == PathElement::ClosePath)
        return {};
    return path.endPointOfElement(0);
}

// A path that ends with a close gives a default Point, not the point where the subpath began.
Point lastPoint(const BezierPath &path)
{
    const int n = path.elementCount();
    if (n == 0 || path.elementAt(n - 1) == PathElement::ClosePath)
        return {};
    return path.endPointOfElement(n - 1);
}

// Takes the direction to the first point stored for the second element, which for a curve is a
// control point. A path of fewer than two elements gives 0, the same as a path that starts to the
// right.
double slopeStartingPath(const BezierPath &path)
{
    if (path.elementCount() < 2)
        return 0;
    Point p[3];
    path.elementAt(0, p);
    const Point first = p[0];
    const Point next =
        path.elementAt(1, p) == PathElement::ClosePath ? path.endPointOfElement(1) : p[0];
    return QORSlope(first, next);
}

// Uses the first two elements that are not closes, whatever their kind, so two moves in a row also
// give a direction. A curve with no point before it gives 0. From (0,0) towards (0,5) the result
// is 90 degrees.
double startAngle(const BezierPath &path)
{
    bool havePrevious = false;
    Point previous;
    Point p[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        const PathElement kind = path.elementAt(i, p);
        if (kind == PathElement::ClosePath)
            continue;
        if (kind == PathElement::CurveTo || havePrevious) {
            if (!havePrevious)
                return 0;
            const float angle = std::atan2(static_cast<float>(p[0].y - previous.y),
                                           static_cast<float>(p[0].x - previous.x));
            return angle * 180 / std::numbers::pi;
        }
        previous = p[0];
        havePrevious = true;
    }
    // A path of a single point has no direction.
    return 0;
}

// Measured on the reversed path, so the angle looks from the end back into the path: a line from
// (0,0) to (10,0) gives 180, not 0.
double endAngle(const BezierPath &path)
{
    return startAngle(path.bezierPathByReversingPath());
}

} // namespace VRNAppKit
