/*
 * Derives new paths from a path: the outline of its stroke, arrow heads, roughened outlines, and
 * zig-zag or wave lines that follow it. For stroke outlines the path is converted to a Qt painter
 * path, widened by QPainterPathStroker and converted back where a path is wanted; the stroke
 * bounds of simple closed polygons are computed without stroking. The zig-zag and wave functions
 * instead walk the path by arc length and set vertices on alternating sides of it. Sources are
 * left unchanged and results are returned by value.
 */
#include "AppKitExtensions/BezierPathStroking.h"

#include "AppKit/VRNStrokeDash/VRNRandom.h"
#include "AppKitExtensions/BezierPathEditing.h"
#include "AppKitExtensions/BezierPathElements.h"
#include "AppKitExtensions/BezierPathMeasurement.h"
#include "Categories/GeometryExtensions.h"
#include "Runtime/Exception.h"

#include <QPainterPathStroker>

#include <cmath>
#include <numbers>

using platform::AffineTransform;
using platform::BezierPath;
using platform::PathElement;
using platform::Point;
using platform::Rect;

namespace VRNAppKit {

namespace {

// More vertices than any drawing needs; a step far too small for its path
// stops here instead of running for hours.
constexpr int kMaximumVertices = 1000000;

// The centre stays fixed, so two pieces turned by opposite angles about a shared point still meet
// there.
AffineTransform rotationAbout(const Point &centre, double degrees)
{
    AffineTransform t = AffineTransform::translation(centre.x, centre.y);
    t.rotateByDegrees(degrees);
    t.translate(-centre.x, -centre.y);
    return t;
}

std::optional<QPainterPath> strokeOutline(const BezierPath &path, double width)
{
    if (path.isEmpty() || path.lineWidth() == 0 || path.bounds() == platform::ZeroRect)
        return std::nullopt;
    // Option 0 leaves open subpaths open, so their ends get caps instead of a closing edge.
    const auto source = graphicsPathWithOptions(path, 0);
    if (!source || !(width > 0))
        return std::nullopt;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    // Both tables are indexed by the numeric value of the path's style, so their order must match
    // the order of those values; the modulo maps values past 2 back into the table.
    static const Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
    static const Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::RoundJoin, Qt::BevelJoin};
    stroker.setCapStyle(caps[int(path.lineCapStyle()) % 3]);
    stroker.setJoinStyle(joins[int(path.lineJoinStyle()) % 3]);
    stroker.setMiterLimit(path.miterLimit());
    const auto &dash = path.lineDashPattern();
    double dashTotal = 0;
    for (double d : dash)
        dashTotal += std::fabs(d);
    // A pattern whose entries add up to 0 is ignored and the stroke is solid.
    if (!dash.empty() && dashTotal > 0) {
        // The stroker measures dashes in line widths and wants pairs.
        QList<qreal> pattern;
        // An odd pattern is written twice to make pairs: at width 2, the single entry 6 becomes 3,
        // 3 and the pattern 2, 4, 6 becomes 1, 2, 3, 1, 2, 3.
        const int repeats = dash.size() % 2 ? 2 : 1;
        for (int r = 0; r < repeats; ++r) {
            for (double d : dash)
                pattern.append(std::fabs(d) / width);
        }
        stroker.setDashPattern(pattern);
        stroker.setDashOffset(path.lineDashPhase() / width);
    }
    QPainterPath outline = stroker.createStroke(*source);
    if (outline.isEmpty())
        return std::nullopt;
    return outline;
}

} // namespace

std::optional<QPainterPath> graphicsPathWithOptions(const BezierPath &path, int options)
{
    if (path.isEmpty())
        return std::nullopt;
    QPainterPath result;
    result.setFillRule(path.windingRule() == platform::WindingRule::EvenOdd ? Qt::OddEvenFill
                                                                            : Qt::WindingFill);
    // Starts as true and is cleared only by a line or curve, so option bit 1 adds nothing to a
    // path made of MoveTo elements alone.
    bool lastClosed = true;
    Point pts[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAt(i, pts)) {
        case PathElement::MoveTo:
            result.moveTo(pts[0].toQPointF());
            break;
        case PathElement::LineTo:
            result.lineTo(pts[0].toQPointF());
            lastClosed = false;
            break;
        case PathElement::CurveTo:
            result.cubicTo(pts[0].toQPointF(), pts[1].toQPointF(), pts[2].toQPointF());
            lastClosed = false;
            break;
        case PathElement::ClosePath:
            result.closeSubpath();
            lastClosed = true;
            break;
        }
    }
    if ((options & 1) && !lastClosed)
        result.closeSubpath();
    return result;
}

// Qt keeps no close element: a closed subpath arrives as a line back to its start, so the result
// holds no ClosePath even where the outline is closed.
BezierPath bezierPathWithGraphicsPath(const QPainterPath &graphicsPath)
{
    BezierPath result;
    result.setWindingRule(graphicsPath.fillRule() == Qt::OddEvenFill
                              ? platform::WindingRule::EvenOdd
                              : platform::WindingRule::NonZero);
    for (int i = 0; i < graphicsPath.elementCount(); ++i) {
        const QPainterPath::Element e = graphicsPath.elementAt(i);
        const Point p{e.x, e.y};
        switch (e.type) {
        case QPainterPath::MoveToElement:
            result.moveTo(p);
            break;
        case QPainterPath::LineToElement:
            appendElement(result, PathElement::LineTo, &p, "bezierPathWithGraphicsPath");
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic as three elements: this one with the first control point, then two
            // data elements with the second control point and the end point. They are consumed
            // together, and a curve cut short at the end of the list is dropped.
            if (i + 2 < graphicsPath.elementCount()) {
                const QPainterPath::Element c2 = graphicsPath.elementAt(i + 1);
                const QPainterPath::Element end = graphicsPath.elementAt(i + 2);
                const Point pts[3] = {p, {c2.x, c2.y}, {end.x, end.y}};
                appendElement(result, PathElement::CurveTo, pts, "bezierPathWithGraphicsPath");
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return result;
}

std::optional<BezierPath> strokedPath(const BezierPath &path)
{
    return strokedPathWithStrokeWidth(path, path.lineWidth());
}

// The path's own line width must still be nonzero, although only width sets the thickness. Dash
// lengths are divided by width and measured in it by the stroker, so they keep their absolute size
// whatever width is passed.
std::optional<BezierPath> strokedPathWithStrokeWidth(const BezierPath &path, double width)
{
    const auto outline = strokeOutline(path, width);
    if (!outline)
        return std::nullopt;
    return bezierPathWithGraphicsPath(*outline);
}

namespace {

// The bounds of the stroke without stroking, where they are exactly the
// vertices' bounds grown by half the line width: every subpath closed, only
// straight edges, no dash, and round joins, or edges that are all horizontal
// or vertical (whose miter and bevel corners stay inside those bounds too).
// Shapes are mostly rectangles, and a shape asks for its stroke's bounds
// after every edit.
std::optional<Rect> polygonStrokeBounds(const BezierPath &path)
{
    if (!path.lineDashPattern().empty() || !(path.lineWidth() > 0))
        return std::nullopt;
    // A round join reaches exactly half the line width from its vertex in every direction, so
    // edges may then run at any angle.
    const bool roundJoins = path.lineJoinStyle() == platform::LineJoinStyle::Round;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    Point start, previous;
    bool open = false;
    Point points[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAt(i, points)) {
        // A curve can bulge past its end points, so the vertices alone would not give its bounds.
        case PathElement::CurveTo:
            return std::nullopt;
        case PathElement::MoveTo:
            // A MoveTo while a subpath is still open means that subpath ends in caps, which this
            // calculation does not cover.
            if (open)
                return std::nullopt;
            start = previous = points[0];
            open = true;
            break;
        case PathElement::LineTo:
            // An edge that changes both x and y is diagonal; its miter corners could reach further
            // than half the line width.
            if (!roundJoins && points[0].x != previous.x && points[0].y != previous.y)
                return std::nullopt;
            previous = points[0];
            break;
        case PathElement::ClosePath:
            // The closing edge is implicit, so it is tested here: in the triangle (0, 0), (10, 0),
            // (10, 5) it is the only diagonal one.
            if (!roundJoins && start.x != previous.x && start.y != previous.y)
                return std::nullopt;
            open = false;
            previous = start;
            break;
        }
        minX = std::min(minX, previous.x);
        minY = std::min(minY, previous.y);
        maxX = std::max(maxX, previous.x);
        maxY = std::max(maxY, previous.y);
    }
    // With no elements the limits are still infinite and maxX is below minX, so nothing is given.
    if (open || !(maxX >= minX))
        return std::nullopt;
    const double half = path.lineWidth() / 2;
    // A closed rectangle from (0, 0) to (10, 20) with line width 4 gives origin (-2, -2) and size
    // 14 by 24.
    return Rect{minX - half, minY - half, maxX - minX + 2 * half, maxY - minY + 2 * half};
}

} // namespace

Rect strokedPathBounds(const BezierPath &path)
{
    // Zero bounds skip the shortcut because strokeOutline gives nothing for them; both routes must
    // agree on such a path.
    if (!path.isEmpty() && path.bounds() != platform::ZeroRect) {
        if (const auto bounds = polygonStrokeBounds(path))
            return *bounds;
    }
    const auto outline = strokeOutline(path, path.lineWidth());
    // Without an outline, as for a line width of 0, the bounds of the path itself are the answer.
    if (!outline)
        return path.isEmpty() ? platform::ZeroRect : path.bounds();
    return Rect::fromQRectF(outline->boundingRect());
}

// Both barbs are copies of the path's first stretch, so on a curved path they bend with it. One is
// reversed, which lets a single line run from one barb's end through the tip to the other's.
BezierPath bezierPathWithArrowHeadForStartOfLength(const BezierPath &path, double length,
                                                   double angle, bool closingPath)
{
    const Point tip = firstPoint(path);
    BezierPath a = bezierPathByTrimmingToLength(path, length);
    BezierPath b = a.bezierPathByReversingPath();
    a.transformUsingAffineTransform(rotationAbout(tip, angle));
    b.transformUsingAffineTransform(rotationAbout(tip, -angle));
    // b runs from its barb's end to the tip; a continues from the tip.
    bool skipped = false;
    Point pts[3];
    for (int i = 0; i < a.elementCount(); ++i) {
        const PathElement kind = a.elementAt(i, pts);
        // Elements up to and including the first MoveTo are left out: b already ends at the tip,
        // and another MoveTo would split the head into two subpaths.
        if (!skipped) {
            skipped = kind == PathElement::MoveTo;
            continue;
        }
        appendElement(b, kind, pts, "-appendBezierPathRemovingInitialMoveToPoint:");
    }
    // Closing draws the edge between the two barb ends.
    if (closingPath && !b.isEmpty())
        b.closePath();
    return b;
}

// Reversing makes the path's end its first point, so the start version puts the tip there.
BezierPath bezierPathWithArrowHeadForEndOfLength(const BezierPath &path, double length,
                                                 double angle, bool closingPath)
{
    return bezierPathWithArrowHeadForStartOfLength(path.bezierPathByReversingPath(), length, angle,
                                                   closingPath);
}

// Strokes the path, cuts the straight edges of the outline into pieces of half the line width,
// flattens the curves and then moves the points. The cutting must come before the moving: a long
// edge would otherwise have only its end point to shift. With a roughness of 0 or less the plain
// outline is returned.
std::optional<BezierPath> bezierPathWithRoughenedStrokeOutline(const BezierPath &path,
                                                               double roughness)
{
    const auto outline = strokedPath(path);
    if (!(roughness > 0) || !outline)
        return outline;
    const double total = VRNAppKit::length(*outline);
    const double count = outline->elementCount();
    const BezierPath fragmented =
        bezierPathWithFragmentedLineSegments(*outline, path.lineWidth() / 2);
    // The flatness is 4 divided by the mean element length of the outline: a length of 200 over 20
    // elements gives 4 / 10 = 0.4. A zero length would divide by zero, hence the default.
    const BezierPath flat = fragmented.bezierPathByFlatteningPath(
        total > 0 ? 4 / (total / count) : BezierPath::defaultFlatness());
    return bezierPathByRandomisingPoints(flat, roughness);
}

BezierPath bezierPathWithFragmentedLineSegments(const BezierPath &path, double fragmentLength)
{
    BezierPath result;
    const char *operation = "-bezierPathWithFragmentedLineSegments:";
    Point current, start;
    Point pts[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        const PathElement kind = path.elementAt(i, pts);
        switch (kind) {
        case PathElement::MoveTo:
            result.moveTo(pts[0]);
            current = start = pts[0];
            break;
        case PathElement::LineTo: {
            const double d = QORLineLength(current, pts[0]);
            // Lines of no length are dropped, and a fragment length of 0 or less keeps the line in
            // one piece.
            if (d > 0 && fragmentLength > 0) {
                // A line of 10 with fragments of 2.5 gives n = 4 and points at 0.25, 0.5, 0.75 and
                // 1 of the way. The cap is applied before the conversion to int, which a huge
                // quotient would overflow.
                const double n = std::min(std::ceil(d / fragmentLength), double(kMaximumVertices));
                for (int j = 1; j <= int(n); ++j) {
                    const Point q = QORInterpolate(current, pts[0], j * fragmentLength / d);
                    appendElement(result, PathElement::LineTo, &q, operation);
                }
            } else if (d > 0) {
                appendElement(result, PathElement::LineTo, pts, operation);
            }
            current = pts[0];
            break;
        }
        case PathElement::CurveTo:
            appendElement(result, kind, pts, operation);
            current = pts[2];
            break;
        case PathElement::ClosePath:
            closePathOrLog(result, operation);
            // After a close the current point is the subpath's start, from which a following line
            // is measured.
            current = start;
            break;
        }
    }
    return result;
}

BezierPath bezierPathByRandomisingPoints(const BezierPath &path, double amount)
{
    BezierPath result = path;
    if (path.isEmpty())
        return result;
    // An amount of 0 selects a default rather than no change: a 24th of the smaller side of the
    // control point bounds, so 2 for 48 by 240.
    if (amount == 0) {
        const Rect r = path.controlPointBounds();
        amount = std::min(r.width(), r.height()) / 24;
    }
    // The loop reads its elements from path, not from result, so emptying the copy loses nothing.
    result.removeAllPoints();
    const char *operation = "-bezierPathByRandomisingPoints:";
    Point pts[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        const PathElement kind = path.elementAt(i, pts);
        const double rx = VRNRandom::randomPositiveOrNegativeNumber();
        const double ry = VRNRandom::randomPositiveOrNegativeNumber();
        switch (kind) {
        // The start of a subpath is not moved; only line ends and curve points are.
        case PathElement::MoveTo:
            result.moveTo(pts[0]);
            break;
        case PathElement::LineTo:
            pts[0] += Point(rx, ry) * amount;
            appendElement(result, kind, pts, operation);
            break;
        case PathElement::CurveTo:
            pts[0] += Point(rx, ry) * amount;
            // The second control point and the end point get offsets of their own, separate from
            // that of the first.
            for (int k = 1; k < 3; ++k) {
                const double sx = VRNRandom::randomPositiveOrNegativeNumber();
                const double sy = VRNRandom::randomPositiveOrNegativeNumber();
                pts[k] += Point(sx, sy) * amount;
            }
            appendElement(result, kind, pts, operation);
            break;
        case PathElement::ClosePath:
            closePathOrLog(result, operation);
            break;
        }
    }
    return result;
}

// Each vertex lies zag away from the path, at a right angle to its slope; even vertices take the
// -90 degree side and odd ones the +90 degree side. The step must be positive, since otherwise s
// would not advance. A zag of 0 or less returns the path as it is.
BezierPath bezierPathWithZig(const BezierPath &path, double zig, double zag)
{
    PLATFORM_ASSERT(zig > 0, QStringLiteral("zig must be > 0"));
    if (!(zag > 0))
        return path;
    const double total = VRNAppKit::length(path);
    const bool closed = isPathClosed(path);
    BezierPath result;
    result.setWindingRule(path.windingRule());
    result.moveTo(firstPoint(path));
    int vertex = 0;
    for (double s = 0; s < total && vertex < kMaximumVertices; s += zig, ++vertex) {
        // A step that would pass the end moves its vertex: for a length of 100 and a zig of 30,
        // the vertices of an open path lie at 0, 30, 60 and 100, while on a closed path the last
        // one goes back to 0.
        const double at = s + zig > total ? (closed ? 0 : total) : s;
        double slope = 0;
        const Point p = pointOnPathAtLength(path, at, &slope);
        const float side = static_cast<float>(slope + (vertex % 2 ? 1 : -1) * std::numbers::pi / 2);
        const Point v{p.x + zag * std::cos(side), p.y + zag * std::sin(side)};
        if (vertex == 0)
            result.moveTo(v);
        else
            result.lineTo(v);
    }
    if (closed && !result.isEmpty())
        result.closePath();
    return result;
}

// Places vertices on alternating sides as bezierPathWithZig does, but joins them with curves whose
// control points follow the path's slope at both ends. A spread of 0 or less would leave those
// control points no length, so the straight version is used.
BezierPath bezierPathWithWavelength(const BezierPath &path, double wavelength, double amplitude,
                                    double spread)
{
    PLATFORM_ASSERT(wavelength > 0, QStringLiteral("wavelength cannot be 0 or negative"));
    if (!(amplitude > 0))
        return path;
    if (!(spread > 0))
        return bezierPathWithZig(path, wavelength, amplitude);
    const double total = VRNAppKit::length(path);
    const bool closed = isPathClosed(path);
    BezierPath result;
    result.setWindingRule(path.windingRule());
    result.moveTo(firstPoint(path));
    double previousSlope = slopeStartingPath(path);
    const double arm = spread * amplitude;
    double step = wavelength;
    Point previous;
    int vertex = 0;
    // The test includes s equal to total: an open path of 90 with a wavelength of 30 still gets
    // its vertex at 90.
    for (double s = 0; s <= total && vertex < kMaximumVertices; ++vertex) {
        const bool plusSide = vertex % 2 == 1;
        double at = s;
        double position = s;
        // Vertex 0 is on the minus side, so a closed wave has to return to position 0 on that side
        // too. If the last vertex falls on the plus side, it is placed halfway to the end and one
        // more follows: for a length of 100 and a wavelength of 30, vertex 3 moves from 90 to 95,
        // the step becomes 5 and vertex 4 lands on 0.
        if (s + step > total) {
            if (!closed) {
                at = total;
            } else if (plusSide) {
                position = at = (s + total) / 2;
                // The floor of 1 matters when s equals total: a step of 0 would leave s there
                // until the vertex limit.
                step = std::max(total - at, 1.0);
            } else {
                at = 0;
            }
        }
        double slope = 0;
        const Point p = pointOnPathAtLength(path, at, &slope);
        const float side = static_cast<float>(slope + (plusSide ? 1 : -1) * std::numbers::pi / 2);
        const Point v{p.x + amplitude * std::cos(side), p.y + amplitude * std::sin(side)};
        if (vertex == 0) {
            result.moveTo(v);
        } else {
            // The arms leave the previous vertex forwards and reach this one from behind, both
            // along the path's direction, so neighbouring curves share a tangent at their common
            // vertex.
            const Point c1 =
                previous + Point(std::cos(previousSlope), std::sin(previousSlope)) * arm;
            const Point c2 = v - Point(std::cos(slope), std::sin(slope)) * arm;
            result.curveTo(v, c1, c2);
        }
        previous = v;
        previousSlope = slope;
        s = position + step;
    }
    if (closed && !result.isEmpty())
        result.closePath();
    return result;
}

} // namespace VRNAppKit
