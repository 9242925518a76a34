/*
 * Checks path-building functions against geometry worked out by hand. Closed factory shapes go
 * through one table that compares area and bounds, while arrowheads, marks and crosses are
 * compared mostly element by element, which makes the order of moves, lines and curves part of the
 * expected result. The last suite moves an end point about a fixed start and expects the direction
 * to snap to a multiple of 45 degrees with the distance kept.
 */
#include "AppKit/VRNShapeFactory/VRNShapeFactory.h"
#include "AppKitExtensions/BezierPathShapes.h"
#include "GeometryTestSupport.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace geometrytest;
using namespace VRNAppKit;
using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

using std::numbers::pi;

struct ShapeArea
{
    // The suite's name generator makes this a part of the test name, so it must be unique and hold
    // only letters and digits: hence rakeNegative for a rake of -1.
    const char *name;
    std::function<BezierPath()> make;
    double area;
    // Absolute, with the unit square as 1. For the oval, a radius off by 0.03 % puts the area off
    // by about 0.06 %, within the 0.1 % of pi / 4 allowed.
    double tolerance;
};

class FactoryShapeAreas : public testing::TestWithParam<ShapeArea>
{
};

// Areas against closed forms; every closed factory shape lies in the unit
// rectangle about the origin.
TEST_P(FactoryShapeAreas, AreaAndBounds)
{
    const ShapeArea &c = GetParam();
    const BezierPath path = c.make();
    // Measured at a thousand times the size, so the flattening does not show.
    const BezierPath large = path.transformed(platform::AffineTransform::scaling(1000, 1000));
    // Scaling lengths by 1000 multiplies the area by 1e6, which the division undoes. The absolute
    // value makes the outline's direction irrelevant.
    EXPECT_NEAR(std::fabs(flattenedArea(large)) / 1e6, c.area, c.tolerance) << c.name;
    const Rect unit = VRNShapeFactory::rectOfUnitSize();
    const Rect bounds = path.bounds();
    EXPECT_GE(bounds.minX(), unit.minX() - 1e-9) << c.name;
    EXPECT_GE(bounds.minY(), unit.minY() - 1e-9) << c.name;
    EXPECT_LE(bounds.maxX(), unit.maxX() + 1e-9) << c.name;
    EXPECT_LE(bounds.maxY(), unit.maxY() + 1e-9) << c.name;
}

// A regular n-gon of circumradius r has the area n r^2 sin(2 pi / n) / 2.
double polygonArea(int n)
{
    // With r = 0.5, r^2 is the 0.25 here. For n = 4 the result is 4 * 0.25 * 1 / 2 = 0.5, a square
    // with diagonals of 1.
    return n * 0.25 * std::sin(2 * pi / n) / 2;
}

// The feather areas follow 1 - rake / 2: 1 at rake 0, 0.5 at rake 1, and the default's 0.75 fits a
// rake of 0.5. Rakes of -1 and 5 expect the areas of 0 and 1, so values outside that range must
// act like its ends. With a tolerance of 0, the polygon of 0 sides must have an area of exactly 0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FactoryShapeAreas,
    testing::Values(
        ShapeArea{"rect", &VRNShapeFactory::rect, 1, 1e-12},
        // The four-curve circle is within 0.03 % of the true one in radius.
        ShapeArea{"oval", &VRNShapeFactory::oval, pi / 4, pi / 4 * 1e-3},
        ShapeArea{"arrowhead", &VRNShapeFactory::arrowhead, 0.5, 1e-12},
        // The triangle less its notch (base 1, depth 0.25).
        ShapeArea{"inflected", &VRNShapeFactory::inflectedArrowhead, 0.375, 1e-12},
        // The unit square less a notch and two corners, each of area rake / 4.
        ShapeArea{"feather", &VRNShapeFactory::arrowTailFeather, 0.75, 1e-12},
        ShapeArea{"rake0", [] { return VRNShapeFactory::arrowTailFeatherWithRake(0); }, 1, 1e-12},
        ShapeArea{"rake1", [] { return VRNShapeFactory::arrowTailFeatherWithRake(1); }, 0.5, 1e-12},
        ShapeArea{"rakeNegative", [] { return VRNShapeFactory::arrowTailFeatherWithRake(-1); }, 1,
                  1e-12},
        ShapeArea{"rakeAboveOne", [] { return VRNShapeFactory::arrowTailFeatherWithRake(5); }, 0.5,
                  1e-12},
        ShapeArea{"triangle", [] { return VRNShapeFactory::regularPolygon(3); }, polygonArea(3),
                  1e-6},
        ShapeArea{"square", [] { return VRNShapeFactory::regularPolygon(4); }, polygonArea(4),
                  1e-6},
        ShapeArea{"hexagon", [] { return VRNShapeFactory::regularPolygon(6); }, polygonArea(6),
                  1e-6},
        ShapeArea{"polygon100", [] { return VRNShapeFactory::regularPolygon(100); },
                  polygonArea(100), 1e-6},
        ShapeArea{"polygon0", [] { return VRNShapeFactory::regularPolygon(0); }, 0, 0}),
    [](const testing::TestParamInfo<ShapeArea> &info) { return std::string(info.param.name); });

TEST(ShapeFactory, ArrowHeadGeometry)
{
    // Open heads: two barbs of 1.5 from the tip (-0.5, 0) at ±45 and ±30 degrees.
    struct Head
    {
        BezierPath path;
        double degrees;
    } heads[] = {{VRNShapeFactory::bluntedAngleArrowhead(), 45},
                 {VRNShapeFactory::angleArrowhead(), 30}};
    for (const Head &h : heads) {
        ASSERT_EQ(h.path.elementCount(), 3);
        const Point tip = h.path.endPointOfElement(1);
        EXPECT_EQ(tip, Point(-0.5, 0));
        // Elements 0 and 2 are the barb ends, on either side of the tip at element 1. Taking fabs
        // of d.y folds both barbs onto one angle; d.x keeps its sign, so a head opening towards -x
        // would fail with an angle above 90.
        for (int barb : {0, 2}) {
            const Point d = h.path.endPointOfElement(barb) - tip;
            EXPECT_NEAR(std::hypot(d.x, d.y), 1.5, 1e-12);
            EXPECT_NEAR(std::atan2(std::fabs(d.y), d.x) * 180 / pi, h.degrees, 1e-9);
        }
    }
    // The curved head: sides of 1.5 at ±20 degrees, a closed back curve.
    const BezierPath curved = VRNShapeFactory::curvedArrowhead();
    ASSERT_EQ(curved.elementCount(), 5);
    EXPECT_EQ(curved.elementAt(3), platform::PathElement::CurveTo);
    EXPECT_EQ(curved.elementAt(4), platform::PathElement::ClosePath);
    const Point d = curved.endPointOfElement(0) - Point(-0.5, 0);
    EXPECT_NEAR(std::hypot(d.x, d.y), 1.5, 1e-12);
    // The sign of d.y is turned because the path starts at the corner below the axis; starting at
    // the upper one would give -20.
    EXPECT_NEAR(std::atan2(-d.y, d.x) * 180 / pi, 20, 1e-9);
    EXPECT_EQ(curved.endPointOfElement(3), curved.endPointOfElement(0));

    // A polygon of n sides is a move, n + 1 lines and a close. The first line has no length and
    // the last returns to the start, so n = 4 has five lines. The count of -2 below still gives
    // one line, as n = 0 would in this scheme.
    expectElements(VRNShapeFactory::regularPolygon(4),
                   {M(0.5, 0), L(0.5, 0), L(0, 0.5), L(-0.5, 0), L(0, -0.5), L(0.5, 0), Z()}, 1e-7);
    expectElements(VRNShapeFactory::regularPolygon(-2), {M(0.5, 0), L(0.5, 0), Z()});
    EXPECT_EQ(&VRNShapeFactory::sharedFactory(), &VRNShapeFactory::sharedFactory());
}

TEST(Shapes, BleedMarks)
{
    const Rect r(10, 20, 30, 40);
    // A mark is two strokes, both starting at the corner and running the full length of an edge
    // that meets there. Their order depends on the corner: index 4 draws the vertical edge first,
    // index 5 the horizontal one.
    struct Case
    {
        unsigned index;
        Point corner, alongFirst, alongSecond;
    } cases[] = {
        {4, {10, 20}, {10, 60}, {40, 20}},
        {5, {40, 20}, {10, 20}, {40, 60}},
        {6, {40, 60}, {40, 20}, {10, 60}},
        {7, {10, 60}, {10, 20}, {40, 60}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        expectElements(bezierPathWithBleedMarkInRect(r, c.index),
                       {M(c.corner.x, c.corner.y), L(c.alongFirst.x, c.alongFirst.y),
                        M(c.corner.x, c.corner.y), L(c.alongSecond.x, c.alongSecond.y)});
    }
    // 3 and 8 are the direct neighbours of the valid range 4 to 7; outside it the path is empty.
    for (unsigned index : {0u, 3u, 8u, 1000u})
        EXPECT_TRUE(bezierPathWithBleedMarkInRect(r, index).isEmpty()) << index;
}

TEST(Shapes, CropMarkAndCrosses)
{
    const Rect r(0, 0, 120, 60);
    const BezierPath crop = bezierPathWithCropMarkInRect(r);
    // Two ovals of five elements and a close each, then six strokes.
    ASSERT_EQ(crop.elementCount(), 6 + 6 + 12);
    // The ticks reach the rectangle's edges; the ovals lie inside by a quarter.
    EXPECT_TRUE(platform::equalPoints(crop.bounds().origin, {0, 0}, 1e-9));
    EXPECT_NEAR(crop.bounds().size.width, 120, 1e-9);
    EXPECT_NEAR(crop.bounds().size.height, 60, 1e-9);
    // The ovals in the rectangle inset by a quarter (60 x 30) and by a third
    // (40 x 20) of its size.
    const double outerArea = pi * 30 * 15, innerArea = pi * 20 * 10;
    BezierPath ovals;
    for (int i = 0; i < 12; ++i) {
        Point p[3];
        // For a curve, p holds the two control points and then the end, while curveTo takes the
        // end first.
        const auto kind = crop.elementAt(i, p);
        if (kind == platform::PathElement::MoveTo)
            ovals.moveTo(p[0]);
        else if (kind == platform::PathElement::CurveTo)
            ovals.curveTo(p[2], p[0], p[1]);
        else
            ovals.closePath();
    }
    EXPECT_NEAR(std::fabs(flattenedArea(ovals)), outerArea + innerArea, 1e-3 * outerArea);
    EXPECT_TRUE(platform::equalPoints(ovals.bounds().origin, {30, 15}, 1e-9));
    EXPECT_TRUE(platform::equalPoints(crop.controlPointBounds().origin, {0, 0}, 1e-9));
    // The strokes, in order.
    const Point strokes[6][2] = {{{60, 20}, {60, 40}}, {{40, 30}, {80, 30}}, {{60, 0}, {60, 15}},
                                 {{60, 60}, {60, 45}}, {{0, 30}, {30, 30}},  {{120, 30}, {90, 30}}};
    for (int s = 0; s < 6; ++s) {
        // A stroke is a move and a line after the 12 oval elements, so stroke 2 is found at
        // elements 16 and 17.
        EXPECT_TRUE(platform::equalPoints(crop.endPointOfElement(12 + 2 * s), strokes[s][0], 1e-9))
            << s;
        EXPECT_TRUE(platform::equalPoints(crop.endPointOfElement(13 + 2 * s), strokes[s][1], 1e-9))
            << s;
    }

    expectElements(bezierPathWithCrossInRect(r), {M(60, 0), L(60, 60), M(0, 30), L(120, 30)});
    // These strokes join opposite corners whatever the proportions: in this 120 x 60 rectangle
    // they lie at about 26.6 degrees, not 45.
    expectElements(bezierPathWith45CrossInRect(r), {M(0, 0), L(120, 60), M(0, 60), L(120, 0)});
    expectElements(bezierPathWithLineFrom({1, 2}, {3, 4}), {M(1, 2), L(3, 4)});
}

struct SnapCase
{
    Point start, end, expected;
};

class SnapToStandardAngles : public testing::TestWithParam<SnapCase>
{
};

TEST_P(SnapToStandardAngles, KeepsDistanceAndSnapsDirection)
{
    const SnapCase &c = GetParam();
    const Point snapped = QORSnapPointToStandardAngles(c.start, c.end);
    EXPECT_NEAR(snapped.x, c.expected.x, 1e-9);
    EXPECT_NEAR(snapped.y, c.expected.y, 1e-9);
    const Point d = c.end - c.start, e = snapped - c.start;
    EXPECT_NEAR(std::hypot(e.x, e.y), std::hypot(d.x, d.y), 1e-9);
}

const double r109 = std::hypot(10.0, 3.0);
// Directions halfway between two multiples of 45 degrees, to fix which one wins: 22.5 goes to 0,
// 67.5 to 45 and -67.5 to -45, the one nearer to 0 in these cases.
const double c225 = std::cos(22.5 * pi / 180), s225 = std::sin(22.5 * pi / 180);
const double c675 = std::cos(67.5 * pi / 180), s675 = std::sin(67.5 * pi / 180);
const double h = std::sqrt(0.5);

// In the seventh case the drag (-5, -5.5) has length 7.43 and lies at about -132 degrees. It snaps
// to -135, so each coordinate ends 7.43 * h = 5.26 below the start. A drag of no length has no
// direction and must return the point unchanged.
INSTANTIATE_TEST_SUITE_P(
    Drags, SnapToStandardAngles,
    testing::Values(
        SnapCase{{0, 0}, {10, 3}, {r109, 0}},                         // 16.7 degrees to 0
        SnapCase{{0, 0}, {3, -10}, {0, -r109}},                       // -73.3 to -90
        SnapCase{{0, 0}, {10 * c225, 10 * s225}, {10, 0}},            // boundary to 0
        SnapCase{{0, 0}, {10 * c675, 10 * s675}, {10 * h, 10 * h}},   // to 45
        SnapCase{{0, 0}, {10 * c675, -10 * s675}, {10 * h, -10 * h}}, // to -45
        SnapCase{{5, 5}, {-5, 5.5}, {5 - std::hypot(10, 0.5), 5}},    // to 180
        SnapCase{{1, 2}, {-4, -3.5}, {1 - std::hypot(5, 5.5) * h, 2 - std::hypot(5, 5.5) * h}},
        SnapCase{{1, 2}, {1.2, 12}, {1, 2 + std::hypot(0.2, 10)}}, // to 90
        SnapCase{{7, 7}, {7, 7}, {7, 7}}));                        // no drag

} // namespace
