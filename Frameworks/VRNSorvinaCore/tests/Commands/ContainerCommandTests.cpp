/*
 * Runs the commands that add, remove, replace, move and restack frames on the fixture's board, and
 * checks the result after processing, undo and redo. The usual path is a prepare block handed to
 * the fixture, which processes the command as one undo step, followed by index checks on the
 * board. Refused commands and an undo that fails are checked against an archive taken beforehand,
 * which must still match afterwards.
 */
#include "CommandFixture.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringForwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringToFrontCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNMoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNReplaceSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendBackwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendToBackCmd.h"

#include "Runtime/Range.h"
#include "VRNSorvinaCore.h"

#include <gtest/gtest.h>

using namespace commandtests;

namespace {

// The index of a frame on the board when a command announces it, by state.
struct AnnouncementLog
{
    // An entry is a command state paired with the index found at that moment.
    QList<std::pair<quint64, qint64>> entries;
};

} // namespace

TEST(ContainerCommands, RemovalAnnouncesWhileTheFrameIsStillInPlace)
{
    CommandFixture fixture;
    const KPLRepresentationPtr third = fixture.frames.at(2);
    AnnouncementLog log;
    ASSERT_TRUE(fixture.process<VRNRemoveSubRepresentationCmd>(
        [&](VRNRemoveSubRepresentationCmd &c, platform::Error *e) {
            c.setCallbackBlock([&](const VRNCommandPtr &command) {
                // The index is looked up inside the callback, so it records whether the frame was
                // still on the board at that announcement; a lookup after processing would only
                // show the end result.
                log.entries.append({quint64(command->commandState()),
                                    fixture.board->indexOfSubRepresentation(
                                        third.get(), &KPLRepresentation::staticClass())});
            });
            return c.prepareWithDestination(fixture.board, 2, true, e);
        }));
    // Two announcements are expected: Doing with the frame still at index 2, then Done with the
    // frame no longer found.
    ASSERT_EQ(log.entries.size(), 2);
    EXPECT_EQ(log.entries.at(0), (std::pair<quint64, qint64>{quint64(VRNCommandStateDoing), 2}));
    EXPECT_EQ(log.entries.at(1).first, quint64(VRNCommandStateDone));
    EXPECT_EQ(log.entries.at(1).second, platform::Range::NotFound);
    fixture.undo();
    EXPECT_EQ(fixture.board->subRepresentationAtIndex(2), third);
    fixture.redo();
    // The redo removes the frame again, leaving five of the six.
    EXPECT_EQ(fixture.board->subRepresentationCount(), 5);
}

TEST(ContainerCommands, AddAppendsAtAFixedIndexAndReplaceAnswersThePrevious)
{
    CommandFixture fixture;
    const auto added = CommandFixture::square(10, 10, 5);
    ASSERT_TRUE(fixture.process<VRNAddSubRepresentationCmd>(
        [&](VRNAddSubRepresentationCmd &c, platform::Error *e) {
            return c.prepareWithDestination(fixture.board, added, e);
        }));
    // The six frames fill indexes 0 to 5, so an appended one lands at 6. The same index is checked
    // again after redo.
    EXPECT_EQ(fixture.board->subRepresentationAtIndex(6), added);
    fixture.undo();
    EXPECT_EQ(fixture.board->subRepresentationCount(), 6);
    fixture.redo();
    EXPECT_EQ(fixture.board->subRepresentationAtIndex(6), added);

    const auto replacement = CommandFixture::square(20, 20, 5);
    std::shared_ptr<VRNReplaceSubRepresentationCmd> replace;
    ASSERT_TRUE(fixture.process<VRNReplaceSubRepresentationCmd>(
        [&](VRNReplaceSubRepresentationCmd &c, platform::Error *e) {
            // Keeps shared ownership of the command, because process answers only a bool and the
            // command is questioned after both processing and undo.
            replace = std::static_pointer_cast<VRNReplaceSubRepresentationCmd>(c.selfCommand());
            return c.prepareWithDestination(fixture.board, 0, replacement, e);
        }));
    EXPECT_EQ(replace->previousRepresentation(), fixture.frames.at(0));
    fixture.undo();
    // The answer follows the last step taken: after processing it is the frame that was replaced,
    // after undo it is the replacement that the undo took out.
    EXPECT_EQ(replace->previousRepresentation(), replacement);
    EXPECT_EQ(fixture.board->subRepresentationAtIndex(0), fixture.frames.at(0));
}

TEST(ContainerCommands, MovingToAnotherContainerAppendsAndUndoPutsItBack)
{
    CommandFixture fixture;
    const KPLContentPtr other = KPLContent::contentWithBounds({0, 0, 100, 100});
    other->setDocumentModel(fixture.document->model());
    // One frame is already in place, so an appended frame must land at index 1; landing at 0 would
    // mean it went in at the back.
    other->addSubRepresentation(CommandFixture::square(5, 5, 5));
    const KPLRepresentationPtr third = fixture.frames.at(2);
    ASSERT_TRUE(fixture.process<VRNMoveSubRepresentationCmd>(
        [&](VRNMoveSubRepresentationCmd &c, platform::Error *e) {
            if (!c.prepareWithSubRepresentation(third, fixture.board, e))
                return false;
            // The destination is given separately from the frame and its present container, and
            // must be set before the block returns because processing follows at once.
            c.setDestinationContainer(other);
            return true;
        }));
    EXPECT_EQ(other->subRepresentationAtIndex(1), third);
    fixture.undo();
    // Undo has to restore the old index 2, not merely put the frame back on the board.
    EXPECT_EQ(fixture.board->subRepresentationAtIndex(2), third);
    EXPECT_EQ(other->subRepresentationCount(), 1);
    fixture.redo();
    EXPECT_EQ(other->subRepresentationAtIndex(1), third);
}

TEST(ContainerCommands, BadIndexesAndForeignObjectsAreRefusedByName)
{
    CommandFixture fixture;
    const QByteArray before = fixture.archive();
    platform::Error error;
    EXPECT_FALSE(fixture.process<VRNRemoveSubRepresentationCmd>(
        [&](VRNRemoveSubRepresentationCmd &c, platform::Error *e) {
            // With six frames the last valid index is 5, so 6 is the first one out of range.
            return c.prepareWithDestination(fixture.board, 6, false, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("representationIndex"));
    EXPECT_EQ(error.domain(), VRNSorvinaCoreErrorDomain);

    // A command aimed at another document refuses the board's frames.
    const VRNDocumentPtr second = fixture.scope.makeDocument();
    // The command is created after the second document and takes that one as its target, which the
    // next assertion confirms before the refusal is tested.
    auto command = VRNAppKit::createCommand<VRNRemoveSubRepresentationCmd>();
    ASSERT_EQ(command->target(), second);
    // Preparing succeeds even though the board belongs to the first document; the mismatch is
    // refused only when the command is processed.
    ASSERT_TRUE(command->prepareWithDestination(fixture.board, 0, false, nullptr));
    // The group is opened by hand on the second document's manager, because the fixture's own
    // helper would group on the first document.
    second->undoManager()->beginUndoGrouping();
    EXPECT_FALSE(VRNAppKit::processCommand(command, &error));
    second->undoManager()->endUndoGrouping();
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("items"));
    // Neither refusal may leave a step behind, not even an empty group, so both managers are
    // asked.
    EXPECT_FALSE(second->undoManager()->canUndo());
    EXPECT_FALSE(fixture.undoManager()->canUndo());
    EXPECT_EQ(fixture.archive(), before);
}

TEST(StackingCommands, EachCommandMovesTheRunAsABlock)
{
    struct Case
    {
        // The class is chosen at run time, so all four commands go through the same checks.
        const platform::Class *cls;
        // Where frame 2, the lower one of the moved pair, must end up; frame 3 is expected right
        // above it.
        qint64 first;
    };
    // The run is frames 2 and 3 out of 0 to 5. One step backward gives 0 2 3 1 4 5, so it starts
    // at 1; one step forward gives 0 1 4 2 3 5, so it starts at 3. At the back it starts at 0, and
    // at the front at 4, filling 4 and 5.
    const QList<Case> cases = {{&VRNSendBackwardCmd::staticClass(), 1},
                               {&VRNBringForwardCmd::staticClass(), 3},
                               {&VRNSendToBackCmd::staticClass(), 0},
                               {&VRNBringToFrontCmd::staticClass(), 4}};
    for (const Case &c : cases) {
        CommandFixture fixture;
        const QStringList start = fixture.order();
        // The frames are listed front first on purpose: the result must still have 2 below 3, so
        // their order comes from the board and not from this list.
        const QList<KPLRepresentationPtr> moved{fixture.frames.at(3), fixture.frames.at(2)};
        ASSERT_TRUE(fixture.processCommand(
            *c.cls,
            [&](VRNCommand &command, platform::Error *e) {
                // The cast relies on every class in the table deriving from the stacking command,
                // which supplies the shared prepare method.
                return static_cast<VRNStackingOrderCmd &>(command).prepareWithSubRepresentations(
                    moved, e);
            },
            nullptr));
        const auto board = fixture.board;
        EXPECT_EQ(board->subRepresentationAtIndex(c.first), fixture.frames.at(2))
            << qPrintable(c.cls->name());
        EXPECT_EQ(board->subRepresentationAtIndex(c.first + 1), fixture.frames.at(3));
        fixture.undo();
        EXPECT_EQ(fixture.order(), start);
        fixture.redo();
        EXPECT_EQ(board->subRepresentationAtIndex(c.first), fixture.frames.at(2));
    }

    // The frontmost run brought to the front stays where it is, is still one
    // undo step and its frames still hear of it.
    {
        CommandFixture fixture;
        const QStringList start = fixture.order();
        const QList<KPLRepresentationPtr> front{fixture.frames.at(5), fixture.frames.at(4)};
        int heard = 0;
        ASSERT_TRUE(
            fixture.process<VRNBringToFrontCmd>([&](VRNBringToFrontCmd &c, platform::Error *e) {
                c.setCallbackBlock([&](const VRNCommandPtr &) { ++heard; });
                return c.prepareWithSubRepresentations(front, e);
            }));
        EXPECT_EQ(fixture.order(), start);
        EXPECT_GT(heard, 0);
        // The order did not change, so only the undo manager can show that a step was recorded.
        EXPECT_TRUE(fixture.undoManager()->canUndo());
        fixture.undo();
        EXPECT_EQ(fixture.order(), start);
        fixture.redo();
        EXPECT_EQ(fixture.order(), start);
        EXPECT_EQ(fixture.board->subRepresentationAtIndex(5), fixture.frames.at(5));
    }

    // The backmost stays; its neighbour passes it.
    CommandFixture fixture;
    // Both frames are listed, yet they swap: frame 0 cannot go lower, and frame 1 moves from index
    // 1 to 0. A run touching the back therefore does not keep its inner order here, unlike the
    // front run above.
    ASSERT_TRUE(fixture.process<VRNSendBackwardCmd>([&](VRNSendBackwardCmd &c, platform::Error *e) {
        return c.prepareWithSubRepresentations({fixture.frames.at(0), fixture.frames.at(1)}, e);
    }));
    EXPECT_EQ(fixture.board->subRepresentationAtIndex(0), fixture.frames.at(1));
    EXPECT_EQ(fixture.board->subRepresentationAtIndex(1), fixture.frames.at(0));
}

TEST(ContainerCommands, AFailedUndoIsShownByNameAndLeavesTheStacksUsable)
{
    CommandFixture fixture;
    QStringList shown;
    // The presenter must be in place before the undo, as it is how the test learns of the failure.
    // The fixture's undo answers true whenever there was a step to try.
    fixture.document->setErrorPresenter(
        [&](const platform::Error &error) { shown << error.localizedDescription(); });
    const auto added = CommandFixture::square(10, 10, 5);
    ASSERT_TRUE(fixture.process<VRNAddSubRepresentationCmd>(
        [&](VRNAddSubRepresentationCmd &c, platform::Error *e) {
            return c.prepareWithDestination(fixture.board, added, e);
        }));
    // Someone takes the frame away behind the undo manager's back.
    fixture.board->removeSubRepresentationIdenticalTo(added.get());
    // Taken after the frame was pulled out, so it describes the board that the failing undo has to
    // leave alone.
    const QByteArray before = fixture.archive();
    fixture.undo();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(QStringLiteral("undo"))) << qPrintable(shown.first());
    // The message must name both the direction and the command, so that the user can tell which
    // step failed.
    EXPECT_TRUE(shown.first().contains(QStringLiteral("Add Object"))) << qPrintable(shown.first());
    EXPECT_EQ(fixture.archive(), before);
    // The failed step is gone from both stacks; later commands work as ever.
    EXPECT_FALSE(fixture.undoManager()->canUndo());
    EXPECT_FALSE(fixture.undoManager()->canRedo());
    ASSERT_TRUE(fixture.process<VRNRemoveSubRepresentationCmd>(
        [&](VRNRemoveSubRepresentationCmd &c, platform::Error *e) {
            return c.prepareWithDestination(fixture.board, 0, true, e);
        }));
    fixture.undo();
    // The same archive still serves: the failed undo changed nothing, and the removal of frame 0
    // has just been undone.
    EXPECT_EQ(fixture.archive(), before);
}
