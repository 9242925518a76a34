/*
 * Checks the functions that derive a new path from a stroke: outlines, stroke bounds, arrow heads,
 * zig-zags, waves and roughened shapes. Outlines are judged by their enclosed area or bounds,
 * because their exact elements may vary, while the other paths are mostly compared element by
 * element. Line width, cap, join and dash are read from the path itself, so the tests set them
 * before asking for an outline. Functions that may find nothing to stroke return an optional,
 * which is checked before use.
 */
#include "AppKitExtensions/BezierPathMeasurement.h"
#include "AppKitExtensions/BezierPathStroking.h"
#include "GeometryTestSupport.h"
#include "Runtime/Exception.h"

#include <cmath>
#include <numbers>

using namespace geometrytest;
using platform::BezierPath;
using platform::Point;
using platform::Rect;

namespace {

TEST(Stroking, OutlineOfAStraightLineEnclosesWidthTimesLength)
{
    struct Case
    {
        double width, length;
        platform::LineCapStyle cap;
        double area;
    };
    const double w = 4, l = 50;
    // A butt cap adds nothing (4 * 50 = 200). A square cap adds half the width at both ends (4 *
    // 54 = 216). Two round caps add one full disc of radius 2, which is pi * w * w / 4.
    const Case cases[] = {
        {w, l, platform::LineCapStyle::Butt, w * l},
        {w, l, platform::LineCapStyle::Square, w * (l + w)},
        {w, l, platform::LineCapStyle::Round, w * l + std::numbers::pi * w * w / 4},
        {1, 200, platform::LineCapStyle::Butt, 200},
    };
    for (const auto &c : cases) {
        BezierPath line = makePath({M(10, 10), L(10 + c.length, 10)});
        line.setLineWidth(c.width);
        line.setLineCapStyle(c.cap);
        const auto outline = VRNAppKit::strokedPath(line);
        ASSERT_TRUE(outline.has_value());
        // The sign of the area depends on the outline's direction, so only its size is compared;
        // the margin of 0.5 % allows for flattening the round caps.
        EXPECT_NEAR(std::fabs(flattenedArea(*outline)), c.area, c.area * 0.005);
    }
    // A dash of 10 on, 10 off strokes only the dashes: half of the line.
    BezierPath dashed = makePath({M(0, 0), L(100, 0)});
    dashed.setLineWidth(2);
    dashed.setLineDash({10, 10}, 0);
    const auto dashes = VRNAppKit::strokedPath(dashed);
    ASSERT_TRUE(dashes.has_value());
    EXPECT_NEAR(std::fabs(flattenedArea(*dashes)), 100, 1);
    // The dashes cover 0 to 10, 20 to 30 and so on up to 80 to 90, so the bounds end at 90 and not
    // at the line's end. Their area is 5 * 10 * 2 = 100.
    EXPECT_TRUE(
        platform::equalRects(VRNAppKit::strokedPathBounds(dashed), Rect(0, -1, 90, 2), 1e-6));
}

TEST(Stroking, BoundsOfClosedPolygonsMatchTheirOutline)
{
    // The bounds are found without stroking where that is exact; each must
    // match the bounds of the stroked outline itself.
    struct Case
    {
        const char *name;
        BezierPath path;
        platform::LineJoinStyle join;
    };
    const BezierPath rect = makePath({M(10, 20), L(110, 20), L(110, 70), L(10, 70), Z()});
    const BezierPath ell =
        makePath({M(0, 0), L(60, 0), L(60, 20), L(20, 20), L(20, 80), L(0, 80), Z()});
    const BezierPath triangle = makePath({M(0, 0), L(100, 0), L(50, 30), Z()});
    // The joins differ in how far they reach: a miter at a sharp corner extends beyond half the
    // line width, so growing the path's bounds by 3 would not do for the mitered triangle.
    const Case cases[] = {
        {"rectangle, miter", rect, platform::LineJoinStyle::Miter},
        {"rectangle, bevel", rect, platform::LineJoinStyle::Bevel},
        {"rectangle, round", rect, platform::LineJoinStyle::Round},
        {"L shape, miter", ell, platform::LineJoinStyle::Miter},
        {"triangle, round", triangle, platform::LineJoinStyle::Round},
        {"triangle, miter (stroked)", triangle, platform::LineJoinStyle::Miter},
    };
    for (const auto &c : cases) {
        BezierPath path = c.path;
        path.setLineWidth(6);
        path.setLineJoinStyle(c.join);
        const auto outline = VRNAppKit::strokedPath(path);
        ASSERT_TRUE(outline.has_value()) << c.name;
        EXPECT_TRUE(
            platform::equalRects(VRNAppKit::strokedPathBounds(path), outline->bounds(), 1e-3))
            << c.name;
    }
}

TEST(Stroking, NoOutlineForNothingToStroke)
{
    BezierPath thin = makePath({M(0, 0), L(10, 10)});
    thin.setLineWidth(0);
    EXPECT_FALSE(VRNAppKit::strokedPath(thin).has_value());
    // A stroke of zero width has no outline, but its bounds are still those of the path.
    EXPECT_EQ(VRNAppKit::strokedPathBounds(thin), Rect(0, 0, 10, 10));
    EXPECT_FALSE(VRNAppKit::strokedPath(BezierPath()).has_value());
    EXPECT_EQ(VRNAppKit::strokedPathBounds(BezierPath()), platform::ZeroRect);
    const BezierPath dot = makePath({M(0, 0), L(0, 0)});
    EXPECT_FALSE(VRNAppKit::strokedPath(dot).has_value());
}

TEST(Stroking, ArrowHeads)
{
    const BezierPath line = makePath({M(0, 0), L(100, 0)});
    // The barbs are 10 long and stand 30 degrees to each side of the line, so the whole head opens
    // by 60 degrees. Their offsets are c, about 8.66, along the line and s = 5 across it.
    const double c = 10 * std::cos(std::numbers::pi / 6), s = 10 * std::sin(std::numbers::pi / 6);
    expectElements(VRNAppKit::bezierPathWithArrowHeadForStartOfLength(line, 10, 30, false),
                   {M(c, -s), L(0, 0), L(c, s)}, 1e-9);
    expectElements(VRNAppKit::bezierPathWithArrowHeadForStartOfLength(line, 10, 30, true),
                   {M(c, -s), L(0, 0), L(c, s), Z()}, 1e-9);
    // At the end: the tip at (100, 0), barbs pointing back.
    expectElements(VRNAppKit::bezierPathWithArrowHeadForEndOfLength(line, 10, 30, false),
                   {M(100 - c, s), L(100, 0), L(100 - c, -s)}, 1e-9);
}

TEST(Stroking, ZigZag)
{
    const BezierPath line = makePath({M(0, 0), L(100, 0)});
    // Corners come every 20 units and alternate between 5 to one side and 5 to the other. The
    // original move-to stays in front. On a line of exactly 100 the last corner is at 80; a line
    // of 105 gets its final corner at the end, 105, and none at 100.
    expectElements(VRNAppKit::bezierPathWithZig(line, 20, 5),
                   {M(0, 0), M(0, -5), L(20, 5), L(40, -5), L(60, 5), L(80, -5)}, 1e-5);
    expectElements(VRNAppKit::bezierPathWithZig(makePath({M(0, 0), L(105, 0)}), 20, 5),
                   {M(0, 0), M(0, -5), L(20, 5), L(40, -5), L(60, 5), L(80, -5), L(105, 5)}, 1e-5);
    EXPECT_EQ(VRNAppKit::bezierPathWithZig(line, 20, 0), line);
    // An amplitude of zero just gives the path back, but a wavelength of zero is a caller's error
    // and throws.
    EXPECT_THROW(VRNAppKit::bezierPathWithZig(line, 0, 5), platform::AssertionFailure);
    // A closed path gives a closed zig-zag.
    const BezierPath square = makePath({M(0, 0), L(40, 0), L(40, 40), L(0, 40), Z()});
    const BezierPath zig = VRNAppKit::bezierPathWithZig(square, 10, 2);
    EXPECT_EQ(zig.elementAt(zig.elementCount() - 1), platform::PathElement::ClosePath);
}

TEST(Stroking, Wave)
{
    const BezierPath line = makePath({M(0, 0), L(100, 0)});
    const BezierPath wave = VRNAppKit::bezierPathWithWavelength(line, 20, 5, 0.5);
    // The control points have the height of the end point they belong to, so the wave is level at
    // its crests and joins smoothly. Unlike the zig-zag on the same line, the wave goes on to 100.
    expectElements(wave,
                   {M(0, 0), M(0, -5), C({2.5, -5}, {17.5, 5}, {20, 5}),
                    C({22.5, 5}, {37.5, -5}, {40, -5}), C({42.5, -5}, {57.5, 5}, {60, 5}),
                    C({62.5, 5}, {77.5, -5}, {80, -5}), C({82.5, -5}, {97.5, 5}, {100, 5})},
                   1e-5);
    // With no smoothness the wave has nothing to round and must equal the zig-zag.
    EXPECT_EQ(VRNAppKit::bezierPathWithWavelength(line, 20, 5, 0),
              VRNAppKit::bezierPathWithZig(line, 20, 5));
    EXPECT_EQ(VRNAppKit::bezierPathWithWavelength(line, 20, 0, 1), line);
    EXPECT_THROW(VRNAppKit::bezierPathWithWavelength(line, -1, 5, 1), platform::AssertionFailure);
}

TEST(Stroking, FragmentsAndRandomPoints)
{
    const BezierPath line = makePath({M(0, 0), L(10, 0)});
    // The pieces keep their full length of 3 instead of being cut at the end, so the last one runs
    // past (10, 0) to (12, 0).
    expectElements(VRNAppKit::bezierPathWithFragmentedLineSegments(line, 3),
                   {M(0, 0), L(3, 0), L(6, 0), L(9, 0), L(12, 0)}, 1e-6);
    const BezierPath square = makePath({M(0, 0), L(40, 0), L(40, 40), L(0, 40), Z()});
    const BezierPath rough = VRNAppKit::bezierPathByRandomisingPoints(square, 4);
    ASSERT_EQ(rough.elementCount(), square.elementCount());
    EXPECT_EQ(rough.endPointOfElement(0), Point(0, 0)); // move-tos stay
    // The amount 4 is the full spread, so a coordinate may shift by up to 2 either way. The
    // close-path at index 4 is left out, as it has no point of its own.
    for (int i = 1; i < 4; ++i) {
        const Point a = rough.endPointOfElement(i), b = square.endPointOfElement(i);
        EXPECT_LE(std::fabs(a.x - b.x), 2);
        EXPECT_LE(std::fabs(a.y - b.y), 2);
    }
    BezierPath wide = square;
    wide.setLineWidth(4);
    const auto roughened = VRNAppKit::bezierPathWithRoughenedStrokeOutline(wide, 1);
    ASSERT_TRUE(roughened.has_value());
    // The roughened outline stays near the stroke: area of a 4-wide frame.
    EXPECT_NEAR(std::fabs(flattenedArea(*roughened)), 44 * 44 - 36 * 36, 60);
}

} // namespace
