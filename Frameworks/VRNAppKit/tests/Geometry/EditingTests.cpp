/*
 * Checks hit testing and editing of Bezier paths on small hand-built paths whose answers can be
 * worked out on paper. Hit tests turn a location into an element index, a curve parameter or a
 * partcode, and the editing functions take such a partcode to find the point to change. The
 * expected numbers fix the partcode as 4 * (element + 1) + index of the control point, so
 * renumbering breaks most of these expectations together. The move and set functions change the
 * path they are given, so those tests edit a copy; deleting, inserting, stripping and cutting hand
 * back a new path.
 */
#include "AppKitExtensions/BezierPathEditing.h"
#include "AppKitExtensions/BezierPathHitTesting.h"
#include "AppKitExtensions/BezierPathMeasurement.h"
#include "GeometryTestSupport.h"

#include <cmath>
#include <numbers>

using namespace geometrytest;
using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

TEST(HitTesting, PartcodePriorities)
{
    // The first control point of the curve lies on the move-to's point.
    const BezierPath path = makePath({M(0, 0), C({0, 0}, {10, 10}, {20, 0})});
    // Partcodes 4 and 8 both lie at (0, 0). With the last argument true the on-path point wins;
    // with false, the curve's control point does.
    EXPECT_EQ(VRNAppKit::partcodeHitByPoint(path, {0.5, 0.5}, 4, 0, true), 4);
    EXPECT_EQ(VRNAppKit::partcodeHitByPoint(path, {0.5, 0.5}, 4, 0, false), 8);
    EXPECT_EQ(VRNAppKit::partcodeHitByPoint(path, {10, 10}, 4), 9);
    EXPECT_EQ(VRNAppKit::partcodeHitByPoint(path, {20, 0}, 4), 10);
    // Only control points count here, not the drawn curve: the curve passes less than 2 units
    // away, but the nearest control point, (10, 10), is 7 away, so the result is 0.
    EXPECT_EQ(VRNAppKit::partcodeHitByPoint(path, {10, 3}, 4), 0);
    // Outside the control-point bounds grown by half the tolerance: nothing.
    EXPECT_EQ(VRNAppKit::partcodeHitByPoint(path, {-2.5, 0}, 4), 0);
    // A lone move-to gives no partcode even when the location is exactly on it.
    EXPECT_EQ(VRNAppKit::partcodeHitByPoint(makePath({M(0, 0)}), {0, 0}, 4), 0);

    const Point array[] = {{0, 0}, {5, 5}, {0.5, 0.5}};
    EXPECT_EQ(VRNAppKit::pointInPointArray({0.2, 0.2}, array, 2), 0);
    // The last argument makes the later match win, not the nearer one: (0.5, 0.5) is farther from
    // the location than (0, 0), yet its index 2 is returned.
    EXPECT_EQ(VRNAppKit::pointInPointArray({0.2, 0.2}, array, 2, true), 2);
    EXPECT_EQ(VRNAppKit::pointInPointArray({9, 9}, array, 2), -1);
}

TEST(HitTesting, ElementsAndNearestPoints)
{
    const BezierPath square = makePath({M(0, 0), L(10, 0), L(10, 10), L(0, 10), Z()});
    struct Case
    {
        Point p;
        int element;
        double t;
        Point nearest;
    };
    // Element 0 is the move-to, so the four edges are elements 1 to 4. For a hit, t is the
    // fraction along the edge: (4, 0.5) projects to (4, 0), 4 of 10 units along, so t = 0.4.
    const Case cases[] = {
        {{0, 0}, 1, 0, {0, 0}},       // the first point: element 1 at t = 0
        {{4, 0.5}, 1, 0.4, {4, 0}},   //
        {{10.5, 3}, 2, 0.3, {10, 3}}, //
        {{-0.5, 5}, 4, 0.5, {0, 5}},  // the close-path runs back to the start
        {{5, 5}, -1, 0, {}},          // inside, far from every edge
        {{30, 30}, -1, 0, {}},        // outside the bounds
    };
    for (const auto &c : cases) {
        double t = -1;
        Point nearest;
        EXPECT_EQ(VRNAppKit::elementHitByPoint(square, c.p, 1, &t, &nearest), c.element)
            << c.p.x << "," << c.p.y;
        // For a miss only the returned -1 is checked; nothing is required of t and nearest.
        if (c.element > 0) {
            EXPECT_NEAR(t, c.t, 1e-6);
            EXPECT_NEAR(nearest.x, c.nearest.x, 1e-6);
            EXPECT_NEAR(nearest.y, c.nearest.y, 1e-6);
        }
    }
    // With no edge within the tolerance the location itself comes back, so a caller can't tell a
    // miss from a location already on the path.
    EXPECT_EQ(VRNAppKit::nearestPointToPoint(square, {5, 5}, 1), Point(5, 5));
    EXPECT_EQ(VRNAppKit::boundingBoxForElement(square, 0), platform::ZeroRect);
    // The closing edge runs from (0, 10) to (0, 0), hence a box of zero width and height 10.
    EXPECT_EQ(VRNAppKit::boundingBoxForElement(square, 4), Rect(0, 0, 0, 10));
}

TEST(HitTesting, SnappingMovesOnlyTheAskedCoordinates)
{
    const BezierPath line = makePath({M(0, 0), L(100, 0)});
    struct Case
    {
        Point p;
        int type;
        Point result;
        int changed;
    };
    // The type is a bit mask, 1 for x and 2 for y, and the result tells in the same bits which
    // coordinates changed. At (1, 1) the path's end point (0, 0) wins over the nearer spot (1, 0)
    // on the line; type 1 then takes over x alone, giving (0, 1). A difference as small as 0.00005
    // is left as it is and reported as 0.
    const Case cases[] = {
        {{50, 2}, 3, {50, 0}, 2},
        {{50, 2}, 1, {50, 2}, 0},
        {{1, 1}, 3, {0, 0}, 3},
        {{1, 1}, 1, {0, 1}, 1},
        {{50, 0.00005}, 3, {50, 0.00005}, 0},
        {{50, 20}, 3, {50, 20}, 0},
    };
    for (const auto &c : cases) {
        Point p = c.p;
        EXPECT_EQ(VRNAppKit::snapPoint(line, &p, c.type, 3), c.changed);
        EXPECT_EQ(p, c.result);
    }
    EXPECT_EQ(VRNAppKit::positionOfPointAtPoint(line, {99, 1}, 2), Point(100, 0));
    // Only the path's points attract: the line runs just 1 unit below (98, 1), but the end point
    // is more than 2 units away, so the location comes back unchanged.
    EXPECT_EQ(VRNAppKit::positionOfPointAtPoint(line, {98, 1}, 2), Point(98, 1));
}

TEST(HitTesting, StrokeSegmentsAndPositions)
{
    BezierPath path = makePath({M(0, 0), L(10, 0), C({10, 10}, {20, 10}, {20, 0})});
    path.setLineWidth(2);
    double t = -1;
    // The location is 1.5 off the line, more than the tolerance of 1, so the hit depends on the
    // line width of 2 being counted as well. The parameter is 4 / 10 = 0.4.
    EXPECT_TRUE(VRNAppKit::straightLineHit(path, &t, {0, 0}, {10, 0}, {4, 1.5}, 1));
    EXPECT_NEAR(t, 0.4, 1e-12);
    // Beyond the end: t is written, but no hit.
    EXPECT_FALSE(VRNAppKit::straightLineHit(path, &t, {0, 0}, {10, 0}, {12, 0}, 1));
    EXPECT_NEAR(t, 1.2, 1e-12);
    // A line of zero length has no direction to project on; it counts as a miss even at its own
    // point.
    EXPECT_FALSE(VRNAppKit::straightLineHit(path, &t, {3, 3}, {3, 3}, {3, 3}, 1));
    EXPECT_EQ(VRNAppKit::segmentHitByPoint(path, {5, 0.5}, &t, 1), 1);
    // Zero means no segment; it can't be mistaken for a hit, as element 0 is the move-to.
    EXPECT_EQ(VRNAppKit::segmentHitByPoint(path, {5, 5}, &t, 1), 0);
    // (10, 0) belongs to both the line and the curve; the earlier element is reported.
    EXPECT_EQ(VRNAppKit::segmentHitByPoint(path, {10, 0}, &t, 1), 1);

    Point point, tangent;
    // Each segment takes an equal share of the position range, whatever its length: 0.25 of two
    // segments is halfway along the first, at (5, 0). The tangent is not normalised; for a line it
    // is end minus start.
    VRNAppKit::pointInfoForPosition(path, 0.25, &point, &tangent);
    EXPECT_EQ(point, Point(5, 0));
    EXPECT_EQ(tangent, Point(10, 0));
    VRNAppKit::pointInfoForPosition(path, 1, &point, &tangent);
    EXPECT_EQ(point, Point(20, 0));
    EXPECT_EQ(tangent, Point(0, -30)); // 3 (end - second control point)
}

TEST(Editing, PartcodeNumbering)
{
    // 4 * (3 + 1) + 2 = 18, the end point of a curve at element 3; its first control point is 16.
    EXPECT_EQ(VRNAppKit::partcodeForElementControlPoint(3, 2), 18);
    EXPECT_EQ(VRNAppKit::partcodeForElement(3), 16);
    const BezierPath path = makePath({M(0, 0), L(1, 0), L(2, 0), C({3, 1}, {4, 1}, {5, 0})});
    EXPECT_EQ(VRNAppKit::controlPointForPartcode(path, 18), Point(5, 0));
    EXPECT_EQ(VRNAppKit::controlPointForPartcode(path, 17), Point(4, 1));
    EXPECT_EQ(VRNAppKit::partcodeForLastPoint(path), 18);
    EXPECT_TRUE(VRNAppKit::isOnPathPartcode(path, 18));
    EXPECT_FALSE(VRNAppKit::isOnPathPartcode(path, 16));
    // Partcodes 4 and 18 are the two loose ends of the open path, while 8 is an inner point joined
    // on both sides.
    EXPECT_TRUE(VRNAppKit::isOpenEndPoint(path, 4));
    EXPECT_TRUE(VRNAppKit::isOpenEndPoint(path, 18));
    EXPECT_FALSE(VRNAppKit::isOpenEndPoint(path, 8));
    // Partcodes that address nothing read as the zero point and change nothing.
    BezierPath copy = path;
    // 0, 3 and -4 lie below the first valid partcode 4, 99 is past the last element, and 9 asks
    // for a second control point of a line, which has only its end point.
    for (int bad : {0, 3, 9, 99, -4}) {
        EXPECT_EQ(VRNAppKit::controlPointForPartcode(path, bad), Point()) << bad;
        VRNAppKit::setControlPoint(copy, {7, 7}, bad);
        VRNAppKit::moveControlPointPartcode(copy, bad, {7, 7}, 0);
    }
    EXPECT_EQ(copy, path);
}

TEST(Editing, MovingPointsCarriesLinkedPoints)
{
    const BezierPath path =
        makePath({M(0, 0), C({5, 5}, {10, 5}, {15, 0}), C({20, -5}, {25, -5}, {30, 0})});
    // An end point drags its own second control point and the next curve's first.
    BezierPath moved = path;
    VRNAppKit::moveControlPointPartcode(moved, 10, {20, 0}, 0);
    // The end point moves by (5, 0), so (10, 5) becomes (15, 5) and (20, -5) becomes (25, -5). The
    // outer control points (5, 5) and (25, -5) stay.
    expectElements(moved, {M(0, 0), C({5, 5}, {15, 5}, {20, 0}), C({25, -5}, {25, -5}, {30, 0})});

    // Smooth: the opposite control point turns about the shared end point,
    // keeping its length; with mirroring it becomes the exact mirror.
    BezierPath smooth = path;
    VRNAppKit::moveControlPointPartcode(smooth, 9, {15, 10}, VRNAppKit::ControlPointMoveSmooth);
    const Point opposite = VRNAppKit::controlPointForPartcode(smooth, 12);
    // The dragged control point ends straight above the shared point (15, 0), so the opposite one
    // must end straight below it, at its old distance of sqrt(50), about 7.07.
    EXPECT_NEAR(opposite.x, 15, 1e-6);
    EXPECT_NEAR(opposite.y, -std::hypot(5.0, 5.0), 1e-5);
    BezierPath mirrored = path;
    VRNAppKit::moveControlPointPartcode(mirrored, 9, {15, 10},
                                        VRNAppKit::ControlPointMoveSmooth |
                                            VRNAppKit::ControlPointMoveMirror);
    // Mirroring gives up the old length: 2 * (15, 0) - (15, 10) = (15, -10).
    EXPECT_EQ(VRNAppKit::controlPointForPartcode(mirrored, 12), Point(15, -10));
}

TEST(Editing, ClosingPointMovesTheSubpathStart)
{
    const BezierPath path = makePath({M(0, 0), L(10, 0), L(10, 10), L(0, 0), Z()});
    BezierPath moved = path;
    // Partcode 16 is the last line's end, which coincides with the move-to. Both must move
    // together, or the close-path would add a short extra edge.
    VRNAppKit::moveControlPointPartcode(moved, 16, {-2, -2}, VRNAppKit::ControlPointMoveSmooth);
    expectElements(moved, {M(-2, -2), L(10, 0), L(10, 10), L(-2, -2), Z()});
}

TEST(Editing, ConstrainedAngles)
{
    struct Case
    {
        double degrees;
        double expected;
    };
    // Angles go to the nearest multiple of 15 degrees as seen from the previous point: 20 / 15 is
    // about 1.33 and gives 15, 25 / 15 is about 1.67 and gives 30. The distance of 10 is kept.
    for (const Case c : {Case{20, 15}, Case{25, 30}, Case{7, 0}, Case{-20, -15}}) {
        BezierPath path = makePath({M(0, 0), L(10, 0)});
        const double a = c.degrees * std::numbers::pi / 180;
        VRNAppKit::moveControlPointPartcode(path, 8, {10 * std::cos(a), 10 * std::sin(a)},
                                            VRNAppKit::ControlPointMoveConstrain);
        const Point p = VRNAppKit::controlPointForPartcode(path, 8);
        EXPECT_NEAR(std::atan2(p.y, p.x) * 180 / std::numbers::pi, c.expected, 1e-9) << c.degrees;
        EXPECT_NEAR(std::hypot(p.x, p.y), 10, 1e-9);
    }
}

TEST(Editing, DeleteAndInsertPoints)
{
    const BezierPath path = makePath({M(0, 0), L(10, 0), L(20, 0)});
    // Deleting the move-to turns the following line's end into the new start; a path must still
    // begin with a move-to.
    expectElements(VRNAppKit::deleteControlPointForPartcode(path, 4), {M(10, 0), L(20, 0)});
    expectElements(VRNAppKit::deleteControlPointForPartcode(path, 8), {M(0, 0), L(20, 0)});
    const BezierPath curve = makePath({M(0, 0), C({0, 5}, {5, 10}, {10, 10})});
    EXPECT_EQ(VRNAppKit::deleteControlPointForPartcode(curve, 8), curve); // a control point

    // The new point is put on the path at (5, 0), not at the given (5, 0.2). The last argument 2
    // turns both halves into curves with control points a quarter in from each end (1.25 and 3.75
    // of 5); 0 keeps lines as lines.
    const auto straight = VRNAppKit::insertControlPointAtPoint(path, {5, 0.2}, 1, 2);
    ASSERT_TRUE(straight.has_value());
    expectElements(
        *straight,
        {M(0, 0), C({1.25, 0}, {3.75, 0}, {5, 0}), C({6.25, 0}, {8.75, 0}, {10, 0}), L(20, 0)},
        1e-6);
    const auto lines = VRNAppKit::insertControlPointAtPoint(path, {15, 0}, 1, 0);
    ASSERT_TRUE(lines.has_value());
    expectElements(*lines, {M(0, 0), L(10, 0), L(15, 0), L(20, 0)}, 1e-6);
    EXPECT_FALSE(VRNAppKit::insertControlPointAtPoint(path, {5, 8}, 1, 0).has_value());

    // Splitting a curve keeps its shape: the new point lies on the old curve.
    const auto split = VRNAppKit::insertControlPointAtPoint(curve, {3, 8}, 3, 0);
    ASSERT_TRUE(split.has_value());
    ASSERT_EQ(split->elementCount(), 3);
    // The two lengths are approximations added up from different pieces, so they agree only within
    // a margin.
    EXPECT_NEAR(VRNAppKit::length(*split), VRNAppKit::length(curve), 0.2);
}

TEST(Editing, CleaningAndCutting)
{
    const BezierPath messy =
        makePath({M(0, 0), L(0, 0), C({0, 0}, {0, 0}, {0, 0}), C({10, 0}, {10, 0}, {10, 0}),
                  C({10, 0}, {20, 0}, {20, 0}), L(20, 5), M(30, 30)});
    // Elements that stay on the current point are dropped, curves whose control points lie on
    // their chord become lines, and the trailing move-to, which draws nothing, goes too.
    expectElements(VRNAppKit::bezierPathByStrippingRedundantElements(messy),
                   {M(0, 0), L(10, 0), L(20, 0), L(20, 5)});
    const BezierPath square = makePath({M(0, 0), L(10, 0), L(10, 10), L(0, 10), Z()});
    expectElements(VRNAppKit::bezierPathByRemovingTrailingElements(square, 2),
                   {M(0, 0), L(10, 0), L(10, 10)});
    // A gap; later close-paths become lines back to their subpath's start.
    expectElements(VRNAppKit::bezierPathByRemovingElementAtIndex(square, 2),
                   {M(0, 0), L(10, 0), M(10, 10), L(0, 10), L(0, 0)});
    EXPECT_EQ(VRNAppKit::bezierPathByRemovingElementAtIndex(square, 9), square);

    EXPECT_EQ(VRNAppKit::checksum(BezierPath()), 0x95DD8B3u);
    const auto sum = VRNAppKit::checksum(square);
    BezierPath nudged = square;
    // Partcode 12 is the corner (10, 10); changing just its y must change the checksum.
    VRNAppKit::setControlPoint(nudged, {10, 3}, 12);
    EXPECT_NE(VRNAppKit::checksum(nudged), sum);
}

TEST(Editing, SubpathNavigation)
{
    const BezierPath path = makePath({M(0, 0), L(10, 0), L(10, 10), Z(), M(20, 20), L(30, 20)});
    EXPECT_EQ(VRNAppKit::subpathStartingElementForElement(path, 2), 0);
    // Element 0 is the move-to; the option 1 asks for the first element after it.
    EXPECT_EQ(VRNAppKit::subpathStartingElementForElement(path, 2, 1), 1);
    EXPECT_EQ(VRNAppKit::subpathStartingElementForElement(path, 5), 4);
    EXPECT_EQ(VRNAppKit::subpathStartingElementForElement(path, -1), -1);
    EXPECT_EQ(VRNAppKit::subpathEndingElementForElement(path, 0), 3);
    // With this option the close-path at 3 is left out, which gives 2.
    EXPECT_EQ(VRNAppKit::subpathEndingElementForElement(path, 1, 0x1000), 2);
    EXPECT_EQ(VRNAppKit::subpathEndingElementForElement(path, 4), 5);
    // One closed subpath is enough here, although the last subpath is open; the per-subpath
    // question below tells them apart.
    EXPECT_TRUE(VRNAppKit::isPathClosed(path));
    EXPECT_FALSE(VRNAppKit::subpathContainingElementIsClosed(path, 4));
    // Towards +x (the angle is not reduced to a range).
    EXPECT_NEAR(std::cos(VRNAppKit::tangentAtStartOfSubpath(path, 1)), 1, 1e-6);
    EXPECT_NEAR(VRNAppKit::tangentAtEndOfSubpath(path, 5), 0, 1e-6);
    // The closing edge runs from (10, 10) to (0, 0), so its angle is atan2(-10, -10).
    EXPECT_NEAR(VRNAppKit::tangentAtEndOfSubpath(path, 1), -3 * std::numbers::pi / 4, 1e-6);

    Point a, b;
    const Point vertex[3] = {{0, 0}, {10, 0}, {20, 0}};
    // The three points already lie on one line, so both outer points must stay where they are.
    VRNAppKit::colineariseVertex(vertex, &a, &b);
    EXPECT_NEAR(a.x, 0, 1e-6);
    EXPECT_NEAR(b.x, 20, 1e-6);
    // The first point is reflected through the second: 2 * (3, 3) - (1, 2) = (5, 4).
    EXPECT_EQ(VRNAppKit::colinearPointForPoint({1, 2}, {3, 3}), Point(5, 4));
}

} // namespace
