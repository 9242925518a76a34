/*
 * Checks that open vector paths are joined at their ends and that several frames combine into one
 * compound path. Small helpers build outlines with known gaps, put them on the fixture's board and
 * pick path elements by index, and the fixture runs the command that a lambda prepares. The tests
 * then compare outlines, the number of frames on the board, or archives taken before and after.
 * Undo is counted in steps, so a command that registered more than one would be noticed.
 */
#include "CommandFixture.h"

#include "DocumentModelCommands/VectorPaths/VRNJoinVectorPathCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNMakeCompoundPathCmd.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include <gtest/gtest.h>

using namespace commandtests;

namespace {

// A frame whose outline is the open path, added to the board.
KPLShapeRepresentationPtr openFrame(CommandFixture &fixture, const platform::BezierPath &path)
{
    auto frame = KPLShapeRepresentation::shapeRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(path));
    frame->setName(QStringLiteral("open"));
    // The frame goes in directly, not through a command, and the tests rely on this leaving no
    // undo step: canUndo() must still be false after a failed join.
    fixture.board->addSubRepresentation(frame);
    return frame;
}

// A U whose ends lie `gap` apart: (0,0) to (100,0) to (100,100) to (gap,0)...
platform::BezierPath hook(double gap, bool curved)
{
    // With a gap of 3 the corners are (0,0), (100,0), (100,100) and (0,3), so start and end differ
    // only in y. curveTo takes the end point first and then the two control points, which makes
    // (0,60) the control point next to the end.
    platform::BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({100, 0});
    path.lineTo({100, 100});
    if (curved)
        path.curveTo({0, gap}, {60, 120}, {0, 60});
    else
        path.lineTo({0, gap});
    return path;
}

// Two horizontal lines whose facing ends lie 1 apart.
std::pair<platform::BezierPath, platform::BezierPath> touchingLines()
{
    // The facing ends are (100,0) and (101,0). That gap of 1 is below the 1.5 which the first test
    // sees merged, so no connecting line is expected.
    platform::BezierPath left;
    left.moveTo({0, 0});
    left.lineTo({100, 0});
    platform::BezierPath right;
    right.moveTo({101, 0});
    right.lineTo({200, 0});
    return {left, right};
}

bool joinEnds(CommandFixture &fixture, const KPLShapeRepresentationPtr &frame)
{
    // Element 0 is the move that holds the start point, and the last element leads to the other
    // end. This picks both ends only while the path is open, because a closed one finishes with a
    // ClosePath element.
    KPLVectorPathElementSelectionDescriptor descriptor;
    descriptor.addElementIndex(0, frame->shape(), frame);
    descriptor.addElementIndex(frame->shape()->elementCount() - 1, frame->shape(), frame);
    return fixture.process<VRNJoinVectorPathCmd>([&](VRNJoinVectorPathCmd &c, platform::Error *e) {
        return c.prepareWithElementSelectionDescriptor(descriptor, e);
    });
}

} // namespace

TEST(JoinCommands, CloseEndsMergeFartherOnesConnectSmoothlyNextToCurves)
{
    CommandFixture fixture;
    const auto near = openFrame(fixture, hook(1.5, false));
    ASSERT_TRUE(joinEnds(fixture, near));
    platform::BezierPath merged = near->shape()->bezierPath();
    EXPECT_EQ(merged.elementCount(), 5); // move, three lines, close
    // The last line's end moves from (0,1.5) onto the start itself; the two points do not meet
    // halfway.
    EXPECT_EQ(merged.endPointOfElement(3), (platform::Point{0, 0}));
    EXPECT_EQ(merged.elementAt(4), platform::PathElement::ClosePath);

    // A gap of 3 is too wide to merge, so the limit lies between 1.5 and 3. The four elements
    // stay, a line back becomes element 4 and the close element 5.
    const auto far = openFrame(fixture, hook(3, false));
    ASSERT_TRUE(joinEnds(fixture, far));
    EXPECT_EQ(far->shape()->bezierPath().elementCount(), 6); // a line back, then close
    EXPECT_EQ(far->shape()->bezierPath().elementAt(4), platform::PathElement::LineTo);

    const auto curved = openFrame(fixture, hook(3, true));
    ASSERT_TRUE(joinEnds(fixture, curved));
    platform::Point points[3];
    ASSERT_EQ(curved->shape()->bezierPath().elementAt(4, points), platform::PathElement::CurveTo);
    // The first control point mirrors the curve's second one through the end.
    EXPECT_NEAR(points[0].x, 0, 1e-9);
    // The end is (0,3) and the control point before it (0,60), which is 57 away, so the mirrored
    // point lies at y = 3 - 57 = -54.
    EXPECT_NEAR(points[0].y, 3 - (60 - 3), 1e-9);

    // One step each: undo gives the frames their old outlines back.
    fixture.undo();
    EXPECT_EQ(curved->shape()->bezierPath(), hook(3, true));
    // Steps come off newest first, so these two take back the joins of far and then near.
    fixture.undo();
    fixture.undo();
    EXPECT_EQ(near->shape()->bezierPath(), hook(1.5, false));
}

TEST(JoinCommands, JoiningTwoFramesIsOneStepAndThreeFramesFail)
{
    CommandFixture fixture;
    const auto [left, right] = touchingLines();
    const auto first = openFrame(fixture, left);
    const auto second = openFrame(fixture, right);
    // Taken once both frames are on the board, so this is the state that undoing the join has to
    // restore.
    const QByteArray before = fixture.archive();
    const qint64 count = fixture.board->subRepresentationCount();

    KPLVectorPathElementSelectionDescriptor three;
    // Element 1 of the left line ends at (100,0) and element 0 of the right one starts at (101,0),
    // so these are the facing ends.
    three.addElementIndex(1, first->shape(), first);
    three.addElementIndex(0, second->shape(), second);
    three.addElementIndex(0, fixture.frames.at(0)->shape(), fixture.frames.at(0));
    EXPECT_FALSE(
        fixture.process<VRNJoinVectorPathCmd>([&](VRNJoinVectorPathCmd &c, platform::Error *e) {
            return c.prepareWithElementSelectionDescriptor(three, e);
        }));
    EXPECT_EQ(fixture.archive(), before);
    EXPECT_FALSE(fixture.undoManager()->canUndo());

    KPLVectorPathElementSelectionDescriptor two;
    two.addElementIndex(1, first->shape(), first);
    two.addElementIndex(0, second->shape(), second);
    platform::Error error;
    ASSERT_TRUE(fixture.process<VRNJoinVectorPathCmd>(
        [&](VRNJoinVectorPathCmd &c, platform::Error *e) {
            return c.prepareWithElementSelectionDescriptor(two, e);
        },
        &error))
        << qPrintable(error.localizedDescription());
    EXPECT_EQ(fixture.board->subRepresentationCount(), count - 1);
    // The paths have two elements each. The right one's move drops out when its start merges with
    // the left one's end, which leaves three.
    EXPECT_EQ(first->shape()->bezierPath().elementCount(), 3); // move and two lines, merged
    fixture.undo();
    EXPECT_EQ(fixture.board->subRepresentationCount(), count);
    EXPECT_EQ(fixture.archive(), before);
    EXPECT_FALSE(fixture.undoManager()->canUndo());
}

TEST(JoinCommands, AFailingFollowUpTakesTheJoinBackAndRegistersNothing)
{
    CommandFixture fixture;
    const auto [left, right] = touchingLines();
    const auto first = openFrame(fixture, left);
    // The second frame lies in no container, so it cannot be removed.
    const auto second = KPLShapeRepresentation::shapeRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(right));
    // Kept to show that the frame gets its former shape back, in addition to the archive being
    // equal.
    const auto shapeBefore = first->shape();
    const QByteArray before = fixture.archive();
    KPLVectorPathElementSelectionDescriptor two;
    two.addElementIndex(1, first->shape(), first);
    two.addElementIndex(0, second->shape(), second);
    platform::Error error;
    EXPECT_FALSE(fixture.process<VRNJoinVectorPathCmd>(
        [&](VRNJoinVectorPathCmd &c, platform::Error *e) {
            return c.prepareWithElementSelectionDescriptor(two, e);
        },
        &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(first->shape(), shapeBefore);
    EXPECT_EQ(fixture.archive(), before);
    EXPECT_FALSE(fixture.undoManager()->canUndo());
}

TEST(JoinCommands, ACompoundPathOfThreeFramesUndoesInOneStep)
{
    CommandFixture fixture;
    const QByteArray before = fixture.archive();
    const QList<KPLShapeRepresentationPtr> three{fixture.frames.at(1), fixture.frames.at(3),
                                                 fixture.frames.at(4)};
    ASSERT_TRUE(
        fixture.process<VRNMakeCompoundPathCmd>([&](VRNMakeCompoundPathCmd &c, platform::Error *e) {
            return c.prepareWithShapeRepresentations(three, e);
        }));
    EXPECT_EQ(fixture.board->subRepresentationCount(), 4);
    // Each outline keeps its own starting move inside the compound path, so three moves mean three
    // separate subpaths. The first frame given carries the result.
    int moves = 0;
    const platform::BezierPath &combined = fixture.frames.at(1)->shape()->bezierPath();
    for (int i = 0; i < combined.elementCount(); ++i)
        moves += combined.elementAt(i) == platform::PathElement::MoveTo ? 1 : 0;
    EXPECT_EQ(moves, 3);
    EXPECT_EQ(fixture.undoManager()->undoActionName(), QStringLiteral("Make Compound Path"));
    fixture.undo();
    EXPECT_EQ(fixture.archive(), before);
    EXPECT_FALSE(fixture.undoManager()->canUndo());

    platform::Error error;
    // A compound path needs more than one frame, so a single one is refused with an error.
    EXPECT_FALSE(fixture.process<VRNMakeCompoundPathCmd>(
        [&](VRNMakeCompoundPathCmd &c, platform::Error *e) {
            return c.prepareWithShapeRepresentations({fixture.frames.at(0)}, e);
        },
        &error));
    EXPECT_FALSE(error.isNull());
}
