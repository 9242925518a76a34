/*
 * Checks that a bezier path survives being turned into a segment iterator and rebuilt from it,
 * with transforming, flattening and reversing on the way. Two tests read one shared constant path
 * and compare the result by elements, counts or signed area, asking for a new iterator for each
 * pass. The last test feeds the rebuilding function from a scripted iterator, which can deliver
 * segment sequences that a real path would not.
 */
#include "AppKitExtensions/BezierPathIterators.h"
#include "GeometryTestSupport.h"
#include "LogCapture.h"
#include "Runtime/Log.h"

#include <QStringList>

using namespace geometrytest;
using namespace VRNAppKit;
using platform::AffineTransform;
using platform::BezierPath;
using platform::PathElement;
using platform::Point;

namespace {

// One closed subpath with a curve and one open subpath, so a conversion has to keep the two apart.
const BezierPath sample =
    makePath({M(0, 0), L(10, 0), C({12, 3}, {14, 5}, {20, 8}), Z(), M(50, 50), L(60, 50)});

TEST(Iterators, RoundTripThroughAnIterator)
{
    auto iterator = pathIterator(sample);
    EXPECT_EQ(bezierPathWithPathIterator(*iterator), sample);

    // Attributes come from the given path; a transform moves every point.
    BezierPath styled = sample;
    // The iterator below is made from sample, so these values can reach the copy only through the
    // second argument.
    styled.setLineWidth(6);
    styled.setWindingRule(platform::WindingRule::EvenOdd);
    AffineTransform shift = AffineTransform::translation(5, -5);
    auto moved = pathIteratorWithTransform(sample, shift);
    const BezierPath copy = bezierPathWithPathIterator(*moved, &styled);
    EXPECT_EQ(copy.lineWidth(), 6);
    EXPECT_EQ(copy.windingRule(), platform::WindingRule::EvenOdd);
    expectElements(copy,
                   {M(5, -5), L(15, -5), C({17, -2}, {19, 0}, {25, 3}), Z(), M(55, 45), L(65, 45)});
}

TEST(Iterators, FlattenedAndReversed)
{
    // The third argument is the flatness, where 0 keeps curves as they are, and the fourth asks
    // for the reversed direction.
    auto flat = pathIteratorWithTransform(sample, AffineTransform(), 0.01, false);
    const BezierPath lines = bezierPathWithPathIterator(*flat);
    int curves = 0;
    for (int i = 0; i < lines.elementCount(); ++i)
        curves += lines.elementAt(i) == PathElement::CurveTo;
    EXPECT_EQ(curves, 0);
    // The single curve becomes several lines, which raises the count above six.
    EXPECT_GT(lines.elementCount(), sample.elementCount());
    // The chords cut slightly inside or outside the curve, hence the tolerance.
    EXPECT_NEAR(flattenedArea(lines), flattenedArea(sample), 0.05);

    // Reversed: the last subpath comes first, starting at its end.
    auto reversed = pathIteratorWithTransform(sample, AffineTransform(), 0, true);
    const BezierPath back = bezierPathWithPathIterator(*reversed);
    EXPECT_EQ(back.elementCount(), sample.elementCount());
    EXPECT_EQ(back.endPointOfElement(0), Point(60, 50));
    // Walking the outline backwards flips the sign of its area and leaves the size alone.
    EXPECT_NEAR(flattenedArea(back), -flattenedArea(sample), 1e-6);

    // The flatness is put back.
    EXPECT_EQ(BezierPath::defaultFlatness(), BezierPath().flatness());

    // As a shape: the flattened iterator has no curves.
    const VRNBezierPathShape shape(sample);
    auto shapeIterator = shape.pathIteratorWithTransform(nullptr, 0.5);
    Point points[3];
    // The buffer needs room for three points, the most a segment fills. The end marker stops the
    // loop before its kind is tested.
    for (qint64 kind; (kind = shapeIterator->nextWithPointBuffer(points)) != VRNPathSegmentEnd;)
        EXPECT_NE(kind, VRNPathSegmentCurveTo);
    EXPECT_EQ(bezierPathWithPathIterator(*shape.pathIteratorWithTransform(nullptr)), sample);
}

// Hands out a fixed list of segments.
class ScriptedIterator : public VRNPathIteratorProtocol
{
public:
    explicit ScriptedIterator(std::vector<std::pair<qint64, Point>> segments)
        : m_segments(std::move(segments))
    {
    }
    unsigned windingRule() const override { return VRNWindingRuleNonZero; }
    // Writes the one scripted point into all three slots, so it is found whichever slot is read.
    // Once the list is used up, every further call reports the end.
    qint64 nextWithPointBuffer(Point *points) override
    {
        if (m_next >= m_segments.size())
            return VRNPathSegmentEnd;
        const auto &[kind, point] = m_segments[m_next++];
        points[0] = points[1] = points[2] = point;
        return kind;
    }
    // Ends at once: the script can be read only through the point version.
    qint64 nextWithCooBuffer(double *) override { return VRNPathSegmentEnd; }

private:
    std::vector<std::pair<qint64, Point>> m_segments;
    size_t m_next = 0;
};

TEST(Iterators, BadSegmentsAreDropped)
{
    testsupport::LogCapture logCapture;
    // The first close-path comes before any move-to, and 7 and -2 are kinds to be skipped. The
    // final close-path is kept, as a subpath is open by then.
    ScriptedIterator iterator({{VRNPathSegmentClose, {}},
                               {7, {9, 9}},
                               {VRNPathSegmentMoveTo, {1, 1}},
                               {-2, {9, 9}},
                               {VRNPathSegmentLineTo, {2, 2}},
                               {VRNPathSegmentClose, {}}});
    const BezierPath path = bezierPathWithPathIterator(iterator);
    const QStringList lines = logCapture.lines();
    expectElements(path, {M(1, 1), L(2, 2), Z()});
    // Only the early close-path is logged; the two odd kinds are dropped silently.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral("-bezierPathWithPathIterator: Cannot close an empty path.")));
}

} // namespace
