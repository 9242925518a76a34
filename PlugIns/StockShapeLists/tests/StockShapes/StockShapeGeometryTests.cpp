/*
 * Checks the outlines that the stock creator builds against coordinates worked out by hand or by
 * formula. A shape is requested by identifier and size, often changed through its attribute map,
 * and its path is then split into subpaths or traced into sample points for comparison. Expected
 * outlines are centred on the origin, so a size of 100 x 50 spans x from -50 to 50 and y from -25
 * to 25. A table of parametric cases drives one test that builds, updates and resizes each entry
 * with the same check. Every test loads the plug-in before it asks for a shape.
 */
#include "StockShapesPlugIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace stockshapetests;
using platform::Point;
using platform::Rect;

namespace {

// For coordinates that should agree except for floating-point rounding. Bounds are compared more
// loosely, to 1e-6, in expectRect.
constexpr double tolerance = 1e-9;

// Compares by index, so the starting point and the drawing direction count as well as the
// positions. The size assertion keeps the loop from reading past the end of the actual points; it
// leaves this helper but not the calling test, which carries on with its next statement.
void expectPoints(const std::vector<Point> &actual, const std::vector<Point> &expected,
                  const char *what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << what << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << what << " point " << i;
    }
}

void expectRect(const Rect &actual, const Rect &expected)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-6);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-6);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-6);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-6);
}

// One expected outline at 100 x 50. The points are listed in drawing order, with the closing
// repeat where the path holds one: the rectangle has five entries, the triangles three. The closed
// flag applies to all subpaths of the case.
struct StaticCase
{
    quint64 identifier;
    std::vector<std::vector<Point>> subpaths;
    bool closed;
};

// Twice the signed area of the triangle a, b, c, and therefore zero when the three points lie on
// one line. For (0,0), (1,0), (0,1) it gives 1 * 1 - 0 * 0 = 1.
double cross(const Point &a, const Point &b, const Point &c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Builds the default shape and lays the changes over its parameters. Nothing here calls
// updateShape, so callers rely on setShapeCreatorAttributes to redraw the path before they read
// it. A null from stockShape is passed on unchanged.
KPLVectorShapePtr managedShape(quint64 identifier, const platform::Size &size,
                               const QVariantMap &changes = {})
{
    const KPLVectorShapePtr shape = stockShape(identifier, size);
    if (shape && !changes.isEmpty()) {
        // Start from the shape's own map so that the parameters not named in the changes keep
        // their defaults; a rounded rectangle given a new RadiusValue, for example, still has its
        // percent RadiusType.
        QVariantMap attributes = shape->shapeCreatorAttributes();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            attributes.insert(it.key(), it.value());
        shape->setShapeCreatorAttributes(attributes);
    }
    return shape;
}

// What an outline passes through: the ends of its lines and each curve
// sampled at twenty steps, the lengths of its straight segments (closing
// lines included), and whether every stored point is a finite number.
struct OutlineTrace
{
    std::vector<Point> samples;
    std::vector<double> lineLengths;
    bool finite = true;
};

// Walks the path like a pen: current is where it stands and start is where the open subpath began.
// Both must be updated on each element, because line lengths and curve samples are measured from
// the pen's last position.
OutlineTrace traceOutline(const platform::BezierPath &path)
{
    OutlineTrace trace;
    // Three entries are enough for the largest element, a cubic curve with two control points and
    // an end point.
    Point points[3], current, start;
    for (int index = 0; index < path.elementCount(); ++index) {
        switch (path.elementAt(index, points)) {
        case platform::PathElement::MoveTo:
            // The start is remembered because a ClosePath element draws back to it and brings no
            // point of its own.
            current = start = points[0];
            trace.samples.push_back(current);
            break;
        case platform::PathElement::LineTo:
            trace.lineLengths.push_back(
                std::hypot(points[0].x - current.x, points[0].y - current.y));
            current = points[0];
            trace.samples.push_back(current);
            break;
        case platform::PathElement::CurveTo:
            // Step 0 is left out because the previous element has already stored that point. Step
            // 20 gives t = 1, which is the curve's end point.
            for (int step = 1; step <= 20; ++step) {
                // The cubic Bézier weights. Halfway, at t = 0.5, they are 1/8, 3/8, 3/8 and 1/8,
                // which add up to 1.
                const double t = step / 20.0, u = 1 - t;
                trace.samples.push_back(current * (u * u * u) + points[0] * (3 * u * u * t) +
                                        points[1] * (3 * u * t * t) + points[2] * (t * t * t));
            }
            current = points[2];
            break;
        case platform::PathElement::ClosePath:
            // The length is zero when the outline has already returned to its start. No sample is
            // added, since the start was stored by the MoveTo.
            trace.lineLengths.push_back(std::hypot(start.x - current.x, start.y - current.y));
            current = start;
            break;
        }
    }
    for (const Point &p : path.points())
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            trace.finite = false;
    return trace;
}

double distanceBetween(const Point &a, const Point &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The centre of the circle through three points.
Point circumcentre(const Point &a, const Point &b, const Point &c)
{
    // Four times the signed area of the triangle, and the divisor below, so the three points must
    // not lie on one line. For (1,0), (0,1), (-1,0) it is 4, and both numerators come to 0, which
    // puts the centre on the origin.
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    return {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
            (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
}

// The corners of a closed polygon: its points without the closing repeat.
std::vector<Point> cornersOf(const Subpath &subpath)
{
    // Closed paths may or may not store their first point again at the end, so the last point is
    // dropped only when it coincides with the first. Corner counts then hold for both forms. The
    // size test keeps a subpath of a single point from being emptied.
    std::vector<Point> corners = subpath.points;
    if (corners.size() > 1 && distanceBetween(corners.front(), corners.back()) < 1e-9)
        corners.pop_back();
    return corners;
}

} // namespace

// Static shapes in the rectangle (-50, -25, 100, 50): X = 50, Y = 25.
TEST(StockShapeGeometry, StaticShapesFillTheirSizeAndBecomePlainPaths)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    // The order of the points matters as much as their places. Identifier 3 has its tip in the
    // middle of the minimum-y edge, 2 has its right angle at the maximum corner, and 806 leaves
    // the minimum-x side open.
    const std::vector<StaticCase> cases = {
        {0, {{{-50, -25}, {50, -25}, {50, 25}, {-50, 25}, {-50, -25}}}, true},
        {4, {{{0, -25}, {-50, 0}, {0, 25}, {50, 0}, {0, -25}}}, true},
        {3, {{{-50, 25}, {50, 25}, {0, -25}}}, true},
        {2, {{{50, 25}, {50, -25}, {-50, 25}}}, true},
        {805, {{{-50, -25}, {50, 25}}, {{50, -25}, {-50, 25}}}, false},
        {804, {{{0, -25}, {0, 25}}, {{-50, 0}, {50, 0}}}, false},
        {806, {{{-50, -25}, {50, -25}, {50, 25}, {-50, 25}}}, false},
        {801, {{{50, -25}, {50, 25}, {-50, 25}}}, false},
        // Identifiers outside the table give the rectangle.
        {800, {{{-50, -25}, {50, -25}, {50, 25}, {-50, 25}, {-50, -25}}}, true},
        {4711, {{{-50, -25}, {50, -25}, {50, 25}, {-50, 25}, {-50, -25}}}, true},
    };
    for (const StaticCase &c : cases) {
        const KPLVectorShapePtr shape = stockShape(c.identifier, {100, 50});
        ASSERT_TRUE(shape) << c.identifier;
        // A static shape keeps no link to the creator: it is unmanaged, its identifier is cleared
        // and its parameter map is empty. What remains is an ordinary path.
        EXPECT_FALSE(shape->isManagedByCreator()) << c.identifier;
        EXPECT_EQ(shape->shapeIdentifier(), KPLVectorShapeNoIdentifier);
        EXPECT_TRUE(shape->shapeCreatorAttributes().isEmpty());
        const std::vector<Subpath> subpaths = subpathsOf(shape->bezierPath());
        // Must stop the test on a mismatch, because the loop below indexes the expected subpaths
        // with the actual count.
        ASSERT_EQ(subpaths.size(), c.subpaths.size()) << c.identifier;
        for (size_t i = 0; i < subpaths.size(); ++i) {
            expectPoints(subpaths[i].points, c.subpaths[i], std::to_string(c.identifier).c_str());
            EXPECT_EQ(subpaths[i].closed, c.closed) << c.identifier;
        }
    }
    // The oval is the ellipse inscribed in the rectangle.
    const KPLVectorShapePtr oval = stockShape(1, {100, 50});
    expectRect(oval->bounds(), {-50, -25, 100, 50});
    // Points on the ellipse satisfy x²/50² + y²/25² = 1, hence the divisors 2500 and 625 below.
    const std::vector<Subpath> ellipse = subpathsOf(oval->bezierPath());
    ASSERT_EQ(ellipse.size(), 1u);
    for (const Point &p : ellipse.front().points)
        EXPECT_NEAR(p.x * p.x / 2500 + p.y * p.y / 625, 1, 1e-9);
    // Between its end points too.
    for (const Point &p : traceOutline(oval->bezierPath()).samples)
        EXPECT_NEAR(p.x * p.x / 2500 + p.y * p.y / 625, 1, 0.002) << p.x << ", " << p.y;
}

TEST(StockShapeGeometry, TheDefaultStarHasFiveRaysAndTheInnerRadiusOfHalfCos36)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    const KPLVectorShapePtr star = stockShape(109, {120, 100});
    ASSERT_TRUE(star);
    EXPECT_TRUE(star->isManagedByCreator());
    EXPECT_EQ(star->creatorClassName(), QStringLiteral("VRNStockShapeListsPlugIn"));
    EXPECT_EQ(star->shapeIdentifier(), 109);
    expectRect(star->bounds(), {-60, -50, 120, 100});

    // Undo the fitting: the unit star has the outer radius √½, ray 0 points
    // to the minimum-y edge, and its extent is 2R·sin 72° by R(1 + cos 36°).
    const double R = std::sqrt(0.5), deg = std::numbers::pi / 180;
    // Width and height are fitted separately. The unit star is about 1.345 wide and 1.279 high, so
    // the factors are about 89.2 and 78.2 and the star is stretched more in x than in y.
    const double sx = 120 / (2 * R * std::sin(72 * deg));
    const double sy = 100 / (R * (1 + std::cos(36 * deg)));
    // The inner radius is half of R·cos 36°, about 0.286. R·cos 36° itself is the distance from
    // the centre to the line between two neighbouring tips.
    const double r = R * 0.5 * std::cos(36 * deg);
    std::vector<Point> expected;
    for (int k = 0; k < 5; ++k) {
        // Tips stand at multiples of 72 degrees and inner points 36 degrees further on. The angle
        // is measured from the minimum-y direction towards positive x, which is why x takes the
        // sine and y the negated cosine.
        expected.push_back({R * std::sin(72 * k * deg) * sx, -R * std::cos(72 * k * deg) * sy});
        expected.push_back(
            {r * std::sin((72 * k + 36) * deg) * sx, -r * std::cos((72 * k + 36) * deg) * sy});
    }
    // A five-ray star reaches further to its first tip than to the opposite side, so its centre is
    // not the middle of its bounds. The first tip lies at about -55.28 after scaling and has to
    // move by 5.28 to touch the edge at -50; the two lowest tips then land on +50.
    const double dy = -50 - expected.front().y;
    for (Point &p : expected)
        p.y += dy;
    expected.push_back(expected.front()); // the closing line ends where the star began
    const std::vector<Subpath> subpaths = subpathsOf(star->bezierPath());
    ASSERT_EQ(subpaths.size(), 1u);
    EXPECT_TRUE(subpaths.front().closed);
    std::vector<Point> points = subpaths.front().points;
    // Accept a path that leaves the return to the start to its closing element: ten stored points
    // are completed to eleven, the number expected above.
    if (points.size() == 10)
        points.push_back(points.front());
    expectPoints(points, expected, "star");
}

TEST(StockShapeGeometry, StarsAndPolygonsKeepTheirMinimumCounts)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    // Two rays give three; at 100 percent each inner point lies on the line
    // between its outer neighbours.
    const KPLVectorShapePtr star = managedShape(
        109, {90, 90},
        {{QStringLiteral("NumberOfRays"), 2}, {QStringLiteral("InteriorRadiusInPercent"), 100.0}});
    // Outer and inner points alternate, beginning with an outer one. Fitting to 90 x 90 may
    // stretch the star, but scaling keeps points on a line on that line, so the check needs no
    // scale factors.
    const std::vector<Point> rays = subpathsOf(star->bezierPath()).front().points;
    // Three rays give six points, or seven when the start is repeated at the end.
    ASSERT_GE(rays.size(), 6u);
    // The modulus pairs the last inner point with the first tip: for k = 2 the indices are 4, 5
    // and 0.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(cross(rays[2 * k], rays[2 * k + 1], rays[(2 * k + 2) % 6]), 0, 1e-9) << k;

    // Three corners give four, one on each axis: the edges' midpoints.
    const KPLVectorShapePtr polygon =
        managedShape(108, {100, 50}, {{QStringLiteral("NumberOfCorners"), 3}});
    // The first four points are the corners; resizing drops a closing repeat if there is one.
    std::vector<Point> corners = subpathsOf(polygon->bezierPath()).front().points;
    ASSERT_GE(corners.size(), 4u);
    corners.resize(4);
    expectPoints(corners, {{0, -25}, {50, 0}, {0, 25}, {-50, 0}}, "polygon");

    // The default polygon is an octagon filling its size.
    const KPLVectorShapePtr octagon = stockShape(108, {80, 80});
    // At least eight, because the closing repeat may be counted as a ninth.
    EXPECT_GE(subpathsOf(octagon->bezierPath()).front().points.size(), 8u);
    expectRect(octagon->bounds(), {-40, -40, 80, 80});
}

TEST(StockShapeGeometry, RoundedRectanglesUseTheirRadius)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    const KPLVectorShapePtr rounded = stockShape(100, {100, 50});
    ASSERT_TRUE(rounded);
    // The whole map is compared, so a missing or an additional default fails as well as a wrong
    // value.
    EXPECT_EQ(rounded->shapeCreatorAttributes(),
              (QVariantMap{{QStringLiteral("RadiusValue"), 13.72070301},
                           {QStringLiteral("RadiusType"), QVariant::fromValue<quint16>(1)},
                           {QStringLiteral("InvertArcs"), false}}));
    expectRect(rounded->bounds(), {-50, -25, 100, 50});
    // The corner arcs begin and end the radius (13.72 % of 50) from the corner.
    const double r = 13.72070301 * 50 / 100;
    const Subpath outline = subpathsOf(rounded->bezierPath()).front();
    EXPECT_EQ(outline.curves, 4);
    // Looks for a point anywhere in the outline, so this check depends neither on the corner where
    // drawing starts nor on its direction.
    auto has = [&](Point p) {
        for (const Point &q : outline.points)
            if (std::abs(q.x - p.x) < 1e-6 && std::abs(q.y - p.y) < 1e-6)
                return true;
        return false;
    };
    for (const Point &p :
         {Point{-50 + r, -25}, Point{-50, -25 + r}, Point{-50, 25 - r}, Point{-50 + r, 25},
          Point{50 - r, 25}, Point{50, 25 - r}, Point{50, -25 + r}, Point{50 - r, -25}})
        EXPECT_TRUE(has(p)) << p.x << ", " << p.y;

    // A radius of 0 points is the plain rectangle.
    const KPLVectorShapePtr square =
        managedShape(100, {100, 50},
                     {{QStringLiteral("RadiusValue"), 0.0},
                      {QStringLiteral("RadiusType"), QVariant::fromValue<quint16>(0)}});
    // With a radius of zero the corners must be left out altogether; arcs of no size would still
    // be counted as curves.
    EXPECT_EQ(subpathsOf(square->bezierPath()).front().curves, 0);
    expectRect(square->bounds(), {-50, -25, 100, 50});

    // A square with a 50 percent radius is a circle.
    const KPLVectorShapePtr circle =
        managedShape(100, {60, 60}, {{QStringLiteral("RadiusValue"), 50.0}});
    // RadiusType was left at its percent default, so 50 means 50 percent of 60, a radius of 30.
    // The arcs then meet at the middles of the sides.
    const Subpath round = subpathsOf(circle->bezierPath()).front();
    EXPECT_EQ(round.curves, 4);
    for (const Point &p : round.points)
        EXPECT_NEAR(std::hypot(p.x, p.y), 30, 1e-6);
}

TEST(StockShapeGeometry, ArcsKeepTheirRadiiAndScaleThemWhenResized)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    const KPLVectorShapePtr arc = stockShape(101, {100, 50});
    ASSERT_TRUE(arc);
    const std::vector<Subpath> ellipse = subpathsOf(arc->bezierPath());
    ASSERT_EQ(ellipse.size(), 1u);
    expectRect(arc->bounds(), {-50, -25, 100, 50});

    // Twice the width and the same height: xRadius goes from 50 to 100 while yRadius stays at 25.
    arc->setBounds({0, 0, 200, 50});
    EXPECT_DOUBLE_EQ(arc->shapeCreatorAttributes().value(QStringLiteral("xRadius")).toDouble(),
                     100);
    EXPECT_DOUBLE_EQ(arc->shapeCreatorAttributes().value(QStringLiteral("yRadius")).toDouble(), 25);
    // The rectangle passed to setBounds began at (0, 0), yet the outline is still centred on the
    // origin. Only the size has reached the path.
    expectRect(arc->bounds(), {-100, -25, 200, 50});

    // A quarter from 370 to 90 degrees is drawn from 10 to 90: a pie slice
    // through the centre.
    const KPLVectorShapePtr slice =
        managedShape(101, {100, 100},
                     {{QStringLiteral("StartAngle"), 370.0}, {QStringLiteral("EndAngle"), 90.0}});
    const std::vector<Subpath> pie = subpathsOf(slice->bezierPath());
    ASSERT_EQ(pie.size(), 1u);
    EXPECT_TRUE(pie.front().closed);
    // The outline begins on the arc, at 50·cos 10°, about 49.24. An angle of 370 left unreduced
    // would give the same point here, but not the same sweep up to 90 degrees.
    EXPECT_NEAR(pie.front().points.front().x, 50 * std::cos(10 * std::numbers::pi / 180), 1e-9);
    // The last stored point is the centre; the closing line leads from there back to the start of
    // the arc.
    EXPECT_NEAR(pie.front().points.back().x, 0, 1e-9);
    EXPECT_NEAR(pie.front().points.back().y, 0, 1e-9);

    // Rebuilding with unchanged parameters reproduces the path.
    const platform::BezierPath before = slice->bezierPath();
    stockCreator()->updateShape(*slice);
    // Compared exactly, without a tolerance, so repeated updates must not let a slice drift.
    EXPECT_EQ(slice->bezierPath(), before);
}

TEST(StockShapeGeometry, FramesCornersAndLinesFollowTheirInsets)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    // A ring without thickness is two equal ellipses: empty under even-odd.
    const KPLVectorShapePtr ring =
        managedShape(105, {100, 50}, {{QStringLiteral("InsetValue"), 0.0}});
    // Under the even-odd rule a point inside both outlines counts as outside, and this is what
    // opens the hole.
    EXPECT_EQ(ring->bezierPath().windingRule(), platform::WindingRule::EvenOdd);
    EXPECT_EQ(subpathsOf(ring->bezierPath()).size(), 2u);
    // The point (40, 0) is well within an ellipse of half-width 50, so it lies inside both equal
    // outlines and the two cancel out.
    EXPECT_FALSE(ring->bezierPath().containsPoint({40, 0}));
    const KPLVectorShapePtr thick = stockShape(105, {100, 50});
    // The default inset of 20 percent puts the inner ellipse at x = 40. That leaves 45 in the band
    // and the origin in the hole.
    EXPECT_TRUE(thick->bezierPath().containsPoint({45, 0}));
    EXPECT_FALSE(thick->bezierPath().containsPoint({0, 0}));
    expectRect(thick->bounds(), {-50, -25, 100, 50});

    // The default double rectangle has a hole of half the size.
    const KPLVectorShapePtr frame = stockShape(106, {100, 40});
    // At 100 x 40 the hole is 50 x 20 and ends at x = -25, so -45 falls within the frame.
    EXPECT_TRUE(frame->bezierPath().containsPoint({-45, 0}));
    EXPECT_FALSE(frame->bezierPath().containsPoint({0, 0}));

    // The corner is an L along the maximum edges.
    const KPLVectorShapePtr corner = stockShape(103, {100, 40});
    // One point for each arm of the L, followed by one near the opposite corner, which has to stay
    // empty.
    EXPECT_TRUE(corner->bezierPath().containsPoint({40, -15}));
    EXPECT_TRUE(corner->bezierPath().containsPoint({-40, 15}));
    EXPECT_FALSE(corner->bezierPath().containsPoint({-40, -15}));

    // An edged line with 200 percent bends at the maximum-x corner.
    const KPLVectorShapePtr bent =
        managedShape(902, {100, 40}, {{QStringLiteral("InsetValue"), 200.0}});
    expectPoints(subpathsOf(bent->bezierPath()).front().points, {{-50, 20}, {50, -20}, {50, 20}},
                 "bent line");

    // Parallel lines: the first on the minimum-y edge, the last on the maximum.
    const KPLVectorShapePtr lines = stockShape(901, {100, 40});
    // The default is three lines, so the middle one is not compared here.
    const std::vector<Subpath> three = subpathsOf(lines->bezierPath());
    ASSERT_EQ(three.size(), 3u);
    expectPoints(three.front().points, {{-50, -20}, {50, -20}}, "first line");
    expectPoints(three.back().points, {{-50, 20}, {50, 20}}, "last line");
    const KPLVectorShapePtr none =
        managedShape(901, {100, 40}, {{QStringLiteral("LineNumber"), 0}});
    // A count of zero is honoured and gives an empty path, unlike the counts of rays and corners,
    // which are raised to a minimum.
    EXPECT_TRUE(none->bezierPath().isEmpty());
}

TEST(StockShapeGeometry, AManagedShapeOfAnUnknownIdentifierBecomesAPlainRectangle)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    const KPLVectorShapePtr shape = stockShape(109, {80, 60});
    ASSERT_TRUE(shape);
    // Changing the identifier does not have to redraw anything; the explicit updateShape below is
    // what meets the unknown number. The rectangle takes over the star's size of 80 x 60.
    shape->setShapeIdentifier(110);
    stockCreator()->updateShape(*shape);
    EXPECT_FALSE(shape->isManagedByCreator());
    EXPECT_TRUE(shape->shapeCreatorAttributes().isEmpty());
    const std::vector<Subpath> outline = subpathsOf(shape->bezierPath());
    ASSERT_EQ(outline.size(), 1u);
    expectPoints(outline.front().points, {{-40, -30}, {40, -30}, {40, 30}, {-40, 30}, {-40, -30}},
                 "rectangle");
}

TEST(StockShapeGeometry, ParametricShapesKeepTheirMeasurements)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    // A square rounded at 50 percent is a circle: every point of it 50 from
    // the centre, and no straight piece.
    const KPLVectorShapePtr circle =
        managedShape(100, {100, 100}, {{QStringLiteral("RadiusValue"), 50.0}});
    // The tolerance of 0.05 leaves room for the small bulge of cubic arcs. Straight pieces may be
    // present in the path, provided they have no length.
    const OutlineTrace round = traceOutline(circle->bezierPath());
    for (const Point &p : round.samples)
        EXPECT_NEAR(std::hypot(p.x, p.y), 50, 0.05) << p.x << ", " << p.y;
    for (const double length : round.lineLengths)
        EXPECT_LT(length, 1e-9);

    // A hexagon made for 86.6025 x 100: six edges of 50 meeting at 120 degrees.
    const KPLVectorShapePtr hexagon =
        managedShape(108, {86.6025, 100}, {{QStringLiteral("NumberOfCorners"), 6}});
    // A regular hexagon with corners at the top and bottom is 100 high and 100·cos 30° = 86.6025
    // wide. The requested size has these proportions, so both axes are scaled alike and the edges
    // equal the radius of 50. Any other ratio would distort the edges and angles.
    const std::vector<Subpath> hexagonOutline = subpathsOf(hexagon->bezierPath());
    ASSERT_EQ(hexagonOutline.size(), 1u);
    EXPECT_TRUE(hexagonOutline.front().closed);
    const std::vector<Point> corners = cornersOf(hexagonOutline.front());
    ASSERT_EQ(corners.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        // Adding 5 instead of subtracting 1 keeps the unsigned index from wrapping below zero: for
        // i = 0 the previous corner is 5.
        const Point &previous = corners[(i + 5) % 6], &corner = corners[i],
                    &next = corners[(i + 1) % 6];
        EXPECT_NEAR(distanceBetween(corner, next), 50, 0.01) << "edge " << i;
        // Both vectors start at the corner, so the arc cosine of their normalised dot product is
        // the interior angle. For six corners that is 180 * 4 / 6 = 120 degrees.
        const Point u = previous - corner, v = next - corner;
        const double angle =
            std::acos((u.x * v.x + u.y * v.y) / (std::hypot(u.x, u.y) * std::hypot(v.x, v.y)));
        EXPECT_NEAR(angle * 180 / std::numbers::pi, 120, 0.01) << "corner " << i;
    }

    // A five-ray star at 100 percent: each inner point on the line between
    // its outer neighbours.
    const KPLVectorShapePtr pentagon =
        managedShape(109, {100, 100}, {{QStringLiteral("InteriorRadiusInPercent"), 100.0}});
    // Five tips and five inner points. Fitting to a square distorts this star slightly, but points
    // that share a line still do so afterwards.
    const std::vector<Point> rays = cornersOf(subpathsOf(pentagon->bezierPath()).front());
    ASSERT_EQ(rays.size(), 10u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(cross(rays[2 * k], rays[2 * k + 1], rays[(2 * k + 2) % 10]), 0, 1e-9) << k;

    // The default star made for 190.2113 x 180.9017 has the outer radius 100
    // and the inner radius 100 x 0.5 x cos 36 degrees.
    const KPLVectorShapePtr star = stockShape(109, {190.2113, 180.9017});
    // The size is 200·sin 72° by 100·(1 + cos 36°), the extent of an undistorted star with an
    // outer radius of 100. Distances from its centre can therefore be compared directly.
    const std::vector<Point> points = cornersOf(subpathsOf(star->bezierPath()).front());
    ASSERT_EQ(points.size(), 10u);
    // The star's bounds are centred on the origin but its own centre is not: it lies at y of about
    // 9.55, which is 100 - 90.45. It is found again from three of the tips, at the even indices.
    const Point centre = circumcentre(points[0], points[2], points[4]);
    // Even indices are tips and odd ones inner points, whose radius is 100 * 0.5 * 0.809, about
    // 40.45.
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(distanceBetween(points[i], centre), i % 2 == 0 ? 100 : 40.45, 0.01)
            << "point " << i;

    // A full ring of 100 x 50 at 20 percent is 20 percent of each radius thick.
    const KPLVectorShapePtr ring = stockShape(105, {100, 50});
    const std::vector<Subpath> ellipses = subpathsOf(ring->bezierPath());
    ASSERT_EQ(ellipses.size(), 2u);
    const OutlineTrace traced = traceOutline(ring->bezierPath());
    // The largest distances from the axes are the inner radii: 80 percent of 50 is 40 and 80
    // percent of 25 is 20. Splitting the samples in the middle works as long as both ellipses are
    // made of the same number of elements.
    double innerWidth = 0, innerHeight = 0;
    // The inner ellipse is the second subpath: its samples follow the outer's.
    for (size_t i = traced.samples.size() / 2; i < traced.samples.size(); ++i) {
        innerWidth = std::max(innerWidth, std::abs(traced.samples[i].x));
        innerHeight = std::max(innerHeight, std::abs(traced.samples[i].y));
    }
    EXPECT_NEAR(innerWidth, 40, 1e-6);
    EXPECT_NEAR(innerHeight, 20, 1e-6);
    expectRect(ring->bounds(), {-50, -25, 100, 50});
}

namespace {

// One row of the table. The parameters are laid over the defaults, and the check runs twice, at
// 100 x 50 and at 160 x 120, so it must take its numbers from the size or from the shape's
// parameters unless they hold at both sizes.
struct ParametricCase
{
    const char *name;
    quint64 identifier;
    QVariantMap parameters;
    // Whether the outline fills the rectangle it is built for, centred on
    // the origin (arcs and partial rings are sized by their radii).
    bool fillsItsRectangle;
    // What the case must show, for the shape's current size.
    std::function<void(const KPLVectorShape &, const platform::Size &)> check;
};

// A key that is absent reads as 0, because an invalid QVariant converts to zero, so a missing
// radius shows up as a wrong coordinate and not as an error of its own.
double parameterOf(const KPLVectorShape &shape, const char *key)
{
    return shape.shapeCreatorAttributes().value(QString::fromLatin1(key)).toDouble();
}

// The unit type of lengths given in points.
QVariant pointsType()
{
    // Stored as quint16 like the other type parameters; 0 stands for points and 1 for percent.
    return QVariant::fromValue<quint16>(0);
}

std::vector<ParametricCase> parametricCases()
{
    // Makes a check for outlines whose subpaths all have the same number of corners and the same
    // closed state.
    const auto countIs = [](size_t subpaths, size_t points, bool closed) {
        // The captures are copies because the returned check is stored in the table and outlives
        // this call.
        return [=](const KPLVectorShape &shape, const platform::Size &) {
            const std::vector<Subpath> outline = subpathsOf(shape.bezierPath());
            // A failed assertion leaves the check alone; the test then goes on to its next step.
            ASSERT_EQ(outline.size(), subpaths);
            for (const Subpath &subpath : outline) {
                // Counting through cornersOf makes the number independent of a repeated closing
                // point.
                EXPECT_EQ(cornersOf(subpath).size(), points);
                EXPECT_EQ(subpath.closed, closed);
            }
        };
    };
    // For a full ring or a frame: two nested outlines whose common inside, with the origin in it,
    // is left empty.
    const auto evenOddWithHole = [](const KPLVectorShape &shape, const platform::Size &) {
        EXPECT_EQ(shape.bezierPath().windingRule(), platform::WindingRule::EvenOdd);
        EXPECT_EQ(subpathsOf(shape.bezierPath()).size(), 2u);
        EXPECT_FALSE(shape.bezierPath().containsPoint({0, 0}));
    };
    const double deg = std::numbers::pi / 180;
    // The corner counts follow from the parameters. Identifier 102 has four corners with 2, 3 or 4
    // points each, giving 8 without a line inset, 12 at 100 and 16 by default. A star has two
    // points for each ray, so three rays give 6 and seven give 14.
    return {
        {"rounded rectangle",
         100,
         {},
         true,
         [](const KPLVectorShape &shape, const platform::Size &) {
             EXPECT_EQ(subpathsOf(shape.bezierPath()).front().curves, 4);
         }},
        {"inverted corners",
         100,
         {{QStringLiteral("InvertArcs"), true}},
         true,
         [](const KPLVectorShape &shape, const platform::Size &size) {
             // The probes sit half a unit inside the corners, at (±49.5, ±24.5) for 100 x 50,
             // where an inverted arc has cut the area away.
             const double x = size.width / 2 - 0.5, y = size.height / 2 - 0.5;
             for (const Point &corner : {Point{-x, -y}, Point{x, -y}, Point{x, y}, Point{-x, y}})
                 EXPECT_FALSE(shape.bezierPath().containsPoint(corner))
                     << corner.x << ", " << corner.y;
             EXPECT_TRUE(shape.bezierPath().containsPoint({0, 0}));
             // Half a unit inside the middle of the maximum-y edge the shape is still filled, so
             // the cuts are confined to the corners.
             EXPECT_TRUE(shape.bezierPath().containsPoint({0, y}));
         }},
        {"pie",
         101,
         {{QStringLiteral("StartAngle"), 30.0}, {QStringLiteral("EndAngle"), 120.0}},
         false,
         [deg](const KPLVectorShape &shape, const platform::Size &) {
             const std::vector<Subpath> pie = subpathsOf(shape.bezierPath());
             ASSERT_EQ(pie.size(), 1u);
             EXPECT_TRUE(pie.front().closed);
             // The radii are read from the shape because half the size is wrong for a pie. From 30
             // to 120 degrees it is rx·(cos 30° + 0.5) wide, so at a width of 160 rx is about
             // 117.1 and not 80.
             const double rx = parameterOf(shape, "xRadius"), ry = parameterOf(shape, "yRadius");
             EXPECT_NEAR(pie.front().points.front().x, rx * std::cos(30 * deg), 1e-9);
             EXPECT_NEAR(pie.front().points.front().y, ry * std::sin(30 * deg), 1e-9);
             EXPECT_NEAR(distanceBetween(pie.front().points.back(), {0, 0}), 0, 1e-9);
         }},
        {"open arc",
         900,
         {{QStringLiteral("StartAngle"), 0.0}, {QStringLiteral("EndAngle"), 180.0}},
         false,
         [](const KPLVectorShape &shape, const platform::Size &) {
             const std::vector<Subpath> arc = subpathsOf(shape.bezierPath());
             ASSERT_EQ(arc.size(), 1u);
             EXPECT_FALSE(arc.front().closed);
             // An arc from 0 to 180 degrees starts at (rx, 0) and ends at (-rx, 0), with no line
             // through the centre as in the pie.
             const double rx = parameterOf(shape, "xRadius");
             EXPECT_NEAR(distanceBetween(arc.front().points.front(), {rx, 0}), 0, 1e-9);
             EXPECT_NEAR(distanceBetween(arc.front().points.back(), {-rx, 0}), 0, 1e-9);
         }},
        {"full ring", 105, {{QStringLiteral("InsetValue"), 30.0}}, true, evenOddWithHole},
        {"quarter ring",
         105,
         {{QStringLiteral("EndAngle"), 90.0}},
         false,
         [](const KPLVectorShape &shape, const platform::Size &) {
             EXPECT_EQ(shape.bezierPath().windingRule(), platform::WindingRule::EvenOdd);
             // Its centre stays on the origin: the quarter lies in the first
             // quadrant, the radii long.
             const platform::Rect bounds = shape.bounds();
             // At 100 x 50 the quarter covers (0, 0) to (50, 25). Resized to 160 x 120 it still
             // begins at the origin and its radii become 160 and 120, since a quarter is just one
             // radius wide and high.
             EXPECT_NEAR(bounds.origin.x, 0, 1e-9);
             EXPECT_NEAR(bounds.origin.y, 0, 1e-9);
             EXPECT_NEAR(bounds.size.width, parameterOf(shape, "xRadius"), 1e-6);
             EXPECT_NEAR(bounds.size.height, parameterOf(shape, "yRadius"), 1e-6);
         }},
        {"chamfered corners",
         102,
         {{QStringLiteral("InsetLineValue"), 0.0}},
         true,
         countIs(1, 8, true)},
        {"square notches",
         102,
         {{QStringLiteral("InsetLineValue"), 100.0}},
         true,
         countIs(1, 12, true)},
        {"cut notches", 102, {}, true, countIs(1, 16, true)},
        {"corner", 103, {}, true, countIs(1, 6, true)},
        {"concave corner",
         104,
         {{QStringLiteral("Convex"), false}},
         true,
         [](const KPLVectorShape &shape, const platform::Size &size) {
             // The empty region reaches over the middle, while the point half a unit inside the
             // minimum corner is still covered.
             EXPECT_FALSE(shape.bezierPath().containsPoint({0, 0}));
             EXPECT_TRUE(
                 shape.bezierPath().containsPoint({-size.width / 2 + 0.5, -size.height / 2 + 0.5}));
         }},
        {"framed rectangle", 106, {}, true, evenOddWithHole},
        {"framed triangle",
         107,
         {{QStringLiteral("XInsetType"), pointsType()}, {QStringLiteral("XInsetValue"), 12.0}},
         true,
         [](const KPLVectorShape &shape, const platform::Size &) {
             // The rule and the number of outlines are all that is checked; no position for the
             // hole is stated here.
             EXPECT_EQ(shape.bezierPath().windingRule(), platform::WindingRule::EvenOdd);
             EXPECT_EQ(subpathsOf(shape.bezierPath()).size(), 2u);
         }},
        {"square", 108, {{QStringLiteral("NumberOfCorners"), 4}}, true, countIs(1, 4, true)},
        {"pentagon", 108, {{QStringLiteral("NumberOfCorners"), 5}}, true, countIs(1, 5, true)},
        {"twelve corners",
         108,
         {{QStringLiteral("NumberOfCorners"), 12}},
         true,
         countIs(1, 12, true)},
        {"three rays", 109, {{QStringLiteral("NumberOfRays"), 3}}, true, countIs(1, 6, true)},
        {"seven rays",
         109,
         {{QStringLiteral("NumberOfRays"), 7}, {QStringLiteral("InteriorRadiusInPercent"), 30.0}},
         true,
         countIs(1, 14, true)},
        {"alternating lines",
         901,
         {{QStringLiteral("LineNumber"), 4}, {QStringLiteral("AltDir"), true}},
         true,
         [](const KPLVectorShape &shape, const platform::Size &size) {
             const std::vector<Subpath> lines = subpathsOf(shape.bezierPath());
             ASSERT_EQ(lines.size(), 4u);
             for (size_t i = 0; i < 4; ++i) {
                 // Even lines run from minimum to maximum x and odd ones back, so neighbouring
                 // lines point in opposite directions.
                 const double from = i % 2 == 0 ? -size.width / 2 : size.width / 2;
                 // Four lines leave three gaps. At a height of 50 they lie at -25, -8.33, 8.33 and
                 // 25.
                 const double y = -size.height / 2 + size.height * double(i) / 3;
                 expectPoints(lines[i].points, {{from, y}, {-from, y}}, "line");
             }
         }},
        {"edged line bent at its end",
         902,
         {{QStringLiteral("InsetType"), pointsType()}, {QStringLiteral("InsetValue"), 500.0}},
         true,
         [](const KPLVectorShape &shape, const platform::Size &size) {
             // An inset of 500 points is longer than both widths used, 100 and 160, and the bend
             // still stays at the maximum-x corner, within the bounds.
             const double X = size.width / 2, Y = size.height / 2;
             expectPoints(subpathsOf(shape.bezierPath()).front().points, {{-X, Y}, {X, -Y}, {X, Y}},
                          "edged line");
         }},
    };
}

} // namespace

// Every parametric shape made new (mode 0), rebuilt with its parameters
// (mode 1, twice the same) and resized (mode 2): always a finite outline of
// the size asked for, with the geometry of its parameters.
TEST(StockShapeGeometry, EveryParametricShapeIsBuiltNewUpdatedAndResized)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    // The two sizes differ in proportion as well as in scale: x grows by 1.6 and y by 2.4, so
    // mixing up the axes would show.
    const platform::Size made{100, 50}, resized{160, 120};
    const auto centred = [](const platform::Size &size) {
        return Rect(-size.width / 2, -size.height / 2, size.width, size.height);
    };
    for (const ParametricCase &c : parametricCases()) {
        SCOPED_TRACE(c.name);
        // Mode 0: the defaults fill the size.
        const KPLVectorShapePtr shape = stockShape(c.identifier, made);
        ASSERT_TRUE(shape);
        EXPECT_TRUE(shape->isManagedByCreator());
        EXPECT_TRUE(traceOutline(shape->bezierPath()).finite);
        // This holds for arcs and rings too, because their defaults describe the full ellipse. The
        // flag in the table matters once the parameters of the case are set.
        expectRect(shape->bounds(), centred(made));

        // Mode 1: the case's parameters.
        QVariantMap attributes = shape->shapeCreatorAttributes();
        for (auto it = c.parameters.begin(); it != c.parameters.end(); ++it)
            attributes.insert(it.key(), it.value());
        // Sets the new parameters and redraws in one step; the outline is read straight after it.
        shape->setShapeCreatorAttributes(attributes);
        EXPECT_TRUE(traceOutline(shape->bezierPath()).finite);
        if (c.fillsItsRectangle)
            expectRect(shape->bounds(), centred(made));
        c.check(*shape, made);
        // Rebuilt in its own bounds, the same outline again (but for the
        // last bits of the fitting's arithmetic).
        const std::vector<Subpath> built = subpathsOf(shape->bezierPath());
        // The earlier outline was copied first, as this call replaces the path. Nothing has
        // changed in between, so a difference would mean that rebuilding depends on something
        // other than the parameters and bounds.
        stockCreator()->updateShape(*shape);
        const std::vector<Subpath> rebuilt = subpathsOf(shape->bezierPath());
        ASSERT_EQ(rebuilt.size(), built.size());
        for (size_t i = 0; i < built.size(); ++i)
            expectPoints(rebuilt[i].points, built[i].points, "rebuilt");

        // Mode 2: resized, arcs and rings with their radii.
        shape->setBounds(centred(resized));
        EXPECT_TRUE(shape->isManagedByCreator());
        EXPECT_TRUE(traceOutline(shape->bezierPath()).finite);
        // The size must match for all cases, the position just for those that fill their
        // rectangle: a quarter ring, for instance, starts at the origin and is not centred on it.
        EXPECT_NEAR(shape->bounds().size.width, resized.width, 1e-6);
        EXPECT_NEAR(shape->bounds().size.height, resized.height, 1e-6);
        if (c.fillsItsRectangle)
            expectRect(shape->bounds(), centred(resized));
        // The same check again with the new size, so the parameters must still govern the geometry
        // after the resize.
        c.check(*shape, resized);
    }
}

// Shapes without width or height, a single parallel line and radii of zero
// are drawn with finite numbers, and grow again from there.
TEST(StockShapeGeometry, DegenerateSizesAndParametersGiveFiniteOutlines)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    for (const quint64 identifier :
         {0u,   1u,   4u,   3u,   2u,   101u, 105u, 107u, 106u, 104u, 103u,
          108u, 100u, 102u, 109u, 805u, 804u, 801u, 806u, 901u, 900u, 902u})
        for (const platform::Size &size :
             {platform::Size{0, 0}, platform::Size{100, 0}, platform::Size{0, 50}}) {
            // Names the identifier and size in failure messages, since these nested loops run
            // through 66 combinations.
            SCOPED_TRACE(std::to_string(identifier) + " at " + std::to_string(size.width) + " x " +
                         std::to_string(size.height));
            const KPLVectorShapePtr shape = stockShape(identifier, size);
            ASSERT_TRUE(shape);
            // Fitting divides by the extent of the shape, so a width or height of zero could put
            // infinities or NaN into the points.
            EXPECT_TRUE(traceOutline(shape->bezierPath()).finite);
            // The stored parameters are checked as well, because a radius that is not finite would
            // spoil the later resize even if the current outline looked right.
            for (const auto &value : shape->shapeCreatorAttributes())
                EXPECT_TRUE(std::isfinite(value.toDouble()));
            // Growing from nothing is the hard case: there is no ratio between the new size and an
            // old size of zero.
            shape->setBounds({-40, -30, 80, 60});
            EXPECT_TRUE(traceOutline(shape->bezierPath()).finite);
            // No particular size is demanded after growing, just finite numbers.
            const platform::Rect bounds = shape->bounds();
            EXPECT_TRUE(std::isfinite(bounds.size.width) && std::isfinite(bounds.size.height));
        }

    // One parallel line lies on the minimum-y edge.
    const KPLVectorShapePtr single =
        managedShape(901, {100, 40}, {{QStringLiteral("LineNumber"), 1}});
    // Spacing by height / (count - 1), as with four lines and three gaps, has a divisor of zero
    // for a single line, so this count needs its own handling.
    const std::vector<Subpath> line = subpathsOf(single->bezierPath());
    ASSERT_EQ(line.size(), 1u);
    expectPoints(line.front().points, {{-50, -20}, {50, -20}}, "single line");
    // The line has no height of its own, but the new height of 80 still decides where it lies: on
    // the minimum-y edge at -40.
    single->setBounds({0, 0, 200, 80});
    EXPECT_TRUE(traceOutline(single->bezierPath()).finite);
    expectPoints(subpathsOf(single->bezierPath()).front().points, {{-100, -40}, {100, -40}},
                 "single line resized");

    // Radii of zero: the rounded rectangle is the plain one, rounded or
    // inverted, in points or percent; arcs and rings collapse to their centre.
    for (const QVariant &type : {pointsType(), QVariant::fromValue<quint16>(1)})
        for (const bool inverted : {false, true}) {
            // The type and the inversion must make no difference at zero radius, so all four
            // combinations have to give the same plain outline, without curves.
            const KPLVectorShapePtr plain =
                managedShape(100, {100, 50},
                             {{QStringLiteral("RadiusValue"), 0.0},
                              {QStringLiteral("RadiusType"), type},
                              {QStringLiteral("InvertArcs"), inverted}});
            const OutlineTrace traced = traceOutline(plain->bezierPath());
            EXPECT_TRUE(traced.finite);
            EXPECT_EQ(subpathsOf(plain->bezierPath()).front().curves, 0);
            expectRect(plain->bounds(), {-50, -25, 100, 50});
        }
    for (const quint64 identifier : {101u, 105u, 900u})
        for (const double end : {360.0, 90.0}) {
            SCOPED_TRACE(std::to_string(identifier) + " to " + std::to_string(end));
            // Both radii are zero, with the end angle at 360 for the full outline and at 90 for
            // the partial one, which the ring and arc cases above treat differently.
            const KPLVectorShapePtr flat = managedShape(identifier, {100, 50},
                                                        {{QStringLiteral("xRadius"), 0.0},
                                                         {QStringLiteral("yRadius"), 0.0},
                                                         {QStringLiteral("EndAngle"), end}});
            EXPECT_TRUE(traceOutline(flat->bezierPath()).finite);
            // The collapsed outline has no extent to scale from. The radii must come out finite;
            // whether they grow is left open.
            flat->setBounds({0, 0, 100, 50});
            EXPECT_TRUE(traceOutline(flat->bezierPath()).finite);
            EXPECT_TRUE(std::isfinite(parameterOf(*flat, "xRadius")));
            EXPECT_TRUE(std::isfinite(parameterOf(*flat, "yRadius")));
        }
}
