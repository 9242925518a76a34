/*
 * Computes lengths, angles, intersections, Bézier points and rectangle layouts with free functions
 * that keep no state between calls. The longest path is QORNearestPointOnCurve: it turns the
 * search into the roots of a degree-5 Bézier curve, findRoots halves that curve with QORBezier
 * until each piece yields at most one root, and the candidates are compared with both curve ends.
 * The functions that take a point index share the numbering of QORGetPointOfRect, so a change
 * there must reach the tables in QOROppositePointIndex and QORMovePointTo as well.
 */
#include "Categories/GeometryExtensions.h"

#include <algorithm>
#include <cmath>
#include <limits>

using platform::Point;
using platform::Rect;
using platform::Size;

// An ordinary finite point that stands for "no intersection"; callers of QORPointIntersection2
// have to compare with it before they use the result.
const Point QORNotFoundPoint{-10000000.2, -999999.6};

namespace {

float singleLength(double dx, double dy)
{
    // Differences and result are rounded to float, so lengths carry about 7 significant digits
    // although callers receive doubles.
    return std::hypot(static_cast<float>(dx), static_cast<float>(dy));
}

} // namespace

// Expects 0 to 360 degrees. Each limit belongs to the lower step, so 22.5 gives 0 and 23 gives 45;
// past 337.5 the circle closes and the answer is 0 again.
double QORSnapAngleToStandardAngles(double degrees)
{
    if (degrees <= 22.5)
        return 0;
    if (degrees <= 67.5)
        return 45;
    if (degrees <= 112.5)
        return 90;
    if (degrees <= 157.5)
        return 135;
    if (degrees <= 202.5)
        return 180;
    if (degrees <= 247.5)
        return 225;
    if (degrees <= 292.5)
        return 270;
    if (degrees <= 337.5)
        return 315;
    return 0;
}

double QORSlope(Point a, Point b)
{
    // Radians from -π to π, with float precision; two equal points give 0.
    return std::atan2(static_cast<float>(b.y - a.y), static_cast<float>(b.x - a.x));
}

double QORLineLength(Point a, Point b)
{
    return singleLength(b.x - a.x, b.y - a.y);
}

double QORRelPoint(Point p, Point a, Point b)
{
    // A ratio of distances, not a projection, so it has no sign: for a (0,0), b (10,0) and p
    // (-5,0) it is 0.5.
    const double ab = singleLength(b.x - a.x, b.y - a.y);
    if (ab == 0)
        return 0;
    const double pa = singleLength(p.x - a.x, p.y - a.y);
    return pa / ab;
}

Point QORBisectLine(Point a, Point b)
{
    return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

Point QORInterpolate(Point a, Point b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double QORSquaredLength(Point v)
{
    return v.x * v.x + v.y * v.y;
}

Point QORDiffPoint(Point a, Point b)
{
    return {a.x - b.x, a.y - b.y};
}

double QORDiffPointSquaredLength(Point a, Point b)
{
    return QORSquaredLength(QORDiffPoint(a, b));
}

Point QORSumPoint(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y};
}

double QORDotProduct(Point a, Point b)
{
    return a.x * b.x + a.y * b.y;
}

double QORAngleBetween(Point a, Point b, Point c)
{
    // The turn at b in radians. The difference is not wrapped, so it can lie anywhere between -2π
    // and 2π.
    return QORSlope(a, b) - QORSlope(b, c);
}

// Both lines are endless, and r is the position of the crossing along a1-a2. For (0,0)-(10,0) and
// (5,-5)-(5,5), d is 100 and r is 0.5, which gives (5,0). The lines must not be parallel, because
// d is then 0.
Point QORPointIntersection(Point a1, Point a2, Point b1, Point b2)
{
    const double d = (a2.x - a1.x) * (b2.y - b1.y) - (a2.y - a1.y) * (b2.x - b1.x);
    const double r = ((a1.y - b1.y) * (b2.x - b1.x) - (a1.x - b1.x) * (b2.y - b1.y)) / d;
    return {a1.x + r * (a2.x - a1.x), a1.y + r * (a2.y - a1.y)};
}

Point QORPointIntersection2(Point a1, Point a2, Point b1, Point b2)
{
    const double d = (a2.x - a1.x) * (b2.y - b1.y) - (a2.y - a1.y) * (b2.x - b1.x);
    if (d == 0)
        return QORNotFoundPoint;
    const double r = ((a1.y - b1.y) * (b2.x - b1.x) - (a1.x - b1.x) * (b2.y - b1.y)) / d;
    // r from 0 to 1 means the crossing lies between a1 and a2; b1-b2 is still taken as an endless
    // line.
    if (r < 0 || r > 1)
        return QORNotFoundPoint;
    return {a1.x + r * (a2.x - a1.x), a1.y + r * (a2.y - a1.y)};
}

Point QORNearestPointOnLine(Point p, Point a, Point b)
{
    const double length = singleLength(b.x - a.x, b.y - a.y);
    // Written as a negation so that a NaN length ends here too.
    if (!(length > 0))
        return a;
    // The foot of the perpendicular from p as a fraction of a-b; the tests below hold it within
    // the segment. For a (0,0), b (10,0) and p (3,4), t is 30 / 100 = 0.3 and the result (3,0).
    const double t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (length * length);
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

Point QORCenterOfCircleFromThreePoints(Point p1, Point p2, Point p3)
{
    // Setting the squared distances from the centre to the three points equal leaves two linear
    // equations, solved here by determinants. D is four times the signed area of the triangle, so
    // the points must not lie on one line.
    const double A = QORSquaredLength(p2) - QORSquaredLength(p1);
    const double B = QORSquaredLength(p3) - QORSquaredLength(p1);
    const double D = 2 * ((p2.x - p1.x) * (p3.y - p1.y) - (p3.x - p1.x) * (p2.y - p1.y));
    return {(A * (p3.y - p1.y) - B * (p2.y - p1.y)) / D,
            (B * (p2.x - p1.x) - A * (p3.x - p1.x)) / D};
}

// De Casteljau's scheme: each row of the table blends neighbours of the row above, and the last
// row holds the point at t. left and right may be null; otherwise each needs room for degree + 1
// points and receives the control points of the curve before and after t. With a bad degree or
// null controlPoints they stay untouched.
Point QORBezier(const Point *controlPoints, int degree, Point *left, Point *right, double t)
{
    if (degree < 0 || degree > 5 || !controlPoints)
        return {};
    // Sized for degree 5; raising the limit above means enlarging this too.
    Point table[6][6];
    for (int j = 0; j <= degree; ++j)
        table[0][j] = controlPoints[j];
    for (int r = 1; r <= degree; ++r) {
        for (int j = 0; j <= degree - r; ++j) {
            table[r][j] = {(1 - t) * table[r - 1][j].x + t * table[r - 1][j + 1].x,
                           (1 - t) * table[r - 1][j].y + t * table[r - 1][j + 1].y};
        }
    }
    if (left) {
        for (int r = 0; r <= degree; ++r)
            left[r] = table[r][0];
    }
    if (right) {
        // The last entries of the rows, taken from the bottom up, so that this piece starts at the
        // point for t and ends at the last control point.
        for (int r = 0; r <= degree; ++r)
            right[r] = table[degree - r][r];
    }
    return table[degree][0];
}

double QORBezierSlope(const Point v[4], double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // The coordinate written as a·t³ + b·t² + c·t + v0 and differentiated. If v[0] and v[1]
    // coincide, both derivatives are 0 at t = 0 and the angle comes out as 0.
    auto derivative = [t](double v0, double v1, double v2, double v3) {
        const double c = 3 * (v1 - v0);
        const double b = 3 * (v2 - v1) - c;
        const double a = v3 - v0 - c - b;
        return 3 * a * t * t + 2 * b * t + c;
    };
    return std::atan2(derivative(v[0].y, v[1].y, v[2].y, v[3].y),
                      derivative(v[0].x, v[1].x, v[2].x, v[3].x));
}

namespace {

constexpr int kMaximumRootDepth = 64;

// The equation (B(t) - p) . B'(t) = 0 as a degree-5 Bézier curve in (t, value).
void convertToBezierForm(Point p, const Point v[4], Point w[6])
{
    // Factors for multiplying Bernstein polynomials of degree 2 and 3: z[j][i] is C(2,j)·C(3,i) /
    // C(5,i+j), for example 1·3 / 5 = 0.6 for z[0][1].
    static const double z[3][4] = {
        {1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};
    Point c[4], d[3];
    for (int i = 0; i < 4; ++i)
        c[i] = v[i] - p;
    // Control points of the derivative, a curve of degree 2.
    for (int i = 0; i < 3; ++i)
        d[i] = (v[i + 1] - v[i]) * 3.0;
    double cd[3][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            cd[i][j] = d[i].x * c[j].x + d[i].y * c[j].y;
    }
    // Evenly spaced x values make the x of this curve equal to its parameter, so an x found later
    // is directly a t of the cubic.
    for (int k = 0; k <= 5; ++k)
        w[k] = {k / 5.0, 0.0};
    for (int k = 0; k <= 5; ++k) {
        // These bounds keep i within 0 to 3 and j = k - i within 0 to 2; for k = 4, i runs from 2
        // to 3.
        const int lb = std::max(0, k - 2);
        const int ub = std::min(k, 3);
        for (int i = lb; i <= ub; ++i) {
            const int j = k - i;
            w[i + j].y += cd[j][i] * z[j][i];
        }
    }
}

// A Bézier curve crosses the axis at most as often as its control values change sign, so 0 rules
// out a crossing. Zero counts as positive; a root right at an end of the cubic may go uncounted,
// but QORNearestPointOnCurve tests both ends itself.
int signChanges(const Point w[6])
{
    int changes = 0;
    bool previousNegative = w[0].y < 0;
    for (int i = 1; i <= 5; ++i) {
        const bool negative = w[i].y < 0;
        if (negative != previousNegative)
            ++changes;
        previousNegative = negative;
    }
    return changes;
}

// Must be called only after exactly one sign change: the end values then have different signs, so
// a, a divisor below, is not 0. The order of the && in findRoots ensures this.
bool flatEnough(const Point w[6])
{
    const double a = w[0].y - w[5].y;
    const double b = w[5].x - w[0].x;
    const double c = w[0].x * w[5].y - w[5].x * w[0].y;
    const double ab2 = a * a + b * b;
    double above = 0, below = 0;
    for (int i = 1; i < 5; ++i) {
        const double d = a * w[i].x + b * w[i].y + c;
        double s = d * d / ab2;
        if (d < 0)
            s = -s;
        above = std::max(above, s);
        below = std::min(below, s);
    }
    const double i1 = (above + c) / -a;
    const double i2 = (below + c) / -a;
    const double error = 0.5 * (std::max(i1, i2) - std::min(i1, i2));
    // Between 0.5 and 1 doubles are 2^-53 apart, so there this limit is met only when i1 and i2
    // round to the same value.
    return error < std::ldexp(1.0, -65);
}

// The roots of the degree-5 curve w in t, in order; at most 5 per level.
int findRoots(const Point w[6], double *roots, int depth)
{
    const int changes = signChanges(w);
    if (changes == 0)
        return 0;
    // Past the depth limit the interval is far below double precision: take
    // its middle, however many sign changes rounding noise shows.
    if (depth >= kMaximumRootDepth) {
        roots[0] = (w[0].x + w[5].x) / 2;
        return 1;
    }
    if (changes == 1 && flatEnough(w)) {
        // x-axis intercept of the chord w0-w5.
        const double dx = w[5].x - w[0].x, dy = w[5].y - w[0].y;
        // From (0.2,-1) to (0.4,1) this gives 0.2 + 1 · 0.2 / 2 = 0.3.
        roots[0] = dy != 0 ? w[0].x - w[0].y * dx / dy : (w[0].x + w[5].x) / 2;
        return 1;
    }
    Point left[6], right[6];
    // Both halves keep the x values of the whole curve, so their roots need no rescaling.
    QORBezier(w, 5, left, right, 0.5);
    double leftRoots[5], rightRoots[5];
    const int nl = std::min(5, findRoots(left, leftRoots, depth + 1));
    const int nr = std::min(5, findRoots(right, rightRoots, depth + 1));
    int n = 0;
    // Taking the left half first keeps the roots ascending, and the limit on n protects the five
    // entries the caller provides.
    for (int i = 0; i < nl && n < 5; ++i)
        roots[n++] = leftRoots[i];
    for (int i = 0; i < nr && n < 5; ++i)
        roots[n++] = rightRoots[i];
    return n;
}

} // namespace

// The nearest point is either an end of the curve or a place where the line to p is perpendicular
// to the tangent, so only v[0], the roots and v[3] compete. The strict comparisons let the earlier
// candidate win a tie. t may be null.
Point QORNearestPointOnCurve(Point p, const Point v[4], double *t)
{
    Point w[6];
    convertToBezierForm(p, v, w);
    double roots[5];
    const int n = findRoots(w, roots, 0);
    double best = 0;
    double bestDistance = QORDiffPointSquaredLength(p, v[0]);
    for (int i = 0; i < n; ++i) {
        const Point q = QORBezier(v, 3, nullptr, nullptr, roots[i]);
        const double d = QORDiffPointSquaredLength(p, q);
        if (d < bestDistance) {
            bestDistance = d;
            best = roots[i];
        }
    }
    if (QORDiffPointSquaredLength(p, v[3]) < bestDistance)
        best = 1;
    if (t)
        *t = best;
    return QORBezier(v, 3, nullptr, nullptr, best);
}

Rect QORMakeRectFromPoint(Point p)
{
    return {p.x, p.y, 0, 0};
}

Rect QORRectWithSizeAndOriginAtCenter(Size s)
{
    return {-s.width / 2, -s.height / 2, s.width, s.height};
}

Rect QORMakeRectFromTwoPoints(Point a, Point b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Rect QORNormalizedRect(Rect r)
{
    return r.standardized();
}

// Indices 0 to 3 are the edge middles at min y, min x, max y and max x; 4 to 7 are the corners,
// from min x, min y by way of max x, min y around to min x, max y; 8 is the centre. Other values
// give the origin.
Point QORGetPointOfRect(unsigned index, Rect r)
{
    switch (index) {
    case 0:
        return {r.minX() + r.width() / 2, r.minY()};
    case 1:
        return {r.minX(), r.minY() + r.height() / 2};
    case 2:
        return {r.minX() + r.width() / 2, r.maxY()};
    case 3:
        return {r.maxX(), r.minY() + r.height() / 2};
    case 4:
        return {r.minX(), r.minY()};
    case 5:
        return {r.maxX(), r.minY()};
    case 6:
        return {r.maxX(), r.maxY()};
    case 7:
        return {r.minX(), r.maxY()};
    case 8:
        return {r.minX() + r.width() / 2, r.minY() + r.height() / 2};
    default:
        return r.origin;
    }
}

bool QORIsCorner(unsigned index)
{
    // Clearing the two low bits leaves 4 just for 4 to 7: 6 becomes 4, while 8 stays 8.
    return (index & ~3u) == 4;
}

unsigned QOROppositePointIndex(unsigned index)
{
    static const unsigned opposite[9] = {2, 3, 0, 1, 6, 7, 4, 5, 8};
    // An index out of range gives ~0u, for which QORGetPointOfRect answers with the origin.
    return index <= 8 ? opposite[index] : ~0u;
}

Point QOROppositePoint(unsigned index, Rect r)
{
    return QORGetPointOfRect(QOROppositePointIndex(index), r);
}

// Drags one point of the rectangle while the opposite side stays put, and returns the index the
// dragged point has afterwards; a caller that goes on dragging must continue with that one.
// Pulling index 3 of (0,0,10,10) to x = -5 gives (-5,0,5,10) and index 1. An edge middle follows p
// on one axis only.
unsigned QORMovePointTo(Rect *rect, unsigned index, Point p)
{
    if (!rect || index > 8)
        return index;
    Rect r = *rect;
    if (index == 8) {
        *rect = QORCenterOnPoint(p, r);
        return 8;
    }
    // Read before r changes, since the new sizes are measured from the old far edges.
    const double minX = r.minX(), minY = r.minY(), maxX = r.maxX(), maxY = r.maxY();
    const bool movesMinX = index == 1 || index == 4 || index == 7;
    const bool movesMaxX = index == 3 || index == 5 || index == 6;
    const bool movesMinY = index == 0 || index == 4 || index == 5;
    const bool movesMaxY = index == 2 || index == 6 || index == 7;
    if (movesMinX) {
        r.origin.x = p.x;
        r.size.width = maxX - p.x;
    }
    if (movesMaxX)
        r.size.width = p.x - minX;
    if (movesMinY) {
        r.origin.y = p.y;
        r.size.height = maxY - p.y;
    }
    if (movesMaxY)
        r.size.height = p.y - minY;
    const bool crossedX = r.size.width < 0;
    const bool crossedY = r.size.height < 0;
    if (!crossedX && !crossedY) {
        *rect = r;
        return index;
    }
    *rect = QORNormalizedRect(r);
    // A crossing swaps the roles of the two sides. A corner that crosses on both axes passes
    // through both tables: 4 becomes 5 and then 6.
    if (crossedX) {
        static const unsigned mirror[8] = {0, 3, 2, 1, 5, 4, 7, 6};
        index = mirror[index];
    }
    if (crossedY) {
        static const unsigned mirror[8] = {2, 1, 0, 3, 7, 6, 5, 4};
        index = mirror[index];
    }
    return index;
}

Rect QORCenterOnPoint(Point p, Rect r)
{
    return {p.x - r.width() / 2, p.y - r.height() / 2, r.width(), r.height()};
}

Rect QORCenterOn(Point p, Rect r)
{
    return QORCenterOnPoint(p, r);
}

Rect QORExtendRectByPoint(Rect r, Point p)
{
    if (p.x < r.minX()) {
        // The size has to grow before the origin moves, because minX() depends on the origin. With
        // x from 0 to 10 and p.x = -3, the width becomes 13 and then the origin -3.
        r.size.width += r.minX() - p.x;
        r.origin.x = p.x;
    } else if (p.x > r.maxX()) {
        r.size.width = p.x - r.minX();
    }
    if (p.y < r.minY()) {
        r.size.height += r.minY() - p.y;
        r.origin.y = p.y;
    } else if (p.y > r.maxY()) {
        r.size.height = p.y - r.minY();
    }
    return r;
}

// A rectangle without area still counts with its origin: (0,0,2,2) and (5,5,0,0) give (0,0,5,5).
Rect QORUnionRect(Rect a, Rect b)
{
    auto axis = [](double o1, double e1, double o2, double e2, double *origin, double *extent) {
        const double low = std::min(o1, o2);
        const double high = std::max(o1 + e1, o2 + e2);
        *extent = std::fabs(high - low);
        *origin = std::min(low, high);
    };
    Rect r;
    axis(a.origin.x, a.size.width, b.origin.x, b.size.width, &r.origin.x, &r.size.width);
    axis(a.origin.y, a.size.height, b.origin.y, b.size.height, &r.origin.y, &r.size.height);
    return r;
}

bool QORIntersectsRect(int centreFlag, Rect a, Rect b)
{
    // A nonzero flag asks only whether the centre of a lies in b; overlapping edges do not
    // suffice.
    if (centreFlag)
        return b.containsPoint(a.center());
    return a.intersects(b);
}

bool QORPointInRects(Point p, std::span<const Rect> rects)
{
    return std::any_of(rects.begin(), rects.end(),
                       [&](const Rect &r) { return r.containsPoint(p); });
}

// Each axis is tested by itself and the tolerance is included, so similar points may be up to √2
// times the tolerance apart.
bool QORAreSimilarPoints(Point a, Point b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

bool QORAreSimilarSizes(Size a, Size b, double tolerance)
{
    return std::fabs(a.width - b.width) <= tolerance && std::fabs(a.height - b.height) <= tolerance;
}

bool QORAreSimilarRects(Rect a, Rect b, double tolerance)
{
    return QORAreSimilarPoints(a.origin, b.origin, tolerance) &&
           QORAreSimilarSizes(a.size, b.size, tolerance);
}

// This numbering runs min x, min y, max x, max y and differs from the point indices, where 0 lies
// on the min y edge.
double QORCoordinateForRectEdge(int edge, Rect r)
{
    switch (edge) {
    case 0:
        return r.minX();
    case 1:
        return r.minY();
    case 2:
        return r.maxX();
    case 3:
        return r.maxY();
    default:
        return 0;
    }
}

Rect QORAlignRectangles(Rect r, Rect bounds, int alignment)
{
    Rect result = r;
    // One code steers both axes, x here and y in the second switch. Code 2 means min x and max y,
    // 4 means min x and centred in y, and codes without a case, such as 0, centre on both.
    switch (alignment) {
    case 2:
    case 4:
    case 6:
        result.origin.x = bounds.minX();
        break;
    case 3:
    case 7:
    case 8:
        result.origin.x = bounds.maxX() - r.width();
        break;
    default:
        result.origin.x = bounds.minX() + bounds.width() / 2 - r.width() / 2;
        break;
    }
    switch (alignment) {
    case 1:
    case 2:
    case 3:
        result.origin.y = bounds.maxY() - r.height();
        break;
    case 5:
    case 6:
    case 7:
        result.origin.y = bounds.minY();
        break;
    default:
        result.origin.y = bounds.minY() + bounds.height() / 2 - r.height() / 2;
        break;
    }
    return result;
}

Rect QORScaleRectToFitInRect(Rect r, Rect bounds, int mode, int alignment)
{
    if (r == bounds)
        return r;
    const double fx = bounds.width() / r.width();
    const double fy = bounds.height() / r.height();
    Rect scaled = r;
    // Mode 0 only shrinks what is too large, mode 1 also enlarges, and any other mode stretches to
    // the size of bounds.
    if (mode == 1 || (mode == 0 && (r.width() > bounds.width() || r.height() > bounds.height()))) {
        // The smaller factor keeps the proportions and fits both sides: 200 x 100 in 100 x 100 has
        // factors 0.5 and 1 and becomes 100 x 50.
        const double f = std::min(fx, fy);
        scaled.size = {r.width() * f, r.height() * f};
    } else if (mode != 0 && mode != 1) {
        scaled.size = bounds.size;
    }
    return QORAlignRectangles(scaled, bounds, alignment);
}
