/*
 * Tests the geometry helpers for angles, lines, Bezier curves, rectangles with numbered handles,
 * and alignment. Most cases are small figures whose answers can be worked out by hand; the nearest
 * point on a curve is compared with dense sampling instead. Many checks sit on borders, such as
 * parallel lines, points in one place, a handle dragged onto or past the opposite edge, and
 * indexes out of range, since the helpers answer these with fixed values or with numbers that are
 * not finite.
 */
#include "Categories/GeometryExtensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

TEST(GeometryExtensions, SnapAngleSectorsHoldTheirUpperBound)
{
    const std::pair<double, double> cases[] = {
        {22.5, 0},    {22.6, 45},   {67.5, 45},   {67.6, 90},   {112.5, 90},
        {157.5, 135}, {202.5, 180}, {247.5, 225}, {292.5, 270}, {337.5, 315},
        {337.6, 0},   {-10, 0},     {400, 0}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(QORSnapAngleToStandardAngles(in), out) << in;
}

TEST(GeometryExtensions, LinesAndIntersections)
{
    // The slope is a direction angle in radians, so a line running left gives pi.
    EXPECT_NEAR(QORSlope({0, 0}, {-1, 0}), std::numbers::pi, 1e-6);
    EXPECT_NEAR(QORLineLength({1, 1}, {4, 5}), 5, 1e-6);
    // When both points of the line coincide there is no length to divide by, and the result is 0.
    EXPECT_EQ(QORRelPoint({3, 3}, {2, 2}, {2, 2}), 0);
    // The distance from the start is divided by the length of the line: 5 / 10 = 0.5, although the
    // foot of the point lies at the start.
    EXPECT_NEAR(QORRelPoint({0, 5}, {0, 0}, {10, 0}), 0.5, 1e-7); // not projected
    // The factor is not limited to 0 to 1, so 1.5 runs past the second point.
    EXPECT_EQ(QORInterpolate({0, 0}, {10, 20}, 1.5), Point(15, 30));

    // Segment meets line at its very end: the end itself.
    EXPECT_EQ(QORPointIntersection2({0, 0}, {10, 0}, {10, -5}, {10, 5}), Point(10, 0));
    // The line crosses at x = 11, outside the segment that ends at 10. Parallel lines in the next
    // check give the same marker.
    EXPECT_EQ(QORPointIntersection2({0, 0}, {10, 0}, {11, -5}, {11, 5}), QORNotFoundPoint);
    EXPECT_EQ(QORPointIntersection2({0, 0}, {10, 0}, {0, 1}, {10, 1}), QORNotFoundPoint);
    // The line's own extent does not matter.
    EXPECT_EQ(QORPointIntersection2({5, -5}, {5, 5}, {0, 0}, {1, 0}), Point(5, 0));
    // Both pairs are taken as endless lines: y = x and y = 4 - x meet at (2, 2), beyond the points
    // given.
    const Point i = QORPointIntersection({0, 0}, {1, 1}, {0, 4}, {1, 3});
    EXPECT_NEAR(i.x, 2, 1e-12);
    EXPECT_NEAR(i.y, 2, 1e-12);
    // This function has no marker for parallel lines; a caller has to test whether the result is
    // finite.
    EXPECT_FALSE(std::isfinite(QORPointIntersection({0, 0}, {1, 0}, {0, 1}, {1, 1}).x));

    // A line without length has a single point, and that is the answer.
    EXPECT_EQ(QORNearestPointOnLine({5, 5}, {1, 1}, {1, 1}), Point(1, 1));
    // The foot of the point is held to the segment, here at its end and in the next check at its
    // start.
    EXPECT_EQ(QORNearestPointOnLine({20, 3}, {0, 0}, {10, 0}), Point(10, 0));
    EXPECT_EQ(QORNearestPointOnLine({-2, 3}, {0, 0}, {10, 0}), Point(0, 0));
    const Point foot = QORNearestPointOnLine({4, 7}, {0, 0}, {10, 0});
    EXPECT_NEAR(foot.x, 4, 1e-6);
    EXPECT_NEAR(foot.y, 0, 1e-12);

    // Circle through three points of a known circle.
    const Point c = QORCenterOfCircleFromThreePoints({8, 3}, {3, 8}, {-2, 3});
    EXPECT_NEAR(c.x, 3, 1e-12);
    EXPECT_NEAR(c.y, 3, 1e-12);
    // Points on one straight line lie on no circle, and the centre is then not finite.
    EXPECT_FALSE(std::isfinite(QORCenterOfCircleFromThreePoints({0, 0}, {1, 1}, {2, 2}).x));
}

TEST(GeometryExtensions, BezierHalvesReproduceTheCurve)
{
    const Point v[4] = {{0, 0}, {10, 30}, {40, 30}, {50, 0}};
    Point left[4], right[4];
    // Splits the curve at 0.3. Both halves contain the split point, as the end of the left and the
    // start of the right.
    const Point mid = QORBezier(v, 3, left, right, 0.3);
    EXPECT_EQ(left[0], v[0]);
    EXPECT_EQ(left[3], mid);
    EXPECT_EQ(right[0], mid);
    EXPECT_EQ(right[3], v[3]);
    // A point of the left half at u is the curve's point at 0.3 u.
    const Point a = QORBezier(left, 3, nullptr, nullptr, 0.5);
    // Half of the left part is 0.5 * 0.3 = 0.15 on the whole curve. Null pointers skip the halves.
    const Point b = QORBezier(v, 3, nullptr, nullptr, 0.15);
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    // Degree 1 is linear interpolation; the tangent of a symmetric arch is
    // horizontal at its middle.
    EXPECT_EQ(QORBezier(v, 1, nullptr, nullptr, 0.5), Point(5, 15));
    EXPECT_NEAR(QORBezierSlope(v, 0.5), 0, 1e-12);
    EXPECT_NEAR(QORBezierSlope(v, -3), std::atan2(30, 10), 1e-12); // clamped to 0
}

// Compares the returned point with the best of 20,001 samples on curves of different shape: an
// arch, a curve that crosses itself, and a straight one with doubled control points.
TEST(GeometryExtensions, NearestPointOnCurveMatchesDenseSampling)
{
    const Point curves[][4] = {{{0, 0}, {10, 30}, {40, 30}, {50, 0}},
                               {{0, 0}, {100, 100}, {-50, 100}, {50, 0}},
                               {{0, 0}, {0, 0}, {10, 10}, {10, 10}}};
    // The fixed seed gives the same test points on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-20, 70);
    for (const auto &v : curves) {
        for (int n = 0; n < 40; ++n) {
            const Point p{coordinate(random), coordinate(random)};
            // Lies outside 0 to 1, so a parameter that was never written fails the range check
            // below.
            double t = -1;
            const Point q = QORNearestPointOnCurve(p, v, &t);
            double best = INFINITY;
            for (int k = 0; k <= 20000; ++k) {
                const Point s = QORBezier(v, 3, nullptr, nullptr, k / 20000.0);
                best = std::min(best, std::hypot(s.x - p.x, s.y - p.y));
            }
            // One-sided on purpose: the true nearest point may lie between two samples and be
            // closer than the best of them.
            EXPECT_LE(std::hypot(q.x - p.x, q.y - p.y), best + 1e-6);
            ASSERT_GE(t, 0);
            ASSERT_LE(t, 1);
            const Point at = QORBezier(v, 3, nullptr, nullptr, t);
            EXPECT_EQ(at, q);
        }
    }
    // A straight cubic: beyond its end gives the end and t = 1; a point as far
    // from both ends with nothing closer in between gives the start.
    const Point straight[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    double t = -1;
    EXPECT_EQ(QORNearestPointOnCurve({45, 0}, straight, &t), Point(30, 0));
    EXPECT_EQ(t, 1);
    const Point arch[4] = {{0, 0}, {0, -10}, {10, -10}, {10, 0}};
    // Both ends are equally far away, about 100.1, and the middle of the arch at y = -7.5 is
    // farther, so the tie goes to the start.
    EXPECT_EQ(QORNearestPointOnCurve({5, 100}, arch, &t), Point(0, 0));
    EXPECT_EQ(t, 0);
}

// Fixes the numbering of the handles: 0 to 3 are the middles of the sides, 4 to 7 the corners and
// 8 the centre. Index 9 and above fall back to the origin of the rectangle, or to ~0u where an
// index is returned.
TEST(GeometryExtensions, HandlesOfARectangle)
{
    const Rect r{0, 0, 10, 20};
    const Point expected[9] = {{5, 0},  {0, 10},  {5, 20}, {10, 10}, {0, 0},
                               {10, 0}, {10, 20}, {0, 20}, {5, 10}};
    for (unsigned i = 0; i < 9; ++i) {
        EXPECT_EQ(QORGetPointOfRect(i, r), expected[i]) << i;
        EXPECT_EQ(QORIsCorner(i), i >= 4 && i <= 7) << i;
        // Opposite handles are mirrored through the centre.
        EXPECT_EQ(QOROppositePoint(i, r), Point(10, 20) - expected[i]) << i;
        // Taking the opposite twice has to lead back, which also makes the centre its own
        // opposite.
        EXPECT_EQ(QOROppositePointIndex(QOROppositePointIndex(i)), i);
    }
    EXPECT_EQ(QORGetPointOfRect(9, {3, 4, 5, 6}), Point(3, 4));
    EXPECT_EQ(QOROppositePoint(12, {3, 4, 5, 6}), Point(3, 4));
    EXPECT_EQ(QOROppositePointIndex(9), ~0u);
}

// Dragging a handle past the opposite side keeps the size positive and returns the handle that now
// lies under the point.
TEST(GeometryExtensions, MovingAHandleMirrorsWhenItCrosses)
{
    struct Case
    {
        unsigned index;
        Point p;
        Rect rect;
        unsigned result;
    };
    // Handle 1 starts on the left edge; moved to x = 15 it passes the right edge at 10, so the
    // rectangle spans 10 to 15 and the handle becomes 3. Corner 4 crosses on both axes and becomes
    // 6. Handle 3 dropped exactly on the left edge gives width 0 but has not crossed, so it stays
    // 3. Index 9 changes nothing.
    const Case cases[] = {
        {1, {15, 5}, {10, 0, 5, 10}, 3},  {0, {5, 15}, {0, 10, 10, 5}, 2},
        {4, {15, 15}, {10, 10, 5, 5}, 6}, {8, {0, 0}, {-5, -5, 10, 10}, 8},
        {6, {4, 7}, {0, 0, 4, 7}, 6},     {5, {-2, 3}, {-2, 3, 2, 7}, 4},
        {3, {0, 3}, {0, 0, 0, 10}, 3},    {9, {1, 1}, {0, 0, 10, 10}, 9},
    };
    for (const auto &c : cases) {
        // A fresh rectangle for each case, as the call changes it in place.
        Rect r{0, 0, 10, 10};
        EXPECT_EQ(QORMovePointTo(&r, c.index, c.p), c.result) << c.index;
        EXPECT_EQ(r, c.rect) << c.index;
        // A corner handle, crossed or not, ends up at p.
        if (QORIsCorner(c.index)) {
            EXPECT_EQ(QORGetPointOfRect(c.result, r), c.p) << c.index;
        }
    }
}

TEST(GeometryExtensions, RectangleArithmetic)
{
    EXPECT_EQ(QORMakeRectFromTwoPoints({5, 1}, {2, 7}), Rect(2, 1, 3, 6));
    EXPECT_EQ(QORRectWithSizeAndOriginAtCenter({4, 6}), Rect(-2, -3, 4, 6));
    EXPECT_EQ(QORNormalizedRect({5, 5, -2, 3}), Rect(3, 5, 2, 3));
    // Takes just the size from the rectangle; its origin (7, 7) has no influence.
    EXPECT_EQ(QORCenterOn({0, 0}, {7, 7, 2, 4}), Rect(-1, -2, 2, 4));
    EXPECT_EQ(QORExtendRectByPoint({0, 0, 10, 10}, {5, 5}), Rect(0, 0, 10, 10));
    EXPECT_EQ(QORExtendRectByPoint({0, 0, 10, 10}, {-2, -3}), Rect(-2, -3, 12, 13));
    EXPECT_EQ(QORExtendRectByPoint({0, 0, 10, 10}, {12, 11}), Rect(0, 0, 12, 11));
    // A rectangle without area still counts with its position, which stretches the union to (20,
    // 20).
    EXPECT_EQ(QORUnionRect({0, 0, 10, 10}, {20, 20, 0, 0}), Rect(0, 0, 20, 20));
    EXPECT_TRUE(QORIntersectsRect(1, {4, 4, 2, 2}, {5, 5, 1, 1})); // centre (5, 5) inside
    // Mode 1 looks at the centre of the first rectangle, here (1, 1), which is outside the second.
    // Mode 0 in the next check is content with any overlap.
    EXPECT_FALSE(QORIntersectsRect(1, {0, 0, 2, 2}, {1.5, 1.5, 5, 5}));
    EXPECT_TRUE(QORIntersectsRect(0, {0, 0, 2, 2}, {1.5, 1.5, 5, 5}));
    const Rect rects[] = {{0, 0, 1, 1}, {5, 5, 1, 1}};
    EXPECT_TRUE(QORPointInRects({5, 5}, rects));
    // (6, 6) is the far corner of the second rectangle, so right and bottom edges do not belong to
    // it, while its origin does.
    EXPECT_FALSE(QORPointInRects({6, 6}, rects));
    EXPECT_FALSE(QORPointInRects({0, 0}, {}));
    // The tolerance is inclusive and applies to each axis separately; the straight distance here
    // is about 0.71, more than 0.5.
    EXPECT_TRUE(QORAreSimilarPoints({0, 0}, {0.5, -0.5}, 0.5));
    EXPECT_FALSE(QORAreSimilarPoints({0, 0}, {0.5, -0.51}, 0.5));
    EXPECT_TRUE(QORAreSimilarRects({0, 0, 1, 1}, {0.1, 0, 1, 0.9}, 0.1 + 1e-12));
    // The edges of {1, 2, 3, 4} in order: x, y, x + width = 4, y + height = 6, and 0 for an
    // unknown edge.
    const double edges[] = {1, 2, 4, 6, 0};
    for (int e = 0; e < 5; ++e)
        EXPECT_EQ(QORCoordinateForRectEdge(e, {1, 2, 3, 4}), edges[e]);
}

// In mode 0 a rectangle that is too large shrinks in proportion, 200 x 100 to 64 x 32, but a small
// one keeps its size. Mode 1 also enlarges in proportion, and mode 2 stretches to fill the bounds.
TEST(GeometryExtensions, AlignAndScaleToFit)
{
    const Rect bounds{0, 0, 64, 64};
    EXPECT_EQ(QORScaleRectToFitInRect({0, 0, 200, 100}, bounds, 0, 2), Rect(0, 32, 64, 32));
    EXPECT_EQ(QORScaleRectToFitInRect({0, 0, 10, 5}, bounds, 0, 0), Rect(27, 29.5, 10, 5));
    EXPECT_EQ(QORScaleRectToFitInRect({0, 0, 10, 5}, bounds, 1, 0), Rect(0, 16, 64, 32));
    EXPECT_EQ(QORScaleRectToFitInRect({0, 0, 10, 5}, bounds, 2, 0), Rect(0, 0, 64, 64));
    EXPECT_EQ(QORScaleRectToFitInRect(bounds, bounds, 1, 3), bounds);
    // Alignment table: x left/centre/right, y top/centre/bottom.
    const Point origins[9] = {{27, 29.5}, {27, 59}, {0, 59}, {54, 59},  {0, 29.5},
                              {27, 0},    {0, 0},   {54, 0}, {54, 29.5}};
    // The origin (100, 100) of the rectangle is dropped; the centred x is (64 - 10) / 2 = 27 and
    // the centred y (64 - 5) / 2 = 29.5.
    for (int a = 0; a < 9; ++a)
        EXPECT_EQ(QORAlignRectangles({100, 100, 10, 5}, bounds, a).origin, origins[a]) << a;
    // An unknown alignment is treated as 0, which centres on both axes.
    EXPECT_EQ(QORAlignRectangles({100, 100, 10, 5}, bounds, 42).origin, origins[0]);
}

} // namespace
