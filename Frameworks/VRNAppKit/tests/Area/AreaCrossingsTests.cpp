/*
 * Checks how an outline is measured against a rectangle or a point. A finder walks a path or an
 * area's curves and gives null when the outline enters the rectangle, otherwise an object holding
 * the stretches of y where the outline passes to the rectangle's left. The even-odd and non-zero
 * recorders behind it are also driven directly, stretch by stretch, to pin down how stretches
 * cancel, join and split. The last test counts signed crossings for single points.
 */
#include "AppKit/Area/VRNBezierArea.h"
#include "AppKit/Area/VRNBezierPathIterator.h"
#include "AppKit/Area/VRNCrossings.h"
#include "AppKit/Area/VRNCurve.h"
#include "AppKit/Area/VRNEvenOddCrossings.h"
#include "AppKit/Area/VRNNonZeroCrossings.h"
#include "AreaTestSupport.h"

#include <gtest/gtest.h>

using areatest::circle;
using areatest::square;

namespace {

// The result is null when the outline enters the rectangle, so callers assert it before they
// dereference it.
std::unique_ptr<VRNCrossings> feed(const platform::BezierPath &path, double xlo, double ylo,
                                   double xhi, double yhi)
{
    VRNBezierPathIterator iterator(path);
    return VRNCrossings::findCrossingsForPathIterator(iterator, xlo, ylo, xhi, yhi);
}

} // namespace

TEST(AreaCrossings, RectangleLeftOfAnOutlineRecordsNothing)
{
    // The square spans 10 to 20 and the rectangle ends at x 5, so even its left side runs to the
    // right. Nothing is recorded, yet the result is not null: empty and null are different
    // answers.
    const auto crossings = feed(square(10, 10, 10), 0, 12, 5, 18);
    ASSERT_TRUE(crossings);
    EXPECT_TRUE(crossings->isEmpty());
    EXPECT_FALSE(crossings->coversYStart(12, 18));
}

TEST(AreaCrossings, RectangleInsideAnOutlineIsCoveredUnderBothRules)
{
    for (const auto rule : {platform::WindingRule::NonZero, platform::WindingRule::EvenOdd}) {
        platform::BezierPath path = square(0, 0, 100);
        path.setWindingRule(rule);
        const auto crossings = feed(path, 40, 30, 60, 70);
        ASSERT_TRUE(crossings);
        // Only the left side passes left of the rectangle, over its full height.
        EXPECT_EQ(crossings->ranges(), (std::vector<double>{30, 70}));
        EXPECT_TRUE(crossings->coversYStart(30, 70));
        // The asked span must lie wholly within the recorded one; 20 is above the start at 30.
        EXPECT_FALSE(crossings->coversYStart(20, 70));
    }
}

TEST(AreaCrossings, OutlineEnteringTheRectangleAnswersNull)
{
    // One corner of the square lies inside the rectangle.
    EXPECT_FALSE(feed(square(0, 0, 10), 8, 8, 20, 20));
    // A circle whose curve passes through the rectangle.
    EXPECT_FALSE(feed(circle(0, 0, 10), 9, -1, 12, 1));
    // The pieces of an area answer the same.
    const VRNBezierArea area(square(0, 0, 10));
    EXPECT_FALSE(VRNCrossings::findCrossingsForCurves(area.curves(), 8, 8, 20, 20));
    EXPECT_TRUE(VRNCrossings::findCrossingsForCurves(area.curves(), 2, 2, 8, 8));
}

TEST(AreaCrossings, CurvedOutlineCoversARectangleInsideIt)
{
    // The rectangle's corners are about 4.2 from the centre, well inside the radius of 10, so the
    // curve stays clear of it.
    const auto crossings = feed(circle(0, 0, 10), -3, -3, 3, 3);
    ASSERT_TRUE(crossings);
    EXPECT_TRUE(crossings->coversYStart(-3, 3));
}

TEST(AreaCrossings, EvenOddStretchesToggle)
{
    VRNEvenOddCrossings c(0, 0, 1, 100);
    c.recordYStart(0, 10, 1);
    c.recordYStart(20, 30, 1);
    EXPECT_EQ(c.ranges(), (std::vector<double>{0, 10, 20, 30}));
    // Overlapping the first: the common part cancels.
    c.recordYStart(5, 25, -1);
    // Ranges are flat pairs of start and end. Adding 5 to 25 clears 5 to 10 and 20 to 25 and fills
    // the gap from 10 to 20. The direction -1 plays no part under this rule.
    EXPECT_EQ(c.ranges(), (std::vector<double>{0, 5, 10, 20, 25, 30}));
    // Abutting stretches join.
    VRNEvenOddCrossings d(0, 0, 1, 100);
    d.recordYStart(0, 10, 1);
    d.recordYStart(10, 20, 1);
    EXPECT_EQ(d.ranges(), (std::vector<double>{0, 20}));
    EXPECT_TRUE(d.coversYStart(2, 18));
    d.recordYStart(0, 20, 1);
    EXPECT_TRUE(d.isEmpty());
}

TEST(AreaCrossings, NonZeroStretchesCarryWindingCounts)
{
    VRNNonZeroCrossings abutting(0, 0, 1, 100);
    abutting.recordYStart(0, 5, 1);
    abutting.recordYStart(5, 10, 1);
    // Equal counts that touch are joined; counts holds one entry for each pair in ranges.
    EXPECT_EQ(abutting.ranges(), (std::vector<double>{0, 10}));
    EXPECT_EQ(abutting.counts(), (std::vector<qint64>{1}));

    VRNNonZeroCrossings cancelling(0, 0, 1, 100);
    cancelling.recordYStart(0, 5, 1);
    cancelling.recordYStart(0, 5, -1);
    EXPECT_TRUE(cancelling.isEmpty());

    VRNNonZeroCrossings layered(0, 0, 1, 100);
    layered.recordYStart(0, 10, 1);
    layered.recordYStart(5, 15, 1);
    EXPECT_EQ(layered.ranges(), (std::vector<double>{0, 5, 5, 10, 10, 15}));
    EXPECT_EQ(layered.counts(), (std::vector<qint64>{1, 2, 1}));
    EXPECT_TRUE(layered.coversYStart(0, 15));
    // Taking one layer away leaves the rest covered, and no empty stretch.
    layered.recordYStart(5, 10, -1);
    // The middle count drops from 2 to 1, but the three stretches are not merged again although
    // their counts are now equal.
    EXPECT_EQ(layered.counts(), (std::vector<qint64>{1, 1, 1}));
    EXPECT_TRUE(layered.coversYStart(0, 15));
    layered.recordYStart(0, 15, -1);
    EXPECT_TRUE(layered.isEmpty());

    // A stretch of another count touching from above stays apart.
    VRNNonZeroCrossings touching(0, 0, 1, 100);
    touching.recordYStart(0, 5, 1);
    touching.recordYStart(5, 10, -1);
    EXPECT_EQ(touching.ranges(), (std::vector<double>{0, 5, 5, 10}));
    EXPECT_EQ(touching.counts(), (std::vector<qint64>{1, -1}));
    // The start -5 is below every bound given to the constructor and is still kept: recording does
    // not clip.
    touching.recordYStart(-5, 0, -1);
    EXPECT_EQ(touching.ranges(), (std::vector<double>{-5, 0, 0, 5, 5, 10}));
    EXPECT_FALSE(touching.coversYStart(-5, 20));
    // Coverage runs across touching stretches whatever their sign; -1, 1 and -1 are all non-zero.
    EXPECT_TRUE(touching.coversYStart(-5, 10));
}

TEST(AreaCrossings, PathCrossingCountsGiveWindingNumbers)
{
    // Two nested squares drawn the same way wind twice around the centre.
    platform::BezierPath path = square(0, 0, 100);
    path.appendPath(square(25, 25, 50));
    struct Probe
    {
        double x, y;
        qint64 absWinding;
    };
    // The sign depends on the drawing direction, so only the absolute value is compared.
    for (const Probe &p :
         {Probe{50, 50, 2}, Probe{10, 50, 1}, Probe{150, 50, 0}, Probe{50, -5, 0}}) {
        VRNBezierPathIterator iterator(path);
        EXPECT_EQ(std::abs(VRNCurve::crossingsForPath(iterator, p.x, p.y)), p.absWinding)
            << p.x << ", " << p.y;
    }
    // The point (7.2, 7.2) is about 10.18 from the centre: inside the circle's bounding box but
    // outside its curve.
    for (const Probe &p :
         {Probe{0, 0, 1}, Probe{9.9, 0, 1}, Probe{0, 9.9, 1}, Probe{7.2, 7.2, 0}}) {
        VRNBezierPathIterator iterator(circle(0, 0, 10));
        EXPECT_EQ(std::abs(VRNCurve::crossingsForPath(iterator, p.x, p.y)), p.absWinding)
            << p.x << ", " << p.y;
    }
}
