/*
 * Finds what part of a path lies under a location, either as a point (a partcode) or as a segment
 * (an element index with a parameter). elementHitByPoint picks an element by its box and then
 * measures the distance to it, and snapPoint reaches it through nearestPointToPoint when no path
 * point is hit. segmentHitByPoint instead tests the stroke of one segment after another, using for
 * curves the same power form that pointInfoForPosition evaluates. Element 0 has no segment leading
 * to it, so the segment searches begin at element 1.
 */
#include "AppKitExtensions/BezierPathHitTesting.h"

#include "AppKitExtensions/BezierPathDrawing.h"
#include "AppKitExtensions/BezierPathEditing.h"
#include "AppKitExtensions/BezierPathElements.h"
#include "Categories/GeometryExtensions.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

using platform::BezierPath;
using platform::PathElement;
using platform::Point;
using platform::Rect;

namespace VRNAppKit {

namespace {

bool hits(const Point &p, const Point &q, double tolerance)
{
    // The tolerance is the full side of a square centred on q, not a radius: with a tolerance of
    // 6, p may be about 3 units off on each axis.
    return Rect(q.x - tolerance / 2, q.y - tolerance / 2, tolerance, tolerance).containsPoint(p);
}

float singleDistance(const Point &a, const Point &b)
{
    return std::hypot(static_cast<float>(b.x - a.x), static_cast<float>(b.y - a.y));
}

} // namespace

int snapPoint(const BezierPath &path, Point *point, int snapType, double padding)
{
    if (!point)
        return 0;
    // Padding is the side of a box for this call but a distance for nearestPointToPoint: with a
    // padding of 8, path points catch within 4 units on each axis and segments within 8 units.
    const int pc = partcodeHitByPoint(path, *point, padding, 0, true);
    const Point target =
        pc ? controlPointForPartcode(path, pc) : nearestPointToPoint(path, *point, padding);
    // When nothing is near, nearestPointToPoint gives back the point itself, so the target equals
    // the input and this test ends with 0.
    if (QORAreSimilarPoints(*point, target, 0.0001))
        return 0;
    int changed = 0;
    // Each axis is moved and reported on its own, so SnapX alone can leave the point beside the
    // path. A coordinate already within 0.0001 of the target is neither written nor reported.
    if ((snapType & SnapX) && std::fabs(target.x - point->x) > 0.0001) {
        point->x = target.x;
        changed |= SnapX;
    }
    if ((snapType & SnapY) && std::fabs(target.y - point->y) > 0.0001) {
        point->y = target.y;
        changed |= SnapY;
    }
    return changed;
}

Point positionOfPointAtPoint(const BezierPath &path, const Point &p, double padding)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        // The end point of a close-path is its subpath's start, which the move-to has already
        // offered.
        if (path.elementAt(i) == PathElement::ClosePath)
            continue;
        const Point q = onPathPoint(path, i);
        // Padding counts to each side here, and the limit itself is outside: with a padding of 3,
        // a point exactly 3 units away on one axis does not match.
        if (std::fabs(p.x - q.x) < padding && std::fabs(p.y - q.y) < padding)
            return q;
    }
    return p;
}

int partcodeHitByPoint(const BezierPath &path, const Point &p, double tolerance,
                       int startingFromElement, bool prioritiseOnPathPoints)
{
    const int count = path.elementCount();
    // Every point that can be hit lies within the control point bounds. Widening them by half the
    // tolerance matches the square used by hits, so a miss here rules out the whole path.
    const Rect area = path.controlPointBounds().insetBy(-tolerance / 2, -tolerance / 2);
    if (!area.containsPoint(p))
        return 0;
    const int s = std::max(startingFromElement, 0);
    // The loop works on pairs of neighbouring elements, so a path of one element, or a search
    // started at the last one, gives 0.
    if (s + 1 >= count)
        return 0;
    auto test = [&](int element, int k) {
        const int pc = partcodeForElementControlPoint(element, k);
        return hits(p, controlPointForPartcode(path, pc), tolerance) ? pc : 0;
    };
    // The on-path point of element a (none for a close-path).
    auto testOnPath = [&](int a) {
        switch (path.elementAt(a)) {
        case PathElement::CurveTo:
            return test(a, 2);
        case PathElement::ClosePath:
            return 0;
        default:
            return test(a, 0);
        }
    };
    // Each round tests the on-path point of element i against the points of the element b that
    // follows it. The end point of b normally waits until b becomes i in the next round.
    for (int i = s; i + 1 < count; ++i) {
        const int b = i + 1;
        const bool bLast = b == count - 1;
        const PathElement bKind = path.elementAt(b);
        int pc = 0;
        if (bKind == PathElement::CurveTo) {
            if (prioritiseOnPathPoints) {
                // With priority, both ends of the curve are tried before its control points, so a
                // control point lying exactly on an end point gives the partcode of the end point.
                if ((pc = testOnPath(i)) || (pc = test(b, 2)) || (pc = test(b, 1)) ||
                    (pc = test(b, 0)))
                    return pc;
            } else {
                // Without priority the control points go first, even before the on-path point
                // where the curve starts, so a control point lying on that point can still be
                // picked up.
                if ((pc = test(b, 0)) || (pc = test(b, 1)) || (bLast && (pc = test(b, 2))))
                    return pc;
            }
        }
        if ((pc = testOnPath(i)))
            return pc;
        // The last element never becomes i, so its own end point has to be tested here.
        if (bLast) {
            switch (bKind) {
            case PathElement::CurveTo:
                if (prioritiseOnPathPoints) {
                    if ((pc = test(b, 2)) || (pc = test(b, 1)) || (pc = test(b, 0)))
                        return pc;
                } else if ((pc = test(b, 0)) || (pc = test(b, 1)) || (pc = test(b, 2))) {
                    return pc;
                }
                break;
            case PathElement::MoveTo:
            case PathElement::LineTo:
                if ((pc = test(b, 0)))
                    return pc;
                break;
            case PathElement::ClosePath:
                break;
            }
        }
    }
    return 0;
}

int pointInPointArray(const Point &p, std::span<const Point> points, double tolerance, bool reverse)
{
    const int n = static_cast<int>(points.size());
    for (int k = 0; k < n; ++k) {
        // Where points overlap, the direction decides which one is found. Reversed, four points
        // are tried as 3, 2, 1, 0, but the index returned still counts from the front.
        const int i = reverse ? n - 1 - k : k;
        if (hits(p, points[i], tolerance))
            return i;
    }
    return -1;
}

int elementHitByPoint(const BezierPath &path, const Point &p, double tolerance, double *t,
                      Point *nearestPoint)
{
    if (path.isEmpty() || !path.bounds().insetBy(-tolerance, -tolerance).containsPoint(p))
        return -1;
    // Only this one element is measured: the first whose box takes p. The distance test below then
    // applies to its segment alone.
    const int d = elementBoundsContainsPoint(path, p, tolerance);
    if (d <= 0)
        return -1;
    Point pts[3];
    const PathElement kind = path.elementAt(d, pts);
    if (kind == PathElement::MoveTo)
        return 0;
    const Point start = onPathPoint(path, d - 1);
    Point nearest;
    double parameter = 0;
    if (kind == PathElement::CurveTo) {
        const Point curve[4] = {start, pts[0], pts[1], pts[2]};
        nearest = QORNearestPointOnCurve(p, curve, &parameter);
    } else {
        // For a close-path this is the start of its subpath, so the closing line is measured like
        // any other line.
        const Point end = onPathPoint(path, d);
        nearest = QORNearestPointOnLine(p, start, end);
        parameter = QORRelPoint(nearest, start, end);
    }
    // The outputs are written only once the distance is accepted, so the caller's values survive a
    // miss.
    if (tolerance >= singleDistance(p, nearest)) {
        if (t)
            *t = parameter;
        if (nearestPoint)
            *nearestPoint = nearest;
        return d;
    }
    return -1;
}

Point nearestPointToPoint(const BezierPath &path, const Point &p, double tolerance)
{
    Point nearest;
    // Below 1 there is no nearest point to use: -1 is a miss, and 0 is returned before the pointer
    // is written.
    if (elementHitByPoint(path, p, tolerance, nullptr, &nearest) < 1)
        return p;
    return nearest;
}

int elementBoundsContainsPoint(const BezierPath &path, const Point &p, double tolerance)
{
    const int count = path.elementCount();
    if (count < 2)
        return -1;
    // The first pass takes only boxes that hold p itself, so such an element wins over an earlier
    // one whose box reaches p just through the tolerance. The second pass also serves horizontal
    // and vertical lines, whose flat boxes need widening to take a point beside them.
    for (int i = 1; i < count; ++i) {
        if (boundingBoxForElement(path, i).containsPoint(p))
            return i;
    }
    for (int i = 1; i < count; ++i) {
        if (boundingBoxForElement(path, i).insetBy(-tolerance, -tolerance).containsPoint(p))
            return i;
    }
    return -1;
}

Rect boundingBoxForElement(const BezierPath &path, int element)
{
    if (element < 0 || element >= path.elementCount())
        return platform::ZeroRect;
    Point pts[3];
    const PathElement kind = path.elementAt(element, pts);
    // Every other box starts from the end point of the element before, which element 0 does not
    // have.
    if (kind == PathElement::MoveTo || element == 0)
        return platform::ZeroRect;
    const Point previous = onPathPoint(path, element - 1);
    switch (kind) {
    case PathElement::LineTo:
        return QORMakeRectFromTwoPoints(previous, pts[0]);
    case PathElement::ClosePath:
        return QORMakeRectFromTwoPoints(previous, onPathPoint(path, element));
    case PathElement::CurveTo: {
        // A cubic stays inside the hull of its four points, so this box holds the curve but can be
        // larger than needed. For (0, 0), (0, 40), (30, 40), (30, 0) the box is 40 high, while the
        // curve rises only to 30.
        const double x0 = std::min({previous.x, pts[0].x, pts[1].x, pts[2].x});
        const double x1 = std::max({previous.x, pts[0].x, pts[1].x, pts[2].x});
        const double y0 = std::min({previous.y, pts[0].y, pts[1].y, pts[2].y});
        const double y1 = std::max({previous.y, pts[0].y, pts[1].y, pts[2].y});
        return {x0, y0, x1 - x0, y1 - y0};
    }
    case PathElement::MoveTo:
        break;
    }
    return platform::ZeroRect;
}

std::vector<Rect> boundingBoxesForPartcode(const BezierPath &path, int partcode)
{
    std::vector<Rect> boxes;
    auto add = [&](int element) {
        const Rect r = boundingBoxForElement(path, element);
        if (std::find(boxes.begin(), boxes.end(), r) == boxes.end())
            boxes.push_back(r);
    };
    const int count = path.elementCount();
    // Undoes (element + 1) * 4 + point: partcode 14 gives element 2, and its low two bits give
    // point 2. Partcode 0 gives element -1, whose box is the zero rectangle.
    const int e = (partcode >> 2) - 1;
    add(e);
    if (e >= 0 && e < count) {
        // A curve's first control point is paired with the opposite one on the element before it,
        // so that box is added. Any other point can reshape the element that follows.
        if ((partcode & 3) == 0 && partcode >= 8 && path.elementAt(e) == PathElement::CurveTo)
            add(e - 1);
        else if (e + 1 < count)
            add(e + 1);
        if (isPathClosed(path)) {
            // On a closed path a change can reach round the join. Partcodes up to 11 belong to
            // elements 0 and 1, which touch the subpath's ending element; further on, only the
            // path's last element reaches back to the first segment after its move-to.
            if (partcode > 11) {
                if (e == count - 1) {
                    const int move = subpathStartingElementForElement(path, e);
                    if (move >= 0)
                        add(move + 1);
                }
            } else {
                add(subpathEndingElementForElement(path, e));
            }
        }
    }
    return boxes;
}

std::vector<Rect> allBoundingBoxes(const BezierPath &path)
{
    std::vector<Rect> boxes;
    for (int i = 0; i < path.elementCount(); ++i) {
        const Rect r = boundingBoxForElement(path, i);
        // Every move-to gives the zero rectangle, so that one is listed once however many subpaths
        // there are. Because repeats are dropped, an index into the result is not an element
        // index.
        if (std::find(boxes.begin(), boxes.end(), r) == boxes.end())
            boxes.push_back(r);
    }
    return boxes;
}

void drawElementsBoundingBoxes(const BezierPath &path)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    // Saving the state keeps the red stroke colour out of whatever the caller draws next.
    context->saveGState();
    context->setStrokeColor(platform::Color::deviceRGB(1, 0, 0));
    for (int i = 0; i < path.elementCount(); ++i) {
        const Rect box = boundingBoxForElement(path, i);
        // A move-to has no box; a line along an axis has a flat one.
        if (box.size.width > 0 || box.size.height > 0)
            strokeAsHelpPathWithLineWidth(BezierPath::withRect(box), 0, false);
    }
    context->restoreGState();
}

void parameterizeLine(double c[4], const Point &start, const Point &end)
{
    c[0] = start.x;
    c[1] = start.y;
    c[2] = end.x - start.x;
    c[3] = end.y - start.y;
}

// Mind the argument order: both end points come first, then the control points. The x values 0, 0,
// 30, 30 along the curve give 90 t^2 - 60 t^3, which is 15 at t = 0.5 and 30 at t = 1.
void parameterizeCurve(double c[8], const Point &p0, const Point &p3, const Point &p1,
                       const Point &p2)
{
    c[0] = p0.x;
    c[1] = p0.y;
    c[2] = 3 * (p1.x - p0.x);
    c[3] = 3 * (p1.y - p0.y);
    c[4] = 3 * (p0.x - 2 * p1.x + p2.x);
    c[5] = 3 * (p0.y - 2 * p1.y + p2.y);
    c[6] = 3 * (p1.x - p2.x) + (p3.x - p0.x);
    c[7] = 3 * (p1.y - p2.y) + (p3.y - p0.y);
}

bool straightLineHit(const BezierPath &path, double *t, const Point &start, const Point &end,
                     const Point &p, double padding)
{
    const double length = std::hypot(end.x - start.x, end.y - start.y);
    // The negated test refuses a NaN length as well as zero, by which the next step would divide.
    if (!(length > 0))
        return false;
    const Point direction = (end - start) / length;
    // u is the distance along the line from start to the foot of the perpendicular from p. For a
    // line from (0, 0) to (10, 0) and p = (4, 3), u is 4, the foot is (4, 0) and the parameter is
    // 0.4.
    const double u = direction.x * (p.x - start.x) + direction.y * (p.y - start.y);
    const Point foot = start + direction * u;
    const double r = path.lineWidth() / 2 + padding;
    if (r * r > QORDiffPointSquaredLength(p, foot)) {
        const double parameter = u / length;
        // The parameter is written before its range is checked, so it can lie outside 0..1 when
        // the result is false. Use it only after a hit.
        if (t)
            *t = parameter;
        // A foot beyond either end is a miss however close p is to that end, so the hit area stops
        // square at the end points.
        return parameter >= 0 && parameter <= 1;
    }
    return false;
}

bool curvedLineHit(const BezierPath &path, const Point &p, const Point &start, const Point &end,
                   const Point &control1, const Point &control2, double *t, double padding)
{
    double c[8];
    parameterizeCurve(c, start, end, control1, control2);
    // Coefficients of x(t) - px and y(t) - py, constant term first.
    const double ax[4] = {c[0] - p.x, c[2], c[4], c[6]};
    const double ay[4] = {c[1] - p.y, c[3], c[5], c[7]};
    // D(t) = |B(t) - p|^2, degree 6.
    double dq[7] = {};
    // Squares both polynomials: the product of the t^i and t^j terms belongs to the t^(i + j)
    // entry.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            dq[i + j] += ax[i] * ax[j] + ay[i] * ay[j];
    }
    auto value = [&](double x) {
        double v = 0;
        // Horner's scheme, from the highest power down; the derivative below works the same way
        // with each coefficient times its power.
        for (int k = 6; k >= 0; --k)
            v = v * x + dq[k];
        return v;
    };
    auto derivative = [&](double x) {
        double v = 0;
        for (int k = 6; k >= 1; --k)
            v = v * x + k * dq[k];
        return v;
    };
    const double denominator = std::fabs(end.y - start.y) + std::fabs(end.y - p.y) +
                               std::fabs(start.y - p.y) + std::fabs(end.x - p.x) +
                               std::fabs(start.x - p.x);
    double x =
        denominator > 0
            ? ((p.x - std::min(start.x, end.x)) + (p.y - std::min(start.y, end.y))) / denominator
            : 0;
    // The guess is only a rough ratio of coordinate differences and can fall outside the curve, so
    // it is brought into 0..1.
    x = std::clamp(x, 0.0, 1.0);
    double best = 100000, bestT = x;
    const double r = path.lineWidth() / 2 + padding;
    const double r2 = r * r;
    for (int iteration = 0; iteration < 12; ++iteration) {
        const double d = value(x);
        // The squared distance does not fall at every step, so the best value seen and its
        // parameter are kept apart from the current x.
        if (d < best) {
            best = d;
            bestT = x;
        }
        // A distance already within reach does not end the loop early: the remaining rounds go on
        // refining the parameter until the twelfth.
        if (iteration == 11 && r2 >= best) {
            if (t)
                *t = static_cast<float>(bestT);
            return true;
        }
        if ((x == 0 && d > 0) || (x == 1 && d < 0)) {
            if (t)
                *t = static_cast<float>(bestT);
            return r2 >= best;
        }
        const double slope = derivative(x);
        if (slope == 0 || !std::isfinite(slope))
            break;
        // A Newton step towards a zero of D, cut to three quarters of its length. For p off the
        // curve D has no zero, so the steps need not settle, which is why their number is fixed.
        x = std::clamp(x - 0.75 * d / slope, 0.0, 1.0);
    }
    return false;
}

int segmentHitByPoint(const BezierPath &path, const Point &p, double *t, double padding)
{
    const int count = path.elementCount();
    // Element 0 must be the move-to, which leaves 0 free to mean no hit.
    if (count < 2 || path.elementAt(0) != PathElement::MoveTo)
        return 0;
    Point current = onPathPoint(path, 0), start = current;
    Point pts[3];
    for (int i = 1; i < count; ++i) {
        const PathElement kind = path.elementAt(i, pts);
        // An exact match with the element's first stored point answers at once, and *t keeps the
        // value it had.
        if (kind != PathElement::ClosePath && pts[0] == p)
            return i;
        switch (kind) {
        case PathElement::MoveTo:
            current = start = pts[0];
            break;
        case PathElement::LineTo:
            if (straightLineHit(path, t, current, pts[0], p, padding))
                return i;
            current = pts[0];
            break;
        case PathElement::CurveTo:
            if (curvedLineHit(path, p, current, pts[2], pts[0], pts[1], t, padding))
                return i;
            current = pts[2];
            break;
        case PathElement::ClosePath:
            // The closing line runs from the current point to the subpath's start, so each move-to
            // has to renew start. Elements after the close continue from there.
            if (straightLineHit(path, t, current, start, p, padding))
                return i;
            current = start;
            break;
        }
    }
    return 0;
}

Point endPointForSegment(const BezierPath &path, int element)
{
    if (element < 0 || element >= path.elementCount())
        return {};
    return onPathPoint(path, element);
}

void pointInfoForPosition(const BezierPath &path, double position, Point *point, Point *tangent)
{
    const int n = path.elementCount();
    Point resultPoint, resultTangent;
    if (n >= 2) {
        const double f = std::clamp(position, 0.0, 1.0);
        int a;
        double u;
        if (f < 1) {
            // The n - 1 segments share 0..1 equally, whatever their lengths. With five elements,
            // position 0.6 gives 2.4: the segment starts at the end of element 2, is element 3,
            // and u is 0.4.
            a = static_cast<int>(std::floor(f * (n - 1)));
            u = f * (n - 1) - a;
        } else {
            // Position 1 would otherwise give a = n - 1, which has no element after it; it stands
            // for the end of the last segment instead.
            a = n - 2;
            u = 1;
        }
        const Point start = endPointForSegment(path, a);
        Point pts[3];
        const PathElement kind = path.elementAt(a + 1, pts);
        switch (kind) {
        // A move-to takes its share of the positions too, and these run straight across the gap
        // between the subpaths.
        case PathElement::MoveTo:
        case PathElement::LineTo:
        case PathElement::ClosePath: {
            const Point end = kind == PathElement::ClosePath ? onPathPoint(path, a + 1) : pts[0];
            resultPoint = start + (end - start) * u;
            resultTangent = end - start;
            break;
        }
        case PathElement::CurveTo: {
            double c[8];
            parameterizeCurve(c, start, pts[2], pts[0], pts[1]);
            resultPoint = {((c[6] * u + c[4]) * u + c[2]) * u + c[0],
                           ((c[7] * u + c[5]) * u + c[3]) * u + c[1]};
            // The derivative of the cubic, not scaled to unit length. At u = 0 it is 3 (P1 - P0),
            // so it vanishes when the first control point lies on the start.
            resultTangent = {(3 * c[6] * u + 2 * c[4]) * u + c[2],
                             (3 * c[7] * u + 2 * c[5]) * u + c[3]};
            break;
        }
        }
    }
    if (point)
        *point = resultPoint;
    if (tangent)
        *tangent = resultTangent;
}

} // namespace VRNAppKit
