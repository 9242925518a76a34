/*
 * Checks how paths are built, measured, hit-tested, reversed and flattened. The tests build a path
 * from moves, lines, curves and arcs, then read its elements back or compare its bounds, area and
 * points with values worked out by hand. The area helper flattens the path first and gives a
 * signed result, so it tells the drawing direction as well as the size. The default flatness is
 * shared by all paths, so a test that changes it saves the old value and puts it back.
 */
#include "Geometry/AffineTransform.h"
#include "Geometry/BezierPath.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

using platform::BezierPath;
using platform::PathElement;
using platform::Point;
using platform::Rect;
using platform::WindingRule;

namespace {

// For points that come out of sines, cosines and tangent lengths, where exact equality would fail
// on rounding.
void expectNear(const Point &a, const Point &b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

// Area enclosed by a flattened path (shoelace over each subpath).
double signedArea(const BezierPath &path)
{
    // Flattening replaces curves by lines, so the switch below needs to handle only moves, lines
    // and closes.
    const BezierPath flat = path.bezierPathByFlatteningPath();
    double area = 0;
    Point start, current;
    for (int i = 0; i < flat.elementCount(); ++i) {
        Point p;
        switch (flat.elementAt(i, &p)) {
        case PathElement::MoveTo:
            // A new subpath first closes the one before it. After a ClosePath the current point
            // already equals the start, so this term is zero and nothing is counted twice.
            area += current.x * start.y - start.x * current.y;
            start = current = p;
            break;
        case PathElement::LineTo:
            area += current.x * p.y - p.x * current.y;
            current = p;
            break;
        case PathElement::ClosePath:
            area += current.x * start.y - start.x * current.y;
            current = start;
            break;
        default:
            break;
        }
    }
    // Closes the last subpath if it was left open, and adds zero if it was not.
    area += current.x * start.y - start.x * current.y;
    // The terms add up to twice the area. For the rectangle from (1, 2) to (4, 6) they are -6, 16,
    // 18 and -4, in all 24, which gives 12.
    return area / 2;
}

TEST(BezierPath, RectangleStartsAtOriginCounterClockwise)
{
    const BezierPath path = BezierPath::withRect({1, 2, 3, 4});
    ASSERT_EQ(path.elementCount(), 5);
    const Point expected[] = {{1, 2}, {4, 2}, {4, 6}, {1, 6}};
    for (int i = 0; i < 4; ++i) {
        Point p;
        EXPECT_EQ(path.elementAt(i, &p), i == 0 ? PathElement::MoveTo : PathElement::LineTo);
        EXPECT_EQ(p, expected[i]);
    }
    EXPECT_EQ(path.elementAt(4), PathElement::ClosePath);
    EXPECT_NEAR(signedArea(path), 12, 1e-12); // positive: counter-clockwise
    // Closing takes the current point back to the start of the subpath, not to the last corner.
    EXPECT_EQ(path.currentPoint(), Point(1, 2));
}

TEST(BezierPath, OvalStartsRightMiddleAndEnclosesEllipseArea)
{
    const BezierPath oval = BezierPath::withOvalInRect({0, 0, 20, 10});
    // One move, four quarter curves and a close.
    ASSERT_EQ(oval.elementCount(), 6);
    Point p[3];
    oval.elementAt(0, p);
    EXPECT_EQ(p[0], Point(20, 5));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(oval.elementAt(i), PathElement::CurveTo);
    oval.elementAt(1, p);
    EXPECT_EQ(p[2], Point(10, 10)); // counter-clockwise: the top comes first
    const double saved = BezierPath::defaultFlatness();
    // Chords cut slivers off the oval. Its outline is about 48 long, so at this flatness they take
    // away no more than about 0.048, within the tolerance below.
    BezierPath::setDefaultFlatness(0.001);
    EXPECT_NEAR(signedArea(oval), std::numbers::pi * 10 * 5, 0.05);
    BezierPath::setDefaultFlatness(saved);
    // Tight bounds are the rectangle, control-point bounds too for an oval.
    EXPECT_TRUE(platform::equalRects(oval.bounds(), Rect(0, 0, 20, 10), 1e-9));
}

TEST(BezierPath, BoundsFollowCurveExtremaNotControlPoints)
{
    BezierPath path;
    path.moveTo({0, 0});
    // The end point is the first argument and the two control points follow, whereas elementAt
    // returns the control points first and the end point last.
    path.curveTo({10, 0}, {0, 10}, {10, 10});
    // y(t) = 30 t (1 - t)^2 + 30 t^2 (1 - t) = 30 t (1 - t): maximum 7.5 at t = 0.5.
    EXPECT_TRUE(platform::equalRects(path.bounds(), Rect(0, 0, 10, 7.5), 1e-12));
    EXPECT_EQ(path.controlPointBounds(), Rect(0, 0, 10, 10));
    EXPECT_EQ(BezierPath().bounds(), platform::ZeroRect);
}

// Paths of lines alone take their bounds from their points in order: the
// bits must be those of the walk over the elements, which takes each end
// point in turn, signed zeros included (of a -0 and a +0, the first stays).
TEST(BezierPath, BoundsOfLinesAreThoseOfTheWalkOverTheElements)
{
    // The reference the bounds are held to. It reads p[0] alone, which is enough because the cases
    // contain no curves.
    const auto walked = [](const BezierPath &path) {
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        bool any = false;
        for (int i = 0; i < path.elementCount(); ++i) {
            Point p[3];
            // A close brings no point of its own, so p is not filled with anything to measure.
            if (path.elementAt(i, p) == PathElement::ClosePath)
                continue;
            any = true;
            // The running value is the first argument because std::min and std::max return the
            // first of two equal values. That keeps the sign of the zero met first.
            x0 = std::min(x0, p[0].x);
            x1 = std::max(x1, p[0].x);
            y0 = std::min(y0, p[0].y);
            y1 = std::max(y1, p[0].y);
        }
        // Without a point the limits are still infinite, so the empty path needs its own answer.
        return any ? Rect{x0, y0, x1 - x0, y1 - y0} : platform::ZeroRect;
    };
    const double negativeZero = -0.0;
    struct Case
    {
        const char *name;
        std::function<BezierPath()> make;
    };
    const Case cases[] = {
        {"rectangle",
         [] {
             return BezierPath::withRect({-5, 3, 0.1, 0.2});
         }},
        {"rectangle at -0",
         [&] {
             return BezierPath::withRect({negativeZero, negativeZero, 10, 20});
         }},
        {"-0 before +0",
         [&] {
             BezierPath path;
             path.moveTo({negativeZero, 0});
             path.lineTo({0, negativeZero});
             path.lineTo({0, 4});
             return path;
         }},
        {"+0 before -0",
         [&] {
             BezierPath path;
             path.moveTo({0, 2});
             // In x the +0 came first and stays, while in y the -0 replaces the 2 because it is
             // smaller.
             path.lineTo({negativeZero, negativeZero});
             return path;
         }},
        {"drawing on after a close",
         [] {
             BezierPath path;
             path.moveTo({1, 1});
             path.lineTo({4, -2});
             path.closePath();
             // Drawing on after the close adds a move back to (1, 1), and the walk meets that
             // point as well.
             path.lineTo({-3, 7});
             return path;
         }},
        {"appended and moved",
         [] {
             BezierPath path = BezierPath::withRect({0, 0, 2, 2});
             path.appendPath(BezierPath::withRect({-1, 5, 1, 1}));
             path.transformUsingAffineTransform(platform::AffineTransform(0, 1, -1, 0, 3, -4));
             return path;
         }},
        {"a point moved",
         [] {
             BezierPath path = BezierPath::withRect({0, 0, 2, 2});
             const Point moved{9, -9};
             // Moves the corner (2, 2) after the path is built, so the bounds must follow the
             // edit: x then runs from 0 to 9 and y from -9 to 2.
             path.setAssociatedPoints(&moved, 2);
             return path;
         }},
        {"empty", [] { return BezierPath(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BezierPath path = c.make();
        const Rect bounds = path.bounds();
        const Rect expected = walked(path);
        // Compared byte by byte because == takes -0 and +0 as equal.
        EXPECT_EQ(std::memcmp(&bounds, &expected, sizeof bounds), 0)
            << bounds.origin.x << " " << bounds.origin.y << " " << bounds.size.width << " "
            << bounds.size.height;
    }
}

TEST(BezierPath, ContainsPointByWindingRule)
{
    // Two nested squares drawn in the same direction.
    BezierPath path = BezierPath::withRect({0, 0, 10, 10});
    // The inner square is wound twice and the ring around it once. Two is not zero, so the point
    // counts as inside at first, but two is even, so the even-odd rule makes it a hole.
    path.appendRect({3, 3, 4, 4});
    const Point hole{5, 5}, ring{1, 1}, outside{11, 5};
    EXPECT_TRUE(path.containsPoint(hole));
    EXPECT_TRUE(path.containsPoint(ring));
    EXPECT_FALSE(path.containsPoint(outside));
    path.setWindingRule(WindingRule::EvenOdd);
    EXPECT_FALSE(path.containsPoint(hole));
    EXPECT_TRUE(path.containsPoint(ring));

    // Curves count, and an open subpath is treated as closed.
    const BezierPath circle = BezierPath::withOvalInRect({-10, -10, 20, 20});
    // The straight chord between (10, 0) and (0, 10) has x + y = 10. This point has 13.8, so it is
    // inside only if the curve itself is followed.
    EXPECT_TRUE(circle.containsPoint({6.9, 6.9}));  // inside: radius 9.76
    EXPECT_FALSE(circle.containsPoint({7.2, 7.2})); // outside: radius 10.18
    BezierPath triangle;
    triangle.moveTo({0, 0});
    triangle.lineTo({10, 0});
    triangle.lineTo({0, 10});
    // The edge from (0, 10) back to (0, 0) was never drawn and is supplied by the test for
    // containment.
    EXPECT_TRUE(triangle.containsPoint({2, 2}));
    EXPECT_FALSE(triangle.containsPoint({6, 6}));
}

TEST(BezierPath, LineWithoutCurrentPointThrowsAndCloseOnEmptyIsRefused)
{
    BezierPath path;
    EXPECT_THROW(path.lineTo({1, 1}), platform::Exception);
    EXPECT_THROW(path.curveTo({1, 1}, {0, 1}, {1, 0}), platform::Exception);
    // Unlike a line or a curve, a close with nothing to close reports false and does not throw.
    // None of the three refused calls leaves an element behind.
    EXPECT_FALSE(path.closePath());
    EXPECT_TRUE(path.isEmpty());
}

TEST(BezierPath, DrawingAfterCloseStartsAtTheSubpathStart)
{
    BezierPath path;
    path.moveTo({1, 1});
    path.lineTo({5, 1});
    path.closePath();
    EXPECT_EQ(path.currentPoint(), Point(1, 1));
    path.lineTo({1, 5});
    // Two lines, a close and the first move make four. The fifth is the move inserted before the
    // new line.
    ASSERT_EQ(path.elementCount(), 5);
    Point p;
    EXPECT_EQ(path.elementAt(3, &p), PathElement::MoveTo);
    EXPECT_EQ(p, Point(1, 1));
}

TEST(BezierPath, ReversalRunsBackwardsAndKeepsClosure)
{
    BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({10, 0});
    path.curveTo({20, 10}, {15, 0}, {20, 5});
    path.moveTo({50, 50});
    path.lineTo({60, 50});
    path.lineTo({60, 60});
    path.closePath();
    // The order of the subpaths turns round as well as their points, so the four elements of the
    // closed one take places 0 to 3 and the open one follows from 4.
    const BezierPath reversed = path.bezierPathByReversingPath();
    ASSERT_EQ(reversed.elementCount(), path.elementCount());
    Point p[3];
    // The closed subpath comes first, from its last point.
    EXPECT_EQ(reversed.elementAt(0, p), PathElement::MoveTo);
    EXPECT_EQ(p[0], Point(60, 60));
    reversed.elementAt(1, p);
    EXPECT_EQ(p[0], Point(60, 50));
    reversed.elementAt(2, p);
    EXPECT_EQ(p[0], Point(50, 50));
    EXPECT_EQ(reversed.elementAt(3), PathElement::ClosePath);
    EXPECT_EQ(reversed.elementAt(4, p), PathElement::MoveTo);
    EXPECT_EQ(p[0], Point(20, 10));
    EXPECT_EQ(reversed.elementAt(5, p), PathElement::CurveTo);
    // A curve run backwards swaps its two control points and ends where it used to begin.
    EXPECT_EQ(p[0], Point(20, 5));
    EXPECT_EQ(p[1], Point(15, 0));
    EXPECT_EQ(p[2], Point(10, 0));
    EXPECT_EQ(reversed.elementAt(6, p), PathElement::LineTo);
    EXPECT_EQ(p[0], Point(0, 0));
    // Reversing twice gives the path back; the enclosed area changes sign.
    EXPECT_EQ(reversed.bezierPathByReversingPath(), path);
    const BezierPath square = BezierPath::withRect({0, 0, 2, 2});
    EXPECT_NEAR(signedArea(square.bezierPathByReversingPath()), -4, 1e-12);
}

TEST(BezierPath, ArcsFollowTheCircle)
{
    struct Case
    {
        double start, end;
        bool clockwise;
        double sweep; // degrees, signed
    };
    // A counter-clockwise arc whose end lies below its start goes on round the circle: 90 to 0
    // sweeps 270. A clockwise arc from 0 to 90 sweeps -270 in the same way. Equal angles give no
    // sweep, but 0 to 360 is a full circle.
    const Case cases[] = {{0, 90, false, 90},   {0, 90, true, -270}, {90, 0, false, 270},
                          {0, 360, false, 360}, {45, 45, false, 0},  {-30, 30, false, 60},
                          {30, -30, true, -60}};
    for (const auto &c : cases) {
        BezierPath arc;
        arc.appendArc({5, 5}, 2, c.start, c.end, c.clockwise);
        const double a = c.start * std::numbers::pi / 180;
        Point p[3];
        arc.elementAt(0, p);
        expectNear(p[0], {5 + 2 * std::cos(a), 5 + 2 * std::sin(a)});
        const int curves = arc.elementCount() - 1;
        // One curve for each quarter turn begun: 60 degrees take 1, 270 take 3 and no sweep takes
        // none. The small subtraction keeps a rounding error just above a whole quarter from
        // asking for another curve.
        EXPECT_EQ(curves, static_cast<int>(std::ceil(std::fabs(c.sweep) / 90 - 1e-9)));
        // Every curve point lies on the circle within the four-curve error.
        Point previous = p[0];
        for (int i = 1; i < arc.elementCount(); ++i) {
            arc.elementAt(i, p);
            // An eighth is exact in binary, so the loop reaches t = 1 and checks the end point
            // too.
            for (double t = 0; t <= 1; t += 0.125) {
                const double s = 1 - t;
                const double x = s * s * s * previous.x + 3 * s * s * t * p[0].x +
                                 3 * s * t * t * p[1].x + t * t * t * p[2].x;
                const double y = s * s * s * previous.y + 3 * s * s * t * p[0].y +
                                 3 * s * t * t * p[1].y + t * t * t * p[2].y;
                // A cubic over a quarter circle strays from it by a little under 3e-4 of the
                // radius, and the radius is 2.
                EXPECT_NEAR(std::hypot(x - 5, y - 5), 2, 2 * 3e-4);
            }
            // A curve element does not store its starting point, which is the end of the element
            // before it.
            previous = p[2];
        }
        const double e = (c.start + c.sweep) * std::numbers::pi / 180;
        expectNear(arc.currentPoint(), {5 + 2 * std::cos(e), 5 + 2 * std::sin(e)});
    }
}

TEST(BezierPath, ArcFromPointIsTangentToBothLines)
{
    BezierPath path;
    path.moveTo({0, 0});
    // The lines meet at (10, 0) in a right angle, so both tangent points lie one radius, 3, from
    // that corner.
    path.appendArcFromPoint({10, 0}, {10, 10}, 3);
    // A line to (7, 0), then a quarter arc about (7, 3) ending at (10, 3).
    Point p[3];
    ASSERT_EQ(path.elementAt(1, p), PathElement::LineTo);
    expectNear(p[0], {7, 0});
    ASSERT_EQ(path.elementCount(), 3);
    EXPECT_EQ(path.elementAt(2, p), PathElement::CurveTo);
    expectNear(p[2], {10, 3});
    EXPECT_NEAR(p[0].y, 0, 1e-12);  // tangent along the first line
    EXPECT_NEAR(p[1].x, 10, 1e-12); // tangent along the second line

    BezierPath collinear;
    collinear.moveTo({0, 0});
    // The three points lie on one line, so there is no corner to round, and only a line to the
    // middle point is added.
    collinear.appendArcFromPoint({5, 0}, {10, 0}, 3);
    ASSERT_EQ(collinear.elementCount(), 2);
    EXPECT_EQ(collinear.currentPoint(), Point(5, 0));
}

TEST(BezierPath, FlatteningStaysWithinTheDefaultFlatness)
{
    BezierPath path;
    path.moveTo({0, 0});
    path.curveTo({100, 0}, {0, 100}, {100, 100});
    for (double flatness : {2.0, 0.6, 0.05}) {
        const double saved = BezierPath::defaultFlatness();
        BezierPath::setDefaultFlatness(flatness);
        const BezierPath flat = path.bezierPathByFlatteningPath();
        // Put back before the assertions, since a failing ASSERT leaves the test at once.
        BezierPath::setDefaultFlatness(saved);
        ASSERT_GT(flat.elementCount(), 2);
        // Sample the curve densely: each point is near the polyline.
        for (double t = 0; t <= 1; t += 1.0 / 512) {
            const double s = 1 - t;
            const Point c{3 * s * t * t * 0 + 3 * s * s * t * 0 + t * t * t * 100 +
                              3 * s * t * t * 100,
                          3 * s * s * t * 100 + 3 * s * t * t * 100 + t * t * t * 0};
            // c is the point of the curve (0,0) (0,100) (100,100) (100,0) at t.
            double best = INFINITY;
            for (int i = 1; i < flat.elementCount(); ++i) {
                const Point a = flat.endPointOfElement(i - 1), b = flat.endPointOfElement(i);
                const Point ab = b - a, ac = c - a;
                // How far along the chord the foot of the perpendicular from c lies, 0 at a and 1
                // at b. Clamping it measures the distance to the segment and not to the endless
                // line.
                double u = (ab.x * ac.x + ab.y * ac.y) / (ab.x * ab.x + ab.y * ab.y);
                u = std::clamp(u, 0.0, 1.0);
                const Point f = a + ab * u;
                best = std::min(best, std::hypot(c.x - f.x, c.y - f.y));
            }
            EXPECT_LE(best, flatness + 1e-9);
        }
    }
    // A flatness of 0 is bounded, not endless.
    const double saved = BezierPath::defaultFlatness();
    // No chord can meet a flatness of 0 on a curve, so a limit on the number of segments has to
    // end the division.
    BezierPath::setDefaultFlatness(0);
    EXPECT_LE(path.bezierPathByFlatteningPath().elementCount(), 5000);
    BezierPath::setDefaultFlatness(saved);

    // A curve far larger than any page still gets the most segments a curve
    // may have, never a single chord; so does one flattened with a flatness
    // that is not a number.
    BezierPath huge;
    huge.moveTo({0, 0});
    huge.curveTo({1e20, 0}, {0, 1e20}, {1e20, 1e20});
    // Taken with the usual flatness. The NaN run below must give the same count, which shows that
    // both stop at the limit.
    const int most = huge.bezierPathByFlatteningPath().elementCount();
    EXPECT_GE(most, 1000);
    BezierPath::setDefaultFlatness(std::nan(""));
    EXPECT_EQ(huge.bezierPathByFlatteningPath().elementCount(), most);
    // The small curve is divided finely as well, so a NaN flatness does not pass for one that is
    // already met.
    EXPECT_GE(path.bezierPathByFlatteningPath().elementCount(), 1000);
    BezierPath::setDefaultFlatness(saved);
}

TEST(BezierPath, TransformAppendAndAttributesAreValues)
{
    BezierPath a = BezierPath::withRect({0, 0, 1, 1});
    a.setLineWidth(3);
    a.setLineDash({4, 2}, 1);
    // A copy takes the attributes along. Scaling it leaves the original's points alone, and the
    // dash lengths of the copy stay 4 and 2.
    BezierPath b = a;
    b.transformUsingAffineTransform(platform::AffineTransform::scaling(2, 2));
    EXPECT_EQ(a.controlPointBounds(), Rect(0, 0, 1, 1));
    EXPECT_EQ(b.controlPointBounds(), Rect(0, 0, 2, 2));
    EXPECT_EQ(b.lineDashPattern(), (std::vector<double>{4, 2}));

    BezierPath c;
    c.moveTo({9, 9});
    // Appending brings over the five elements but not the attributes, so the line width stays at
    // the default although the appended path has 3.
    c.appendPath(a);
    EXPECT_EQ(c.elementCount(), 6);
    EXPECT_EQ(c.currentPoint(), Point(0, 0)); // closed subpath of a
    EXPECT_EQ(c.lineWidth(), BezierPath::defaultLineWidth());

    Point moved[1] = {{7, 7}};
    // Element 1 is the move that starts the appended square. The path ends in a close, which makes
    // that start the current point, so moving it moves the current point too.
    c.setAssociatedPoints(moved, 1);
    EXPECT_EQ(c.currentPoint(), Point(7, 7));
    c.removeAllPoints();
    EXPECT_TRUE(c.isEmpty());
}

} // namespace
