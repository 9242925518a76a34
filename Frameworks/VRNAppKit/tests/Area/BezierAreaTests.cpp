/*
 * Checks areas built from paths against results known in closed form: the four boolean operations,
 * both winding rules, degenerate and non-finite input, equality, transforms and iteration. Most
 * checks measure a region by integrating along its outline with areaOf, and others look at the
 * list of curve pieces that the area holds. In that list a piece of order 0 starts a loop and
 * horizontal edges have no piece, so an upright rectangle has three pieces. The operations change
 * their receiver and report success as a bool, which combine wraps for the tests that need both
 * operands again.
 */
#include "AppKit/Area/VRNBezierArea.h"
#include "AppKit/Area/VRNBezierAreaIterator.h"
#include "AppKit/Area/VRNBezierPathIterator.h"
#include "AppKit/Area/VRNOrder1Curve.h"
#include "AreaTestSupport.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using areatest::circle;
using areatest::square;
using platform::BezierPath;
using platform::Point;
using testsupport::LogCapture;

using areatest::areaOf;

namespace {

// The segment kinds an iteration yields, as a string ("MLLLC" ...).
std::string segmentKinds(VRNPathIteratorProtocol &iterator)
{
    std::string kinds;
    double coords[6];
    // The bound ends the loop even if an iterator never reports its end; the trailing dots then
    // make the comparison with the expected string fail.
    for (int guard = 0; guard < 1000; ++guard) {
        const qint64 kind = iterator.nextWithCooBuffer(coords);
        if (kind == VRNPathSegmentEnd)
            return kinds;
        // Indexing works because the kinds are numbered 0 to 3 in the order move, line, curve,
        // close.
        kinds += "MLCZ"[kind];
    }
    return kinds + "...";
}

// The path is taken by value, so setting the rule leaves the caller's path as it was.
VRNBezierArea areaWithRule(BezierPath path, platform::WindingRule rule)
{
    path.setWindingRule(rule);
    return VRNBezierArea(path);
}

// The overlap of two circles of radius r whose centres lie d apart, for d from 0 to 2r. With r =
// 50 and d = 60 it is 5000 * acos(0.6) - 30 * 80, about 2236.5.
double lensArea(double r, double d)
{
    return 2 * r * r * std::acos(d / (2 * r)) - d / 2 * std::sqrt(4 * r * r - d * d);
}

enum class Operation { Add, Subtract, Intersect, Xor };

// Works on a copy, so both operands can be used again. The success check is an EXPECT because
// ASSERT needs a function that returns void; after a failure the result is still returned.
VRNBezierArea combine(const VRNBezierArea &a, Operation operation, const VRNBezierArea &b)
{
    VRNBezierArea result(a);
    bool done = false;
    switch (operation) {
    case Operation::Add:
        done = result.add(b);
        break;
    case Operation::Subtract:
        done = result.subtract(b);
        break;
    case Operation::Intersect:
        done = result.intersect(b);
        break;
    case Operation::Xor:
        done = result.exclusiveOr(b);
        break;
    }
    EXPECT_TRUE(done);
    return result;
}

} // namespace

struct BooleanCase
{
    // Becomes part of the test's name, so it must be unique in the suite and hold no spaces or
    // punctuation.
    const char *name;
    BezierPath a;
    BezierPath b;
    // Expected areas of a + b, a - b, the overlap, and the parts covered by exactly one of the
    // two.
    double add, subtract, intersect, exclusiveOr;
    double tolerance;
};

class AreaBoolean : public testing::TestWithParam<BooleanCase>
{
};

TEST_P(AreaBoolean, ResultAreasMatchClosedForms)
{
    const BooleanCase &c = GetParam();
    const VRNBezierArea a(c.a);
    const VRNBezierArea b(c.b);
    EXPECT_NEAR(areaOf(combine(a, Operation::Add, b)), c.add, c.tolerance);
    EXPECT_NEAR(areaOf(combine(a, Operation::Subtract, b)), c.subtract, c.tolerance);
    EXPECT_NEAR(areaOf(combine(a, Operation::Intersect, b)), c.intersect, c.tolerance);
    EXPECT_NEAR(areaOf(combine(a, Operation::Xor, b)), c.exclusiveOr, c.tolerance);
}

namespace {

BezierPath reversed(const BezierPath &path)
{
    return path.bezierPathByReversingPath();
}

// A 100 x 100 square with a 50 x 50 hole in its middle.
BezierPath frame()
{
    BezierPath path = square(0, 0, 100);
    path.appendPath(reversed(square(25, 25, 50)));
    return path;
}

// Closed forms. The cubic circle of the path class encloses slightly more than
// pi r^2 (its radius overshoots by up to 0.027 %), hence the tolerances.
const double pi = std::numbers::pi;
const double lens = lensArea(50, 60);

} // namespace

// The expected values follow from the overlap. In CircleAndSquare the square covers a quarter of
// the circle, 25 pi, so the union is 400 + 100 pi - 25 pi and the exclusive or loses the quarter
// twice, 400 + 100 pi - 50 pi. Straight-edged cases keep a tolerance of 1e-9; only the two with
// circles need a wide one.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AreaBoolean,
    testing::Values(
        BooleanCase{"IdenticalSquares", square(0, 0, 10), square(0, 0, 10), 100, 0, 100, 0, 1e-9},
        BooleanCase{"IdenticalSquaresOppositeDirections", square(0, 0, 10),
                    reversed(square(0, 0, 10)), 100, 0, 100, 0, 1e-9},
        BooleanCase{"OverlappingSquares", square(0, 0, 10), square(5, 5, 10), 175, 75, 25, 150,
                    1e-9},
        BooleanCase{"SharedEdge", square(0, 0, 10), square(10, 0, 10), 200, 100, 0, 200, 1e-9},
        BooleanCase{"Disjoint", square(0, 0, 10), square(20, 20, 5), 125, 100, 0, 125, 1e-9},
        BooleanCase{"Nested", square(0, 0, 100), square(25, 25, 50), 10000, 7500, 2500, 7500, 1e-9},
        BooleanCase{"EmptyLeft", BezierPath(), square(0, 0, 10), 100, 0, 0, 100, 1e-9},
        BooleanCase{"SquareInAHole", frame(), square(40, 40, 20), 7900, 7500, 0, 7900, 1e-9},
        // The square covers 80 x 60 of the outer square, 50 x 35 of it the hole.
        BooleanCase{"SquareAcrossAHole", frame(), square(10, 40, 80), 7500 + 6400 - 3050,
                    7500 - 3050, 4800 - 1750, 7500 + 6400 - 2 * 3050, 1e-9},
        BooleanCase{"TwoCircles", circle(0, 0, 50), circle(60, 0, 50), 2 * pi * 2500 - lens,
                    pi * 2500 - lens, lens, 2 * (pi * 2500 - lens), 8},
        BooleanCase{"CircleAndSquare", circle(0, 0, 10), square(0, 0, 20), 400 + 75 * pi, 75 * pi,
                    25 * pi, 400 + 50 * pi, 0.2}),
    [](const testing::TestParamInfo<BooleanCase> &info) { return info.param.name; });

TEST(BezierArea, IdenticalSquaresCombineToOneSquareOrNothing)
{
    const VRNBezierArea a(square(0, 0, 10));
    const VRNBezierArea b(square(0, 0, 10));
    const VRNBezierArea united = combine(a, Operation::Add, b);
    EXPECT_TRUE(united.isRectangular());
    // The loop's start and its two vertical sides. Coincident sides kept twice would raise the
    // count while the area could still come out right.
    EXPECT_EQ(united.curves().size(), 3u);
    EXPECT_TRUE(combine(a, Operation::Xor, b).isEmpty());
    EXPECT_TRUE(combine(a, Operation::Subtract, b).isEmpty());
    EXPECT_TRUE(combine(a, Operation::Intersect, b).equalToArea(&a));
}

TEST(BezierArea, SquaresSharingAnEdgeUniteWithoutThatEdge)
{
    const VRNBezierArea united =
        combine(VRNBezierArea(square(0, 0, 10)), Operation::Add, VRNBezierArea(square(10, 0, 10)));
    // One loop: a move and the two outer vertical sides.
    ASSERT_EQ(united.curves().size(), 3u);
    EXPECT_TRUE(united.isRectangular());
    // Index 0 is the piece that starts the loop, so the search for a side left at x = 10 begins
    // after it.
    for (std::size_t i = 1; i < united.curves().size(); ++i)
        EXPECT_NE(united.curves()[i]->getXTop(), 10);
    EXPECT_EQ(united.getCachedBounds(), platform::Rect(0, 0, 20, 10));
}

TEST(BezierArea, NestedContoursFollowTheWindingRule)
{
    BezierPath nestedSameDirection = square(0, 0, 100);
    nestedSameDirection.appendPath(square(25, 25, 50));
    BezierPath nestedOpposite = square(0, 0, 100);
    nestedOpposite.appendPath(reversed(square(25, 25, 50)));
    struct Case
    {
        const BezierPath *path;
        platform::WindingRule rule;
        double area;
        std::size_t loops;
    };
    // Drawn in the same direction, the inner square has winding number 2: even, hence a hole under
    // EvenOdd, but filled under NonZero, where its outline disappears and one loop remains. Drawn
    // the opposite way it has winding number 0 and is a hole under both rules, 10000 - 2500 =
    // 7500.
    const Case cases[] = {
        {&nestedSameDirection, platform::WindingRule::EvenOdd, 7500, 2},
        {&nestedSameDirection, platform::WindingRule::NonZero, 10000, 1},
        {&nestedOpposite, platform::WindingRule::EvenOdd, 7500, 2},
        {&nestedOpposite, platform::WindingRule::NonZero, 7500, 2},
    };
    for (const Case &c : cases) {
        const VRNBezierArea area = areaWithRule(*c.path, c.rule);
        EXPECT_NEAR(areaOf(area), c.area, 1e-9);
        std::size_t loops = 0;
        // Each loop has one piece of order 0, so counting those counts the loops.
        for (const VRNCurvePtr &curve : area.curves())
            loops += curve->getOrder() == 0;
        EXPECT_EQ(loops, c.loops);
        EXPECT_EQ(area.isSingular(), c.loops == 1);
    }
}

TEST(BezierArea, SelfIntersectingOutlineUnderBothRules)
{
    // A five-pointed star drawn in one stroke: its pentagon winds twice.
    BezierPath star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns by 144 degrees, two fifths of a turn, so the stroke joins every second
        // corner and crosses itself.
        const double angle = pi / 2 + i * 4 * pi / 5;
        const Point p(100 * std::cos(angle), 100 * std::sin(angle));
        if (i == 0)
            star.moveTo(p);
        else
            star.lineTo(p);
    }
    star.closePath();
    const double outerR = 100;
    // The distance of the inner corners from the centre, about 38.2 here.
    const double innerR = outerR * std::cos(2 * pi / 5) / std::cos(pi / 5);
    const double pentagon = 5.0 / 2 * innerR * innerR * std::sin(2 * pi / 5);
    // The whole star, pentagon included: ten triangles with sides outerR and innerR and 36 degrees
    // between them, about 11225.7 in all. EvenOdd drops the pentagon, about 3468.9, because it
    // winds twice.
    const double points = 5 * outerR * innerR * std::sin(pi / 5);
    EXPECT_NEAR(areaOf(areaWithRule(star, platform::WindingRule::NonZero)), points, 1e-6);
    EXPECT_NEAR(areaOf(areaWithRule(star, platform::WindingRule::EvenOdd)), points - pentagon,
                1e-6);
}

TEST(BezierArea, EmptyAndDegenerateOutlines)
{
    const VRNBezierArea empty{BezierPath()};
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.isPolygonal());
    EXPECT_TRUE(empty.isRectangular());
    EXPECT_TRUE(empty.isSingular());
    EXPECT_EQ(empty.getCachedBounds(), platform::ZeroRect);

    // A single line encloses nothing, even after the implied closing edge has run back along it.
    BezierPath line;
    line.moveTo({0, 0});
    line.lineTo({10, 10});
    EXPECT_TRUE(VRNBezierArea(line).isEmpty());

    // An open subpath counts as closed by a straight edge, so both triangles give the same region
    // of 10 * 10 / 2.
    BezierPath openTriangle;
    openTriangle.moveTo({0, 0});
    openTriangle.lineTo({10, 0});
    openTriangle.lineTo({0, 10});
    BezierPath closedTriangle = openTriangle;
    closedTriangle.closePath();
    const VRNBezierArea open(openTriangle);
    const VRNBezierArea closed(closedTriangle);
    EXPECT_TRUE(open.equalToArea(&closed));
    EXPECT_NEAR(areaOf(open), 50, 1e-12);
}

TEST(BezierArea, RectangularAndPolygonalQueries)
{
    const VRNBezierArea rect(square(3, 4, 10));
    EXPECT_EQ(rect.curves().size(), 3u);
    EXPECT_TRUE(rect.isRectangular());
    EXPECT_TRUE(rect.isPolygonal());
    EXPECT_EQ(rect.getCachedBounds(), platform::Rect(3, 4, 10, 10));

    // Turning the square keeps its area of 100 but leaves no side parallel to an axis, which is
    // enough to make it non-rectangular.
    const BezierPath rotated =
        square(-5, -5, 10).transformed(platform::AffineTransform::rotationByDegrees(45));
    const VRNBezierArea diamond(rotated);
    EXPECT_FALSE(diamond.isRectangular());
    EXPECT_NEAR(areaOf(diamond), 100, 1e-9);

    const VRNBezierArea round(circle(0, 0, 10));
    EXPECT_FALSE(round.isPolygonal());
    const platform::Rect bounds = round.getCachedBounds();
    EXPECT_NEAR(bounds.minX(), -10, 1e-9);
    EXPECT_NEAR(bounds.maxX(), 10, 1e-9);
    EXPECT_NEAR(bounds.minY(), -10, 1e-9);
    EXPECT_NEAR(bounds.maxY(), 10, 1e-9);
}

TEST(BezierArea, IterationOfTwoLoops)
{
    BezierPath two = square(0, 0, 10);
    two.appendPath(square(20, 0, 10));
    const VRNBezierArea area(two);
    EXPECT_FALSE(area.isSingular());
    auto iterator = area.pathIteratorWithTransform(nullptr);
    EXPECT_EQ(iterator->windingRule(), VRNWindingRuleNonZero);
    // Each square gives a move and three lines; its fourth side is the one drawn by the close.
    EXPECT_EQ(segmentKinds(*iterator), "MLLLZMLLLZ");
    double coords[6];
    EXPECT_EQ(iterator->nextWithCooBuffer(coords), VRNPathSegmentEnd);

    // Every point of the iteration lies on the squares' outlines.
    auto points = area.pathIteratorWithTransform(nullptr);
    platform::Point p[3];
    // Both loops are straight, so p[0] is the only point a segment carries, and a close has none
    // to check.
    for (qint64 kind; (kind = points->nextWithPointBuffer(p)) != VRNPathSegmentEnd;) {
        if (kind == VRNPathSegmentClose)
            continue;
        const bool onOutline = p[0].y == 0 || p[0].y == 10 || p[0].x == 0 || p[0].x == 10 ||
                               p[0].x == 20 || p[0].x == 30;
        EXPECT_TRUE(onOutline) << p[0].x << ", " << p[0].y;
    }
}

TEST(BezierArea, IteratorAnswersNonZeroWhateverTheShapesRule)
{
    BezierPath path = circle(0, 0, 5);
    path.setWindingRule(platform::WindingRule::EvenOdd);
    const VRNBezierArea area(path);
    // The shape's own rule is applied when the area is built. The loops that come out already
    // bound the region, so the iterator need not pass that rule on.
    EXPECT_EQ(area.pathIteratorWithTransform(nullptr)->windingRule(), VRNWindingRuleNonZero);
    // Read back as a path, the region is the same.
    const VRNBezierArea again(area.bezierPath());
    EXPECT_TRUE(again.equalToArea(&area));
}

TEST(BezierArea, EqualityIgnoresDirectionAndStartPoint)
{
    const VRNBezierArea a(square(0, 0, 10));
    const VRNBezierArea b(reversed(square(0, 0, 10)));
    const VRNBezierArea c(square(0, 0, 10.5));
    EXPECT_TRUE(a.equalToArea(&a));
    EXPECT_FALSE(a.equalToArea(nullptr));
    EXPECT_TRUE(a.equalToArea(&b));
    EXPECT_FALSE(a.equalToArea(&c));
}

TEST(BezierArea, SubtractingACoveringAreaEmptiesTheReceiver)
{
    VRNBezierArea a(circle(0, 0, 10));
    // Asking for the bounds before the subtraction matters: it shows that a value computed earlier
    // does not survive the change.
    EXPECT_NE(a.getCachedBounds(), platform::ZeroRect);
    ASSERT_TRUE(a.subtract(VRNBezierArea(square(-20, -20, 40))));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.getCachedBounds(), platform::ZeroRect);
}

TEST(BezierArea, OperationsLeaveTheArgumentAlone)
{
    VRNBezierArea a(square(0, 0, 10));
    const VRNBezierArea b(square(5, 0, 10));
    // Kept for comparison, since add must alter a and leave the pieces of b as they were.
    const VRNCurveList before = b.curves();
    a.add(b);
    EXPECT_EQ(b.curves(), before);
    // An area built from another shares its pieces without a new sweep.
    const VRNBezierArea copy(static_cast<const VRNShapeProtocol &>(a));
    EXPECT_EQ(copy.curves(), a.curves());
}

TEST(BezierArea, TransformingMovesTheRegion)
{
    VRNBezierArea area(circle(0, 0, 10));
    const double before = areaOf(area);
    platform::AffineTransform t = platform::AffineTransform::translation(100, 50);
    // The scaling acts on the points before the translation, so the centre lands on (100, 50) and
    // not on (200, 150). The area grows by 2 * 3 and the width from 20 to 40.
    t.scale(2, 3);
    const VRNBezierArea moved = area.createTransformedArea(t);
    EXPECT_NEAR(areaOf(moved), before * 6, 1e-6);
    // createTransformedArea returns a new area and leaves its receiver alone, whereas transform
    // below changes the receiver.
    EXPECT_NEAR(areaOf(area), before, 1e-12);
    const platform::Rect bounds = moved.getCachedBounds();
    EXPECT_NEAR(bounds.midX(), 100, 1e-9);
    EXPECT_NEAR(bounds.midY(), 50, 1e-9);
    EXPECT_NEAR(bounds.width(), 40, 1e-9);

    // A mirroring reverses every loop; the region must survive it.
    ASSERT_TRUE(area.transform(platform::AffineTransform::scaling(-1, 1)));
    // areaOf is signed, so a loop left running in its mirrored direction would give the negative
    // of before.
    EXPECT_NEAR(areaOf(area), before, 1e-9);
    const VRNBezierArea original(circle(0, 0, 10));
    EXPECT_TRUE(area.equalToArea(&original));
}

TEST(BezierArea, FlattenedIterationApproximatesTheRegion)
{
    const VRNBezierArea area(circle(0, 0, 100));
    auto flat = area.pathIteratorWithTransform(nullptr, 0.5);
    double coords[6];
    for (qint64 kind; (kind = flat->nextWithCooBuffer(coords)) != VRNPathSegmentEnd;)
        EXPECT_NE(kind, VRNPathSegmentCurveTo);
    // The first iterator is used up by the check of the kinds, so the area needs a fresh one.
    // Chords that stray up to 0.5 from the circle lose at most about 209 of its area, within the
    // 314 allowed.
    auto again = area.pathIteratorWithTransform(nullptr, 0.5);
    EXPECT_NEAR(std::abs(areatest::signedArea(*again)), pi * 10000, 0.01 * pi * 10000);
}

TEST(BezierArea, BadInputAndInternalErrorsNeverEscape)
{
    LogCapture log;
    BezierPath bad;
    bad.moveTo({0, 0});
    // One coordinate that is not a number empties the whole area; the finite points are not used
    // on their own.
    bad.lineTo({NAN, 10});
    bad.lineTo({10, 10});
    const VRNBezierArea fromBad(bad);
    EXPECT_TRUE(fromBad.isEmpty());

    BezierPath huge = square(0, 0, 10);
    huge.lineTo({INFINITY, 5});
    EXPECT_TRUE(VRNBezierArea(huge).isEmpty());

    // A list of pieces with a broken piece makes the sweep fail; the receiver
    // must come out unchanged and the failure be logged.
    VRNBezierArea area(square(0, 0, 10));
    const VRNCurveList before = area.curves();
    VRNBezierArea broken;
    // Setting the pieces directly gets the NaN past the construction from a path, so that it
    // reaches the sweep itself.
    broken.setCurves({VRNOrder1Curve::order1CurveWithPoint({0, 0}, {NAN, 10}, 1),
                      VRNOrder1Curve::order1CurveWithPoint({5, 0}, {5, 10}, -1)});
    // Counted only now, so that messages from the two bad paths above cannot satisfy the final
    // check.
    const int linesBefore = log.lines().size();
    EXPECT_FALSE(area.add(broken));
    EXPECT_FALSE(area.intersect(broken));
    EXPECT_EQ(area.curves(), before);
    // A comparison that cannot be carried out answers false.
    EXPECT_FALSE(area.equalToArea(&broken));
    EXPECT_GT(log.lines().size(), linesBefore);
}
