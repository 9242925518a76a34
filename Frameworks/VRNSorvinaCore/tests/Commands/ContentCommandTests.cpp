/*
 * Runs the commands that put content into frames, swap content representations and apply adjust
 * rules, and checks that undo and redo bring back both the objects and the archived state.
 * Starting content is placed directly on the frames, an archive is taken, and then a command is
 * processed through the fixture. Refused commands are judged by the argument their error names,
 * and where the archive and the undo stack are checked too, neither may show a trace of them.
 */
#include "CommandFixture.h"
#include "ContentFixtures.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNApplyAdjustRuleCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentRepresentationCmd.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace commandtests;
using coretests::TestStringContentTypeHandler;

namespace {

// Sets the content directly on the frame instead of through a command, so a test can build its
// starting state before the step it wants to undo.
KPLContentRepresentationPtr place(const KPLShapeRepresentationPtr &frame,
                                  const KPLContentPtr &content)
{
    auto representation =
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get());
    frame->setContentRepresentation(representation);
    return representation;
}

// A frame without a representation gives a marker text, so a failed comparison reads clearly and
// no null pointer is followed.
QString stringShownBy(const KPLShapeRepresentationPtr &frame)
{
    const auto representation = frame->contentRepresentation();
    return representation
               ? TestStringContentTypeHandler::stringOfContent(representation->content().get())
               : QStringLiteral("<none>");
}

// Frames 0 and 1 of the board as one chain of "story".
void chainFirstTwo(CommandFixture &fixture)
{
    const auto first =
        place(fixture.frames.at(0), coretests::stringContent(QStringLiteral("story")));
    const auto second = place(fixture.frames.at(1), coretests::stringContent({}));
    // The second frame starts with content of its own. Inserting its representation at index 1 of
    // the first one's pipe puts it behind the first, and from then on it shows the first frame's
    // text.
    first->contentPipe()->insertContentRepresentation(second, 1);
}

// Counts by undoing until nothing is left, so the board is back at its state before the first step
// when this returns. Checks on the processed state have to come before the call.
int undoSteps(CommandFixture &fixture)
{
    int steps = 0;
    while (fixture.undo())
        ++steps;
    return steps;
}

} // namespace

TEST(ContentCommands, SetContentReusesARepresentationOfTheSameTypeAndAnswersThePrevious)
{
    struct Case
    {
        bool image; // the new content is an image, else a string
        bool reused;
    };
    // A string over a string keeps the representation and changes its content; an image over a
    // string needs a new representation.
    for (const Case &c : {Case{false, true}, Case{true, false}}) {
        CommandFixture fixture;
        const KPLShapeRepresentationPtr frame = fixture.frames.at(2);
        const KPLContentPtr oldContent = coretests::stringContent(QStringLiteral("old"));
        const KPLContentRepresentationPtr oldRepresentation = place(frame, oldContent);
        const QByteArray before = fixture.archive();
        const KPLContentPtr newContent =
            c.image ? coretests::imageContent(QImage(20, 10, QImage::Format_RGB32))
                    : coretests::stringContent(QStringLiteral("new"));

        // What the command answers when it announces each step.
        QList<std::pair<VRNCommandState, KPLContentPtr>> previous;
        // Declared outside the block because the callback reads it at each announcement, including
        // those during undo and redo. The callback refers to this variable instead of owning the
        // command, so the command does not keep itself alive.
        std::shared_ptr<VRNSetContentCmd> command;
        ASSERT_TRUE(fixture.process<VRNSetContentCmd>([&](VRNSetContentCmd &cmd, auto *e) {
            command = std::static_pointer_cast<VRNSetContentCmd>(cmd.selfCommand());
            cmd.setCallbackBlock([&](const VRNCommandPtr &) {
                // The state and the answer are recorded together, since the previous content
                // depends on which step was last taken.
                previous.append({command->commandState(),
                                 command->previousContentForShapeRepresentation(frame.get())});
            });
            return cmd.prepareWithContent(newContent, frame, e);
        }));
        EXPECT_EQ(frame->contentRepresentation()->content(), newContent);
        // Compares the objects, not their contents: reuse means the very same representation is
        // still on the frame.
        EXPECT_EQ(frame->contentRepresentation() == oldRepresentation, c.reused);

        ASSERT_TRUE(fixture.undo());
        // Undo must bring back the original objects; equal copies would pass the archive check
        // below but not these two.
        EXPECT_EQ(frame->contentRepresentation(), oldRepresentation);
        EXPECT_EQ(oldRepresentation->content(), oldContent);
        EXPECT_TRUE(fixture.archive() == before) << "image " << c.image;
        ASSERT_TRUE(fixture.redo());
        EXPECT_EQ(frame->contentRepresentation()->content(), newContent);

        ASSERT_GE(previous.size(), 2);
        // The first announcement comes once the content is in place, and the command then answers
        // the old content. After undo the answer turns around and is the new content.
        EXPECT_EQ(previous.first(), std::pair(VRNCommandStateDone, oldContent));
        // Searched for instead of read at a fixed position, so further announcements in between do
        // not matter.
        EXPECT_TRUE(std::find(previous.cbegin(), previous.cend(),
                              std::pair(VRNCommandStateUndone, newContent)) != previous.cend());
        // The last step was a redo, so the previous representation is the old one again. In the
        // string case it is also the one now on the frame.
        EXPECT_EQ(command->previousContentRepresentationForShapeRepresentation(frame.get()),
                  oldRepresentation);
    }
}

TEST(ContentCommands, SetContentCoversEveryFrameOfAChainAndRefusesAnotherType)
{
    CommandFixture fixture;
    chainFirstTwo(fixture);
    const KPLContentPtr text = coretests::stringContent(QStringLiteral("rewritten"));
    ASSERT_TRUE(fixture.process<VRNSetContentCmd>([&](VRNSetContentCmd &c, auto *e) {
        // Only the second frame of the chain is named, yet the first must show the new text as
        // well.
        return c.prepareWithContent(text, fixture.frames.at(1), e);
    }));
    EXPECT_EQ(stringShownBy(fixture.frames.at(0)), QStringLiteral("rewritten"));
    EXPECT_EQ(stringShownBy(fixture.frames.at(1)), QStringLiteral("rewritten"));
    ASSERT_TRUE(fixture.undo());
    EXPECT_EQ(stringShownBy(fixture.frames.at(1)), QStringLiteral("story"));

    // An image cannot replace a text shown by two frames of one chain.
    const QByteArray before = fixture.archive();
    platform::Error error;
    EXPECT_FALSE(fixture.process<VRNSetContentCmd>(
        [&](VRNSetContentCmd &c, auto *e) {
            return c.prepareWithContent(coretests::imageContent(QImage(4, 4, QImage::Format_RGB32)),
                                        fixture.frames.at(0), e);
        },
        &error));
    // The error blames the content, not the frame: the frame would be acceptable with a text.
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("content"));
    EXPECT_TRUE(fixture.archive() == before);
    // The earlier step was already undone, so a step found here could only come from the refused
    // command.
    EXPECT_FALSE(fixture.undoManager()->canUndo());
}

TEST(ContentCommands, SetContentRunsTheAdjustRuleInTheSameUndoStep)
{
    CommandFixture fixture;
    const KPLShapeRepresentationPtr frame = fixture.frames.at(0);
    const QByteArray before = fixture.archive();
    const KPLContentPtr image = coretests::imageContent(QImage(100, 50, QImage::Format_RGB32));
    ASSERT_TRUE(fixture.process<VRNSetContentCmd>([&](VRNSetContentCmd &c, auto *e) {
        // The rule and the flag are set on the command itself, so the adjustment runs as part of
        // processing and needs no second command from the caller.
        c.setAdjustRule(KPLAdjustContentFitsInFrame);
        c.setMakeProportional(true);
        return c.prepareWithContent(image, frame, e);
    }));
    const auto representation = frame->contentRepresentation();
    ASSERT_TRUE(representation);
    // Fitted into the 40 pt square by the smaller factor.
    const platform::Rect shown = representation->transformedBounds();
    // The image is 100 by 50 and the frame 40 by 40. The factors are 40/100 = 0.4 and 40/50 = 0.8;
    // the smaller one gives 40 by 20.
    EXPECT_NEAR(shown.size.width, 40, 1e-6);
    EXPECT_NEAR(shown.size.height, 20, 1e-6);
    EXPECT_TRUE(frame->proportional());
    // One step must cover the content, the fitting and the proportional flag. The count also
    // undoes that step, so the two checks below look at the starting state.
    EXPECT_EQ(undoSteps(fixture), 1);
    EXPECT_TRUE(fixture.archive() == before);
    EXPECT_FALSE(frame->contentRepresentation());
}

TEST(ContentCommands, AFailingFollowUpTakesTheContentBack)
{
    CommandFixture fixture;
    const QByteArray before = fixture.archive();
    platform::Error error;
    EXPECT_FALSE(fixture.process<VRNSetContentCmd>(
        [&](VRNSetContentCmd &c, auto *e) {
            // Rule 9 is refused by the adjust rule command too, while 8 is still accepted there.
            c.setAdjustRule(9);
            return c.prepareWithContent(coretests::stringContent(QStringLiteral("x")),
                                        fixture.frames.at(0), e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("adjustRule"));
    // The content itself was acceptable, so the frame must be shown to have lost it again after
    // the rule was refused.
    EXPECT_TRUE(fixture.archive() == before);
    EXPECT_FALSE(fixture.undoManager()->canUndo());
}

TEST(ContentCommands, SetContentRepresentationPairsByPositionAndAlwaysSetsProportional)
{
    CommandFixture fixture;
    const auto a = fixture.frames.at(0);
    const auto b = fixture.frames.at(1);
    // Only the first frame gets content beforehand, so undo has to restore an old representation
    // on one frame and the lack of one on the other.
    const auto oldA = place(a, coretests::stringContent(QStringLiteral("a")));
    const QByteArray before = fixture.archive();
    const auto newA = KPLContentRepresentation::contentRepresentationOfContent(
        coretests::stringContent(QStringLiteral("A")), a.get());
    const auto newB = KPLContentRepresentation::contentRepresentationOfContent(
        coretests::stringContent(QStringLiteral("B")), b.get());
    ASSERT_TRUE(fixture.process<VRNSetContentRepresentationCmd>(
        [&](VRNSetContentRepresentationCmd &c, auto *e) {
            // The lists are matched by index: newA goes to a, and newB to b.
            return c.prepareWithContentRepresentations({newA, newB}, {a, b}, e);
        }));
    EXPECT_EQ(a->contentRepresentation(), newA);
    EXPECT_EQ(b->contentRepresentation(), newB);
    EXPECT_TRUE(a->proportional());
    ASSERT_TRUE(fixture.undo());
    EXPECT_EQ(a->contentRepresentation(), oldA);
    EXPECT_FALSE(b->contentRepresentation());
    EXPECT_TRUE(fixture.archive() == before);

    // No representations: the frames lose theirs, and still get proportional.
    ASSERT_TRUE(fixture.process<VRNSetContentRepresentationCmd>(
        [&](VRNSetContentRepresentationCmd &c, auto *e) {
            // An empty list of representations is valid as long as there are frames to clear. The
            // opposite, a representation without a frame, is refused further down.
            return c.prepareWithContentRepresentations({}, {a}, e);
        }));
    EXPECT_FALSE(a->contentRepresentation());
    EXPECT_TRUE(a->proportional());
    ASSERT_TRUE(fixture.undo());
    EXPECT_EQ(a->contentRepresentation(), oldA);
    EXPECT_TRUE(fixture.archive() == before);

    platform::Error error;
    EXPECT_FALSE(fixture.process<VRNSetContentRepresentationCmd>(
        [&](VRNSetContentRepresentationCmd &c, auto *e) {
            return c.prepareWithContentRepresentations({newA}, {}, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey),
              QStringLiteral("shapeRepresentations"));
}

TEST(ContentCommands, AdjustRulesUndoToTheExactGeometryAndNameThemselves)
{
    struct Case
    {
        unsigned rule;
        const char *name;
    };
    // Rules 2 and 6 share a name although their numbers differ, and 0 and 8 both fall back to the
    // general name.
    const Case cases[] = {{0, "Apply Adjust Rule"},    {1, "Fit Frame to Content"},
                          {2, "Fit Content to Frame"}, {4, "Content to Original Size"},
                          {6, "Fit Content to Frame"}, {7, "Fit Content in Shape"},
                          {8, "Apply Adjust Rule"}};
    for (const Case &c : cases) {
        CommandFixture fixture;
        const KPLShapeRepresentationPtr frame = fixture.frames.at(3);
        place(frame, coretests::imageContent(QImage(30, 90, QImage::Format_RGB32)));
        // The 30 by 90 image differs from the square frame in size and proportion, and the shift
        // moves it off its place, so a rule that does anything has something to change.
        frame->contentRepresentation()->translateRelativeBy({7, -3}, KPLTransformMode::Carry);
        const QByteArray before = fixture.archive();
        std::shared_ptr<VRNApplyAdjustRuleCmd> command;
        ASSERT_TRUE(
            fixture.process<VRNApplyAdjustRuleCmd>([&](VRNApplyAdjustRuleCmd &cmd, auto *e) {
                // Kept so that the name can be read after processing.
                command = std::static_pointer_cast<VRNApplyAdjustRuleCmd>(cmd.selfCommand());
                return cmd.prepareWithAdjustRule(c.rule, {frame}, e);
            }));
        EXPECT_EQ(command->name(), QString::fromUtf8(c.name)) << "rule " << c.rule;
        const QByteArray adjusted = fixture.archive();
        // Rule 0 must leave the archive as it was, and each other rule in the table must change
        // it; otherwise the undo check below would prove nothing.
        EXPECT_EQ(adjusted == before, c.rule == 0) << "rule " << c.rule;
        ASSERT_TRUE(fixture.undo());
        EXPECT_TRUE(fixture.archive() == before) << "rule " << c.rule;
        ASSERT_TRUE(fixture.redo());
        // Redo is compared with the archive taken right after processing, byte for byte, so a
        // small drift in the geometry would fail here.
        EXPECT_TRUE(fixture.archive() == adjusted) << "rule " << c.rule;
    }

    CommandFixture fixture;
    platform::Error error;
    EXPECT_FALSE(fixture.process<VRNApplyAdjustRuleCmd>(
        [&](VRNApplyAdjustRuleCmd &c, auto *e) {
            // 8 is the highest rule in the table above, and 9 is the first number past it.
            return c.prepareWithAdjustRule(9, {fixture.frames.at(0)}, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("adjustRule"));
}
