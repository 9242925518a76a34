#include "AppKitExtensions/BezierPathMeasurement.h"
#include "AppKitExtensions/BezierPathPlacement.h"
#include "AppKitExtensions/PathMotion.h"
#include "GeometryTestSupport.h"
#include "Runtime/Exception.h"
#include "TestSupport.h"

#include <cmath>
#include <numbers>

using namespace geometrytest;
using namespace VRNAppKit;
using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

using std::numbers::pi;

struct Placement
{
    Point point;
    double position;
    double slope;
};

// Records each call; places a small square path at the point, except where
// the position is in `refuse`.
class RecordingFactory : public PathPlacementFactory
{
public:
    QVariant placeObjectAtPoint(const Point &point, const BezierPath &, double position,
                                double slope, const QVariant &userInfo) override
    {
        calls.push_back({point, position, slope});
        lastUserInfo = userInfo;
        for (double r : refuse) {
            if (r == position)
                return {};
        }
        return QVariant::fromValue(BezierPath::withRect(Rect(point.x - 1, point.y - 1, 2, 2)));
    }
    std::vector<Placement> calls;
    std::vector<double> refuse;
    QVariant lastUserInfo;
};

BezierPath straight(double length)
{
    return makePath({M(0, 0), L(length, 0)});
}

// A circle of radius 100 about the origin, from (100, 0) counter-clockwise.
BezierPath circle()
{
    BezierPath path;
    path.appendArc({0, 0}, 100, 0, 360);
    return path;
}

TEST(Placement, ObjectsAtIntervalsAlongALine)
{
    RecordingFactory factory;
    factory.refuse = {50};
    const auto placed = placeObjectsOnPathAtInterval(straight(100), 25, &factory, 7);
    ASSERT_TRUE(placed);
    ASSERT_EQ(factory.calls.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(factory.calls[k].position, 25.0 * k);
        EXPECT_NEAR(factory.calls[k].point.x, 25.0 * k, 1e-9);
        EXPECT_NEAR(factory.calls[k].point.y, 0, 1e-9);
        EXPECT_NEAR(factory.calls[k].slope, 0, 1e-6);
    }
    EXPECT_EQ(placed->size(), 4u); // the refused one is left out
    EXPECT_EQ(factory.lastUserInfo, QVariant(7));

    // One path of the placed squares.
    const auto joined = bezierPathWithObjectsOnPathAtInterval(straight(100), 25, &factory, {});
    ASSERT_TRUE(joined);
    EXPECT_NEAR(flattenedArea(*joined), 4 * 4, 1e-9);

    // Nothing to work on, and a missing factory.
    EXPECT_FALSE(placeObjectsOnPathAtInterval(straight(100), 0, &factory, {}));
    EXPECT_FALSE(placeObjectsOnPathAtInterval(straight(100), -5, &factory, {}));
    EXPECT_FALSE(placeObjectsOnPathAtInterval(makePath({M(1, 1)}), 5, &factory, {}));
    EXPECT_FALSE(placeObjectsOnPathAtInterval(straight(100), 1e-9, &factory, {}));
    factory.refuse = {0, 50};
    EXPECT_FALSE(bezierPathWithObjectsOnPathAtInterval(straight(40), 50, &factory, {}));
    try {
        placeObjectsOnPathAtInterval(straight(100), 25, nullptr, {});
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.name(), platform::InvalidArgumentException);
        EXPECT_TRUE(
            e.reason().endsWith(QStringLiteral("does not implement the required protocol")));
    }
}

TEST(Placement, ObjectsAtKnownArcPositionsOfACircle)
{
    RecordingFactory factory;
    const double total = length(circle());
    EXPECT_NEAR(total, 2 * pi * 100, 0.5);
    placeObjectsOnPathAtInterval(circle(), total / 8 - 1e-9, &factory, {});
    ASSERT_EQ(factory.calls.size(), 9u);
    for (size_t k = 0; k < 8; ++k) {
        // Arc position k/8 of the circle lies at k * 45 degrees; the direction
        // there is the tangent, 90 degrees further on.
        const double angle = k * pi / 4;
        EXPECT_NEAR(factory.calls[k].point.x, 100 * std::cos(angle), 0.5) << k;
        EXPECT_NEAR(factory.calls[k].point.y, 100 * std::sin(angle), 0.5) << k;
        const double turn = std::remainder(factory.calls[k].slope - (angle + pi / 2), 2 * pi);
        EXPECT_NEAR(turn, 0, 0.01) << k;
    }
}

class LinearTaper : public PathTaperDelegate
{
public:
    double taperFactorAtDistance(double position, const BezierPath &, double pathLength) override
    {
        return position / pathLength;
    }
};

TEST(Placement, MotifCopies)
{
    const BezierPath motif = makePath({M(0, 0), L(5, 0)});
    // Copies at 10, 30, 50, 70, 90 along a vertical line, turned upwards.
    const BezierPath up = makePath({M(0, 0), L(0, 100)});
    auto copies = bezierPathWithPath(up, motif, 20, 10, false, nullptr);
    ASSERT_TRUE(copies);
    ASSERT_EQ(copies->elementCount(), 10);
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(
            platform::equalPoints(copies->endPointOfElement(2 * k), {0, 10 + 20.0 * k}, 1e-6));
        EXPECT_TRUE(
            platform::equalPoints(copies->endPointOfElement(2 * k + 1), {0, 15 + 20.0 * k}, 1e-6));
    }
    // Alternate copies are turned by pi.
    copies = bezierPathWithPath(up, motif, 20, 10, true, nullptr);
    ASSERT_TRUE(copies);
    EXPECT_TRUE(platform::equalPoints(copies->endPointOfElement(1), {0, 15}, 1e-6));
    EXPECT_TRUE(platform::equalPoints(copies->endPointOfElement(3), {0, 25}, 1e-6));
    EXPECT_TRUE(platform::equalPoints(copies->endPointOfElement(5), {0, 55}, 1e-6));
    // The taper scales each copy by the delegate's answer.
    LinearTaper taper;
    copies = bezierPathWithPath(straight(100), motif, 50, 0, false, &taper);
    ASSERT_TRUE(copies);
    expectElements(*copies, {M(0, 0), L(0, 0), M(50, 0), L(52.5, 0), M(100, 0), L(105, 0)}, 1e-6);

    // The short form: phase 0, no alternation, no taper.
    copies = bezierPathWithPath(straight(10), motif, 10);
    ASSERT_TRUE(copies);
    expectElements(*copies, {M(0, 0), L(5, 0), M(10, 0), L(15, 0)}, 1e-6);

    // A phase beyond the end: empty, not none.
    copies = bezierPathWithPath(straight(100), motif, 20, 150, false, nullptr);
    ASSERT_TRUE(copies);
    EXPECT_TRUE(copies->isEmpty());
    EXPECT_FALSE(bezierPathWithPath(straight(100), motif, 0));
    EXPECT_FALSE(bezierPathWithPath(makePath({M(0, 0)}), motif, 10));
}

class RecordingLinks : public PathLinkFactory
{
public:
    QVariant placeLinkFromPoint(const Point &from, const Point &to, const BezierPath &,
                                int linkNumber, const QVariant &) override
    {
        links.push_back({from, to});
        numbers.push_back(linkNumber);
        return linkNumber;
    }
    std::vector<std::pair<Point, Point>> links;
    std::vector<int> numbers;
};

TEST(Placement, LinksOfAlternatingLengths)
{
    RecordingLinks factory;
    const auto placed = placeLinksOnPathWithEvenLinkLength(straight(32), 10, 5, &factory, {});
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->size(), 4u);
    const double ends[5] = {0, 10, 15, 25, 30};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(factory.links[k].first.x, ends[k], 1e-5);
        EXPECT_NEAR(factory.links[k].second.x, ends[k + 1], 1e-5);
        EXPECT_EQ(factory.numbers[k], k);
    }

    // Along a circle the links are chords of exactly the link length, each
    // starting where the previous one ended.
    RecordingLinks round;
    const auto chords = placeLinksOnPathWithLinkLength(circle(), 30, &round, {});
    ASSERT_TRUE(chords);
    EXPECT_EQ(chords->size(), size_t(std::floor(length(circle()) / 30)));
    for (size_t k = 0; k < round.links.size(); ++k) {
        const Point d = round.links[k].second - round.links[k].first;
        EXPECT_NEAR(std::hypot(d.x, d.y), 30, 1e-4) << k;
        if (k > 0) {
            EXPECT_EQ(round.links[k].first, round.links[k - 1].second);
        }
    }
    EXPECT_EQ(round.links.front().first, Point(100, 0));

    EXPECT_FALSE(placeLinksOnPathWithEvenLinkLength(straight(32), 10, 0, &factory, {}));
    EXPECT_FALSE(placeLinksOnPathWithEvenLinkLength(straight(32), -1, 5, &factory, {}));
    EXPECT_TRUE(placeLinksOnPathWithLinkLength(straight(32), 40, &factory, {})->empty());
    EXPECT_THROW(placeLinksOnPathWithLinkLength(straight(32), 4, nullptr, {}), platform::Exception);
}

// Horizontal sections of a circle of radius 200 about (0, c): the crossings
// of a polygon within flatness 5 inside the circle lie between the circles of
// radius 195 and 200.
class CircleSections : public testing::TestWithParam<double>
{
};

TEST_P(CircleSections, ChordOfTheCircle)
{
    const double c = GetParam();
    BezierPath path;
    path.appendArc({0, c}, 200, 0, 360);
    // (Heights of the flattened polygon's vertices, such as dy = 0, would
    // count their vertex twice.)
    for (double dy : {0.37, 10.0, -30.0, 120.0, -150.0, 190.0}) {
        const auto points = intersectingPointsWithHorizontalLineAtY(path, c + dy);
        ASSERT_EQ(points.size(), 2u) << dy;
        const double outer = std::sqrt(200 * 200 - dy * dy);
        const double inner = std::sqrt(195 * 195 - dy * dy);
        EXPECT_LT(points[0].x, points[1].x);
        for (const Point &p : points) {
            EXPECT_NEAR(p.y, c + dy, 1e-9);
            EXPECT_LE(std::fabs(p.x), outer + 1e-9) << dy;
            EXPECT_GE(std::fabs(p.x), inner - 1e-9) << dy;
        }
    }
    // Outside the bounds, or not a number: nothing.
    EXPECT_TRUE(intersectingPointsWithHorizontalLineAtY(path, c + 201).empty());
    EXPECT_TRUE(intersectingPointsWithHorizontalLineAtY(path, NAN).empty());
    EXPECT_TRUE(intersectingPointsWithHorizontalLineAtY(path, INFINITY).empty());
}

// Centres above, across and wholly below y = 0: every finite y is accepted.
INSTANTIATE_TEST_SUITE_P(Centres, CircleSections, testing::Values(300.0, 0.0, -1000.0));

TEST(Sections, VerticesAndOddCounts)
{
    // A vertex on the line counts once for each of its two segments.
    const BezierPath triangle = makePath({M(0, 0), L(10, 10), L(20, 0), Z()});
    EXPECT_EQ(intersectingPointsWithHorizontalLineAtY(triangle, 10),
              (std::vector<Point>{{10, 10}, {10, 10}}));
    // An open line crossing once beside a triangle: three crossings, the
    // right-most dropped.
    const BezierPath mixed = makePath({M(0, 0), L(10, 10), M(100, 0), L(110, 10), L(120, 0), Z()});
    EXPECT_EQ(intersectingPointsWithHorizontalLineAtY(mixed, 5),
              (std::vector<Point>{{5, 5}, {105, 5}}));
    EXPECT_TRUE(intersectingPointsWithHorizontalLineAtY(BezierPath(), 5).empty());
    EXPECT_EQ(SortPointsHorizontally({1, 9}, {2, 0}), -1);
    EXPECT_EQ(SortPointsHorizontally({3, 9}, {2, 0}), 1);
    EXPECT_EQ(SortPointsHorizontally({2, 9}, {2, 0}), 0);
}

TEST(Sections, LineFragmentsOfFixedHeight)
{
    const BezierPath box = BezierPath::withRect(Rect(0, 0, 100, 50));
    const std::vector<Rect> expected = {Rect(0, 1, 100, 10), Rect(0, 10, 100, 10),
                                        Rect(0, 20, 100, 10), Rect(0, 30, 100, 10),
                                        Rect(0, 40, 100, 10)};
    EXPECT_EQ(lineFragmentRectsForFixedLineheight(box, 10), expected);

    // In a circle every fragment lies inside the circle.
    BezierPath round;
    round.appendArc({0, 0}, 100, 0, 360);
    const auto fragments = lineFragmentRectsForFixedLineheight(round, 12);
    EXPECT_GE(fragments.size(), 10u);
    for (const Rect &r : fragments) {
        const Rect inner = r.insetBy(1, 1);
        for (Point corner : {Point(inner.minX(), inner.minY()), Point(inner.maxX(), inner.maxY()),
                             Point(inner.minX(), inner.maxY()), Point(inner.maxX(), inner.minY())})
            EXPECT_LT(std::hypot(corner.x, corner.y), 100) << r.origin.y;
    }

    // Scan lines that miss the shape at the bottom: the bands without
    // crossings on both scan lines give nothing, the rest fill the upper box.
    BezierPath two = BezierPath::withRect(Rect(0, 0, 1, 0.5));
    two.appendRect(Rect(0, 20, 100, 40));
    const std::vector<Rect> upper = {Rect(0, 20, 100, 10), Rect(0, 30, 100, 10),
                                     Rect(0, 40, 100, 10), Rect(0, 50, 100, 10)};
    EXPECT_EQ(lineFragmentRectsForFixedLineheight(two, 10), upper);

    for (double bad : {0.0, -3.0, double(NAN)})
        EXPECT_THROW(lineFragmentRectsForFixedLineheight(box, bad), platform::AssertionFailure)
            << bad;
    EXPECT_TRUE(lineFragmentRectsForFixedLineheight(BezierPath(), 10).empty());
}

TEST(Sections, OneLineFragment)
{
    BezierPath columns = BezierPath::withRect(Rect(0, 0, 40, 100));
    columns.appendRect(Rect(60, 0, 40, 100));
    struct Case
    {
        double x;
        Rect expected, remaining;
    } cases[] = {
        {0, Rect(0, 20, 40, 12), Rect(40, 20, 200, 12)},
        {10, Rect(60, 20, 40, 12), Rect(100, 20, 200, 12)},
        {70, Rect(), Rect()},
    };
    for (const Case &c : cases) {
        Rect remaining(1, 2, 3, 4);
        EXPECT_EQ(lineFragmentRectForProposedRect(columns, Rect(c.x, 20, 200, 12), &remaining),
                  c.expected)
            << c.x;
        EXPECT_EQ(remaining, c.remaining) << c.x;
    }
    // The datum offset picks the height of the probe: in a triangle the run
    // narrows towards the top.
    const BezierPath triangle = makePath({M(0, 0), L(100, 0), L(50, 100), Z()});
    struct Probe
    {
        double offset, left, width;
    } probes[] = {{-1, 20, 60}, {-0.5, 20, 60}, {0, 25, 50}, {0.25, 27.5, 45}, {5, 30, 40}};
    for (const Probe &p : probes) {
        const Rect r =
            lineFragmentRectForProposedRect(triangle, Rect(0, 40, 100, 20), nullptr, p.offset);
        EXPECT_NEAR(r.origin.x, p.left, 1e-9) << p.offset;
        EXPECT_NEAR(r.size.width, p.width, 1e-9) << p.offset;
        EXPECT_EQ(r.origin.y, 40);
        EXPECT_EQ(r.size.height, 20);
    }
}

class RecordingMover : public PathMovedObject
{
public:
    bool moveObjectTo(const Point &point, double position, double, const QVariant &) override
    {
        points.push_back(point);
        positions.push_back(position);
        return answer;
    }
    std::vector<Point> points;
    std::vector<double> positions;
    bool answer = true;
};

TEST(Motion, StepsByElapsedTime)
{
    struct Case
    {
        bool loop;
        double elapsed;
        double position;
        bool goesOn;
    } cases[] = {
        {true, 2.5, 25, true}, // 125 modulo 100
        {true, 1, 50, true},      {false, 1, 50, true},
        {false, 2, 100, true},    // exactly at the end: not yet past it
        {false, 2.5, 100, false}, // past the end: stops there
    };
    for (const Case &c : cases) {
        auto mover = std::make_shared<RecordingMover>();
        auto motion = PathMotion::moveObject(straight(100), mover, 50, c.loop, {});
        ASSERT_TRUE(motion);
        motion->invalidate(); // stepped by hand below
        EXPECT_EQ(mover->positions, std::vector<double>{0});
        // A fresh motion with the same record, stepped at chosen times.
        auto stepped = PathMotion::moveObject(straight(100), mover, 50, c.loop, {});
        EXPECT_EQ(stepped->motionCallback(stepped->startTime() + c.elapsed), c.goesOn)
            << c.loop << " " << c.elapsed;
        EXPECT_NEAR(mover->positions.back(), c.position, 1e-4) << c.loop << " " << c.elapsed;
        EXPECT_NEAR(mover->points.back().x, c.position, 1e-3);
        EXPECT_EQ(stepped->isValid(), c.goesOn);
        stepped->invalidate();
    }

    // The object's refusal ends the motion, at the start or at any step.
    auto refusing = std::make_shared<RecordingMover>();
    refusing->answer = false;
    EXPECT_FALSE(PathMotion::moveObject(straight(100), refusing, 50, true, {}));
    auto mover = std::make_shared<RecordingMover>();
    auto motion = PathMotion::moveObject(straight(100), mover, 50, true, {});
    mover->answer = false;
    EXPECT_FALSE(motion->motionCallback(motion->startTime() + 1));
    EXPECT_FALSE(motion->isValid());

    EXPECT_FALSE(PathMotion::moveObject(straight(100), mover, 0, true, {}));
    EXPECT_FALSE(PathMotion::moveObject(makePath({M(0, 0)}), mover, 5, true, {}));
    EXPECT_THROW(PathMotion::moveObject(straight(100), nullptr, 5, true, {}),
                 platform::AssertionFailure);
    // A looping motion on a path of no length stays at its start.
    mover->answer = true;
    auto still = PathMotion::moveObject(makePath({M(3, 3), L(3, 3)}), mover, 5, true, {});
    ASSERT_TRUE(still);
    EXPECT_TRUE(still->motionCallback(still->startTime() + 10));
    EXPECT_EQ(mover->positions.back(), 0);
    still->invalidate();
}

TEST(Motion, RunsOnTheRunLoopUntilTheEnd)
{
    auto mover = std::make_shared<RecordingMover>();
    std::weak_ptr<PathMotion> weak = PathMotion::moveObject(straight(100), mover, 1000, false, {});
    // The run loop keeps the motion alive while it runs.
    ASSERT_FALSE(weak.expired());
    for (int i = 0; i < 100 && !weak.expired(); ++i)
        testsupport::spinEventLoop(20);
    EXPECT_TRUE(weak.expired());
    ASSERT_GE(mover->positions.size(), 2u);
    EXPECT_EQ(mover->positions.back(), 100);
    EXPECT_NEAR(mover->points.back().x, 100, 1e-9);
}

} // namespace
