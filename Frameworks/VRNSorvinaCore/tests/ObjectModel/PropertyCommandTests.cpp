/*
 * Runs property and attribute commands against a small built model and checks what they change,
 * what they record for undo and what remains after a failure. Commands normally run inside a step,
 * which hands them an error slot and groups their changes for the document's undo manager. The
 * strictest checks compare keyed archives taken before and after, so a stray change in archived
 * state shows up even where no assertion names it. Later tests drive a command with its own
 * follow-ups through the shared command processor, whose stacks must be clear again afterwards.
 */
#include "TestModel.h"

#include "DocumentModelCommands/Generic/VRNAddAttributesCmd.h"
#include "DocumentModelCommands/Generic/VRNFollowUpCommand.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommandProcessor/VRNCommandProcessor.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <random>

using namespace modeltests;

namespace {

// Commands go to the model's document, as they would to the current one.
class PropertyCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        built = buildStandInModel(4, 5, 6);
        entry = std::make_unique<CommandEntry>(built.model.document);
    }
    void TearDown() override
    {
        // The entry was made from the model's document, so it goes first, while the model is still
        // whole. The cycles are broken by hand because reference-counted objects that hold each
        // other would otherwise never be freed.
        entry.reset();
        breakCycles(built.model.root);
    }

    platform::UndoManagerPtr undoManager() const { return built.model.document->undoManager(); }
    // Each command is one undo step.
    bool step(const std::function<bool(platform::Error *)> &work) { return entry->step(work); }
    QByteArray archive() const
    {
        // Archives the whole graph from the root, so two calls can be compared byte for byte. The
        // tests that do so rely on an unchanged model giving identical bytes each time.
        return VRNKeyedArchiver::archivedDataWithRootObject(built.model.root, built.model.document);
    }
    std::shared_ptr<TestFrame> frame(int i) const
    {
        // The cast is not checked at run time and the index must lie within the built frames, so
        // callers stay below frames.size().
        return std::static_pointer_cast<TestFrame>(built.frames.at(i));
    }

    StandInModel built;
    std::unique_ptr<CommandEntry> entry;
};

// A frame whose label is locked: its setter refuses every new label.
class LockedFrame : public TestFrame
{
    PLATFORM_OBJECT(LockedFrame, TestFrame)
    QString lockedLabel() const { return label(); }
    void setLockedLabel(QString)
    {
        // Raises instead of reporting through an error pointer, so a command that meets this
        // setter has to turn the exception into a failed result and an error text.
        platform::raise(KPLOBJInvalArgException, QStringLiteral("the label is locked"));
    }
};

} // namespace

// Registers "label" with the locked pair of accessors, so a write by key reaches the setter that
// raises. Without this entry a command would find the label property of TestFrame and succeed.
PLATFORM_DEFINE_CLASS(LockedFrame, [](platform::Class &c) {
    c.addProperty(QStringLiteral("label"), &LockedFrame::lockedLabel, &LockedFrame::setLockedLabel);
})

// A key an object lacks fails the command before anything changes; a setter
// that refuses part-way takes back what changed. Neither leaves an undo step.
TEST_F(PropertyCommands, UnknownKeysAndRefusingSettersFailWithoutAChange)
{
    const QByteArray before = archive();
    const QList<platform::ObjectPtr> objects{frame(0), frame(1)};
    platform::Error error;
    // The error is copied out inside the lambda because the step supplies the slot and the
    // assertions below need the text after the step has returned. The slot may be null, hence the
    // test before the copy.
    EXPECT_FALSE(entry->step([&](platform::Error *e) {
        const bool done = VRNSetPropertyCmd::processSetPropertyCmdWithValue(
            3.0, QStringLiteral("noSuchKey"), objects, e);
        if (e)
            error = *e;
        return done;
    }));
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("noSuchKey")))
        << error.localizedDescription().toStdString();
    EXPECT_FALSE(undoManager()->canUndo());
    error = platform::Error();
    // Here the first part of the path resolves and the last does not: the frame has a style, but
    // the style lacks the key. The error is cleared beforehand so that the check below cannot pass
    // on the earlier failure.
    EXPECT_FALSE(entry->step([&](platform::Error *e) {
        const bool done = VRNSetPropertyCmd::processSetPropertyCmdWithValueForKeyPath(
            QStringLiteral("x"), QStringLiteral("style.noSuchKey"), frame(0), e);
        if (e)
            error = *e;
        return done;
    }));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(archive(), before);

    auto locked = platform::create<LockedFrame>();
    // The locked frame joins the model directly, not through a command, so no undo step appears.
    // It does alter the archive, which is why a second snapshot is taken for the comparison at the
    // end.
    built.model.root->objectAtIndex(0)->addObject(locked);
    const QByteArray withLocked = archive();
    const QString first = frame(0)->label();
    error = platform::Error();
    EXPECT_FALSE(entry->step([&](platform::Error *e) {
        // The locked frame stands between two ordinary ones on purpose: frame 0 can already carry
        // the new label when the refusal comes, so its old label has to be put back, while frame 1
        // must not end up renamed.
        const bool done = VRNSetPropertyCmd::processSetPropertyCmdWithValue(
            QStringLiteral("Renamed"), QStringLiteral("label"),
            QList<platform::ObjectPtr>{frame(0), locked, frame(1)}, e);
        if (e)
            error = *e;
        return done;
    }));
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("the label is locked")))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(frame(0)->label(), first);
    EXPECT_NE(frame(1)->label(), QStringLiteral("Renamed"));
    EXPECT_EQ(archive(), withLocked);
    EXPECT_FALSE(undoManager()->canUndo());
}

TEST_F(PropertyCommands, TheSameValueMakesNoCommandAnEqualDistinctObjectDoes)
{
    const auto target = frame(0);
    const auto style = target->style();
    // Success and a recorded step are separate things: writing the style the frame already holds
    // returns true, yet leaves nothing to undo.
    ASSERT_TRUE(step([&](platform::Error *e) {
        return VRNSetPropertyCmd::processSetPropertyCmdWithValue(
            platform::toVariant(style), QStringLiteral("style"), target, e);
    }));
    EXPECT_FALSE(undoManager()->canUndo());

    // The copy has the same contents but is another object. The command must compare objects by
    // identity here, since a comparison by contents would skip the write and leave the frame on
    // the old style.
    auto twin = std::static_pointer_cast<TestStyle>(style->copy());
    ASSERT_TRUE(step([&](platform::Error *e) {
        return VRNSetPropertyCmd::processSetPropertyCmdWithValue(
            platform::toVariant(twin), QStringLiteral("style"), target, e);
    }));
    EXPECT_TRUE(undoManager()->canUndo());
    EXPECT_EQ(target->style(), twin);
    undoManager()->undo();
    // Compares pointers, so undo has to bring back the original style object and not merely one
    // that looks like it.
    EXPECT_EQ(target->style(), style);
}

TEST_F(PropertyCommands, SeveralObjectsGetTheirOwnOldValuesBack)
{
    // An empty list counts as success with nothing to do, and a null error pointer is accepted.
    // The call needs no step because it changes nothing.
    EXPECT_TRUE(VRNSetPropertyCmd::processSetPropertyCmdWithValue(
        5.0, QStringLiteral("x"), QList<platform::ObjectPtr>{}, nullptr));
    const QList<platform::ObjectPtr> objects{frame(0), frame(1), frame(2)};
    frame(2)->setX(7); // only the last one differs from 0 below
    frame(0)->setX(0);
    frame(1)->setX(0);
    ASSERT_TRUE(step([&](platform::Error *e) {
        return VRNSetPropertyCmd::processSetPropertyCmdWithValue(0.0, QStringLiteral("x"), objects,
                                                                 e);
    }));
    // The name shown for undo comes from the property key: "x" has a name of its own, whereas the
    // key path used in a later test gets a general one.
    EXPECT_EQ(undoManager()->undoActionName(), QStringLiteral("Horizontal Position"));
    EXPECT_EQ(frame(2)->x(), 0);
    undoManager()->undo();
    // Old values are kept per object: undo leaves frame 0 at 0 and returns frame 2 to 7. One
    // shared old value could not satisfy both checks.
    EXPECT_EQ(frame(0)->x(), 0);
    EXPECT_EQ(frame(2)->x(), 7);

    // Redo takes the old values anew: a change made between undo and redo is
    // what the next undo restores.
    frame(2)->setX(9);
    // Trace for frame 2: undo gave 7, the direct edit makes it 9, redo saves 9 and writes 0, and
    // the undo after it writes 9. Reusing the values saved the first time would give 7.
    undoManager()->redo();
    EXPECT_EQ(frame(2)->x(), 0);
    undoManager()->undo();
    EXPECT_EQ(frame(2)->x(), 9);

    // An object named twice still gets its own old value back.
    frame(4)->setX(4);
    // With the frame at 4, saving and writing entry by entry would save 4 and then 1, and
    // restoring in the same order would end at 1. The old values must be read before any write, or
    // be restored in reverse, to end at 4.
    ASSERT_TRUE(step([&](platform::Error *e) {
        return VRNSetPropertyCmd::processSetPropertyCmdWithValue(
            1.0, QStringLiteral("x"), QList<platform::ObjectPtr>{frame(4), frame(4)}, e);
    }));
    undoManager()->undo();
    EXPECT_EQ(frame(4)->x(), 4);
}

TEST_F(PropertyCommands, AnAbsentValueComesBackAbsentAndKeyPathsAreNamedProperty)
{
    auto bare = platform::create<TestFrame>();
    // A new frame has no style, so the saved old value is a null object. Undo has to write that
    // null back and not skip it as if there were nothing to restore.
    built.model.root->objectAtIndex(0)->addObject(bare);
    const auto style = std::static_pointer_cast<TestStyle>(built.styles.at(0));
    ASSERT_TRUE(step([&](platform::Error *e) {
        return VRNSetPropertyCmd::processSetPropertyCmdWithValue(platform::toVariant(style),
                                                                 QStringLiteral("style"), bare, e);
    }));
    EXPECT_EQ(bare->style(), style);
    undoManager()->undo();
    EXPECT_EQ(bare->style(), nullptr);

    // The path is followed from the frame to its style, so the object that changes is the style,
    // and with it the name seen by any other frame that shares it.
    ASSERT_TRUE(step([&](platform::Error *e) {
        return VRNSetPropertyCmd::processSetPropertyCmdWithValueForKeyPath(
            QStringLiteral("Renamed"), QStringLiteral("style.styleName"), frame(0), e);
    }));
    EXPECT_EQ(undoManager()->undoActionName(), QStringLiteral("Property"));
    EXPECT_EQ(frame(0)->style()->styleName(), QStringLiteral("Renamed"));
}

TEST_F(PropertyCommands, AddedAttributesUndoToTheWholeRecordedDictionary)
{
    const auto target = frame(3);
    const QVariantMap before = target->attributes();
    ASSERT_TRUE(step([&](platform::Error *e) {
        // The helper creates a command of the given class, lets the lambda prepare it and then
        // processes it. The unchecked cast is valid because the class passed in is the one cast
        // to.
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNAddAttributesCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *prepareError) {
                return std::static_pointer_cast<VRNAddAttributesCmd>(command)
                    ->prepareWithModelObjects(
                        {target}, {{QStringLiteral("note"), QStringLiteral("n")}}, prepareError);
            },
            e);
    }));
    EXPECT_EQ(target->attribute(QStringLiteral("note")).toString(), QStringLiteral("n"));
    // This attribute is set behind the command's back. Undo puts back the complete dictionary
    // saved earlier instead of removing just "note", so "later" disappears too and the result
    // equals the first snapshot.
    target->setAttribute(QStringLiteral("later"), 1);
    undoManager()->undo();
    EXPECT_EQ(target->attributes(), before);
    auto command = platform::create<VRNAddAttributesCmd>();
    // Preparing without objects and attributes is treated as a programming mistake: it raises an
    // assertion failure and does not return false with an error.
    EXPECT_THROW(command->prepareWithModelObjects({}, {}, nullptr), platform::AssertionFailure);
}

TEST_F(PropertyCommands, UndoAndRedoOfRandomCommandsRestoreTheArchivesByteForByte)
{
    // The fixed seed repeats the same draws on each run, so a failure reported with its index can
    // be reproduced. The helper takes a remainder, so n must be greater than zero; pick(5) yields
    // 0 to 4.
    std::mt19937 random(20261212);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QByteArray before = archive();
    for (int i = 0; i < 200; ++i) {
        const auto target = frame(pick(int(built.frames.size())));
        bool done = false;
        switch (pick(5)) {
        case 0:
            done = step([&](platform::Error *e) {
                // Dividing by 4 gives steps of 0.25, for example 7 becomes 1.75. Such values are
                // exact in binary, so rounding plays no part in the archive comparison.
                return VRNSetPropertyCmd::processSetPropertyCmdWithValue(
                    pick(1000) / 4.0, QStringLiteral("x"), target, e);
            });
            break;
        case 1:
            done = step([&](platform::Error *e) {
                // The second frame is drawn independently and can be the same as the target, so
                // lists with a duplicate entry occur here as well.
                return VRNSetPropertyCmd::processSetPropertyCmdWithValue(
                    QStringLiteral("label %1").arg(pick(50)), QStringLiteral("label"),
                    QList<platform::ObjectPtr>{target, frame(pick(int(built.frames.size())))}, e);
            });
            break;
        case 2:
            done = step([&](platform::Error *e) {
                return VRNSetPropertyCmd::processSetPropertyCmdWithValue(
                    platform::toVariant(built.styles.at(pick(int(built.styles.size())))),
                    QStringLiteral("style"), target, e);
            });
            break;
        case 3:
            done = step([&](platform::Error *e) {
                // Which style gets renamed depends on the style assignments made before it. Undo
                // therefore has to walk the steps strictly backwards, or a name could be restored
                // while the frame holds another style.
                return VRNSetPropertyCmd::processSetPropertyCmdWithValueForKeyPath(
                    QStringLiteral("name %1").arg(pick(50)), QStringLiteral("style.styleName"),
                    target, e);
            });
            break;
        default:
            done = step([&](platform::Error *e) {
                return VRNAppKit::createAndProcessCommandOfClass(
                    VRNAddAttributesCmd::staticClass(),
                    [&](const VRNCommandPtr &command, platform::Error *prepareError) {
                        // With five possible keys, later commands often overwrite a tag set
                        // earlier, so undo has to restore former values as well as remove new
                        // keys. The second object is a child of the root, drawn by index.
                        return std::static_pointer_cast<VRNAddAttributesCmd>(command)
                            ->prepareWithModelObjects(
                                {target, built.model.root->objectAtIndex(pick(4))},
                                {{QStringLiteral("tag %1").arg(pick(5)), pick(100)}}, prepareError);
                    },
                    e);
            });
            break;
        }
        ASSERT_TRUE(done) << i;
    }
    const QByteArray after = archive();
    // Guards the rest of the test: if the commands had changed nothing, both comparisons below
    // would pass without proving anything.
    ASSERT_NE(before, after);
    // Loops until nothing is left instead of counting to 200, because a command that writes the
    // value already present succeeds without adding a step.
    while (undoManager()->canUndo())
        undoManager()->undo();
    EXPECT_EQ(archive(), before);
    while (undoManager()->canRedo())
        undoManager()->redo();
    EXPECT_EQ(archive(), after);
}

namespace {

// Relabels its frame, then sets "x" of another frame as a follow-up; when
// asked, a second follow-up fails.
class RelabelWithFollowUps : public VRNFollowUpCommand
{
    PLATFORM_OBJECT(RelabelWithFollowUps, VRNFollowUpCommand)

    std::shared_ptr<TestFrame> frame;
    // Both frames have to be set before the command is processed; the label change uses its frame
    // without a null check.
    std::shared_ptr<TestFrame> other;
    QString label;
    bool failingFollowUp = false;

protected:
    bool doDirectModifications(platform::Error *) override
    {
        // The old label is read just before the write, so undo returns to whatever the frame
        // showed when this change was applied.
        m_oldLabel = frame->label();
        frame->setLabel(label);
        return true;
    }
    bool undoDirectModifications(platform::Error *) override
    {
        frame->setLabel(m_oldLabel);
        return true;
    }
    bool processFollowUpCommands(platform::Error *error) override
    {
        // A nested command that goes through the processor while this one is still being
        // processed. Its failure is passed on by returning false, with the error it has filled in.
        if (!VRNSetPropertyCmd::processSetPropertyCmdWithValue(42.0, QStringLiteral("x"), other,
                                                               error))
            return false;
        // The refusal comes after the label and the "x" of the other frame have changed, so there
        // are two changes to take back, one of them made by a command that had itself succeeded.
        if (failingFollowUp) {
            platform::setError(error, platform::Error::withDescription(QStringLiteral("test"), 1,
                                                                       QStringLiteral("refused")));
            return false;
        }
        return true;
    }

private:
    QString m_oldLabel;
};
PLATFORM_DEFINE_CLASS(RelabelWithFollowUps, [](platform::Class &) {})

} // namespace

TEST_F(PropertyCommands, AFailedFollowUpLeavesNoUnrecordedChange)
{
    const auto target = frame(1);
    const auto other = frame(2);
    const QString oldLabel = target->label();
    const double oldX = other->x();
    const QByteArray before = archive();
    // The failing pass runs first on the same frames, so the passing one also shows that the
    // failure left the processor and the model usable. Each pass needs a new command, as the flag
    // and the saved label belong to one run.
    for (const bool failing : {true, false}) {
        auto command = platform::create<RelabelWithFollowUps>();
        command->frame = target;
        command->other = other;
        command->label = QStringLiteral("relabelled");
        command->failingFollowUp = failing;
        command->setItems({target});
        const bool done = step([&](platform::Error *e) {
            return VRNCommandProcessor::sharedProcessor()->processCommand(command, e);
        });
        // Holds for both outcomes: a sequence left open by the failure would take in the commands
        // that follow, because the processor is shared.
        EXPECT_TRUE(VRNCommandProcessor::sharedProcessor()->sequenceStack().isEmpty());
        if (failing) {
            // Neither the command's own change nor its follow-up's remains,
            // and nothing was recorded.
            EXPECT_FALSE(done);
            EXPECT_EQ(target->label(), oldLabel);
            EXPECT_EQ(other->x(), oldX);
            EXPECT_EQ(archive(), before);
            // Nothing was recorded, so this undo must find no step to take back and the archive
            // must stay as it was.
            undoManager()->undo();
            EXPECT_EQ(archive(), before);
            continue;
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(target->label(), QStringLiteral("relabelled"));
        EXPECT_EQ(other->x(), 42.0);
        // A single undo reverts the label and the follow-up's "x" together, which shows that both
        // were recorded as one step.
        undoManager()->undo();
        EXPECT_EQ(archive(), before);
        undoManager()->redo();
        EXPECT_EQ(target->label(), QStringLiteral("relabelled"));
        EXPECT_EQ(other->x(), 42.0);
    }
}

TEST_F(PropertyCommands, AFailedFollowUpInsideASequenceIsTakenBackWithIt)
{
    const auto target = frame(1);
    const auto other = frame(2);
    const QByteArray before = archive();
    const auto processor = VRNCommandProcessor::sharedProcessor();
    auto command = platform::create<RelabelWithFollowUps>();
    command->frame = target;
    command->other = other;
    command->label = QStringLiteral("relabelled");
    command->failingFollowUp = true;
    command->setItems({target});
    step([&](platform::Error *e) {
        // Opens an outer sequence by hand, so the failing command runs nested. It may close what
        // it opened itself, but the outer sequence has to stay open for the caller to end.
        const VRNCommandSequencePtr enclosing = processor->beginCommandSequence();
        EXPECT_FALSE(processor->processCommand(command, e));
        EXPECT_TRUE(processor->commandStack().isEmpty());
        EXPECT_EQ(processor->sequenceStack(), QList<VRNCommandSequencePtr>({enclosing}));
        // The caller ends its own sequence by aborting it. The result of the step is not checked;
        // what counts is that the stack is empty and the archive unchanged afterwards.
        return processor->abortCommandSequence(enclosing, e);
    });
    EXPECT_TRUE(processor->sequenceStack().isEmpty());
    EXPECT_EQ(archive(), before);
}
