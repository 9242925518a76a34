/*
 * Turns a sampled polyline into a chain of cubics by growing one segment at a time. From each
 * start point the fitter lengthens the segment step by step, builds a trial cubic from the
 * tangents at its two ends and measures how far the points between lie from it; the next segment
 * begins where this one stopped. The two path functions at the end feed points in and turn the
 * segments into curve-to elements. Nothing is kept between calls, each function works on its
 * arguments alone.
 */
#include "AppKitExtensions/BezierApproximation.h"

#include <algorithm>
#include <cmath>

using platform::BezierPath;
using platform::PathElement;
using platform::Point;

namespace VRNAppKit {

namespace {

// The smallest precision the fitter works with.
constexpr double kMinimumPrecision = 1e-6;

Point truncated(const Point &p)
{
    return {std::trunc(p.x), std::trunc(p.y)};
}

// Reads with mirroring on, so that a chord taken at either end of the input still has a point on
// both sides.
Point pointAt(std::span<const Point> points, int index)
{
    Point p;
    PointAtIndex(points, index, &p.x, &p.y, true);
    return p;
}

Point unit(Point v)
{
    // A zero vector is returned as it is instead of being divided by 0; coinciding neighbours
    // therefore give a zero direction, not NaN.
    const double length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0 ? v / length : v;
}

} // namespace

void PointAtIndex(std::span<const Point> points, int index, double *x, double *y, bool mirror)
{
    *x = 0;
    *y = 0;
    const int count = static_cast<int>(points.size());
    Point p;
    if (index >= 0 && index < count) {
        p = points[index];
    } else if (!mirror || count == 0) {
        return;
    } else if (index < 0) {
        const long j = -static_cast<long>(index);
        if (j >= count)
            return;
        p = points[0] * 2 - points[j];
    } else {
        // With 5 points, index 5 gives j = 3 and so 2 P[4] - P[3]; index 8 gives j = 0, the last
        // one that can be mirrored, and index 9 gives -1 and leaves (0, 0).
        const long j = 2L * count - index - 2;
        if (j < 0 || j >= count)
            return;
        p = points[count - 1] * 2 - points[j];
    }
    // Truncation comes after the mirroring, which uses full coordinates: from 1.75 and 0.25 the
    // mirrored value is 3.25 and becomes 3, where truncating first would give 2.
    const Point t = truncated(p);
    *x = t.x;
    *y = t.y;
}

void CalculateSlopeAtPoint(std::span<const Point> points, int index, double *tangentX,
                           double *tangentY)
{
    const Point nearChord = unit(pointAt(points, index + 1) - pointAt(points, index - 1));
    const Point wideChord = unit(pointAt(points, index + 2) - pointAt(points, index - 2));
    *tangentX = 0.7 * nearChord.x + 0.3 * wideChord.x;
    *tangentY = 0.7 * nearChord.y + 0.3 * wideChord.y;
}

void CreateBezierSegment(std::span<const Point> points, int startIndex, int endIndex,
                         BezierSegment &segment, double factor)
{
    // The tangent depends only on the index, so the segment that ends at a point and the one that
    // starts there get the same direction and join without a corner.
    Point t0, t1;
    CalculateSlopeAtPoint(points, startIndex, &t0.x, &t0.y);
    CalculateSlopeAtPoint(points, endIndex, &t1.x, &t1.y);
    const int count = static_cast<int>(points.size());
    if (startIndex >= 0 && startIndex < count)
        segment.start = points[startIndex];
    if (endIndex >= 0 && endIndex < count)
        segment.end = points[endIndex];
    const Point chord = segment.end - segment.start;
    // A smoothness of 50 arrives as factor 0.5, so a chord 10 long gives arms of 2.5, before the
    // tangent's own length is applied.
    const double arm = std::sqrt(chord.x * chord.x + chord.y * chord.y) * 0.5 * factor;
    segment.control1 = segment.start + t0 * arm;
    // Tangents point forward along the trace, so the second control point is found by going back
    // from the end.
    segment.control2 = segment.end - t1 * arm;
}

double IntersectBezierAndLine(const BezierSegment &segment, double directionX, double directionY,
                              double pointX, double pointY, double startParameter)
{
    const Point p0 = segment.start, p1 = segment.control1, p2 = segment.control2, p3 = segment.end;
    // B(t) = a t^3 + b t^2 + c t + p0 in power form.
    const Point c = (p1 - p0) * 3;
    const Point b = (p0 - p1 * 2 + p2) * 3;
    const Point a = p3 - p0 + (p1 - p2) * 3;
    const Point n{directionX, directionY};
    const Point point{pointX, pointY};
    auto dot = [](Point u, Point v) { return u.x * v.x + u.y * v.y; };
    // Putting B(t) - point into the dot product with n leaves a cubic in t alone; its root is
    // where the curve crosses the line through point at right angles to n.
    const double ka = dot(a, n), kb = dot(b, n), kc = dot(c, n), kd = dot(p0 - point, n);
    auto f = [&](double t) { return ((ka * t + kb) * t + kc) * t + kd; };
    auto df = [&](double t) { return (3 * ka * t + 2 * kb) * t + kc; };

    double t = startParameter;
    // At most six Newton steps. A zero slope leaves t unchanged, and so do the steps that remain;
    // t is not held within 0..1.
    for (int step = 0; step < 6 && std::fabs(f(t)) > 0.0001; ++step) {
        const double slope = df(t);
        if (slope != 0)
            t -= f(t) / slope;
    }
    // Written as a negated comparison so that a NaN also falls back to the start parameter. The
    // distance is then measured to the curve point at that parameter.
    if (!(std::fabs(f(t)) <= 0.0001))
        t = startParameter;
    const Point onCurve = ((a * t + b) * t + c) * t + p0;
    const Point d = onCurve - point;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

double BezierSegmentError(std::span<const Point> points, int startIndex, int endIndex,
                          const BezierSegment &segment)
{
    // With no input point between the ends there is nothing to measure, so a segment over a single
    // step always counts as exact.
    if (endIndex - startIndex < 2)
        return 0;
    double worst = 0;
    const int count = static_cast<int>(points.size());
    for (int g = startIndex + 1; g < endIndex; ++g) {
        // The chord through the two neighbours stands for the local direction of the trace; the
        // distance is taken across it. If the neighbours coincide, n is zero, every t satisfies
        // the equation and the start parameter is used.
        const Point n = unit(pointAt(points, g + 1) - pointAt(points, g - 1));
        const Point p = g >= 0 && g < count ? truncated(points[g]) : Point();
        // The start parameter assumes evenly spread points: for a segment from 2 to 6, point 3
        // starts at 0.25.
        const double t = double(g - startIndex) / double(endIndex - startIndex);
        worst = std::max(worst, IntersectBezierAndLine(segment, n.x, n.y, p.x, p.y, t));
    }
    return worst;
}

std::vector<BezierSegment> BezierApproximation(std::span<const Point> points, double smoothness,
                                               double precision)
{
    std::vector<BezierSegment> segments;
    const int count = static_cast<int>(points.size());
    if (count < 1)
        return segments;
    // The negated test also catches NaN. The precision must stay above 0, because the first trial
    // has error 0 and the loop below goes on only while the error is smaller than the precision.
    if (!(precision > kMinimumPrecision))
        precision = kMinimumPrecision;
    const double factor = smoothness / 100;
    int current = 0;
    // Every pass ends at least one point further on, so this stops after at
    // most count passes.
    for (;;) {
        // The limit matters for a single input point, which yields one segment that starts and
        // ends on it.
        int i = std::min(current + 1, count - 1);
        BezierSegment segment{};
        double error = 0;
        do {
            CreateBezierSegment(points, current, i, segment, factor);
            error = BezierSegmentError(points, current, i, segment);
            ++i;
        } while (i < count && error < precision);
        // The loop has already stepped past the last index it tried. If the trial ending at 4
        // stops it, i is 5, this segment ends at 4 and the next one starts there.
        const int end = i - 1;
        CreateBezierSegment(points, current, end, segment, factor);
        segments.push_back(segment);
        if (end >= count - 1)
            break;
        current = end;
    }
    return segments;
}

std::vector<Point> BezierListToPolyBezier(std::span<const BezierSegment> segments)
{
    std::vector<Point> result;
    if (segments.empty())
        return result;
    result.reserve(1 + 3 * segments.size());
    // Only the first start point is stored, as each later segment starts at the end of the one
    // before. Two segments give 7 points, and segment k has its end at index 3 + 3k.
    result.push_back(segments.front().start);
    auto rounded = [](Point p) { return Point{std::round(p.x), std::round(p.y)}; };
    for (const BezierSegment &s : segments) {
        result.push_back(rounded(s.control1));
        result.push_back(rounded(s.control2));
        result.push_back(s.end);
    }
    return result;
}

BezierPath bezierPathApproximationFromPointArray(std::span<const Point> points, double smoothness,
                                                 double precision)
{
    BezierPath path;
    if (points.size() < 2)
        return path;
    // Two or more points always give at least one segment, so front() below is valid.
    const std::vector<BezierSegment> segments = BezierApproximation(points, smoothness, precision);
    path.moveTo(segments.front().start);
    for (const BezierSegment &s : segments)
        path.curveTo(s.end, s.control1, s.control2);
    return path;
}

BezierPath bezierPathApproximationForFlattenedPath(const BezierPath &path, double smoothness,
                                                   double precision)
{
    if (path.elementCount() < 2)
        return path;
    // Points of all subpaths go into one list. A later move-to is an ordinary sample here, and the
    // fitted curve runs on through the gap.
    std::vector<Point> points;
    points.reserve(path.elementCount());
    for (int i = 0; i < path.elementCount(); ++i) {
        const PathElement kind = path.elementAt(i);
        if (kind == PathElement::MoveTo || kind == PathElement::LineTo)
            points.push_back(path.points()[path.pointIndexOfElement(i)]);
    }
    return bezierPathApproximationFromPointArray(points, smoothness, precision);
}

} // namespace VRNAppKit
