/*
 * Checks the curve pieces that outlines are cut into. Lines and cubics go in as drawn and come out
 * as pieces that run from top to bottom in y, each with a direction of 1 or -1 that keeps the
 * drawing sense. The later tests build single pieces and query them: solving y for the parameter,
 * taking sub-ranges, growing a rectangle, finding roots and ordering two pieces over a y range.
 * Signed crossing counts for a point come last.
 */
#include "AppKit/Area/VRNCurve.h"
#include "AppKit/Area/VRNOrder1Curve.h"
#include "AppKit/Area/VRNOrder3Curve.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using platform::Point;

namespace {

// The start point goes in separately; the six coordinates are the two control points and then the
// end. The list may come back empty, as for a flat cubic.
VRNCurveList cutCubic(Point p0, Point c0, Point c1, Point p1)
{
    VRNCurveList curves;
    const double coords[6] = {c0.x, c0.y, c1.x, c1.y, p1.x, p1.y};
    VRNCurve::insertCubic(curves, p0, coords);
    return curves;
}

// Evaluates one coordinate in Bernstein form without using the curve classes, so that pieces are
// compared with an independent result.
double cubicCoordinate(double a, double b, double c, double d, double t)
{
    const double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

} // namespace

TEST(AreaCurve, LinesGoFromTopToBottomWithTheirDrawingDirection)
{
    VRNCurveList curves;
    // A horizontal line has no extent in y and adds no piece.
    VRNCurve::insertLine(curves, Point(0, 3), Point(7, 3));
    EXPECT_TRUE(curves.empty());

    VRNCurve::insertLine(curves, Point(0, 10), Point(5, 0));
    ASSERT_EQ(curves.size(), 1u);
    // Drawn from y 10 to y 0, the line is stored with its ends swapped, and direction -1 records
    // that.
    const VRNCurve &line = *curves[0];
    EXPECT_EQ(line.getOrder(), 1);
    EXPECT_EQ(line.getXTop(), 5);
    EXPECT_EQ(line.getYTop(), 0);
    EXPECT_EQ(line.getXBot(), 0);
    EXPECT_EQ(line.getYBot(), 10);
    EXPECT_EQ(line.direction(), -1);
    // Start and end follow the drawing direction.
    EXPECT_EQ(Point(line.getX0(), line.getY0()), Point(0, 10));
    EXPECT_EQ(Point(line.getX1(), line.getY1()), Point(5, 0));
    // Beyond its ends a line extrapolates.
    EXPECT_DOUBLE_EQ(line.XforY(20), -5);
    // From 5 at the top, x falls by 0.5 for each unit of y: 5 - 0.5 * 5 = 2.5, and at y 20 it is
    // -5.
    EXPECT_DOUBLE_EQ(line.XforY(5), 2.5);
}

// The directions are listed in drawing order, and their number is the expected number of pieces.
// The name becomes part of the test's name, so it must be unique and free of spaces or
// punctuation.
struct CubicCutCase
{
    const char *name;
    Point p0, c0, c1, p1;
    std::vector<qint64> directions;
};

class AreaCubicCut : public testing::TestWithParam<CubicCutCase>
{
};

// Every piece is monotonic in y, the pieces join up in drawing order, and each
// piece lies on the original cubic.
TEST_P(AreaCubicCut, PiecesAreMonotonicAndFollowTheCubic)
{
    const CubicCutCase &c = GetParam();
    const VRNCurveList curves = cutCubic(c.p0, c.c0, c.c1, c.p1);
    ASSERT_EQ(curves.size(), c.directions.size());
    // Moves on to the end of each piece, so that a gap or a wrong order shows up at the next
    // start.
    Point expectedStart = c.p0;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const VRNCurve &piece = *curves[i];
        EXPECT_EQ(piece.getOrder(), 3);
        EXPECT_EQ(piece.direction(), c.directions[i]) << "piece " << i;
        EXPECT_NEAR(piece.getX0(), expectedStart.x, 1e-9);
        EXPECT_NEAR(piece.getY0(), expectedStart.y, 1e-9);
        expectedStart = Point(piece.getX1(), piece.getY1());
        double previousY = -INFINITY;
        for (int k = 0; k <= 20; ++k) {
            // The parameter runs from top to bottom even in a piece of direction -1, so y must not
            // fall in either case.
            const double y = piece.YforT(k / 20.0);
            EXPECT_GE(y, previousY - 1e-9);
            previousY = y;
            // The point lies on the original cubic: some parameter gives it.
            const double x = piece.XforT(k / 20.0);
            double best = INFINITY;
            for (int j = 0; j <= 4000; ++j) {
                const double t = j / 4000.0;
                best = std::min(best,
                                std::hypot(cubicCoordinate(c.p0.x, c.c0.x, c.c1.x, c.p1.x, t) - x,
                                           cubicCoordinate(c.p0.y, c.c0.y, c.c1.y, c.p1.y, t) - y));
            }
            // The bound allows for the sampling of t. A sample is at most 1/8000 away, and the
            // fastest cubic here, SShape, moves at most about 153 per unit of t, which gives about
            // 0.019.
            EXPECT_LT(best, 0.02);
        }
    }
    // A flat cubic gives no pieces, so expectedStart would still be the start point and not the
    // end.
    if (!curves.empty()) {
        EXPECT_NEAR(expectedStart.x, c.p1.x, 1e-9);
        EXPECT_NEAR(expectedStart.y, c.p1.y, 1e-9);
    }
}

// The expected cuts are where y turns. Arch has y = 30 t (1 - t), which turns once at t = 0.5, at
// y 7.5; SShape turns at t = 0.25 and t = 0.75, hence three pieces. ArchReversed keeps the
// directions 1, -1 because its y also rises first.
INSTANTIATE_TEST_SUITE_P(
    Cubics, AreaCubicCut,
    testing::Values(CubicCutCase{"Arch", {0, 0}, {0, 10}, {10, 10}, {10, 0}, {1, -1}},
                    CubicCutCase{"ArchReversed", {10, 0}, {10, 10}, {0, 10}, {0, 0}, {1, -1}},
                    CubicCutCase{"SShape", {0, 0}, {10, 30}, {20, -20}, {30, 10}, {1, -1, 1}},
                    CubicCutCase{"Monotonic", {0, 0}, {5, 2}, {6, 8}, {10, 10}, {1}},
                    CubicCutCase{"MonotonicUpwards", {0, 10}, {5, 8}, {6, 2}, {10, 0}, {-1}},
                    CubicCutCase{"Flat", {0, 5}, {3, 5}, {6, 5}, {9, 5}, {}}),
    [](const testing::TestParamInfo<CubicCutCase> &info) { return info.param.name; });

TEST(AreaCurve, ReversedArchGivesTheSamePiecesInOppositeOrder)
{
    const VRNCurveList forward = cutCubic({0, 0}, {0, 10}, {10, 10}, {10, 0});
    const VRNCurveList backward = cutCubic({10, 0}, {10, 10}, {0, 10}, {0, 0});
    ASSERT_EQ(forward.size(), 2u);
    ASSERT_EQ(backward.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const VRNCurve &f = *forward[i];
        // The first piece drawn forward is the last one drawn backward. Both are stored from top
        // to bottom, so their ends agree and only the direction differs.
        const VRNCurve &b = *backward[1 - i];
        EXPECT_NEAR(f.getXTop(), b.getXTop(), 1e-12);
        EXPECT_NEAR(f.getYTop(), b.getYTop(), 1e-12);
        EXPECT_NEAR(f.getXBot(), b.getXBot(), 1e-12);
        EXPECT_NEAR(f.getYBot(), b.getYBot(), 1e-12);
        EXPECT_EQ(f.direction(), -b.direction());
    }
}

TEST(AreaCurve, SolvingForTInvertsTheCubic)
{
    // The control points make x swing widely while y only rises, so each y has a single t.
    const auto piece = VRNOrder3Curve::order3CurveFrom({0, 0}, {40, 1}, {-30, 9}, {10, 10}, 1);
    EXPECT_EQ(piece->TforY(0), 0);
    EXPECT_EQ(piece->TforY(10), 1);
    // The fixed seed makes the random sequence repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> yDistribution(0, 10);
    for (int i = 0; i < 200; ++i) {
        const double y = yDistribution(random);
        const double t = piece->TforY(y);
        ASSERT_GE(t, 0);
        ASSERT_LE(t, 1);
        EXPECT_NEAR(piece->YforT(t), y, 1e-9);
        // A second query hits the cache and must agree.
        EXPECT_EQ(piece->TforY(y), t);
        EXPECT_NEAR(piece->XforY(y), piece->XforT(t), 1e-12);
    }
    try {
        // Unlike a line, a cubic piece does not extrapolate: 10.5 is past its bottom at 10 and
        // raises an exception.
        piece->TforY(10.5);
        FAIL() << "a y below the piece must raise";
    } catch (const platform::Exception &exception) {
        EXPECT_EQ(exception.name(), "internal error");
        EXPECT_TRUE(exception.reason().startsWith("y 10.5 lies outside the cubic piece"))
            << exception.reason().toStdString();
    }
}

TEST(AreaCurve, SubCurvesCoverTheirRangeOnTheCubic)
{
    const auto piece = VRNOrder3Curve::order3CurveFrom({0, 0}, {20, 2}, {-5, 7}, {10, 10}, -1);
    // Asking for the full range in the piece's own direction gives back the same object. With the
    // other direction, below, the shape is kept and only the direction changes.
    EXPECT_EQ(piece->getSubCurveWithYStart(0, 10, -1), piece);
    const VRNCurvePtr reversed = piece->getSubCurveWithYStart(0, 10, 1);
    EXPECT_EQ(reversed->direction(), 1);
    EXPECT_EQ(reversed->getXTop(), piece->getXTop());

    const VRNCurvePtr sub = piece->getSubCurveWithYStart(2.5, 7.5, 1);
    EXPECT_EQ(sub->getYTop(), 2.5);
    EXPECT_EQ(sub->getYBot(), 7.5);
    // The step 0.25 is exact in binary, so the loop does reach 7.5.
    for (double y = 2.5; y <= 7.5; y += 0.25)
        EXPECT_NEAR(sub->XforY(y), piece->XforY(y), 1e-7) << "y " << y;
}

TEST(AreaCurve, EnlargingARectangleReachesTheCubicsExtremeX)
{
    const auto piece = VRNOrder3Curve::order3CurveFrom({0, 0}, {30, 3}, {30, 6}, {0, 9}, 1);
    // The end points both have x 0, so ends alone would miss the bulge, while the control points
    // at x 30 would overshoot it.
    const platform::Rect r = piece->enlargeRect(platform::Rect(0, 0, 0, 0));
    // x(t) = 90 t (1 - t) has its maximum 22.5 at t = 0.5.
    EXPECT_NEAR(r.maxX(), 22.5, 1e-9);
    EXPECT_NEAR(r.minX(), 0, 1e-12);
    EXPECT_NEAR(r.maxY(), 9, 1e-12);
}

TEST(AreaCurve, QuadraticAndCubicRoots)
{
    double res[3];
    // Coefficients start with the constant term. This is the constant 1 with no unknown left,
    // which is reported as -1, apart from the 0 for an equation without real roots.
    const double degenerate[3] = {1, 0, 0};
    EXPECT_EQ(VRNOrder3Curve::solveQuadratic(degenerate, res), -1);
    const double twoRoots[3] = {-1, 0, 1};
    ASSERT_EQ(VRNOrder3Curve::solveQuadratic(twoRoots, res), 2);
    EXPECT_EQ(res[0], -1);
    EXPECT_EQ(res[1], 1);
    const double none[3] = {1, 0, 1};
    EXPECT_EQ(VRNOrder3Curve::solveQuadratic(none, res), 0);

    // (t - 0.2)(t - 0.5)(t - 0.9) = t^3 - 1.6 t^2 + 0.73 t - 0.09
    const double cubic[4] = {-0.09, 0.73, -1.6, 1};
    ASSERT_EQ(VRNOrder3Curve::solveCubic(cubic, res), 3);
    std::vector<double> roots(res, res + 3);
    // Sorting keeps the check independent of the order in which the solver stores its roots.
    std::sort(roots.begin(), roots.end());
    EXPECT_NEAR(roots[0], 0.2, 1e-12);
    EXPECT_NEAR(roots[1], 0.5, 1e-12);
    EXPECT_NEAR(roots[2], 0.9, 1e-12);
    // A root near 0 is polished to the exact zero.
    const double nearZero[4] = {0, 1, -3, 2}; // t (t - 0.5)(2t - 2)
    ASSERT_EQ(VRNOrder3Curve::solveCubic(nearZero, res), 3);
    bool haveZero = false;
    // The limit is so small that an ordinary rounding remainder, such as 1e-17, would not pass as
    // zero.
    for (double r : res)
        haveZero |= std::abs(r) < 1e-300;
    EXPECT_TRUE(haveZero);
}

TEST(AreaCurve, ComparingLinesFindsTheirCrossing)
{
    const auto a = VRNOrder1Curve::order1CurveWithPoint({0, 0}, {10, 10}, 1);
    const auto b = VRNOrder1Curve::order1CurveWithPoint({10, 0}, {0, 10}, 1);
    // The range is both input and output: compareTo shortens its end to where the returned order
    // stops holding. Here x = y is left of x = 10 - y until y 5, so the result is -1 and the end
    // becomes 5.
    double yrange[2] = {0, 10};
    EXPECT_EQ(a->compareTo(*b, yrange), -1);
    EXPECT_DOUBLE_EQ(yrange[1], 5);
    yrange[0] = 5;
    yrange[1] = 10;
    EXPECT_EQ(a->compareTo(*b, yrange), 1);

    double same[2] = {0, 10};
    EXPECT_EQ(a->compareTo(*a, same), 0);

    // A range without height leaves nothing to compare and raises an exception.
    double stuck[2] = {10, 10};
    EXPECT_THROW(a->compareTo(*b, stuck), platform::Exception);
}

TEST(AreaCurve, ComparingCubicsFindsTheirCrossing)
{
    // Two mirrored arcs crossing once where x = 5.
    const auto a = VRNOrder3Curve::order3CurveFrom({0, 0}, {0, 5}, {10, 5}, {10, 10}, 1);
    const auto b = VRNOrder3Curve::order3CurveFrom({10, 0}, {10, 5}, {0, 5}, {0, 10}, 1);
    double yrange[2] = {0, 10};
    EXPECT_EQ(a->compareTo(*b, yrange), -1);
    EXPECT_NEAR(yrange[1], 5, 1e-3);
    // The arc moves 2 in x for each unit of y at the crossing, so an error of 1e-3 in y stays well
    // within this bound.
    EXPECT_NEAR(a->XforY(yrange[1]), 5, 1e-2);

    // A cubic and a line it meets only at the bottom keep one order throughout.
    const auto line = VRNOrder1Curve::order1CurveWithPoint({20, 0}, {10, 10}, 1);
    double whole[2] = {0, 10};
    EXPECT_EQ(a->compareTo(*line, whole), -1);
    EXPECT_GT(whole[1], 9.9);
}

TEST(AreaCurve, PointCrossingCounts)
{
    EXPECT_EQ(VRNCurve::crossingsForLine(0, 5, 10, 0, 10, 10), 1);
    EXPECT_EQ(VRNCurve::crossingsForLine(0, 5, 10, 10, 10, 0), -1);
    // A point on the line itself is not counted; it has to lie to the left.
    EXPECT_EQ(VRNCurve::crossingsForLine(10, 5, 10, 0, 10, 10), 0);
    // The bottom end is open, the top end closed.
    EXPECT_EQ(VRNCurve::crossingsForLine(0, 0, 10, 0, 10, 10), 1);
    EXPECT_EQ(VRNCurve::crossingsForLine(0, 10, 10, 0, 10, 10), 0);

    // An arch from (0, 0) bulging to x = 7.5 and back: a point left of it at
    // mid height crosses it twice in opposite directions.
    const double arch[6] = {10, 0, 10, 10, 0, 10};
    EXPECT_EQ(VRNCurve::crossingsForCubic(-1, 5, 0, 0, arch), 1);
    const double bulge[6] = {10, 3, 10, 7, 0, 10};
    EXPECT_EQ(VRNCurve::crossingsForCubic(2, 5, 0, 0, bulge), 1);
    // At y 5 the curve is at x 7.5, so 9 is to its right, although the control points reach x 10.
    EXPECT_EQ(VRNCurve::crossingsForCubic(9, 5, 0, 0, bulge), 0);
}
