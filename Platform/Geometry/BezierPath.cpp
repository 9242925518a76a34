/*
 * Builds, measures, hit-tests and rewrites outlines made of moves, lines, cubic curves and
 * close-paths. A path is held as a kind and a first-point index for each element, plus one flat
 * list of points that the indexes lead into; append() and appendPath() keep these in step. The
 * shape builders go through moveTo, lineTo, curveTo and closePath, while the measuring and
 * rewriting code walks the elements in order and carries a current point along. Lines and curves
 * need a current point, so a path has to start with a move. New paths take their drawing
 * attributes from process-wide defaults.
 */
#include "Geometry/BezierPath.h"

#include "Runtime/Exception.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// Read once by the constructor, so a change reaches paths made afterwards and leaves existing ones
// as they are. Each value is atomic by itself; a path made while several are being changed may get
// a mix of old and new. The enumerations are stored as int and cast back on reading.
std::atomic<double> s_defaultFlatness{0.6};
std::atomic<double> s_defaultLineWidth{1.0};
std::atomic<double> s_defaultMiterLimit{10.0};
std::atomic<int> s_defaultWindingRule{int(WindingRule::NonZero)};
std::atomic<int> s_defaultLineCap{int(LineCapStyle::Butt)};
std::atomic<int> s_defaultLineJoin{int(LineJoinStyle::Miter)};

// Magic number of four-curve circles: the control-point distance of a quarter
// arc of the unit circle.
constexpr double kQuarterArc = 0.55228474983079339840;

// The smallest flatness used, so a flatness of 0 or less cannot ask for an
// unbounded number of segments.
constexpr double kMinimumFlatness = 1e-4;
constexpr int kMaximumSegmentsPerCurve = 4096;

Point cubicPoint(const Point &p0, const Point &p1, const Point &p2, const Point &p3, double t)
{
    const Point cubic[4] = {p0, p1, p2, p3};
    return cubicPointAt(cubic, t);
}

// Parameters in (0, 1) where one coordinate of a cubic has a derivative of 0.
int cubicExtrema(double p0, double p1, double p2, double p3, double out[2])
{
    // Derivative / 3: a t^2 + b t + c.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    // With b and c as the coefficients of the derivative, the values 0, 1, 1, 0 give a = 0, b =
    // -2, c = 1, so the linear case below yields t = 0.5, where the curve reaches 0.75.
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    int n = 0;
    // The ends are left out because callers already have the end points. At most two calls are
    // made on a way through the function, so out never overflows.
    auto keep = [&](double t) {
        if (t > 0 && t < 1)
            out[n++] = t;
    };
    const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    if (scale == 0)
        return 0;
    // Compared with the largest coefficient, so the test does not depend on the size of the
    // drawing. Dividing by a nearly vanished a would give a useless root; the derivative is
    // treated as linear instead.
    if (std::fabs(a) <= 1e-12 * scale) {
        if (b != 0)
            keep(-c / b);
        return n;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0)
        return 0;
    const double sq = std::sqrt(disc);
    // Numerically stable pair of roots.
    const double q = -0.5 * (b + (b < 0 ? -sq : sq));
    // The two roots are q / a and c / q. Giving the square root the sign of b avoids subtracting
    // nearly equal numbers. When q is 0, both roots are 0 and lie outside the open range anyway.
    keep(q / a);
    if (q != 0)
        keep(c / q);
    return n;
}

// Number of equal parameter steps whose chords stay within the flatness of the curve. The second
// differences of the control points bound the bend: with m = 100 and a flatness of 0.6, 0.75 * 100
// / 0.6 = 125, whose root 11.18 is rounded up to 12. A straight, evenly spaced curve has m = 0 and
// gets one segment.
int segmentsForCurve(const Point &p0, const Point &p1, const Point &p2, const Point &p3,
                     double flatness)
{
    const double ddx1 = p0.x - 2 * p1.x + p2.x, ddy1 = p0.y - 2 * p1.y + p2.y;
    const double ddx2 = p1.x - 2 * p2.x + p3.x, ddy2 = p1.y - 2 * p2.y + p3.y;
    const double m = std::max(std::hypot(ddx1, ddy1), std::hypot(ddx2, ddy2));
    // Infinite or NaN coordinates give no usable count, and converting such a value to int would
    // be undefined.
    if (!std::isfinite(m))
        return 1;
    // |B''| <= 6 m, and a chord over a parameter step h deviates at most
    // h^2 / 8 * |B''| from the curve.
    // A flatness that is not a number counts as the finest one.
    const double tolerance = flatness > kMinimumFlatness ? flatness : kMinimumFlatness;
    const double n = std::ceil(std::sqrt(0.75 * m / tolerance));
    // Limited while still a double: huge curves need more segments than an
    // int holds.
    return static_cast<int>(std::clamp(n, 1.0, double(kMaximumSegmentsPerCurve)));
}

// Crossing contribution of the segment a-b to the winding number at p (a
// horizontal ray towards +x).
int windingOfLine(const Point &a, const Point &b, const Point &p)
{
    // An edge includes its lower end and excludes its upper one, so a ray through a shared vertex
    // does not count the same crossing twice, and horizontal edges count nothing. The cross
    // product tells on which side p lies: for a = (5, 0), b = (5, 10) and p = (0, 5) it is 50, so
    // the edge lies to the right of p and counts +1. A point exactly on the edge gives 0 and no
    // crossing.
    if (a.y <= p.y) {
        if (b.y > p.y) {
            const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            if (cross > 0)
                return 1;
        }
    } else if (b.y <= p.y) {
        const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (cross < 0)
            return -1;
    }
    return 0;
}

} // namespace

// Weights the four points with the cubic Bernstein polynomials, which add up to 1; t = 0 gives
// cubic[0] and t = 1 gives cubic[3].
Point cubicPointAt(const Point cubic[4], double t)
{
    const double s = 1 - t;
    const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    return {a * cubic[0].x + b * cubic[1].x + c * cubic[2].x + d * cubic[3].x,
            a * cubic[0].y + b * cubic[1].y + c * cubic[2].y + d * cubic[3].y};
}

// Splits by repeated linear interpolation (de Casteljau). For the coordinates 0, 0, 1, 1 at t =
// 0.5 the left part is 0, 0, 0.25, 0.5 and the right part 0.5, 0.75, 1, 1. Both parts get the same
// mid value, so they join without a gap. The input is read completely before anything is written,
// so left or right may be the input array itself.
void splitCubicAt(const Point cubic[4], double t, Point left[4], Point right[4])
{
    const double s = 1 - t;
    const Point p0 = cubic[0], p3 = cubic[3];
    const Point l1 = cubic[0] * s + cubic[1] * t;
    const Point r2 = cubic[2] * s + cubic[3] * t;
    const Point m = cubic[1] * s + cubic[2] * t;
    const Point l2 = l1 * s + m * t;
    const Point r1 = m * s + r2 * t;
    const Point mid = l2 * s + r1 * t;
    left[0] = p0;
    left[1] = l1;
    left[2] = l2;
    left[3] = mid;
    right[0] = mid;
    right[1] = r1;
    right[2] = r2;
    right[3] = p3;
}

double BezierPath::defaultFlatness()
{
    return s_defaultFlatness.load();
}
void BezierPath::setDefaultFlatness(double flatness)
{
    s_defaultFlatness.store(flatness);
}
double BezierPath::defaultLineWidth()
{
    return s_defaultLineWidth.load();
}
void BezierPath::setDefaultLineWidth(double width)
{
    s_defaultLineWidth.store(width);
}
double BezierPath::defaultMiterLimit()
{
    return s_defaultMiterLimit.load();
}
void BezierPath::setDefaultMiterLimit(double limit)
{
    s_defaultMiterLimit.store(limit);
}
WindingRule BezierPath::defaultWindingRule()
{
    return WindingRule(s_defaultWindingRule.load());
}
void BezierPath::setDefaultWindingRule(WindingRule rule)
{
    s_defaultWindingRule.store(int(rule));
}
LineCapStyle BezierPath::defaultLineCapStyle()
{
    return LineCapStyle(s_defaultLineCap.load());
}
void BezierPath::setDefaultLineCapStyle(LineCapStyle style)
{
    s_defaultLineCap.store(int(style));
}
LineJoinStyle BezierPath::defaultLineJoinStyle()
{
    return LineJoinStyle(s_defaultLineJoin.load());
}
void BezierPath::setDefaultLineJoinStyle(LineJoinStyle style)
{
    s_defaultLineJoin.store(int(style));
}

BezierPath::BezierPath()
    : m_lineWidth(defaultLineWidth()), m_lineCap(defaultLineCapStyle()),
      m_lineJoin(defaultLineJoinStyle()), m_miterLimit(defaultMiterLimit()),
      m_flatness(defaultFlatness()), m_windingRule(defaultWindingRule())
{
}

BezierPath BezierPath::withRect(const Rect &rect)
{
    BezierPath path;
    path.appendRect(rect);
    return path;
}

BezierPath BezierPath::withOvalInRect(const Rect &rect)
{
    BezierPath path;
    path.appendOvalInRect(rect);
    return path;
}

BezierPath BezierPath::withRoundedRect(const Rect &rect, double xRadius, double yRadius)
{
    BezierPath path;
    path.appendRoundedRect(rect, xRadius, yRadius);
    return path;
}

int BezierPath::pointCount(PathElement kind)
{
    switch (kind) {
    case PathElement::MoveTo:
    case PathElement::LineTo:
        return 1;
    case PathElement::CurveTo:
        return 3;
    case PathElement::ClosePath:
        return 0;
    }
    // Reached only with a value that is none of the enumerators.
    return 0;
}

// The one place where a single element is added. The kind and the index of its first point go in
// together; a close-path has no points, and its index is simply the size of the point list at that
// time. m_lastMoveIndex follows the newest move so that currentPoint() need not search for it
// after a close-path.
void BezierPath::append(PathElement kind, const Point *pts, int count)
{
    m_kinds.push_back(static_cast<uint8_t>(kind));
    m_pointIndex.push_back(static_cast<uint32_t>(m_points.size()));
    m_points.insert(m_points.end(), pts, pts + count);
    if (kind == PathElement::MoveTo)
        m_lastMoveIndex = static_cast<int>(m_kinds.size()) - 1;
}

// Lines and curves call this first. After a close-path it adds an explicit move to the start of
// the closed subpath, so that each subpath with drawing elements begins with its own move;
// containsPoint() and the reversal rely on that. On an empty path it throws, before anything has
// been added.
void BezierPath::ensureMoveAfterClose()
{
    if (m_kinds.empty())
        throw Exception(GenericException, QStringLiteral("No current point for line"));
    if (m_kinds.back() == uint8_t(PathElement::ClosePath)) {
        const Point start = currentPoint();
        append(PathElement::MoveTo, &start, 1);
    }
}

void BezierPath::moveTo(const Point &p)
{
    append(PathElement::MoveTo, &p, 1);
}

void BezierPath::lineTo(const Point &p)
{
    ensureMoveAfterClose();
    append(PathElement::LineTo, &p, 1);
}

void BezierPath::curveTo(const Point &end, const Point &control1, const Point &control2)
{
    ensureMoveAfterClose();
    const Point pts[3] = {control1, control2, end};
    // Stored in drawing order, controls first and end point last, unlike the order of the
    // parameters. Code that reads a curve takes pts[2] as its end.
    append(PathElement::CurveTo, pts, 3);
}

bool BezierPath::closePath()
{
    if (m_kinds.empty())
        return false;
    append(PathElement::ClosePath, nullptr, 0);
    return true;
}

void BezierPath::removeAllPoints()
{
    m_kinds.clear();
    m_pointIndex.clear();
    m_points.clear();
    // Must go back to -1 along with the vectors, or currentPoint() could index an element that is
    // gone. The drawing attributes stay.
    m_lastMoveIndex = -1;
}

// The counts are additional to what the path already holds, not totals; negative ones count as 0.
void BezierPath::reserve(int elements, int points)
{
    m_kinds.reserve(m_kinds.size() + std::size_t(std::max(elements, 0)));
    m_pointIndex.reserve(m_pointIndex.size() + std::size_t(std::max(elements, 0)));
    m_points.reserve(m_points.size() + std::size_t(std::max(points, 0)));
}

void BezierPath::appendRect(const Rect &rect)
{
    // Rectangles are the most common outline of a document.
    reserve(5, 4);
    moveTo({rect.minX(), rect.minY()});
    lineTo({rect.maxX(), rect.minY()});
    lineTo({rect.maxX(), rect.maxY()});
    lineTo({rect.minX(), rect.maxY()});
    // The closing element draws the fourth side, which is why five elements need only four points.
    closePath();
}

void BezierPath::appendOvalInRect(const Rect &rect)
{
    const double rx = rect.width() * 0.5, ry = rect.height() * 0.5;
    const double cx = rect.midX(), cy = rect.midY();
    // The control distance of the unit circle is scaled by each radius separately, which turns the
    // circle into an ellipse. A width of 200 gives rx = 100 and kx of about 55.23. The four
    // quarters start and end at the middle of the maxX side.
    const double kx = rx * kQuarterArc, ky = ry * kQuarterArc;
    moveTo({cx + rx, cy});
    curveTo({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
    curveTo({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
    curveTo({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
    curveTo({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
    closePath();
}

void BezierPath::appendRoundedRect(const Rect &rect, double xRadius, double yRadius)
{
    const Rect r = rect.standardized();
    // A radius is limited to half the side, so opposite corners never overlap: a width of 100 with
    // a radius of 80 uses 50, and the straight pieces along that side shrink to length 0. The
    // clamp needs an upper limit of at least 0, hence the standardized rectangle.
    const double rx = std::clamp(xRadius, 0.0, r.width() * 0.5);
    const double ry = std::clamp(yRadius, 0.0, r.height() * 0.5);
    if (rx <= 0 || ry <= 0) {
        appendRect(r);
        return;
    }
    // Here the control distance is measured from the corner, not from the start of the arc: a
    // radius of 10 puts the control point 10 * (1 - 0.5523), about 4.48, away from the corner.
    const double kx = rx * (1 - kQuarterArc), ky = ry * (1 - kQuarterArc);
    const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    moveTo({x0 + rx, y0});
    lineTo({x1 - rx, y0});
    curveTo({x1, y0 + ry}, {x1 - kx, y0}, {x1, y0 + ky});
    lineTo({x1, y1 - ry});
    curveTo({x1 - rx, y1}, {x1, y1 - ky}, {x1 - kx, y1});
    lineTo({x0 + rx, y1});
    curveTo({x0, y1 - ry}, {x0 + kx, y1}, {x0, y1 - ky});
    lineTo({x0, y0 + ry});
    curveTo({x0 + rx, y0}, {x0, y0 + ky}, {x0 + kx, y0});
    closePath();
}

void BezierPath::appendPoints(std::span<const Point> points)
{
    for (size_t i = 0; i < points.size(); ++i) {
        // On a path that already has elements the first point is joined by a line and does not
        // start a new subpath.
        if (i == 0 && isEmpty())
            moveTo(points[i]);
        else
            lineTo(points[i]);
    }
}

// Adds an arc as cubic curves, with the angles in degrees. An existing path is first joined to the
// start of the arc by a line. Values that are not finite leave the path unchanged.
void BezierPath::appendArc(const Point &center, double radius, double startAngle, double endAngle,
                           bool clockwise)
{
    if (!std::isfinite(startAngle) || !std::isfinite(endAngle) || !std::isfinite(radius))
        return;
    double sweep;
    const double raw = endAngle - startAngle;
    // A difference of 360 or more draws exactly one full turn. Otherwise adding 360 before fmod
    // keeps its argument positive: counterclockwise from 350 to 10 gives 20, and clockwise from 10
    // to 350 gives -20. Equal angles give 0, so just the start point is reached.
    if (std::fabs(raw) >= 360) {
        sweep = clockwise ? -360 : 360;
    } else if (clockwise) {
        sweep = -std::fmod(startAngle - endAngle + 360.0, 360.0);
    } else {
        sweep = std::fmod(endAngle - startAngle + 360.0, 360.0);
    }
    const double a0 = startAngle * std::numbers::pi / 180;
    const Point start{center.x + radius * std::cos(a0), center.y + radius * std::sin(a0)};
    if (isEmpty())
        moveTo(start);
    else if (!equalPoints(currentPoint(), start, 1e-9) ||
             m_kinds.back() == uint8_t(PathElement::ClosePath))
        lineTo(start);
    if (sweep == 0)
        return;
    // Each curve covers at most a quarter turn, where a cubic follows a circle closely: 270
    // degrees take 3 pieces, 20 degrees take 1. The small subtraction keeps a rounding error just
    // above a multiple of 90 from adding a piece.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 90 - 1e-9)));
    const double step = sweep / pieces * std::numbers::pi / 180;
    // Control distance for an arc of angle step on the unit circle; for 90 degrees it is about
    // 0.5523, the value of kQuarterArc. A clockwise step makes it negative, which turns the
    // control points to the other side without a separate case.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = a0;
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        const Point p1{center.x + radius * (ca - k * sa), center.y + radius * (sa + k * ca)};
        const Point p2{center.x + radius * (cb + k * sb), center.y + radius * (sb - k * cb)};
        const Point p3{center.x + radius * cb, center.y + radius * sb};
        curveTo(p3, p1, p2);
        a = b;
    }
}

// Rounds the corner at point1 between the line from the current point and the line to point2. From
// (0, 0) with point1 (10, 0), point2 (10, 10) and radius 5, the tangent distance is 5, the centre
// (5, 5), and the arc runs from (5, 0) at -90 degrees to (10, 5) at 0 degrees, counterclockwise.
void BezierPath::appendArcFromPoint(const Point &point1, const Point &point2, double radius)
{
    if (isEmpty())
        throw Exception(GenericException, QStringLiteral("No current point for arc"));
    const Point p0 = currentPoint();
    const Point u0 = p0 - point1, v0 = point2 - point1;
    const double lu = std::hypot(u0.x, u0.y), lv = std::hypot(v0.x, v0.y);
    const double cross = u0.x * v0.y - u0.y * v0.x;
    // Without a corner there is no tangent circle. The cross product is compared with the product
    // of the lengths, so the test depends on the angle alone, and lines that run straight on or
    // double back count as parallel. The divisions below rely on this exit.
    if (radius <= 0 || lu == 0 || lv == 0 || std::fabs(cross) <= 1e-12 * lu * lv) {
        lineTo(point1);
        return;
    }
    const Point u = u0 / lu, v = v0 / lv;
    // Rounding can push the product of two unit vectors slightly past 1, for which acos gives NaN.
    const double cosTheta = std::clamp(u.x * v.x + u.y * v.y, -1.0, 1.0);
    const double theta = std::acos(cosTheta); // angle at point1 between the two lines
    const double tangentDistance = radius / std::tan(theta / 2);
    const Point t1 = point1 + u * tangentDistance;
    const Point bisector = u + v;
    const double lb = std::hypot(bisector.x, bisector.y);
    const Point center = point1 + bisector / lb * (radius / std::sin(theta / 2));
    lineTo(t1);
    const Point t2 = point1 + v * tangentDistance;
    const double a1 = std::atan2(t1.y - center.y, t1.x - center.x) * 180 / std::numbers::pi;
    const double a2 = std::atan2(t2.y - center.y, t2.x - center.x) * 180 / std::numbers::pi;
    // Turning right (clockwise in y-up space) when the direction of travel
    // p0 -> point1 -> point2 bends to the right.
    const Point d1 = point1 - p0;
    const bool clockwise = (d1.x * v0.y - d1.y * v0.x) < 0;
    appendArc(center, radius, a1, a2, clockwise);
}

// Adds the elements of the other path and keeps this path's own attributes. Indexes are shifted by
// what was here before: behind a rectangle of 5 elements and 4 points, the other path's element 0
// becomes 5 and its point 0 becomes 4. Both bases must therefore be taken before anything is
// added.
void BezierPath::appendPath(const BezierPath &other)
{
    const int base = static_cast<int>(m_points.size());
    const int elementBase = elementCount();
    for (int i = 0; i < other.elementCount(); ++i) {
        m_kinds.push_back(other.m_kinds[i]);
        m_pointIndex.push_back(other.m_pointIndex[i] + base);
    }
    m_points.insert(m_points.end(), other.m_points.begin(), other.m_points.end());
    if (other.m_lastMoveIndex >= 0)
        m_lastMoveIndex = elementBase + other.m_lastMoveIndex;
}

// The index must be that of an existing element; it is not checked. When points is given, it needs
// room for pointCount() points, up to three for a curve.
PathElement BezierPath::elementAt(int index, Point *points) const
{
    const auto kind = static_cast<PathElement>(m_kinds[index]);
    if (points) {
        const int n = pointCount(kind);
        const Point *src = m_points.data() + m_pointIndex[index];
        // At most three points: copied in place rather than by a library
        // call, since every drawn path comes through here element by element.
        for (int i = 0; i < n; ++i)
            points[i] = src[i];
    }
    return kind;
}

// Overwrites the points of one element in place, reading as many as its kind has, so kinds and
// indexes stay valid. An index out of range or a null pointer changes nothing.
void BezierPath::setAssociatedPoints(const Point *points, int index)
{
    if (index < 0 || index >= elementCount() || !points)
        return;
    const int n = pointCount(elementAt(index));
    std::copy(points, points + n, m_points.begin() + m_pointIndex[index]);
}

// Searches backwards for the move that starts the element's subpath. An index past the end counts
// as the last element; a negative index or an empty path gives -1.
int BezierPath::moveToIndexForElement(int index) const
{
    if (index >= elementCount())
        index = elementCount() - 1;
    for (int i = index; i >= 0; --i) {
        if (m_kinds[i] == uint8_t(PathElement::MoveTo))
            return i;
    }
    return -1;
}

Point BezierPath::endPointOfElement(int index) const
{
    const auto kind = elementAt(index);
    switch (kind) {
    case PathElement::MoveTo:
    case PathElement::LineTo:
        return m_points[m_pointIndex[index]];
    case PathElement::CurveTo:
        return m_points[m_pointIndex[index] + 2];
    // A close-path has no points of its own: it ends where its subpath began.
    case PathElement::ClosePath: {
        const int move = moveToIndexForElement(index);
        return move >= 0 ? m_points[m_pointIndex[move]] : ZeroPoint;
    }
    }
    return ZeroPoint;
}

Point BezierPath::currentPoint() const
{
    if (m_kinds.empty())
        return ZeroPoint;
    const int last = elementCount() - 1;
    if (m_kinds[last] == uint8_t(PathElement::ClosePath))
        return m_lastMoveIndex >= 0 ? m_points[m_pointIndex[m_lastMoveIndex]] : ZeroPoint;
    return endPointOfElement(last);
}

// Box of all stored points, control points included. A cubic stays within the hull of its four
// points, so the path cannot leave this box, though the box may be larger than bounds().
Rect BezierPath::controlPointBounds() const
{
    if (m_points.empty())
        return ZeroRect;
    double x0 = m_points[0].x, x1 = x0, y0 = m_points[0].y, y1 = y0;
    for (const Point &p : m_points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect BezierPath::bounds() const
{
    if (m_points.empty())
        return ZeroRect;
    // The first point added replaces all four infinities, and the check above makes sure that
    // there is one.
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    auto add = [&](const Point &p) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    // Without curves every point is the end point of a move or a line, and
    // the points are kept in the order of their elements: they are taken in
    // that order (the first of equal extremes, a -0 or a +0, stays), as the
    // walk over the elements takes them. Outlines of frames and pages are
    // nearly all such, and their bounds are asked at every move.
    if (std::find(m_kinds.begin(), m_kinds.end(), uint8_t(PathElement::CurveTo)) == m_kinds.end()) {
        for (const Point &p : m_points)
            add(p);
        return {x0, y0, x1 - x0, y1 - y0};
    }
    Point current;
    const int n = elementCount();
    for (int i = 0; i < n; ++i) {
        const Point *pts = m_points.data() + m_pointIndex[i];
        switch (elementAt(i)) {
        case PathElement::MoveTo:
        case PathElement::LineTo:
            add(pts[0]);
            current = pts[0];
            break;
        case PathElement::CurveTo: {
            add(pts[2]);
            // Only a control point outside the box of the end points can
            // push the curve further out.
            const bool inside = [&] {
                for (int k = 0; k < 2; ++k) {
                    if (pts[k].x < std::min(current.x, pts[2].x) ||
                        pts[k].x > std::max(current.x, pts[2].x) ||
                        pts[k].y < std::min(current.y, pts[2].y) ||
                        pts[k].y > std::max(current.y, pts[2].y))
                        return false;
                }
                return true;
            }();
            if (!inside) {
                double ts[2];
                // Each axis is solved separately, but the whole curve point is added. Its other
                // coordinate lies on the curve too, so the box never grows beyond the path.
                int count = cubicExtrema(current.x, pts[0].x, pts[1].x, pts[2].x, ts);
                for (int k = 0; k < count; ++k)
                    add(cubicPoint(current, pts[0], pts[1], pts[2], ts[k]));
                count = cubicExtrema(current.y, pts[0].y, pts[1].y, pts[2].y, ts);
                for (int k = 0; k < count; ++k)
                    add(cubicPoint(current, pts[0], pts[1], pts[2], ts[k]));
            }
            current = pts[2];
            break;
        }
        case PathElement::ClosePath:
            current = endPointOfElement(i);
            break;
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Sums the signed crossings of a ray from p towards +x with each edge, then applies the winding
// rule. The box check comes first because it rejects far points without walking the elements.
bool BezierPath::containsPoint(const Point &p) const
{
    if (m_kinds.empty() || !controlPointBounds().containsPoint(p))
        return false;
    int winding = 0;
    Point current, start;
    // True while a subpath has not been closed. Such a subpath is closed for the test by a
    // straight edge back to its start, both at the next move and after the last element; otherwise
    // the crossings would not balance.
    bool open = false;
    // Fixed, so hit-testing does not change with the path's own flatness.
    const double flatness = 0.01;
    const int n = elementCount();
    for (int i = 0; i < n; ++i) {
        const Point *pts = m_points.data() + m_pointIndex[i];
        switch (elementAt(i)) {
        case PathElement::MoveTo:
            if (open)
                winding += windingOfLine(current, start, p);
            current = start = pts[0];
            open = true;
            break;
        case PathElement::LineTo:
            winding += windingOfLine(current, pts[0], p);
            current = pts[0];
            break;
        case PathElement::CurveTo: {
            const double ymin = std::min({current.y, pts[0].y, pts[1].y, pts[2].y});
            const double ymax = std::max({current.y, pts[0].y, pts[1].y, pts[2].y});
            const double xmax = std::max({current.x, pts[0].x, pts[1].x, pts[2].x});
            // Above, below or to the right of all four points the curve and its chord count the
            // same, so flattening is saved for the points that need it.
            if (p.y < ymin || p.y > ymax || p.x > xmax) {
                // The curve cannot cross the ray beyond what its chord does.
                winding += windingOfLine(current, pts[2], p);
            } else {
                const int segments = segmentsForCurve(current, pts[0], pts[1], pts[2], flatness);
                Point a = current;
                for (int k = 1; k <= segments; ++k) {
                    // The last chord ends at the stored end point and not at a computed one, so
                    // the next edge starts exactly where this one stops.
                    const Point b = k == segments ? pts[2]
                                                  : cubicPoint(current, pts[0], pts[1], pts[2],
                                                               double(k) / segments);
                    winding += windingOfLine(a, b, p);
                    a = b;
                }
            }
            current = pts[2];
            break;
        }
        case PathElement::ClosePath:
            winding += windingOfLine(current, start, p);
            current = start;
            open = false;
            break;
        }
    }
    if (open)
        winding += windingOfLine(current, start, p);
    // Two nested rectangles drawn in the same direction give a winding number of 2 in the inner
    // one: inside under the non-zero rule, outside under even-odd. The bit test works for negative
    // odd numbers as well.
    return m_windingRule == WindingRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
}

// Returns a copy in which each curve is replaced by lines; moves, lines and close-paths are
// carried over. The flatness argument decides the number of lines, while the result keeps this
// path's own flatness attribute.
BezierPath BezierPath::bezierPathByFlatteningPath(double flatness) const
{
    BezierPath result;
    result.copyAttributesFrom(*this);
    Point current;
    const int n = elementCount();
    result.m_kinds.reserve(m_kinds.size());
    result.m_points.reserve(m_points.size());
    for (int i = 0; i < n; ++i) {
        const Point *pts = m_points.data() + m_pointIndex[i];
        switch (elementAt(i)) {
        case PathElement::MoveTo:
            result.moveTo(pts[0]);
            current = pts[0];
            break;
        case PathElement::LineTo:
            result.lineTo(pts[0]);
            current = pts[0];
            break;
        case PathElement::CurveTo: {
            const int segments = segmentsForCurve(current, pts[0], pts[1], pts[2], flatness);
            // Starts at 1 because the result already stands at the start of the curve. Four
            // segments give three computed points, then the exact end point.
            for (int k = 1; k < segments; ++k)
                result.lineTo(cubicPoint(current, pts[0], pts[1], pts[2], double(k) / segments));
            result.lineTo(pts[2]);
            current = pts[2];
            break;
        }
        case PathElement::ClosePath:
            result.closePath();
            current = result.currentPoint();
            break;
        }
    }
    return result;
}

BezierPath BezierPath::bezierPathByReversingPath() const
{
    BezierPath result;
    result.copyAttributesFrom(*this);
    const int n = elementCount();
    // Subpaths from the last to the first.
    int end = n;
    while (end > 0) {
        int begin = moveToIndexForElement(end - 1);
        if (begin < 0)
            begin = 0;
        // Elements [begin, end): a move-to, drawing elements, maybe close-paths.
        bool closed = false;
        // Close-paths at the end of the subpath are skipped here and replaced by a single one at
        // the end of the reversed subpath. Move A, line B, line C, close becomes move C, line B,
        // line A, close.
        int last = end - 1;
        while (last > begin && elementAt(last) == PathElement::ClosePath) {
            closed = true;
            --last;
        }
        result.moveTo(endPointOfElement(last));
        for (int i = last; i > begin; --i) {
            const Point *pts = m_points.data() + m_pointIndex[i];
            // Drawn backwards, an element ends where it used to begin, which is the end point of
            // the element before it. A curve also swaps its two control points.
            const Point previous = endPointOfElement(i - 1);
            switch (elementAt(i)) {
            case PathElement::LineTo:
                result.lineTo(previous);
                break;
            case PathElement::CurveTo:
                result.curveTo(previous, pts[1], pts[0]);
                break;
            case PathElement::MoveTo:
            case PathElement::ClosePath:
                // A close-path inside the run: the segment back to the start.
                result.lineTo(previous);
                break;
            }
        }
        if (closed)
            result.closePath();
        end = begin;
    }
    return result;
}

// Mapping the stored points is enough: an affine map of a cubic's control points gives exactly the
// mapped curve. Line width and dash pattern are not scaled.
void BezierPath::transformUsingAffineTransform(const AffineTransform &transform)
{
    for (Point &p : m_points)
        p = transform.transformPoint(p);
}

BezierPath BezierPath::transformed(const AffineTransform &transform) const
{
    BezierPath result = *this;
    result.transformUsingAffineTransform(transform);
    return result;
}

void BezierPath::setLineDash(std::vector<double> pattern, double phase)
{
    m_dashPattern = std::move(pattern);
    m_dashPhase = phase;
}

// Copies the drawing attributes and leaves the elements alone. Flattening and reversing start from
// an empty path and depend on this, so a new attribute has to be added here too, or their results
// would fall back to the default.
void BezierPath::copyAttributesFrom(const BezierPath &other)
{
    m_lineWidth = other.m_lineWidth;
    m_lineCap = other.m_lineCap;
    m_lineJoin = other.m_lineJoin;
    m_miterLimit = other.m_miterLimit;
    m_flatness = other.m_flatness;
    m_windingRule = other.m_windingRule;
    m_dashPattern = other.m_dashPattern;
    m_dashPhase = other.m_dashPhase;
}

} // namespace platform
