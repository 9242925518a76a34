#include "AppKitExtensions/BezierApproximation.h"
#include "AppKitExtensions/VectorFunctions.h"
#include "GeometryTestSupport.h"

#include <cmath>
#include <numbers>
#include <vector>

using namespace VRNAppKit;
using platform::BezierPath;
using platform::Point;

namespace {

Point bezierAt(const BezierSegment &s, double t)
{
    const double u = 1 - t;
    return s.start * (u * u * u) + s.control1 * (3 * u * u * t) + s.control2 * (3 * u * t * t) +
           s.end * (t * t * t);
}

// Distance from p to the chain of segments, by dense sampling.
double distanceToSegments(const Point &p, const std::vector<BezierSegment> &segments)
{
    double best = INFINITY;
    for (const BezierSegment &s : segments) {
        for (int k = 0; k <= 400; ++k) {
            const Point q = bezierAt(s, k / 400.0);
            best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
        }
    }
    return best;
}

TEST(CurveFitting, CollinearPointsGiveOneStraightSegment)
{
    const std::vector<Point> points = {{0, 0}, {10, 0}, {20, 0}};
    const auto segments = BezierApproximation(points, 80, 4);
    ASSERT_EQ(segments.size(), 1u);
    // Tangent (1, 0) at both ends, arms of 20 * 0.5 * 0.8.
    EXPECT_EQ(segments[0].start, Point(0, 0));
    EXPECT_EQ(segments[0].end, Point(20, 0));
    EXPECT_EQ(segments[0].control1, Point(8, 0));
    EXPECT_EQ(segments[0].control2, Point(12, 0));
}

// Samples of known smooth curves: every sample lies within the precision of
// the fitted chain, the chain runs from the first to the last sample through
// sample points, and consecutive segments meet with a common tangent.
struct SampledCurve
{
    const char *name;
    double (*x)(double);
    double (*y)(double);
    int samples;
};

class FittingKnownCurves : public testing::TestWithParam<SampledCurve>
{
};

TEST_P(FittingKnownCurves, FitStaysWithinPrecision)
{
    const SampledCurve curve = GetParam();
    std::vector<Point> points;
    for (int i = 0; i < curve.samples; ++i) {
        const double s = double(i) / (curve.samples - 1);
        points.push_back({curve.x(s), curve.y(s)});
    }
    const double precision = 4;
    const auto segments = BezierApproximation(points, 80, precision);
    ASSERT_FALSE(segments.empty());
    ASSERT_LT(segments.size(), points.size() / 2) << "the fit should merge many samples";
    EXPECT_EQ(segments.front().start, points.front());
    EXPECT_EQ(segments.back().end, points.back());
    for (size_t k = 1; k < segments.size(); ++k) {
        EXPECT_EQ(segments[k].start, segments[k - 1].end);
        // The incoming and outgoing arms point in opposite directions.
        const Vector2 in = V2Sub(segments[k - 1].control2, segments[k - 1].end);
        const Vector2 out = V2Sub(segments[k].control1, segments[k].start);
        EXPECT_NEAR(V2VectorCrossProduct(in, out) / (V2Length(in) * V2Length(out)), 0, 1e-12)
            << "joint " << k;
        EXPECT_LT(V2Dot(in, out), 0) << "joint " << k;
    }
    // Error is measured against whole-number coordinates: allow for that.
    for (const Point &p : points)
        EXPECT_LT(distanceToSegments(p, segments), precision + std::sqrt(2.0))
            << curve.name << " at " << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(
    Curves, FittingKnownCurves,
    testing::Values(
        SampledCurve{"sine", [](double s) { return 400 * s; },
                     [](double s) { return 60 * std::sin(4 * std::numbers::pi * s); }, 201},
        SampledCurve{"circle",
                     [](double s) { return 200 + 150 * std::cos(2 * std::numbers::pi * s); },
                     [](double s) { return 200 + 150 * std::sin(2 * std::numbers::pi * s); }, 160},
        SampledCurve{"parabola", [](double s) { return 300 * s - 150; },
                     [](double s) { return (300 * s - 150) * (300 * s - 150) / 100; }, 120}),
    [](const testing::TestParamInfo<SampledCurve> &info) { return std::string(info.param.name); });

TEST(CurveFitting, AnyPrecisionTerminatesAndCoversThePolyline)
{
    std::vector<Point> points;
    for (int i = 0; i < 60; ++i)
        points.push_back({i * 5.0, 40 * std::sin(i * 0.3) + (i % 3)});
    for (double precision : {-5.0, 0.0, 1e-300, 0.5, 4.0, 1e12}) {
        const auto segments = BezierApproximation(points, 80, precision);
        ASSERT_FALSE(segments.empty()) << precision;
        ASSERT_LE(segments.size(), points.size()) << precision;
        EXPECT_EQ(segments.front().start, points.front()) << precision;
        EXPECT_EQ(segments.back().end, points.back()) << precision;
        for (size_t k = 1; k < segments.size(); ++k)
            EXPECT_EQ(segments[k].start, segments[k - 1].end) << precision;
    }
    // A huge precision takes everything into one segment.
    EXPECT_EQ(BezierApproximation(points, 80, 1e12).size(), 1u);
    // Degenerate inputs.
    EXPECT_TRUE(BezierApproximation({}, 80, 4).empty());
    const Point one[] = {{3, 4}};
    ASSERT_EQ(BezierApproximation(one, 80, 4).size(), 1u);
    const std::vector<Point> nonFinite = {{0, 0}, {NAN, 1}, {INFINITY, 2}, {3, 3}};
    EXPECT_EQ(BezierApproximation(nonFinite, 80, 4).back().end, Point(3, 3));
}

TEST(CurveFitting, WholeNumberCoordinatesInEstimatesOnly)
{
    // Every y here, mirrored neighbours included, truncates to 2: the tangents
    // are exactly (1, 0), so the control points keep the end points' full y.
    // Tangents from the full coordinates would tilt the arms.
    const std::vector<Point> points = {{1.9, 2.7}, {11.2, 2.5}, {21.9, 2.5}};
    double x, y;
    PointAtIndex(points, 0, &x, &y, false);
    EXPECT_EQ(Point(x, y), Point(1, 2));
    const auto segments = BezierApproximation(points, 80, 4);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].start, Point(1.9, 2.7));
    EXPECT_EQ(segments[0].end, Point(21.9, 2.5));
    EXPECT_EQ(segments[0].control1.y, 2.7);
    EXPECT_EQ(segments[0].control2.y, 2.5);
    const double arm = std::hypot(20.0, 0.2) * 0.5 * 0.8;
    EXPECT_DOUBLE_EQ(segments[0].control1.x, 1.9 + arm);
}

TEST(CurveFitting, NeighbourAccessMirrorsAboutTheEnds)
{
    const std::vector<Point> points = {{10, 20}, {13, 27}, {30, 10}, {-4.5, 8.9}};
    struct Case
    {
        int index;
        bool mirror;
        Point expected;
    };
    // Mirrored values are computed in full precision, then truncated.
    const Case cases[] = {
        {1, false, {13, 27}}, {3, false, {-4, 8}}, // truncated towards zero
        {-1, true, {7, 13}},                       // 2 P[0] - P[1]
        {-3, true, {24, 31}},                      // 2 P[0] - P[3] = (24.5, 31.1)
        {4, true, {-39, 7}},                       // 2 P[3] - P[2] = (-39, 7.8)
        {6, true, {-19, -2}},                      // 2 P[3] - P[0] = (-19, -2.2)
        {7, true, {0, 0}},                         // beyond the mirrored range
        {-4, true, {0, 0}},   {-1, false, {0, 0}}, {4, false, {0, 0}},
    };
    for (const Case &c : cases) {
        double x = 99, y = 99;
        PointAtIndex(points, c.index, &x, &y, c.mirror);
        EXPECT_EQ(Point(x, y), c.expected) << "index " << c.index << " mirror " << c.mirror;
    }
    double x = 99, y = 99;
    PointAtIndex({}, -1, &x, &y, true);
    EXPECT_EQ(Point(x, y), Point(0, 0));
}

TEST(CurveFitting, DistanceAlongTheNormal)
{
    // A straight cubic along the x axis: the distance from (10, 5) along the
    // normal of direction (1, 0) is 5, from any start parameter.
    const BezierSegment line{{0, 0}, {30, 0}, {10, 0}, {20, 0}};
    for (double t0 : {0.0, 0.3, 0.9})
        EXPECT_NEAR(IntersectBezierAndLine(line, 1, 0, 10, 5, t0), 5, 1e-9) << t0;
    // A quarter circle of radius 100 about the origin: from the origin along
    // the normal of the tangent at 45 degrees lies the curve point at 45
    // degrees, 100 away (the four-curve circle is 0.03 % off at most).
    const double k = 100 * 0.5522847498;
    const BezierSegment arc{{100, 0}, {0, 100}, {100, k}, {k, 100}};
    const double d = std::sqrt(0.5);
    EXPECT_NEAR(IntersectBezierAndLine(arc, -d, d, 0, 0, 0.4), 100, 0.03);
    // Fewer than two steps have no interior points.
    const std::vector<Point> points = {{0, 0}, {5, 9}};
    EXPECT_EQ(BezierSegmentError(points, 0, 1, line), 0);
}

TEST(CurveFitting, PolyBezierLayout)
{
    const BezierSegment segments[] = {{{0.4, 0.6}, {10.2, 3.7}, {1.4, 2.6}, {7.5, -2.5}},
                                      {{10.2, 3.7}, {20, 0}, {12.49, 4.51}, {18, 1}}};
    const auto points = BezierListToPolyBezier(segments);
    const std::vector<Point> expected = {{0.4, 0.6}, {1, 3},  {8, -3}, {10.2, 3.7},
                                         {12, 5},    {18, 1}, {20, 0}};
    EXPECT_EQ(points, expected);
    EXPECT_TRUE(BezierListToPolyBezier({}).empty());
}

TEST(CurveFitting, PathWrappers)
{
    const std::vector<Point> points = {{0, 0}, {10, 0}, {20, 0}};
    geometrytest::expectElements(
        bezierPathApproximationFromPointArray(points, 80, 4),
        {geometrytest::M(0, 0), geometrytest::C({8, 0}, {12, 0}, {20, 0})});
    EXPECT_TRUE(bezierPathApproximationFromPointArray(std::span(points).first(1), 80, 4).isEmpty());
    // Only move-to and line-to points are fitted.
    BezierPath flat;
    flat.moveTo({0, 0});
    flat.lineTo({10, 0});
    flat.curveTo({500, 500}, {100, 100}, {200, 200});
    flat.lineTo({20, 0});
    flat.closePath();
    geometrytest::expectElements(
        bezierPathApproximationForFlattenedPath(flat, 80, 4),
        {geometrytest::M(0, 0), geometrytest::C({8, 0}, {12, 0}, {20, 0})});
    BezierPath single;
    single.moveTo({1, 1});
    single.setLineWidth(3);
    EXPECT_EQ(bezierPathApproximationForFlattenedPath(single, 80, 4), single);
}

TEST(VectorFunctions, Values)
{
    const double pi = std::numbers::pi;
    EXPECT_DOUBLE_EQ(V2Angle({1, 0}, {-1, 0}), pi);
    EXPECT_DOUBLE_EQ(V2Angle({2, 0}, {0, 5}), pi / 2);
    EXPECT_NEAR(V2Angle({1, 1}, {1, 0}), pi / 4, 1e-15);
    EXPECT_EQ(V2Angle({1, 0}, {1, 0}), 0);
    EXPECT_EQ(V2Angle({0, 0}, {1, 0}), 0); // no angle to a zero vector
    // Nearly parallel vectors whose cosine rounds past 1 still give a number.
    EXPECT_FALSE(std::isnan(V2Angle({0.1, 0.3}, {0.1 * 3, 0.3 * 3})));

    Vector2 zero{0, 0};
    EXPECT_EQ(V2Normalize(zero), Vector2(0, 0));
    EXPECT_EQ(V2Scale(zero, 5), Vector2(0, 0));
    Vector2 v{3, 4};
    EXPECT_EQ(V2Normalize(v), Vector2(0.6, 0.8));
    EXPECT_EQ(&V2Scale(v, 10), &v);
    EXPECT_NEAR(v.x, 6, 1e-12);
    EXPECT_NEAR(v.y, 8, 1e-12);
    // Negating works in place: the expected value is taken first (the order
    // in which a call's arguments are evaluated is the compiler's).
    const Vector2 negated(-v.x, -v.y);
    EXPECT_EQ(V2Negate(v), negated);

    Vector2 out;
    EXPECT_EQ(V2Lerp({0, 0}, {10, 20}, out, 0.25), Vector2(2.5, 5));
    EXPECT_EQ(V2Combine({1, 2}, {3, 4}, out, 2, -1), Vector2(-1, 0));
    EXPECT_EQ(V2Mul({1, 2}, {3, 4}, out), Vector2(3, 8));
    EXPECT_EQ(V2MakePerpendicular({1, 2}, out), Vector2(-2, 1));
    EXPECT_EQ(V2Add({1, 2}, {3, 4}, out), Vector2(4, 6));
    EXPECT_EQ(V2VectorCrossProduct({1, 0}, {0, 1}), 1);
    EXPECT_EQ(V2DistanceBetween2Points({1, 1}, {4, 5}), 5);
    EXPECT_EQ(myhypot(5, 12), 13);
    // The bisector of a right angle at the vertex (1, 1), and with one zero arm.
    const Vector2 b = V2AngleBisectorForLines({5, 1}, {1, 1}, {1, 9});
    EXPECT_EQ(b, Vector2(1, 1));
    EXPECT_EQ(V2AngleBisector({0, 0}, {0, 3}), Vector2(0, 1));
}

} // namespace
