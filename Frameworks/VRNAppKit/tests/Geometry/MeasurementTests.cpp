#include "AppKitExtensions/BezierPathMeasurement.h"
#include "GeometryTestSupport.h"

#include <cmath>
#include <numbers>

using namespace geometrytest;
using platform::BezierPath;
using platform::Point;

namespace {

TEST(Measurement, KnownCurveLengths)
{
    // A circle of four arcs: 2 pi r (the four-curve circle is 0.03 % off at most).
    const double r = 100;
    BezierPath circle;
    circle.appendArc({0, 0}, r, 0, 360);
    EXPECT_NEAR(VRNAppKit::lengthWithMaximumError(circle, 0.001), 2 * std::numbers::pi * r,
                2 * std::numbers::pi * r * 3e-4);
    // A straight cubic is its chord.
    const Point straight[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    EXPECT_DOUBLE_EQ(VRNAppKit::lengthOfBezier(straight, 0.1), 30);
    // The parabola y = x^2 / 100 for x in 0..100 as a quadratic in cubic form:
    // closed-form length 100 (sqrt(5) / 2 + asinh(2) / 4).
    const Point parabola[4] = {{0, 0}, {100.0 / 3, 0}, {200.0 / 3, 100.0 / 3}, {100, 100}};
    const double exact = 100 * (std::sqrt(5.0) / 2 + std::asinh(2.0) / 4);
    EXPECT_NEAR(VRNAppKit::lengthOfBezier(parabola, 0.01), exact, 0.02);
    EXPECT_NEAR(VRNAppKit::lengthOfBezier(parabola, 0.1), exact, 0.2);
    // A non-positive error does not run forever.
    EXPECT_NEAR(VRNAppKit::lengthOfBezier(parabola, 0), exact, 0.01);
    EXPECT_NEAR(VRNAppKit::lengthOfBezier(parabola, -1), exact, 0.01);
}

TEST(Measurement, ElementLengthsAndRanges)
{
    const BezierPath square = makePath({M(0, 0), L(10, 0), L(10, 10), L(0, 10), Z()});
    EXPECT_DOUBLE_EQ(VRNAppKit::length(square), 40);
    EXPECT_EQ(VRNAppKit::lengthOfElement(square, 0), 0);
    EXPECT_EQ(VRNAppKit::lengthOfElement(square, 4), 10); // the closing edge
    EXPECT_EQ(VRNAppKit::lengthOfElement(square, 5), -1.0);
    EXPECT_EQ(VRNAppKit::lengthOfElement(square, -1), -1.0);
    EXPECT_EQ(VRNAppKit::lengthOfPathFromElement(square, 2, 99), 30);
    EXPECT_EQ(VRNAppKit::lengthOfPathFromElement(square, -5, 1), 10);
    EXPECT_EQ(VRNAppKit::lengthOfPathFromElement(square, 3, 2), 0);
    EXPECT_EQ(VRNAppKit::length(BezierPath()), 0);
    EXPECT_EQ(VRNAppKit::lengthOfElement(BezierPath(), 0), -1.0);
}

TEST(Measurement, SplitAtLengthAgreesWithMeasurement)
{
    const Point curve[4] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    const double total = VRNAppKit::lengthOfBezier(curve, 0.01);
    for (double wanted : {1.0, 50.0, total / 2, 150.0, total - 1}) {
        Point left[4], right[4];
        VRNAppKit::subdivideBezierAtLength(curve, left, right, wanted, 0.01);
        EXPECT_NEAR(VRNAppKit::lengthOfBezier(left, 0.001), wanted, 0.02) << wanted;
        EXPECT_EQ(left[3], right[0]);
        EXPECT_EQ(right[3], curve[3]);
    }
    // By symmetry the half-length point lies on the axis x = 50.
    Point left[4], right[4];
    VRNAppKit::subdivideBezierAtLength(curve, left, right, total / 2, 0.001);
    EXPECT_NEAR(left[3].x, 50, 0.01);
    EXPECT_NEAR(left[3].y, 75, 0.01);
}

TEST(Measurement, TrimmingToALength)
{
    const BezierPath square = makePath({M(0, 0), L(10, 0), L(10, 10), L(0, 10), Z()});
    expectElements(VRNAppKit::bezierPathByTrimmingToLength(square, 35),
                   {M(0, 0), L(10, 0), L(10, 10), L(0, 10), L(0, 5)});
    expectElements(VRNAppKit::bezierPathByTrimmingToLength(square, 0), {M(0, 0), L(0, 0)});
    // Nothing to trim: the path itself, attributes and all.
    BezierPath wide = square;
    wide.setLineWidth(7);
    EXPECT_EQ(VRNAppKit::bezierPathByTrimmingToLength(wide, 40), wide);
    EXPECT_EQ(VRNAppKit::bezierPathByTrimmingFromLength(wide, 0), wide);
    EXPECT_EQ(VRNAppKit::bezierPathByTrimmingFromLength(wide, -3), wide);
    // A trimmed path is a fresh one.
    EXPECT_EQ(VRNAppKit::bezierPathByTrimmingToLength(wide, 20).lineWidth(),
              BezierPath::defaultLineWidth());
}

TEST(Measurement, TrimmingFromTheStart)
{
    const BezierPath square = makePath({M(0, 0), L(10, 0), L(10, 10), L(0, 10), Z()});
    // The cut in the closing edge: no close-path.
    expectElements(VRNAppKit::bezierPathByTrimmingFromLength(square, 35), {M(0, 5), L(0, 0)});
    // The cut before the closing edge: it becomes a line and a close.
    expectElements(VRNAppKit::bezierPathByTrimmingFromLength(square, 15),
                   {M(10, 5), L(10, 10), L(0, 10), L(0, 0), Z()});
    // A cut on an element boundary starts with a move-to that boundary.
    expectElements(VRNAppKit::bezierPathByTrimmingFromLength(square, 10),
                   {M(10, 0), L(10, 10), L(0, 10), L(0, 0), Z()});
}

TEST(Measurement, DerivedTrimsKeepTheRightLengths)
{
    const BezierPath line = makePath({M(0, 0), L(100, 0)});
    expectElements(VRNAppKit::bezierPathByTrimmingFromBothEnds(line, 20), {M(20, 0), L(80, 0)});
    expectElements(VRNAppKit::bezierPathByTrimmingFromLengthToLength(line, 10, 30),
                   {M(10, 0), L(40, 0)});
    expectElements(VRNAppKit::bezierPathByTrimmingFromCentre(line, 20),
                   {M(0, 0), L(40, 0), M(60, 0), L(100, 0)});

    // On curves the pieces add up to the whole.
    BezierPath circle;
    circle.appendArc({0, 0}, 50, 0, 270);
    const double total = VRNAppKit::length(circle);
    for (double cut : {10.0, 100.0, 200.0}) {
        const double head = VRNAppKit::length(VRNAppKit::bezierPathByTrimmingToLength(circle, cut));
        const double tail =
            VRNAppKit::length(VRNAppKit::bezierPathByTrimmingFromLength(circle, cut));
        EXPECT_NEAR(head, cut, 0.15) << cut;
        EXPECT_NEAR(head + tail, total, 0.3) << cut;
    }
}

TEST(Measurement, PointsAndDirectionsAtLengths)
{
    const BezierPath path = makePath({M(0, 0), L(10, 0), L(10, 10)});
    struct Case
    {
        double length;
        Point point;
        double slope;
    };
    const Case cases[] = {{0, {0, 0}, 0},
                          {-4, {0, 0}, 0},
                          {5, {5, 0}, 0},
                          {15, {10, 5}, std::numbers::pi / 2},
                          {500, {10, 10}, std::numbers::pi / 2}};
    for (const auto &c : cases) {
        double slope = -99;
        const Point p = VRNAppKit::pointOnPathAtLength(path, c.length, &slope);
        EXPECT_NEAR(p.x, c.point.x, 1e-6) << c.length;
        EXPECT_NEAR(p.y, c.point.y, 1e-6) << c.length;
        EXPECT_NEAR(slope, c.slope, 1e-6) << c.length;
    }
    // A point on a circle keeps its distance from the centre, and the
    // direction is the tangent.
    BezierPath circle;
    circle.appendArc({0, 0}, 50, 0, 360);
    double slope = 0;
    const Point q = VRNAppKit::pointOnPathAtLength(circle, 50 * std::numbers::pi / 2, &slope);
    EXPECT_NEAR(q.x, 0, 0.2);
    EXPECT_NEAR(q.y, 50, 0.2);
    EXPECT_NEAR(std::cos(slope), -1, 1e-3);
    EXPECT_EQ(VRNAppKit::pointOnPathAtLength(makePath({M(3, 3)}), 1, nullptr), Point());
}

TEST(Measurement, EndsAndAngles)
{
    const BezierPath path = makePath({M(0, 0), L(10, 10), C({10, 20}, {20, 20}, {20, 30})});
    EXPECT_EQ(VRNAppKit::firstPoint(path), Point(0, 0));
    EXPECT_EQ(VRNAppKit::lastPoint(path), Point(20, 30));
    EXPECT_NEAR(VRNAppKit::startAngle(path), 45, 1e-5);
    EXPECT_NEAR(VRNAppKit::endAngle(path), -90, 1e-5); // backwards from (20, 30) to (20, 20)
    EXPECT_NEAR(VRNAppKit::slopeStartingPath(path), std::numbers::pi / 4, 1e-6);
    EXPECT_EQ(VRNAppKit::lastPoint(makePath({M(1, 1), L(2, 2), Z()})), Point());
    EXPECT_EQ(VRNAppKit::startAngle(BezierPath()), 0);
    EXPECT_EQ(VRNAppKit::startAngle(makePath({M(1, 1)})), 0);
}

} // namespace
