#include "StockShapesPlugIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace stockshapetests;
using platform::Point;
using platform::Rect;

namespace {

constexpr double tolerance = 1e-9;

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

struct StaticCase
{
    quint64 identifier;
    std::vector<std::vector<Point>> subpaths;
    bool closed;
};

double cross(const Point &a, const Point &b, const Point &c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

KPLVectorShapePtr managedShape(quint64 identifier, const platform::Size &size,
                               const QVariantMap &changes = {})
{
    const KPLVectorShapePtr shape = stockShape(identifier, size);
    if (shape && !changes.isEmpty()) {
        QVariantMap attributes = shape->shapeCreatorAttributes();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            attributes.insert(it.key(), it.value());
        shape->setShapeCreatorAttributes(attributes);
    }
    return shape;
}

} // namespace

// Static shapes in the rectangle (-50, -25, 100, 50): X = 50, Y = 25.
TEST(StockShapeGeometry, StaticShapesFillTheirSizeAndBecomePlainPaths)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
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
        EXPECT_FALSE(shape->isManagedByCreator()) << c.identifier;
        EXPECT_EQ(shape->shapeIdentifier(), KPLVectorShapeNoIdentifier);
        EXPECT_TRUE(shape->shapeCreatorAttributes().isEmpty());
        const std::vector<Subpath> subpaths = subpathsOf(shape->bezierPath());
        ASSERT_EQ(subpaths.size(), c.subpaths.size()) << c.identifier;
        for (size_t i = 0; i < subpaths.size(); ++i) {
            expectPoints(subpaths[i].points, c.subpaths[i], std::to_string(c.identifier).c_str());
            EXPECT_EQ(subpaths[i].closed, c.closed) << c.identifier;
        }
    }
    // The oval is the ellipse inscribed in the rectangle.
    const KPLVectorShapePtr oval = stockShape(1, {100, 50});
    expectRect(oval->bounds(), {-50, -25, 100, 50});
    const std::vector<Subpath> ellipse = subpathsOf(oval->bezierPath());
    ASSERT_EQ(ellipse.size(), 1u);
    for (const Point &p : ellipse.front().points)
        EXPECT_NEAR(p.x * p.x / 2500 + p.y * p.y / 625, 1, 1e-9);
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
    const double sx = 120 / (2 * R * std::sin(72 * deg));
    const double sy = 100 / (R * (1 + std::cos(36 * deg)));
    const double r = R * 0.5 * std::cos(36 * deg);
    std::vector<Point> expected;
    for (int k = 0; k < 5; ++k) {
        expected.push_back({R * std::sin(72 * k * deg) * sx, -R * std::cos(72 * k * deg) * sy});
        expected.push_back(
            {r * std::sin((72 * k + 36) * deg) * sx, -r * std::cos((72 * k + 36) * deg) * sy});
    }
    const double dy = -50 - expected.front().y;
    for (Point &p : expected)
        p.y += dy;
    expected.push_back(expected.front()); // the closing line ends where the star began
    const std::vector<Subpath> subpaths = subpathsOf(star->bezierPath());
    ASSERT_EQ(subpaths.size(), 1u);
    EXPECT_TRUE(subpaths.front().closed);
    std::vector<Point> points = subpaths.front().points;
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
    const std::vector<Point> rays = subpathsOf(star->bezierPath()).front().points;
    ASSERT_GE(rays.size(), 6u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(cross(rays[2 * k], rays[2 * k + 1], rays[(2 * k + 2) % 6]), 0, 1e-9) << k;

    // Three corners give four, one on each axis: the edges' midpoints.
    const KPLVectorShapePtr polygon =
        managedShape(108, {100, 50}, {{QStringLiteral("NumberOfCorners"), 3}});
    std::vector<Point> corners = subpathsOf(polygon->bezierPath()).front().points;
    ASSERT_GE(corners.size(), 4u);
    corners.resize(4);
    expectPoints(corners, {{0, -25}, {50, 0}, {0, 25}, {-50, 0}}, "polygon");

    // The default polygon is an octagon filling its size.
    const KPLVectorShapePtr octagon = stockShape(108, {80, 80});
    EXPECT_GE(subpathsOf(octagon->bezierPath()).front().points.size(), 8u);
    expectRect(octagon->bounds(), {-40, -40, 80, 80});
}

TEST(StockShapeGeometry, RoundedRectanglesUseTheirRadius)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    const KPLVectorShapePtr rounded = stockShape(100, {100, 50});
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->shapeCreatorAttributes(),
              (QVariantMap{{QStringLiteral("RadiusValue"), 13.72070301},
                           {QStringLiteral("RadiusType"), QVariant::fromValue<quint16>(1)},
                           {QStringLiteral("InvertArcs"), false}}));
    expectRect(rounded->bounds(), {-50, -25, 100, 50});
    // The corner arcs begin and end the radius (13.72 % of 50) from the corner.
    const double r = 13.72070301 * 50 / 100;
    const Subpath outline = subpathsOf(rounded->bezierPath()).front();
    EXPECT_EQ(outline.curves, 4);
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
    EXPECT_EQ(subpathsOf(square->bezierPath()).front().curves, 0);
    expectRect(square->bounds(), {-50, -25, 100, 50});

    // A square with a 50 percent radius is a circle.
    const KPLVectorShapePtr circle =
        managedShape(100, {60, 60}, {{QStringLiteral("RadiusValue"), 50.0}});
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

    arc->setBounds({0, 0, 200, 50});
    EXPECT_DOUBLE_EQ(arc->shapeCreatorAttributes().value(QStringLiteral("xRadius")).toDouble(),
                     100);
    EXPECT_DOUBLE_EQ(arc->shapeCreatorAttributes().value(QStringLiteral("yRadius")).toDouble(), 25);
    expectRect(arc->bounds(), {-100, -25, 200, 50});

    // A quarter from 370 to 90 degrees is drawn from 10 to 90: a pie slice
    // through the centre.
    const KPLVectorShapePtr slice =
        managedShape(101, {100, 100},
                     {{QStringLiteral("StartAngle"), 370.0}, {QStringLiteral("EndAngle"), 90.0}});
    const std::vector<Subpath> pie = subpathsOf(slice->bezierPath());
    ASSERT_EQ(pie.size(), 1u);
    EXPECT_TRUE(pie.front().closed);
    EXPECT_NEAR(pie.front().points.front().x, 50 * std::cos(10 * std::numbers::pi / 180), 1e-9);
    EXPECT_NEAR(pie.front().points.back().x, 0, 1e-9);
    EXPECT_NEAR(pie.front().points.back().y, 0, 1e-9);

    // Rebuilding with unchanged parameters reproduces the path.
    const platform::BezierPath before = slice->bezierPath();
    stockCreator()->updateShape(*slice);
    EXPECT_EQ(slice->bezierPath(), before);
}

TEST(StockShapeGeometry, FramesCornersAndLinesFollowTheirInsets)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    // A ring without thickness is two equal ellipses: empty under even-odd.
    const KPLVectorShapePtr ring =
        managedShape(105, {100, 50}, {{QStringLiteral("InsetValue"), 0.0}});
    EXPECT_EQ(ring->bezierPath().windingRule(), platform::WindingRule::EvenOdd);
    EXPECT_EQ(subpathsOf(ring->bezierPath()).size(), 2u);
    EXPECT_FALSE(ring->bezierPath().containsPoint({40, 0}));
    const KPLVectorShapePtr thick = stockShape(105, {100, 50});
    EXPECT_TRUE(thick->bezierPath().containsPoint({45, 0}));
    EXPECT_FALSE(thick->bezierPath().containsPoint({0, 0}));
    expectRect(thick->bounds(), {-50, -25, 100, 50});

    // The default double rectangle has a hole of half the size.
    const KPLVectorShapePtr frame = stockShape(106, {100, 40});
    EXPECT_TRUE(frame->bezierPath().containsPoint({-45, 0}));
    EXPECT_FALSE(frame->bezierPath().containsPoint({0, 0}));

    // The corner is an L along the maximum edges.
    const KPLVectorShapePtr corner = stockShape(103, {100, 40});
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
    const std::vector<Subpath> three = subpathsOf(lines->bezierPath());
    ASSERT_EQ(three.size(), 3u);
    expectPoints(three.front().points, {{-50, -20}, {50, -20}}, "first line");
    expectPoints(three.back().points, {{-50, 20}, {50, 20}}, "last line");
    const KPLVectorShapePtr none =
        managedShape(901, {100, 40}, {{QStringLiteral("LineNumber"), 0}});
    EXPECT_TRUE(none->bezierPath().isEmpty());
}

TEST(StockShapeGeometry, AManagedShapeOfAnUnknownIdentifierBecomesAPlainRectangle)
{
    ASSERT_TRUE(loadStockShapesPlugIn());
    const KPLVectorShapePtr shape = stockShape(109, {80, 60});
    ASSERT_TRUE(shape);
    shape->setShapeIdentifier(110);
    stockCreator()->updateShape(*shape);
    EXPECT_FALSE(shape->isManagedByCreator());
    EXPECT_TRUE(shape->shapeCreatorAttributes().isEmpty());
    const std::vector<Subpath> outline = subpathsOf(shape->bezierPath());
    ASSERT_EQ(outline.size(), 1u);
    expectPoints(outline.front().points, {{-40, -30}, {40, -30}, {40, 30}, {-40, 30}, {-40, -30}},
                 "rectangle");
}
