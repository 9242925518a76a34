/*
 * Runs the transform commands on frames of a fresh CommandFixture and checks the frame after do,
 * undo and redo. Each test notes a starting state first (a prefix copy, the bounds or the archive
 * bytes) and compares later states with it. Commands go through the fixture's process helper, or
 * for live updates through VRNAppKit directly with an undo group opened by hand. Refused arguments
 * come back as a false result and an error that carries the argument's name.
 */
#include "CommandFixture.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Transformations/VRNFlipItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNMoveAbsoluteCmd.h"
#include "DocumentModelCommands/Transformations/VRNMoveRelativeCmd.h"
#include "DocumentModelCommands/Transformations/VRNResizeItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNRotateItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNScaleItemCmd.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace commandtests;

TEST(TransformCommands, TwoLiveUpdatesAndDoAddUpAndUndoReturnsToTheStart)
{
    CommandFixture fixture;
    const auto frame = fixture.frames.at(0);
    // Copied, so the comparison after the undo is with the values from before the rotation,
    // whatever happens to the frame's own prefix.
    const VRNTransformPrefixPtr start = frame->transformPrefix()->copy();
    auto rotate = VRNAppKit::createCommand<VRNRotateItemCmd>();
    ASSERT_TRUE(rotate->prepareWithItem(frame, 10, {0, 0}, nullptr));
    // Each live update turns the frame by another 10 without a do. They run before the undo group
    // opens, yet the single undo further down has to take back their share too.
    ASSERT_TRUE(VRNAppKit::executeCommandWithLiveUpdate(rotate, nullptr));
    ASSERT_TRUE(VRNAppKit::executeCommandWithLiveUpdate(rotate, nullptr));
    // Recording the item again keeps one item and its first prefix.
    rotate->setValuesForItem(frame, 10, {0, 0});
    EXPECT_EQ(rotate->items().size(), 1);
    fixture.undoManager()->beginUndoGrouping();
    ASSERT_TRUE(VRNAppKit::processCommand(rotate, nullptr));
    fixture.undoManager()->endUndoGrouping();
    // 10 + 10 from the live updates and 10 from the do make 30.
    EXPECT_NEAR(frame->rotationAngle(), 30, 1e-9);
    const VRNTransformPrefixPtr rotated = frame->transformPrefix()->copy();
    fixture.undo();
    EXPECT_TRUE(frame->transformPrefix()->isEqual(*start));
    fixture.redo();
    EXPECT_TRUE(frame->transformPrefix()->isEqual(*rotated));
}

TEST(TransformCommands, FlipDoUndoRedoEndsFlippedOnce)
{
    CommandFixture fixture;
    const auto frame = fixture.frames.at(1);
    ASSERT_TRUE(fixture.process<VRNFlipItemCmd>([&](VRNFlipItemCmd &c, platform::Error *e) {
        return c.prepareWithItem(frame, true, false, {0, 0}, e);
    }));
    // A flip is its own inverse, so an undo or redo that ran twice, or not at all, would show here
    // as the wrong flag.
    fixture.undo();
    EXPECT_FALSE(frame->transformPrefix()->isFlippedHorizontally());
    fixture.redo();
    EXPECT_TRUE(frame->transformPrefix()->isFlippedHorizontally());
    EXPECT_EQ(fixture.undoManager()->undoActionName(), QStringLiteral("Flip"));
}

TEST(TransformCommands, AnEqualTransformRecordsNothing)
{
    CommandFixture fixture;
    const auto frame = fixture.frames.at(2);
    const QByteArray before = fixture.archive();
    // An angle of 0, an offset of {0, 0} and a move to the position the frame already has: each
    // command must succeed and still leave no undo step.
    const QList<std::function<bool(platform::Error *)>> noChanges = {
        [&](platform::Error *error) {
            return fixture.process<VRNRotateItemCmd>(
                [&](VRNRotateItemCmd &c, platform::Error *e) {
                    return c.prepareWithItem(frame, 0, {0, 0}, e);
                },
                error);
        },
        [&](platform::Error *error) {
            return fixture.process<VRNMoveRelativeCmd>(
                [&](VRNMoveRelativeCmd &c, platform::Error *e) {
                    return c.prepareWithItems({frame}, {0, 0}, KPLTransformMode::Carry, e);
                },
                error);
        },
        [&](platform::Error *error) {
            return fixture.process<VRNMoveAbsoluteCmd>(
                [&](VRNMoveAbsoluteCmd &c, platform::Error *e) {
                    return c.prepareWithItems({frame}, {frame->currentPosition()},
                                              KPLTransformMode::Carry, e);
                },
                error);
        }};
    for (const auto &change : noChanges)
        EXPECT_TRUE(change(nullptr));
    EXPECT_FALSE(fixture.undoManager()->canUndo());
    EXPECT_EQ(fixture.archive(), before);

    // A factor of 0 is refused by name.
    platform::Error error;
    // The x factor of 1 is acceptable, so the error has to name yScale and not just the command.
    EXPECT_FALSE(fixture.process<VRNScaleItemCmd>(
        [&](VRNScaleItemCmd &c, platform::Error *e) {
            return c.prepareWithItem(frame, 1, 0, {0, 0}, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("yScale"));
}

TEST(TransformCommands, ResizeUndoRestoresBoundsAndPrefix)
{
    CommandFixture fixture;
    const auto frame = fixture.frames.at(3);
    const platform::Rect bounds = frame->pathBounds();
    const QByteArray before = fixture.archive();
    ASSERT_TRUE(fixture.process<VRNResizeItemCmd>([&](VRNResizeItemCmd &c, platform::Error *e) {
        return c.prepareWithItem(frame, platform::Size{80, 60}, {0, 0}, e);
    }));
    EXPECT_NEAR(frame->pathBounds().size.width, 80, 1e-9);
    // The archive bytes cover more than the bounds: undo must bring back the bytes from before the
    // resize, and redo exactly these.
    const QByteArray resized = fixture.archive();
    fixture.undo();
    EXPECT_EQ(frame->pathBounds(), bounds);
    EXPECT_EQ(fixture.archive(), before);
    fixture.redo();
    EXPECT_EQ(fixture.archive(), resized);

    platform::Error error;
    EXPECT_FALSE(fixture.process<VRNResizeItemCmd>(
        [&](VRNResizeItemCmd &c, platform::Error *e) {
            // The qint64 picks the overload that takes a point index instead of a size. Index 9 is
            // refused, and the error names that argument.
            return c.prepareWithItem(frame, qint64(9), {0, 0}, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("pointIndex"));
}
