/*
 * Runs the commands that edit vector paths and the outlines of frames: moving, adding and removing
 * points, closing, opening, reversing and setting a shape. Many of the tests work on a path that
 * belongs to no document and compare its Bezier path with copies taken before and after each step.
 * The two tests that set a shape work on the fixture's frames instead and compare shape objects
 * and archives. A small creator class, registered here by name, makes the ovals for one of them.
 */
#include "CommandFixture.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNAddVectorPathElementCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNCloseVectorPathCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNModifyVectorPathPointsCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNOpenVectorPathCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNRemoveVectorPathElementCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNReverseVectorPathCmd.h"

#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShapeCreatorProtocol.h"
#include "KPLVectorShapeServer/KPLVectorShapeListEntry.h"

#include "AppKitExtensions/BezierPathEditing.h"

#include <gtest/gtest.h>

using namespace commandtests;

namespace {

// An open zigzag of three lines: move (0,0), line (100,0), line (100,100),
// line (0,100).
platform::BezierPath zigzag()
{
    platform::BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({100, 0});
    path.lineTo({100, 100});
    path.lineTo({0, 100});
    return path;
}

KPLVectorPathPtr pathWith(const platform::BezierPath &bezier)
{
    auto path = KPLVectorPath::vectorPath();
    path->setBezierPath(bezier);
    return path;
}

// The point where an element ends. A curve fills in its two control points first and its end point
// third, hence points[2]; a move or a line has its one point in points[0].
platform::Point pointOf(const KPLVectorPath &path, int element)
{
    platform::Point points[3];
    const platform::PathElement kind = path.bezierPath().elementAt(element, points);
    return kind == platform::PathElement::CurveTo ? points[2] : points[0];
}

// Ovals filling the size asked for, centred on the origin (identifier 1).
class CommandTestOvalsSide : public KPLVectorShapeCreatorProtocol
{
public:
    KPLVectorShapePtr shape(quint64 identifier, const platform::Size &size) override
    {
        // Identifier 1 is the one shape on offer. The test uses 7 to get a list entry whose
        // creator makes nothing.
        if (identifier != 1)
            return nullptr;
        // Half the size is taken off on each side, so a size of 40 by 40 gives the rectangle (-20,
        // -20, 40, 40) around the origin.
        auto made = KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withOvalInRect(
            {-size.width / 2, -size.height / 2, size.width, size.height}));
        // Marks the shape with the class and identifier it came from; the test reads the class
        // name back to see that this creator was used.
        made->setCreatorClassName(QStringLiteral("CommandTestOvals"));
        made->setShapeIdentifier(1);
        return made;
    }
    // From here on the members do nothing or return an empty pointer, as the test looks only at
    // what shape() makes.
    void setSizeOfShape(KPLVectorShape &, const platform::Size &) override {}
    void updateShape(KPLVectorShape &, const platform::Size &) override {}
    void updateShape(KPLVectorShape &) override {}
    void shapeHasBeenInitedWithCoder(KPLVectorShape &) override {}
    platform::ObjectPtr vectorShapeViewModelForShape(KPLVectorShape &) override { return {}; }
    platform::ObjectPtr editorViewControllerForShape(KPLVectorShape &) override { return {}; }
};

// Has no behaviour of its own. It lends its name to the creator: list entries give the class as a
// string, and the class side set below does the work.
class CommandTestOvals : public platform::Object
{
    PLATFORM_OBJECT(CommandTestOvals, platform::Object)
};

} // namespace

PLATFORM_DEFINE_CLASS(CommandTestOvals, [](platform::Class &c) {
    // One side object is shared by all uses of the class, which is fine because it keeps no state
    // between calls.
    c.setClassSide<KPLVectorShapeCreatorProtocol>(std::make_shared<CommandTestOvalsSide>());
})

// A shape-list entry gives every frame the shape at the size of its own
// bounds; undo brings back each frame's old shape object, redo the outlines
// the first do made. An entry whose creator makes nothing changes no frame.
TEST(PathCommands, ShapeFromAListEntryIsSizedToEachFrame)
{
    CommandFixture fixture;
    const KPLShapeRepresentationPtr small = fixture.frames.at(0);
    // A square of side 90 with its centre at (300, 250), so its bounds start at 300 - 45 = 255 and
    // 250 - 45 = 205. The new shape must leave the frame there.
    const KPLShapeRepresentationPtr large = CommandFixture::square(300, 250, 90);
    fixture.board->addSubRepresentation(large);
    const auto oldSmall = small->shape();
    const auto oldLarge = large->shape();
    const auto oval =
        KPLVectorShapeListEntry::createWithCreator(QStringLiteral("CommandTestOvals"), 1);
    ASSERT_TRUE(fixture.process<VRNSetShapeCmd>([&](VRNSetShapeCmd &c, platform::Error *e) {
        return c.prepareWithShapeListEntry(oval, {small, large}, e);
    }));
    // Kept to be compared by pointer after the redo: an equal oval that the creator made a second
    // time would not pass.
    const auto madeSmall = small->shape();
    const auto madeLarge = large->shape();
    EXPECT_EQ(madeSmall->creatorClassName(), "CommandTestOvals");
    EXPECT_EQ(madeSmall->bezierPath().bounds(), (platform::Rect{-20, -20, 40, 40}));
    EXPECT_EQ(madeLarge->bezierPath().bounds(), (platform::Rect{-45, -45, 90, 90}));
    EXPECT_EQ(large->transformedBounds(), (platform::Rect{255, 205, 90, 90}));
    ASSERT_TRUE(fixture.undo());
    EXPECT_EQ(small->shape(), oldSmall);
    EXPECT_EQ(large->shape(), oldLarge);
    ASSERT_TRUE(fixture.redo());
    EXPECT_EQ(small->shape(), madeSmall);
    EXPECT_EQ(large->shape(), madeLarge);

    // Two frames are offered to a creator that returns null, and the archive shows that neither
    // was touched, not even the first.
    const QByteArray before = fixture.archive();
    const auto nothing =
        KPLVectorShapeListEntry::createWithCreator(QStringLiteral("CommandTestOvals"), 7);
    EXPECT_FALSE(fixture.process<VRNSetShapeCmd>([&](VRNSetShapeCmd &c, platform::Error *e) {
        return c.prepareWithShapeListEntry(nothing, {small, large}, e);
    }));
    EXPECT_TRUE(fixture.archive() == before);
    EXPECT_FALSE(fixture.process<VRNSetShapeCmd>([&](VRNSetShapeCmd &c, platform::Error *e) {
        return c.prepareWithShapeListEntry(nullptr, {small}, e);
    }));
}

// Runs one command twice as a live update, as during a drag, and then once for good. Undo must go
// back to the path before the drag and not to a position on the way.
TEST(PathCommands, LiveUpdatesThenDoLeaveThePointWhereTheLastUpdatePutIt)
{
    CommandFixture fixture;
    const auto path = pathWith(zigzag());
    const platform::BezierPath before = path->bezierPath();
    // Made by hand and not through the fixture, because the same command object has to last
    // through the updates and the final do.
    auto command = VRNAppKit::createCommand<VRNModifyVectorPathPointsCmd>();
    // Point type 1 of a line names the line's one point.
    ASSERT_TRUE(command->prepareWithVectorPath(path, 2, 1, {110, 90}, nullptr));
    ASSERT_TRUE(VRNAppKit::executeCommandWithLiveUpdate(command, nullptr));
    // A live update changes the path but records nothing yet.
    EXPECT_EQ(command->recordCount(), 0);
    // The command keeps its path and takes a new position for the same point, so it need not be
    // prepared again.
    command->setPosition({120, 80}, 2, 1);
    ASSERT_TRUE(VRNAppKit::executeCommandWithLiveUpdate(command, nullptr));
    EXPECT_EQ(pointOf(*path, 2), (platform::Point{120, 80}));

    // Only this run is put in an undo group, so the whole drag becomes one step.
    fixture.undoManager()->beginUndoGrouping();
    ASSERT_TRUE(VRNAppKit::processCommand(command, nullptr));
    fixture.undoManager()->endUndoGrouping();
    const platform::BezierPath after = path->bezierPath();
    EXPECT_EQ(pointOf(*path, 2), (platform::Point{120, 80}));
    EXPECT_EQ(fixture.undoManager()->undoActionName(), QStringLiteral("Move Point"));
    fixture.undo();
    // The point is back at (100, 100). A return to (110, 90) would mean that the old position was
    // taken after the first live update.
    EXPECT_EQ(path->bezierPath(), before);
    fixture.redo();
    EXPECT_EQ(path->bezierPath(), after);

    // An element the path does not have is refused by name.
    platform::Error error;
    // The zigzag has elements 0 to 3, so 9 does not exist.
    EXPECT_FALSE(fixture.process<VRNModifyVectorPathPointsCmd>(
        [&](VRNModifyVectorPathPointsCmd &c, platform::Error *e) {
            return c.prepareWithVectorPath(path, 9, 0, {0, 0}, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("elementIndex"));
    // One undo reaches the move itself, and nothing is left after it, so the refused command has
    // registered no step.
    fixture.undo();
    EXPECT_EQ(path->bezierPath(), before);
    EXPECT_FALSE(fixture.undoManager()->canUndo());
}

// Moves both control points of a curve onto its ends, which makes it straight, and has the command
// tidy up what is then redundant.
TEST(PathCommands, StrippingTurnsACollapsedCurveIntoALine)
{
    CommandFixture fixture;
    platform::BezierPath bezier;
    bezier.moveTo({0, 0});
    // The end point comes first here and the control points after it, unlike the order in which an
    // element gives its points back.
    bezier.curveTo({100, 0}, {30, 40}, {70, 40});
    const auto path = pathWith(bezier);
    ASSERT_TRUE(fixture.process<VRNModifyVectorPathPointsCmd>(
        [&](VRNModifyVectorPathPointsCmd &c, platform::Error *e) {
            c.prepareWithVectorPath(path, e);
            c.setMoveOptions(0);
            c.setStrippingRedundantElements(true);
            // Control point 0 goes to the start (0, 0) and control point 1 to the end (100, 0).
            // Both have to be accepted for the command to run.
            return c.setPosition({0, 0}, 1, 0) && c.setPosition({100, 0}, 1, 1);
        }));
    EXPECT_EQ(path->bezierPath().elementAt(1), platform::PathElement::LineTo);
    fixture.undo();
    // The line no longer knows the control points (30, 40) and (70, 40), so undo has to bring the
    // curve from the state before and cannot work it out from the path.
    EXPECT_EQ(path->bezierPath(), bezier);
}

// Adding is relative to what the path holds at the time, so a redo that ran on top of its own
// result would double the elements.
TEST(PathCommands, AppendedElementsAreNeverDoubledByRedo)
{
    CommandFixture fixture;
    const auto path = KPLVectorPath::vectorPath();
    // These calls only collect elements, and the lambda returns true whatever they are. Elements
    // that do not fit are found when the command runs.
    const auto appendTriangle = [&](VRNAddVectorPathElementCmd &c, platform::Error *e) {
        c.prepareWithVectorPath(path, e);
        c.moveToPoint({0, 0});
        c.lineToPoint({50, 0});
        c.lineToPoint({0, 50});
        c.closePath();
        return true;
    };
    ASSERT_TRUE(fixture.process<VRNAddVectorPathElementCmd>(appendTriangle));
    // A move, two lines and the close.
    EXPECT_EQ(path->elementCount(), 4);
    fixture.undo();
    EXPECT_TRUE(path->isEmpty());
    // After going back and forth the count must still be 4; 8 would mean that an undo had left
    // elements behind or a redo had added them twice.
    fixture.redo();
    fixture.undo();
    fixture.redo();
    EXPECT_EQ(path->elementCount(), 4);

    // Points are given in shown coordinates: a point transform that scales
    // by 2 halves them in the path.
    path->setPointTransform(
        VRNAffineTransform::transformWith(platform::AffineTransform::scaling(2, 2)));
    ASSERT_TRUE(fixture.process<VRNAddVectorPathElementCmd>(
        [&](VRNAddVectorPathElementCmd &c, platform::Error *e) {
            c.prepareWithVectorPath(path, e);
            c.moveToPoint({100, 100});
            return true;
        }));
    // The triangle takes up elements 0 to 3, so the new move is element 4, and (100, 100) halved
    // is (50, 50).
    EXPECT_EQ(pointOf(*path, 4), (platform::Point{50, 50}));

    // Closing an empty path appends nothing and succeeds; a line on an empty
    // path has nothing to start from and is refused.
    const auto empty = KPLVectorPath::vectorPath();
    EXPECT_TRUE(fixture.process<VRNAddVectorPathElementCmd>(
        [&](VRNAddVectorPathElementCmd &c, platform::Error *e) {
            c.prepareWithVectorPath(empty, e);
            c.closePath();
            return true;
        }));
    EXPECT_TRUE(empty->isEmpty());
    platform::Error error;
    EXPECT_FALSE(fixture.process<VRNAddVectorPathElementCmd>(
        [&](VRNAddVectorPathElementCmd &c, platform::Error *e) {
            c.prepareWithVectorPath(empty, e);
            c.lineToPoint({1, 1});
            return true;
        },
        &error));
    // The error names the collected list of elements, since no single argument of the preparing
    // call is at fault.
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("elementDescriptors"));
    EXPECT_TRUE(empty->isEmpty());
}

// Two commands that change the length of the same path are undone and redone in turn, so each has
// to find the path exactly as it left it.
TEST(PathCommands, InterleavedRemoveAppendUndoAndRedoGiveTheRightPaths)
{
    CommandFixture fixture;
    const auto path = pathWith(zigzag());
    const platform::BezierPath start = path->bezierPath();
    ASSERT_TRUE(fixture.process<VRNRemoveVectorPathElementCmd>(
        [&](VRNRemoveVectorPathElementCmd &c, platform::Error *e) {
            // Element 3 is the last line of the zigzag, so the line added next takes over the end
            // of a shorter path.
            return c.prepareWithElementIndexes(platform::IndexSet(3), path, e);
        }));
    const platform::BezierPath removed = path->bezierPath();
    EXPECT_NE(removed, start);
    ASSERT_TRUE(fixture.process<VRNAddVectorPathElementCmd>(
        [&](VRNAddVectorPathElementCmd &c, platform::Error *e) {
            c.prepareWithVectorPath(path, e);
            c.lineToPoint({-50, 50});
            return true;
        }));
    const platform::BezierPath appended = path->bezierPath();
    EXPECT_EQ(appended.elementCount(), removed.elementCount() + 1);

    // True stands for undo, and each path is the one expected after that step. From the appended
    // path it goes back twice to the start, forward twice, and then one step back and forward
    // again.
    const QList<std::pair<bool, platform::BezierPath>> steps = {
        {true, removed},   {true, start},   {false, removed},
        {false, appended}, {true, removed}, {false, appended}};
    for (const auto &[undo, expected] : steps) {
        undo ? fixture.undo() : fixture.redo();
        EXPECT_EQ(path->bezierPath(), expected);
    }
}

// Covers two ways of removing: by element index, where the index of a move needs correcting, and
// by point, where several points are given one after the other.
TEST(PathCommands, RemovalCorrectsMoveIndexesAndDeletesPointsInAnyOrder)
{
    CommandFixture fixture;
    // The index of the move stands for the segment that leaves it.
    const auto path = pathWith(zigzag());
    ASSERT_TRUE(fixture.process<VRNRemoveVectorPathElementCmd>(
        [&](VRNRemoveVectorPathElementCmd &c, platform::Error *e) {
            return c.prepareWithElementIndexes(platform::IndexSet(0), path, e);
        }));
    // Asking for index 0 must do the same as taking out element 1, the line from (0, 0) to (100,
    // 0), and must not take out the move.
    EXPECT_EQ(path->bezierPath(),
              VRNAppKit::bezierPathByRemovingElementsAtIndexes(zigzag(), platform::IndexSet(1)));

    // Deleting points 1 and 2 merges their segments; both orders agree.
    QList<platform::BezierPath> results;
    for (const QList<qint64> &order : {QList<qint64>{1, 2}, QList<qint64>{2, 1}}) {
        // Each order needs an untouched path of its own.
        const auto other = pathWith(zigzag());
        ASSERT_TRUE(fixture.process<VRNRemoveVectorPathElementCmd>(
            [&](VRNRemoveVectorPathElementCmd &c, platform::Error *e) {
                c.setMode(VRNRemoveVectorPathElementCmd::Mode::DeletePoints);
                // Both indexes are given before the command runs and mean elements of the zigzag
                // as it stands. If giving 1 first moved the others up, the 2 after it would hit
                // another point and the results would differ.
                for (const qint64 index : order)
                    if (!c.removeElementAtIndex(index, other, e))
                        return false;
                return true;
            }));
        results.append(other->bezierPath());
    }
    EXPECT_EQ(results.at(0), results.at(1));
    // Four elements less two points leaves 2.
    EXPECT_EQ(results.at(0).elementCount(), 2);

    platform::Error error;
    // Index 7 is past the end even of the full zigzag, and the refusal names the set of indexes.
    EXPECT_FALSE(fixture.process<VRNRemoveVectorPathElementCmd>(
        [&](VRNRemoveVectorPathElementCmd &c, platform::Error *e) {
            return c.prepareWithElementIndexes(platform::IndexSet(7), path, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("elementIndexes"));
}

// Each of the three commands gets a path whose undo can be checked against the copy made at the
// start.
TEST(PathCommands, CloseOpenAndReverseUndoToTheExactPath)
{
    CommandFixture fixture;
    const auto path = pathWith(zigzag());
    const platform::BezierPath start = path->bezierPath();
    ASSERT_TRUE(
        fixture.process<VRNCloseVectorPathCmd>([&](VRNCloseVectorPathCmd &c, platform::Error *e) {
            return c.prepareWithVectorPaths({path}, e);
        }));
    // The zigzag ends with element 3, so the close that was added is element 4.
    EXPECT_EQ(path->bezierPath().elementAt(4), platform::PathElement::ClosePath);
    fixture.undo();
    EXPECT_EQ(path->bezierPath(), start);

    // Opening a path without a close changes nothing but is a step.
    ASSERT_TRUE(
        fixture.process<VRNOpenVectorPathCmd>([&](VRNOpenVectorPathCmd &c, platform::Error *e) {
            return c.prepareWithVectorPaths({path}, e);
        }));
    EXPECT_EQ(path->bezierPath(), start);
    // The path is equal either way, so the action name is what shows that a step was registered.
    EXPECT_EQ(fixture.undoManager()->undoActionName(), QStringLiteral("Open Path"));

    // Reversing twice gives the first path again, but as two steps that can be undone one at a
    // time.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(fixture.process<VRNReverseVectorPathCmd>(
            [&](VRNReverseVectorPathCmd &c, platform::Error *e) {
                return c.prepareWithVectorPaths({path}, e);
            }));
    EXPECT_EQ(path->bezierPath(), start);
    fixture.undo();
    // One undo leaves the path reversed once, so it begins where the zigzag ended, at (0, 100).
    EXPECT_EQ(pointOf(*path, 0), (platform::Point{0, 100}));
    fixture.undo();
    EXPECT_EQ(path->bezierPath(), start);
}

// An insertion needs a segment near the point given. The first try finds none, the second does.
TEST(PathCommands, AnInsertionThatHitsNothingFailsAndRegistersNothing)
{
    CommandFixture fixture;
    const auto path = pathWith(zigzag());
    EXPECT_FALSE(fixture.process<VRNAddVectorPathElementCmd>(
        [&](VRNAddVectorPathElementCmd &c, platform::Error *e) {
            c.prepareWithVectorPath(path, e);
            // The point (50, 50) is 50 away from each of the three lines. The lambda still returns
            // true, so the failure comes from running the command.
            c.insertPointAtPoint({50, 50}, 2, 0);
            return true;
        }));
    EXPECT_FALSE(fixture.undoManager()->canUndo());
    ASSERT_TRUE(fixture.process<VRNAddVectorPathElementCmd>(
        [&](VRNAddVectorPathElementCmd &c, platform::Error *e) {
            c.prepareWithVectorPath(path, e);
            // This point is 1 away from the line between (0, 0) and (100, 0), close enough for a
            // hit.
            c.insertPointAtPoint({50, 1}, 2, 0);
            return true;
        }));
    // The line that was hit becomes two, so four elements become five.
    EXPECT_EQ(path->elementCount(), 5);
    fixture.undo();
    EXPECT_EQ(path->bezierPath(), zigzag());
}

// Sets a new outline on a frame, moves a point of it, and takes both steps back and forward again.
TEST(PathCommands, RedoingANewOutlineKeepsThePointEditsMadeOnIt)
{
    CommandFixture fixture;
    const KPLShapeRepresentationPtr frame = fixture.frames.at(0);
    ASSERT_TRUE(fixture.process<VRNSetShapeCmd>([&](VRNSetShapeCmd &c, platform::Error *e) {
        return c.prepareWithShape(KPLVectorShape::shapeWithBezierPath(
                                      platform::BezierPath::withOvalInRect({-20, -10, 40, 20})),
                                  {frame}, e);
    }));
    // Read from the frame's shape and not worked out, as the test does not rely on where an oval
    // starts.
    const platform::Point first = pointOf(*frame->shape(), 0);
    ASSERT_TRUE(fixture.process<VRNModifyVectorPathPointsCmd>(
        [&](VRNModifyVectorPathPointsCmd &c, platform::Error *e) {
            // The edit is given the shape that the first command put on the frame. A redo of that
            // command must bring back this very object: with a newly made oval on the frame, the
            // edit redone after it would not show there.
            return c.prepareWithVectorPath(frame->shape(), 0, 0, {first.x + 7, first.y + 9}, e);
        }));
    const QByteArray edited = fixture.archive();
    ASSERT_TRUE(fixture.undo());
    ASSERT_TRUE(fixture.undo());
    ASSERT_TRUE(fixture.redo());
    ASSERT_TRUE(fixture.redo());
    EXPECT_EQ(pointOf(*frame->shape(), 0), (platform::Point{first.x + 7, first.y + 9}));
    // The archive covers the rest of the board as well, where the line above looks at one point.
    EXPECT_TRUE(fixture.archive() == edited);
}
