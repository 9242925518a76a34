/*
 * Walks a path of one move, one line, one curve and a close through the iterator and checks the
 * kind and the points delivered at each step, both as points and as plain coordinates. An iterator
 * runs forward once and keeps answering with the end kind after that, so each check builds its
 * own.
 */
#include "AppKit/Area/VRNBezierPathIterator.h"

#include <gtest/gtest.h>

using platform::BezierPath;
using platform::Point;

namespace {

BezierPath iteratedPath()
{
    BezierPath path;
    path.moveTo({1, 2});
    path.lineTo({3, 4});
    // curveTo takes the end point first, while the iterator delivers the control points first, so
    // the coordinates come out as 5 to 10 in rising order.
    path.curveTo({9, 10}, {5, 6}, {7, 8});
    path.closePath();
    return path;
}

} // namespace

TEST(BezierPathIterator, TransformMovesEveryPointAndCloseWritesNone)
{
    const platform::AffineTransform shift = platform::AffineTransform::translation(10, 20);
    VRNBezierPathIterator iterator(iteratedPath(), &shift);
    Point p[3];
    ASSERT_EQ(iterator.nextWithPointBuffer(p), VRNPathSegmentMoveTo);
    EXPECT_EQ(p[0], Point(11, 22));
    ASSERT_EQ(iterator.nextWithPointBuffer(p), VRNPathSegmentLineTo);
    EXPECT_EQ(p[0], Point(13, 24));
    ASSERT_EQ(iterator.nextWithPointBuffer(p), VRNPathSegmentCurveTo);
    EXPECT_EQ(p[0], Point(15, 26));
    EXPECT_EQ(p[1], Point(17, 28));
    EXPECT_EQ(p[2], Point(19, 30));
    // Marker values that would be overwritten if the close wrote a point.
    Point untouched[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
    ASSERT_EQ(iterator.nextWithPointBuffer(untouched), VRNPathSegmentClose);
    EXPECT_EQ(untouched[0], Point(-1, -1));
    EXPECT_EQ(iterator.nextWithPointBuffer(p), VRNPathSegmentEnd);
    EXPECT_EQ(iterator.nextWithPointBuffer(p), VRNPathSegmentEnd);
}

TEST(BezierPathIterator, CoordinateBufferAndNullBuffer)
{
    BezierPath path = iteratedPath();
    path.setWindingRule(platform::WindingRule::EvenOdd);
    VRNBezierPathIterator coordinates(path);
    EXPECT_EQ(coordinates.windingRule(), VRNWindingRuleEvenOdd);
    EXPECT_EQ(coordinates.elementCount(), 4);
    double c[6] = {};
    // The first two calls only step past the move and the line.
    coordinates.nextWithCooBuffer(c);
    coordinates.nextWithCooBuffer(c);
    ASSERT_EQ(coordinates.nextWithCooBuffer(c), VRNPathSegmentCurveTo);
    EXPECT_EQ(std::vector<double>(c, c + 6), (std::vector<double>{5, 6, 7, 8, 9, 10}));

    VRNBezierPathIterator kindsOnly(path);
    std::vector<qint64> kinds;
    // With a null buffer the iterator still advances and reports kinds, but delivers no points.
    for (qint64 kind; (kind = kindsOnly.nextWithPointBuffer(nullptr)) != VRNPathSegmentEnd;)
        kinds.push_back(kind);
    EXPECT_EQ(kinds, (std::vector<qint64>{0, 1, 2, 3}));
}

TEST(BezierPathIterator, EmptyPathEndsAtOnce)
{
    // The braces matter: with parentheses this line would declare a function.
    VRNBezierPathIterator iterator{BezierPath()};
    double c[6];
    EXPECT_EQ(iterator.nextWithCooBuffer(c), VRNPathSegmentEnd);
    EXPECT_EQ(iterator.nextWithCooBuffer(c), VRNPathSegmentEnd);
    EXPECT_EQ(iterator.windingRule(), VRNWindingRuleNonZero);
}
