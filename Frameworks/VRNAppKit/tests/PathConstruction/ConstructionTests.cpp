/*
 * Checks the helpers that build, cut up, join and measure bezier paths. Each test makes small
 * paths from literal elements, runs a helper on them and compares the elements, attributes or
 * counts that come back; the rounded rectangle is judged by area and bounds within a tolerance
 * instead. Element ranges are pairs of a first index and an end index that is not itself included,
 * so the range found for one subpath can go straight into the extraction helper. The tests share
 * no state and can run in any order.
 */
#include "AppKitExtensions/BezierPathConstruction.h"
#include "GeometryTestSupport.h"
#include "LogCapture.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <cmath>
#include <numbers>

using namespace geometrytest;
using namespace VRNAppKit;
using platform::BezierPath;
using platform::PathElement;
using platform::Point;
using platform::Range;
using platform::Rect;

namespace {

// Works on its by-value copy and returns it, so a fresh path can be styled inline and the caller's
// own path keeps its attributes.
BezierPath styled(BezierPath path)
{
    path.setLineWidth(3.5);
    path.setLineCapStyle(platform::LineCapStyle::Round);
    path.setLineJoinStyle(platform::LineJoinStyle::Bevel);
    path.setMiterLimit(4);
    path.setFlatness(0.25);
    path.setWindingRule(platform::WindingRule::EvenOdd);
    path.setLineDash({4, 2, 1}, 1.5);
    return path;
}

TEST(Construction, AttributesWithoutElements)
{
    const BezierPath source = styled(makePath({M(0, 0), L(5, 5)}));
    const BezierPath copy = bezierPathWithAttributesFromPath(source);
    EXPECT_TRUE(copy.isEmpty());
    // The expected path is reached from the other side: a full copy that then loses its points.
    // Whatever attributes removeAllPoints leaves in place, the helper has to reproduce.
    BezierPath expected = source;
    expected.removeAllPoints();
    EXPECT_EQ(copy, expected);
}

// The arguments of one call of the iteration block. The four points are copied because the block
// receives only a pointer to them, and the comparison happens after the iteration has ended.
struct Call
{
    int index;
    PathElement kind;
    Point points[4];
    int subpath;
    bool closed;
};

TEST(Construction, ElementIterationReportsSubpaths)
{
    // An open subpath before a closed one: each reports its own state.
    const BezierPath path = makePath(
        {M(0, 0), L(10, 0), C({12, 3}, {14, 5}, {20, 8}), M(50, 50), L(60, 50), L(60, 60), Z()});
    std::vector<Call> calls;
    // The returned path holds just what the block adds to its first argument; the source elements
    // are not copied by themselves.
    const BezierPath built = bezierPathByIteratingElementsWithBlock(
        path, [&](BezierPath &result, int index, PathElement kind, const Point points[4],
                  int subpath, bool closed) {
            calls.push_back(
                {index, kind, {points[0], points[1], points[2], points[3]}, subpath, closed});
            // The curve becomes a line to its end point and the close-path adds nothing, so seven
            // source elements give six in the result.
            if (kind == PathElement::MoveTo)
                result.moveTo(points[0]);
            else if (kind != PathElement::ClosePath)
                result.lineTo(points[0]);
        });
    ASSERT_EQ(calls.size(), 7u);
    // Slot 0 is the element's end point, slots 1 and 2 are a curve's control points or repeat slot
    // 0, and slot 3 is the last drawn point of the whole subpath: (20, 8) for elements 0 to 2,
    // (60, 60) for 3 to 6. The move-to already reports it, along with the closed state, so both
    // are known before the subpath is walked.
    const Point curveEnd{20, 8}, lastDrawn{60, 60};
    const Call expected[] = {
        {0, PathElement::MoveTo, {{0, 0}, {0, 0}, {0, 0}, curveEnd}, 0, false},
        {1, PathElement::LineTo, {{10, 0}, {10, 0}, {10, 0}, curveEnd}, 0, false},
        {2, PathElement::CurveTo, {{20, 8}, {12, 3}, {14, 5}, curveEnd}, 0, false},
        {3, PathElement::MoveTo, {{50, 50}, {50, 50}, {50, 50}, lastDrawn}, 1, true},
        {4, PathElement::LineTo, {{60, 50}, {60, 50}, {60, 50}, lastDrawn}, 1, true},
        {5, PathElement::LineTo, {{60, 60}, {60, 60}, {60, 60}, lastDrawn}, 1, true},
        // A close-path reports the start of its subpath.
        {6, PathElement::ClosePath, {{50, 50}, {50, 50}, {50, 50}, lastDrawn}, 1, true},
    };
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].index, expected[i].index);
        EXPECT_EQ(calls[i].kind, expected[i].kind);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(calls[i].points[k], expected[i].points[k]) << "point " << k;
        EXPECT_EQ(calls[i].subpath, expected[i].subpath);
        EXPECT_EQ(calls[i].closed, expected[i].closed);
    }
    expectElements(built, {M(0, 0), L(10, 0), L(20, 8), M(50, 50), L(60, 50), L(60, 60)});

    // A range starts where it says and ends at its second field, limited to the path.
    std::vector<int> seen;
    auto record = [&](BezierPath &, int index, PathElement, const Point *, int, bool) {
        seen.push_back(index);
    };
    bezierPathByIteratingElementsInRange(path, Range(2, 5), record);
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4}));
    seen.clear();
    // Both ends are clamped: -3 becomes 0 and 99 becomes 7.
    bezierPathByIteratingElementsInRange(path, Range(-3, 99), record);
    EXPECT_EQ(seen.size(), 7u);
    seen.clear();
    // An end before the start is an empty range, not an error.
    bezierPathByIteratingElementsInRange(path, Range(5, 2), record);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(bezierPathByIteratingElementsWithBlock(BezierPath(), record).isEmpty());
    EXPECT_THROW(bezierPathByIteratingElementsWithBlock(path, nullptr), platform::AssertionFailure);
}

TEST(Construction, SubpathOfARange)
{
    // A piece that does not begin with a move-to gets one to the end of the preceding element.
    // Range(2, 4) begins with the line to (10, 10), so a move to (10, 0) goes in front and two
    // elements become three.
    const BezierPath path = makePath({M(0, 0), L(10, 0), L(10, 10), L(0, 10)});
    expectElements(subpathWithElementsInRange(path, Range(2, 4)), {M(10, 0), L(10, 10), L(0, 10)});
    expectElements(subpathWithElementsInRange(path, Range(0, 2)), {M(0, 0), L(10, 0)});
    expectElements(subpathWithElementsInRange(path, Range(1, 100)),
                   {M(0, 0), L(10, 0), L(10, 10), L(0, 10)});
    // An empty range gets no inserted move either.
    EXPECT_TRUE(subpathWithElementsInRange(path, Range(3, 3)).isEmpty());

    // After a close-path the move goes to the start of the closed subpath;
    // curves keep their control points.
    const BezierPath closed =
        makePath({M(1, 1), L(5, 1), Z(), M(20, 20), C({21, 25}, {25, 29}, {30, 30})});
    // This range begins with the close-path itself, so the inserted move goes to (5, 1), the end
    // of the line before it.
    expectElements(subpathWithElementsInRange(closed, Range(2, 5)),
                   {M(5, 1), Z(), M(20, 20), C({21, 25}, {25, 29}, {30, 30})});
    expectElements(subpathWithElementsInRange(closed, Range(4, 5)),
                   {M(20, 20), C({21, 25}, {25, 29}, {30, 30})});
}

TEST(Construction, SeparatingSubpaths)
{
    const BezierPath path = styled(makePath({M(0, 0), L(10, 0), L(10, 10), Z(), M(20, 20),
                                             C({21, 25}, {25, 29}, {30, 30}), M(40, 40)}));
    const auto parts = separateAssembledBezierPaths(path);
    // Three move-tos give only two parts, because the last one draws nothing.
    ASSERT_EQ(parts.size(), 2u);
    expectElements(parts[0], {M(0, 0), L(10, 0), L(10, 10), Z()});
    // The trailing move-to stays with the last subpath.
    expectElements(parts[1], {M(20, 20), C({21, 25}, {25, 29}, {30, 30}), M(40, 40)});
    for (const BezierPath &part : parts) {
        BezierPath attributes = part;
        attributes.removeAllPoints();
        EXPECT_EQ(attributes, bezierPathWithAttributesFromPath(path));
    }
    EXPECT_TRUE(separateAssembledBezierPaths(BezierPath()).empty());
    // A lone move-to still makes a part, as there is no earlier subpath to take it.
    EXPECT_EQ(separateAssembledBezierPaths(makePath({M(3, 3)})).size(), 1u);

    // Subpath ranges end where the next subpath starts, so they can be handed on.
    struct Case
    {
        // The path has seven elements with move-tos at 0, 4 and 6. Here the trailing move-to
        // counts as a subpath of its own, {6, 7}, unlike in the separation above. An index outside
        // 0 to 2 gives NotFound with a zero second field.
        int n;
        Range expected;
    } cases[] = {{0, {0, 4}},
                 {1, {4, 6}},
                 {2, {6, 7}},
                 {3, {Range::NotFound, 0}},
                 {-1, {Range::NotFound, 0}}};
    for (const Case &c : cases)
        EXPECT_EQ(elementRangeForAssembledPathAtIndex(path, c.n), c.expected) << c.n;
    EXPECT_EQ(elementRangeForAssembledPathAtIndex(BezierPath(), 0), Range(Range::NotFound, 0));
    // The range {4, 6} stops before the trailing move-to, so the result is parts[1] without its
    // last element.
    expectElements(subpathWithElementsInRange(path, elementRangeForAssembledPathAtIndex(path, 1)),
                   {M(20, 20), C({21, 25}, {25, 29}, {30, 30})});
}

TEST(Construction, AppendingWithoutTheFirstMove)
{
    BezierPath path = makePath({M(0, 0), L(5, 5)});
    // Without its move to (100, 100) the appended line continues from (5, 5), and the close-path
    // closes the subpath begun at (0, 0).
    appendBezierPathRemovingInitialMoveToPoint(path, makePath({M(100, 100), L(7, 9), Z()}));
    expectElements(path, {M(0, 0), L(5, 5), L(7, 9), Z()});

    // Later move-tos are kept.
    BezierPath open = makePath({M(0, 0), L(5, 5)});
    appendBezierPathRemovingInitialMoveToPoint(open,
                                               makePath({M(1, 1), L(2, 2), M(3, 3), L(4, 4)}));
    expectElements(open, {M(0, 0), L(5, 5), L(2, 2), M(3, 3), L(4, 4)});

    // A close-path onto an empty path is refused with a log line.
    testsupport::LogCapture logCapture;
    BezierPath empty;
    // Once the initial move-to is dropped only the close-path is left, and there is no subpath for
    // it to close.
    appendBezierPathRemovingInitialMoveToPoint(empty, makePath({M(0, 0), Z()}));
    const QStringList lines = logCapture.lines();
    EXPECT_TRUE(empty.isEmpty());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Cannot close an empty path.")));
}

TEST(Construction, RoundedRectangle)
{
    // The second radius is half the side, which turns the square into a full circle; the third is
    // zero, which leaves plain corners.
    struct Case
    {
        Rect rect;
        double radius;
    } cases[] = {{{0, 0, 100, 50}, 10}, {{-20, 5, 40, 40}, 20}, {{10, 10, 30, 20}, 0}};
    for (const Case &c : cases) {
        BezierPath path;
        appendBezierPathWithRoundedRectangle(path, c.rect, c.radius);
        // For the first case the area is 5000 - 0.8584 * 100, about 4914.2, with a tolerance of 5.
        // The absolute value makes the test independent of the drawing direction.
        const double r = c.radius;
        // The rectangle less four corner squares plus four quarter circles.
        EXPECT_NEAR(std::fabs(flattenedArea(path)),
                    c.rect.size.width * c.rect.size.height - (4 - std::numbers::pi) * r * r,
                    1e-3 * c.rect.size.width * c.rect.size.height)
            << r;
        const Rect b = path.bounds();
        EXPECT_TRUE(platform::equalPoints(b.origin, c.rect.origin, 1e-6)) << r;
        EXPECT_NEAR(b.size.width, c.rect.size.width, 1e-6);
        EXPECT_NEAR(b.size.height, c.rect.size.height, 1e-6);
        // The outline starts at the middle of the maxY edge, (50, 50) in the first case, and not
        // at a corner.
        EXPECT_EQ(path.endPointOfElement(0),
                  Point(c.rect.origin.x + c.rect.size.width / 2, c.rect.maxY()));
        EXPECT_EQ(path.elementAt(path.elementCount() - 1), PathElement::ClosePath);
    }
}

// Vertical line positions of a grid path, in order.
std::vector<double> verticalLines(const BezierPath &path)
{
    std::vector<double> xs;
    // A grid is a list of move-to and line-to pairs, so a step of two takes one line at a time.
    // Equal x at both ends marks a vertical line.
    for (int i = 0; i + 1 < path.elementCount(); i += 2) {
        const Point a = path.endPointOfElement(i), b = path.endPointOfElement(i + 1);
        if (a.x == b.x)
            xs.push_back(a.x);
    }
    return xs;
}

TEST(Construction, GridLines)
{
    const Rect r(0, 0, 100, 50);
    // The vertical lines are 30 apart: 40 and 70 going up, since 100 is not below the width, then
    // 40 and 10 going down, since -20 is below 0.
    const BezierPath grid = gridPathForRect(r, 30, 20, {40, 10});
    // Up from 40 while below 100, down from 40 while not below 0; the origin
    // line twice.
    EXPECT_EQ(verticalLines(grid), (std::vector<double>{40, 70, 40, 10}));
    int moves = 0, lines = 0;
    getPathMoveToCount(grid, &moves, &lines, nullptr, nullptr);
    // Horizontal: 10, 30 upwards, 10 downwards.
    EXPECT_EQ(moves, 4 + 3);
    EXPECT_EQ(lines, 7);
    // A zero step leaves out the vertical lines. The origin y of 60 is past the height of 50, so
    // the upward run is empty, while the downward run starts at the origin itself and draws 60, 30
    // and 0.
    expectElements(gridPathForRect(r, 0, 30, {0, 60}),
                   {M(0, 60), L(100, 60), M(0, 30), L(100, 30), M(0, 0), L(100, 0)});
    // An origin left of the rectangle still draws from the origin on.
    EXPECT_EQ(verticalLines(gridPathForRect(r, 40, 0, {-50, 0})),
              (std::vector<double>{-50, -10, 30, 70}));
    EXPECT_TRUE(gridPathForRect(r, -1, 0, {0, 0}).isEmpty());
    // An empty rectangle gives nothing, not even the origin line that a downward run from 0 would
    // draw.
    EXPECT_TRUE(gridPathForRect(Rect(0, 0, 0, 0), 10, 10, {0, 0}).isEmpty());
    EXPECT_TRUE(gridPathForRect(r, NAN, NAN, {0, 0}).isEmpty());
    // A run of lines far too fine for the rectangle is left out instead of
    // running for ages: only the downward run (the origin line) remains.
    EXPECT_EQ(verticalLines(gridPathForRect(r, 1e-12, 0, {0, 0})), std::vector<double>{0});
}

TEST(Construction, RectangularityAndCounts)
{
    // What counts is where the end points lie, not how they are joined: "open corners" draws the
    // two diagonals of a square and passes. A curve fails even when it is straight and ends on the
    // corners, and an empty path passes.
    struct Case
    {
        const char *name;
        BezierPath path;
        bool rectangular;
    } cases[] = {
        {"empty", BezierPath(), true},
        {"closed rect", makePath({M(0.1, 0.1), L(0.3, 0.1), L(0.3, 0.7), L(0.1, 0.7), Z()}), true},
        {"open corners", makePath({M(0, 0), L(10, 10), M(0, 10), L(10, 0)}), true},
        {"diamond", makePath({M(5, 0), L(10, 5), L(5, 10), L(0, 5), Z()}), false},
        {"rotated", makePath({M(0, 0), L(10, 1), L(9, 11), L(-1, 10), Z()}), false},
        {"flat curve", makePath({M(0, 0), C({0, 0}, {10, 0}, {10, 0}), L(10, 10), L(0, 10), Z()}),
         false},
        {"oval", BezierPath::withOvalInRect(Rect(0, 0, 10, 10)), false},
        {"rect", BezierPath::withRect(Rect(-3, 2, 7, 9)), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isRectangular(c.path), c.rectangular) << c.name;

    // Starting from -1 shows that the counts are set, not added to. Their order is move-to,
    // line-to, curve-to, close-path.
    int counts[4] = {-1, -1, -1, -1};
    getPathMoveToCount(
        makePath({M(0, 0), L(1, 1), C({1, 2}, {2, 2}, {3, 3}), Z(), M(5, 5), L(6, 6)}), &counts[0],
        &counts[1], &counts[2], &counts[3]);
    EXPECT_EQ(std::vector<int>(counts, counts + 4), (std::vector<int>{2, 2, 1, 1}));
    // Null is accepted for a count that is not wanted.
    getPathMoveToCount(BezierPath(), nullptr, nullptr, nullptr, nullptr);
}

} // namespace
