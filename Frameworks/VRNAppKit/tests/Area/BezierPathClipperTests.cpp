/*
 * Checks the path operations that go through Clipper, which works on polygons with integer
 * coordinates: boolean combinations, the conversion to polygons, and growing or shrinking an
 * outline. Curves therefore come back as polygons and points are rounded to a tenth, so tests with
 * circles or slanted cuts need wider tolerances, while squares on whole coordinates stay exact.
 * Results are measured by pathArea, which integrates along the returned outline.
 */
#include "AppKit/Area/VRNBezierPathIterator.h"
#include "AppKitExtensions/BezierPathClipper.h"
#include "AreaTestSupport.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using areatest::circle;
using areatest::square;
using platform::BezierPath;
using platform::LineJoinStyle;

namespace {

// The absolute value makes the direction of the outline irrelevant. Subpaths are summed with their
// signs, so a hole is subtracted only if it runs against its outer loop: 10000 - 2500 = 7500 for
// holedSquare.
double pathArea(const BezierPath &path)
{
    VRNBezierPathIterator iterator(path);
    return std::abs(areatest::signedArea(iterator));
}

int subpathCount(const BezierPath &path)
{
    int count = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        count += path.elementAt(i) == platform::PathElement::MoveTo;
    return count;
}

// The inner square is reversed so that it has winding number 0 and stays a hole under the non-zero
// rule too.
BezierPath holedSquare()
{
    BezierPath path = square(0, 0, 100);
    path.appendPath(square(25, 25, 50).bezierPathByReversingPath());
    return path;
}

} // namespace

TEST(BezierPathClipper, IntersectingOverlappingSquares)
{
    const BezierPath result =
        VRNAppKit::bezierPathByIntersectingPath(square(0, 0, 10), square(5, 5, 10));
    EXPECT_NEAR(pathArea(result), 25, 1e-9);
    const platform::Rect bounds = result.controlPointBounds();
    EXPECT_NEAR(bounds.minX(), 5, 0.1);
    EXPECT_NEAR(bounds.minY(), 5, 0.1);
    EXPECT_NEAR(bounds.width(), 5, 0.1);
    EXPECT_NEAR(bounds.height(), 5, 0.1);
    EXPECT_TRUE(VRNAppKit::isClosed(result));

    EXPECT_NEAR(pathArea(VRNAppKit::bezierPathByUnionWithPath(square(0, 0, 10), square(5, 5, 10))),
                175, 1e-9);
    EXPECT_NEAR(
        pathArea(VRNAppKit::bezierPathByDifferenceWithPath(square(0, 0, 10), square(5, 5, 10))), 75,
        1e-9);
    EXPECT_NEAR(pathArea(VRNAppKit::bezierPathByXORWithPath(square(0, 0, 10), square(5, 5, 10))),
                150, 1e-9);
    // Clipper numbers its four operations 0 to 3, so 4 stands for none of them and the result must
    // be empty.
    EXPECT_TRUE(
        VRNAppKit::bezierPathByApplyingBooleanOperation(square(0, 0, 10), 4, square(5, 5, 10))
            .isEmpty());
}

TEST(BezierPathClipper, CircleIntersectionMatchesTheLens)
{
    const double r = 50, d = 60;
    const double lens = 2 * r * r * std::acos(d / (2 * r)) - d / 2 * std::sqrt(4 * r * r - d * d);
    const BezierPath result =
        VRNAppKit::bezierPathByIntersectingPath(circle(0, 0, r), circle(d, 0, r));
    // The relative margin, about 4.5 on a lens of 2236.5, covers the flattening of the circles and
    // the rounding of their points.
    EXPECT_NEAR(pathArea(result), lens, lens * 2e-3);
}

TEST(BezierPathClipper, EverySubpathIsAPolygonOfItsOwn)
{
    // A frame keeps its hole.
    const BezierPath big = square(-10, -10, 200);
    EXPECT_NEAR(pathArea(VRNAppKit::bezierPathByIntersectingPath(holedSquare(), big)), 7500, 1e-9);
    EXPECT_NEAR(pathArea(VRNAppKit::bezierPathByDifferenceWithPath(big, holedSquare())),
                40000 - 7500, 1e-9);

    // Two separate squares stay two squares, with no edge between them.
    BezierPath two = square(0, 0, 10);
    two.appendPath(square(50, 0, 10));
    // Uniting with an empty path sends the squares through the clipper without changing the
    // region. Subpaths run together into one polygon would not come back as two.
    const BezierPath united = VRNAppKit::bezierPathByUnionWithPath(two, BezierPath());
    EXPECT_NEAR(pathArea(united), 200, 1e-9);
    EXPECT_EQ(subpathCount(united), 2);
}

TEST(BezierPathClipper, OpenPolylineIsClosedByAStraightEdge)
{
    BezierPath open;
    open.moveTo({0, 0});
    open.lineTo({10, 0});
    open.lineTo({0, 10});
    EXPECT_FALSE(VRNAppKit::isClosed(open));
    EXPECT_NEAR(pathArea(VRNAppKit::bezierPathByIntersectingPath(open, square(-5, -5, 30))), 50,
                1e-9);
}

TEST(BezierPathClipper, CoordinatesRoundToTenthsHalvesAwayFromZero)
{
    BezierPath path;
    path.moveTo({0.05, 0.04});
    path.lineTo({-0.05, -0.04});
    path.lineTo({1.26, 0});
    // With a factor of 10, 0.05 becomes 0.5 and rounds to 1, 0.04 becomes 0.4 and rounds to 0, and
    // 1.26 becomes 12.6 and rounds to 13.
    const ClipperLib::Paths polygons = VRNAppKit::getPolygonsForBezierPath(path, 10);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polygons[0].size(), 3u);
    EXPECT_EQ(polygons[0][0].X, 1);
    EXPECT_EQ(polygons[0][0].Y, 0);
    // Rounding by floor(x + 0.5) would turn -0.5 into 0; the half has to go away from zero on the
    // negative side as well.
    EXPECT_EQ(polygons[0][1].X, -1);
    EXPECT_EQ(polygons[0][1].Y, 0);
    EXPECT_EQ(polygons[0][2].X, 13);
}

TEST(BezierPathClipper, OutOfRangeInputGivesAnEmptyPath)
{
    testsupport::LogCapture log;
    BezierPath bad = square(0, 0, 10);
    // Far beyond what Clipper's integer coordinates can hold.
    bad.lineTo({1e300, 5});
    EXPECT_TRUE(VRNAppKit::bezierPathByUnionWithPath(bad, square(0, 0, 5)).isEmpty());
    EXPECT_TRUE(
        VRNAppKit::bezierPathWithOffset(square(0, 0, 10), NAN, LineJoinStyle::Miter, 10).isEmpty());
    EXPECT_FALSE(log.lines().isEmpty());
}

struct OffsetCase
{
    const char *name;
    LineJoinStyle join;
    double offset;
    double expected; // for a square of side 10
    double tolerance;
};

class BezierPathOffset : public testing::TestWithParam<OffsetCase>
{
};

TEST_P(BezierPathOffset, SquareOffsetMatchesClosedFormInBothOrientations)
{
    const OffsetCase &c = GetParam();
    const BezierPath s = square(0, 0, 10);
    // A reversed outline must still grow for a positive offset and not be taken for a hole, which
    // would shrink.
    for (const BezierPath &input : {s, s.bezierPathByReversingPath()}) {
        const BezierPath result = VRNAppKit::bezierPathWithOffset(input, c.offset, c.join, 10);
        EXPECT_NEAR(pathArea(result), c.expected, c.tolerance);
    }
}

// A positive offset d moves each side outwards, so the side grows by 2d: (10 + 4)^2 = 196 with
// mitred corners, and (10 - 4)^2 = 36 for d = -2. The other joins differ only in how much of the
// four corners they keep.
INSTANTIATE_TEST_SUITE_P(
    Joins, BezierPathOffset,
    testing::Values(
        // (s + 2d)^2
        OffsetCase{"Miter", LineJoinStyle::Miter, 2, 14 * 14, 1e-9},
        // s^2 + 4 s d + pi d^2
        OffsetCase{"Round", LineJoinStyle::Round, 2, 100 + 80 + std::numbers::pi * 4, 0.3},
        // s^2 + 4 s d + 4 d^2 (2 sqrt 2 - 2): each corner cut square at distance d
        // (the cut corners are not on the integer grid, hence the tolerance)
        OffsetCase{"BevelBecomesSquare", LineJoinStyle::Bevel, 2,
                   100 + 80 + 16 * (2 * std::sqrt(2.0) - 2), 0.2},
        OffsetCase{"Shrink", LineJoinStyle::Miter, -2, 36, 1e-9}),
    [](const testing::TestParamInfo<OffsetCase> &info) { return info.param.name; });

TEST(BezierPathClipper, OffsetOfZeroAndThePathsOwnJoin)
{
    BezierPath path = circle(0, 0, 5);
    // An offset of zero returns the path itself with its curves, not a flattened polygon.
    EXPECT_EQ(VRNAppKit::bezierPathWithOffset(path, 0), path);
    path = square(0, 0, 10);
    path.setLineJoinStyle(LineJoinStyle::Miter);
    path.setMiterLimit(10);
    // Without explicit arguments the join and miter limit come from the path. Mitred corners give
    // 12^2 = 144; round ones would give about 143.1.
    EXPECT_NEAR(pathArea(VRNAppKit::bezierPathWithOffset(path, 1)), 144, 1e-9);
    // A frame grows outwards and its hole shrinks.
    EXPECT_NEAR(
        pathArea(VRNAppKit::bezierPathWithOffset(holedSquare(), 1, LineJoinStyle::Miter, 10)),
        102 * 102 - 48 * 48, 1e-9);
}
