/*
 * Builds pseudo-random pairs of shapes and checks that the areas of their union, difference,
 * intersection and exclusive or fit together as set areas must, so no expected values have to be
 * known. ShapeMaker draws the shapes from one seeded generator, checkIdentities combines a pair
 * and measures the results through areaOf, and the two tests feed it polygons and curved loops.
 * Every draw advances the generator, so adding, dropping or reordering one changes the shapes that
 * follow.
 */
#include "AppKit/Area/VRNBezierArea.h"
#include "AppKit/Area/VRNBezierPathIterator.h"
#include "AreaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

using platform::BezierPath;
using platform::Point;

using areatest::areaOf;

namespace {

class ShapeMaker
{
public:
    explicit ShapeMaker(unsigned seed) : m_random(seed) {}

    double uniform(double lo, double hi)
    {
        return std::uniform_real_distribution<double>(lo, hi)(m_random);
    }
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }

    // A polygon star-shaped about a centre (the vertices in angular order,
    // no gap of half a turn), hence simple. On the grid, coordinates are
    // multiples of 5 so that edges and corners of two shapes often coincide
    // (and the polygon may touch itself).
    BezierPath polygon(bool grid)
    {
        const Point centre(uniform(30, 70), uniform(30, 70));
        // Four vertices are the least that keep the gaps below half a turn: neighbouring angles
        // differ by less than 1.9 steps, which is 0.475 of a turn for n = 4 but would be 0.63 for
        // n = 3.
        const int n = integer(4, 10);
        BezierPath path;
        for (int i = 0; i < n; ++i) {
            const double angle = (i + 0.9 * uniform(0, 1)) * 2 * std::numbers::pi / n;
            const double r = uniform(5, 40);
            Point p(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
            if (grid)
                p = Point(std::round(p.x / 5) * 5, std::round(p.y / 5) * 5);
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        path.closePath();
        if (integer(0, 1))
            path = path.bezierPathByReversingPath();
        return path;
    }

    // A closed loop of cubic segments, often self-intersecting, read under a
    // random winding rule; sometimes with a second loop or a rectangle.
    BezierPath curved()
    {
        BezierPath path;
        const int loops = integer(1, 2);
        for (int loop = 0; loop < loops; ++loop) {
            const Point centre(uniform(20, 80), uniform(20, 80));
            const int n = integer(2, 5);
            const Point start(centre.x + uniform(-30, 30), centre.y + uniform(-30, 30));
            path.moveTo(start);
            for (int i = 0; i < n; ++i) {
                const Point end =
                    i == n - 1 ? start
                               : Point(centre.x + uniform(-30, 30), centre.y + uniform(-30, 30));
                // The end point comes first, then the two control points. The last segment ends on
                // start itself, so closing the loop adds no straight edge.
                path.curveTo(end, Point(centre.x + uniform(-40, 40), centre.y + uniform(-40, 40)),
                             Point(centre.x + uniform(-40, 40), centre.y + uniform(-40, 40)));
            }
            path.closePath();
        }
        if (integer(0, 3) == 0)
            path.appendRect(
                platform::Rect(uniform(0, 60), uniform(0, 60), uniform(5, 40), uniform(5, 40)));
        path.setWindingRule(integer(0, 1) ? platform::WindingRule::EvenOdd
                                          : platform::WindingRule::NonZero);
        return path;
    }

private:
    std::mt19937 m_random;
};

struct Results
{
    double a, b, add, sub, intersect, exclusiveOr;
};

// The operations change their receiver, so each works on its own copy of a. A failing ASSERT
// returns from this function only, which is why the callers look at HasFatalFailure afterwards.
void checkIdentities(const BezierPath &pathA, const BezierPath &pathB, const std::string &what)
{
    const VRNBezierArea a(pathA);
    const VRNBezierArea b(pathB);
    VRNBezierArea add(a), sub(a), intersect(a), exclusiveOr(a);
    ASSERT_TRUE(add.add(b)) << what;
    ASSERT_TRUE(sub.subtract(b)) << what;
    ASSERT_TRUE(intersect.intersect(b)) << what;
    ASSERT_TRUE(exclusiveOr.exclusiveOr(b)) << what;
    const Results r{areaOf(a),   areaOf(b),         areaOf(add),
                    areaOf(sub), areaOf(intersect), areaOf(exclusiveOr)};
    // Two areas of 1000 give 1e-7 * 2000 + 1e-9, about 2e-4. The constant keeps the margin above
    // zero when both areas vanish.
    const double tolerance = 1e-7 * (std::abs(r.a) + std::abs(r.b)) + 1e-9;
    EXPECT_GE(r.a, -tolerance) << what;
    EXPECT_GE(r.intersect, -tolerance) << what;
    EXPECT_NEAR(r.add + r.intersect, r.a + r.b, tolerance) << what;
    EXPECT_NEAR(r.exclusiveOr, r.add - r.intersect, tolerance) << what;
    EXPECT_NEAR(r.sub, r.a - r.intersect, tolerance) << what;
    EXPECT_LE(r.intersect, std::min(r.a, r.b) + tolerance) << what;
}

} // namespace

TEST(AreaRandomized, PolygonsObeyTheAreaIdentities)
{
    ShapeMaker maker(20240611);
    for (int i = 0; i < 200; ++i) {
        const bool grid = i % 2 == 0;
        const BezierPath a = maker.polygon(grid);
        const BezierPath b = maker.polygon(grid);
        // Snapped polygons may touch themselves, and their shoelace sum need not be the enclosed
        // area. The absolute value is taken because polygon() reverses its path at random.
        if (!grid) {
            // A simple polygon's area is its shoelace sum.
            VRNBezierPathIterator iterator(a);
            const double shoelace = std::abs(areatest::signedArea(iterator));
            EXPECT_NEAR(areaOf(VRNBezierArea(a)), shoelace, 1e-9 * shoelace) << "polygon " << i;
        }
        checkIdentities(a, b, "polygon pair " + std::to_string(i));
        if (HasFatalFailure())
            return;
    }
}

TEST(AreaRandomized, CurvedShapesObeyTheAreaIdentities)
{
    ShapeMaker maker(77);
    for (int i = 0; i < 200; ++i) {
        const BezierPath a = maker.curved();
        // Every third pair sets a curved loop against a straight-edged polygon.
        const BezierPath b = i % 3 == 0 ? maker.polygon(false) : maker.curved();
        checkIdentities(a, b, "curved pair " + std::to_string(i));
        if (HasFatalFailure())
            return;
    }
}
