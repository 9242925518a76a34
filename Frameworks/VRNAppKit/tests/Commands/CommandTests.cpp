/*
 * Checks how commands are done, undone, redone and recorded: singly, in sequences, as follow-ups
 * of other commands, by live update and by scheduling. The fixture gives a test a fresh current
 * document and three items holding 10, 20 and 30. Commands then run either directly through their
 * Immediate steps or through the command entry, which takes them to the shared processor and the
 * document's undo manager. An undo group closes when the event loop turns, so endEvent is what
 * separates one undo step from the next. The processor outlives a single test, so a test must
 * leave no sequence open on it.
 */
#include "CommandTestDoubles.h"
#include "TestSupport.h"

#include "Commands/VRNCommandProcessor/VRNCommandProcessor.h"
#include "Commands/VRNCommandSequence/VRNCompoundCommandSequence.h"

#include "Foundation/OperationQueue.h"
#include "LogCapture.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

using namespace commandtests;

namespace {

// Holds the document, its items and the step log for a test. The items refer to the document only
// weakly, so the document member is the fixture's one owning reference and dropping it must free
// the document.
class Commands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = openCurrentTestDocument();
        for (int i = 0; i < 3; ++i) {
            items[i] = makeTestItem(document, 10 * (i + 1));
            initial[i] = items[i]->value;
        }
    }
    void TearDown() override
    {
        // A sequence left open here would collect the commands of the next test instead of letting
        // them reach its undo manager.
        ASSERT_TRUE(VRNCommandProcessor::sharedProcessor()->sequenceStack().isEmpty());
        // Whatever a test recorded, the document goes with its last owner.
        closeTestDocument(document);
    }

    // Creates the command through the entry, so it is aimed at the current document, then gives it
    // one item and the value to write. The command keeps a plain pointer to steps, so it must not
    // run a step after the fixture is gone.
    std::shared_ptr<SetValueCmd> makeSet(int index, int value)
    {
        auto command = VRNAppKit::createCommand<SetValueCmd>();
        command->prepare(items[index], value);
        command->stepLog = &steps;
        return command;
    }
    QList<int> values() const { return {items[0]->value, items[1]->value, items[2]->value}; }
    // Lets the run loop close the undo group of this turn.
    static void endEvent() { testsupport::spinEventLoop(); }

    std::shared_ptr<TestDocument> document;
    std::shared_ptr<TestItem> items[3];
    // The items' values before a test changes them, which is what a complete undo has to bring
    // back.
    int initial[3];
    // Shared by the commands from makeSet, so it shows their order across commands. Tests clear it
    // when only the later steps matter.
    QStringList steps;
};

using testsupport::LogCapture;

} // namespace

// The hook log holds the state numbers. Do ends in 2, undo passes through 3 to 4 and redo through
// 5 to 6, which gives did2, will3, did4, will5, did6. Each of the three completed steps also
// notifies once.
TEST_F(Commands, StepsMoveThroughTheStatesAndCallTheHooks)
{
    auto command = makeSet(0, 5);
    platform::Error error;
    ASSERT_TRUE(command->doImmediate(&error));
    EXPECT_EQ(command->commandState(), VRNCommandStateDone);
    ASSERT_TRUE(command->undoImmediate(&error));
    EXPECT_EQ(command->commandState(), VRNCommandStateUndone);
    ASSERT_TRUE(command->redoImmediate(&error));
    EXPECT_EQ(command->commandState(), VRNCommandStateRedone);
    // The initial state is doing, so the first step calls no will-hook.
    EXPECT_EQ(command->hookLog, QStringList({"did2", "will3", "did4", "will5", "did6"}));
    EXPECT_EQ(command->notifyCount, 3);

    // Live-updated calls neither hook; setting the same state again none.
    command->hookLog.clear();
    command->setCommandState(VRNCommandStateLiveUpdated);
    command->setCommandState(VRNCommandStateLiveUpdated);
    EXPECT_TRUE(command->hookLog.isEmpty());
}

// A failed step leaves the command in the state it entered for that step: doing after a failed do,
// undoing after a failed undo. A failed do can be tried again on the same command. The count of 1
// at the end comes from that second, successful do; neither failure adds to it.
TEST_F(Commands, FailedStepsKeepTheirStateAndDoNotNotify)
{
    auto command = makeSet(0, 5);
    command->failDo = true;
    platform::Error error;
    EXPECT_FALSE(command->doImmediate(&error));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("do failed"));
    EXPECT_EQ(command->commandState(), VRNCommandStateDoing);
    EXPECT_EQ(command->notifyCount, 0);

    command->failDo = false;
    ASSERT_TRUE(command->doImmediate(&error));
    command->failUndo = true;
    EXPECT_FALSE(command->undoImmediate(&error));
    EXPECT_EQ(command->commandState(), VRNCommandStateUndoing);
    EXPECT_EQ(command->notifyCount, 1);
}

// For an inactive command doImmediate and undoImmediate report success without running the step,
// so the state stays at doing and the item keeps 10, yet each call notifies, making 2. The simple
// steps have no such tolerance and assert that the command is active.
TEST_F(Commands, InactiveCommandsSkipTheirStepsButNotify)
{
    auto command = makeSet(0, 5);
    command->setActive(false);
    platform::Error error;
    EXPECT_TRUE(command->doImmediate(&error));
    EXPECT_TRUE(command->undoImmediate(&error));
    EXPECT_EQ(command->commandState(), VRNCommandStateDoing);
    EXPECT_EQ(items[0]->value, initial[0]);
    EXPECT_EQ(command->notifyCount, 2);
    EXPECT_THROW(command->simpleDoImmediate(&error), platform::AssertionFailure);
    EXPECT_THROW(command->simpleUndoImmediate(&error), platform::AssertionFailure);
    EXPECT_THROW(command->simpleRedoImmediate(&error), platform::AssertionFailure);
}

// A simple redo right after do is refused because the command is done, not undone. After the undo
// it is accepted and writes 5 again. All three steps together leave notifyCount at 0.
TEST_F(Commands, SimpleStepsDoNotNotifyAndRedoOnlyFromUndone)
{
    auto command = makeSet(0, 5);
    platform::Error error;
    ASSERT_TRUE(command->simpleDoImmediate(&error));
    EXPECT_THROW(command->simpleRedoImmediate(&error), platform::AssertionFailure);
    ASSERT_TRUE(command->simpleUndoImmediate(&error));
    ASSERT_TRUE(command->simpleRedoImmediate(&error));
    EXPECT_EQ(items[0]->value, 5);
    EXPECT_EQ(command->notifyCount, 0);
}

// A command that does not override do fails with an exception rather than an error return, so such
// a mistake cannot pass for an ordinary failed command.
TEST_F(Commands, BaseClassStepsAreAbstract)
{
    auto bare = platform::create<BareCmd>();
    platform::Error error;
    EXPECT_THROW(bare->doImmediate(&error), platform::Exception);
    try {
        bare->doImmediateForLiveUpdate(&error);
        FAIL() << "live update of a command without it";
    } catch (const platform::AssertionFailure &failure) {
        EXPECT_EQ(failure.reason(), QStringLiteral("This command does not suport live update."));
    }
}

TEST_F(Commands, NameTargetAndDirectChanges)
{
    auto bare = platform::create<BareCmd>();
    EXPECT_EQ(bare->name(), QStringLiteral("Missing command name."));
    // A null name is stored as an empty one. It therefore counts as a name that was set, and the
    // default text does not come back.
    bare->setName(QString());
    EXPECT_TRUE(bare->name().isEmpty());
    EXPECT_FALSE(bare->name().isNull());

    // Without items and target, nothing to aim at.
    platform::Error error;
    EXPECT_FALSE(bare->verifyArguments(&error));
    // The last item's command manager.
    auto other = platform::create<TestDocument>();
    // Puts the last item in a different document from the first, so the check on target() can tell
    // which of the two decides. The item holds the document weakly, so the local variable has to
    // keep it alive.
    items[2]->document = other;
    bare->setItems({items[0], items[2]});
    EXPECT_EQ(bare->target(), other);
    EXPECT_TRUE(bare->verifyArguments(&error));

    auto command = makeSet(0, 5);
    EXPECT_FALSE(command->hasFinishedDirectChanges());
    ASSERT_TRUE(command->doImmediate(&error));
    EXPECT_TRUE(command->hasFinishedDirectChanges());
    // Once the command has been done, its target can no longer be replaced. The undo that follows
    // clears the finished mark again.
    EXPECT_THROW(command->setTarget(nullptr), platform::AssertionFailure);
    ASSERT_TRUE(command->undoImmediate(&error));
    EXPECT_FALSE(command->hasFinishedDirectChanges());

    LogCapture log;
    // The undo has cleared the mark, so the first call sets it without a word and only the second
    // one logs the warning. A repeated call does no more harm than that: the mark stays set.
    command->finishedDirectChanges();
    command->finishedDirectChanges();
    EXPECT_EQ(log.lines(), QStringList({"Warning: VRNCommand -finishedDirectChanges called too "
                                        "many times."}));
    EXPECT_TRUE(command->hasFinishedDirectChanges());
}

// The endEvent between the two commands makes them two undo steps; in a single turn of the event
// loop they would share one group. Undo takes back 2 before 1 and redo goes forward again from 1
// to 2. The second round of undo shows that redone commands are still registered for undo.
TEST_F(Commands, DoUndoRedoThroughTheUndoManagerGiveIdenticalStates)
{
    const QList<int> before = values();
    platform::Error error;
    ASSERT_TRUE(VRNAppKit::processCommand(makeSet(0, 1), &error));
    endEvent();
    ASSERT_TRUE(VRNAppKit::processCommand(makeSet(1, 2), &error));
    endEvent();
    const QList<int> after = values();
    EXPECT_EQ(after, QList<int>({1, 2, initial[2]}));
    auto undo = document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Set Value"));
    ASSERT_EQ(undo->undoCount(), 2);

    undo->undo();
    EXPECT_EQ(values(), QList<int>({1, initial[1], initial[2]}));
    undo->undo();
    EXPECT_EQ(values(), before);
    undo->redo();
    undo->redo();
    EXPECT_EQ(values(), after);
    undo->undo();
    undo->undo();
    EXPECT_EQ(values(), before);
    EXPECT_EQ(steps, QStringList({"do 1", "do 2", "undo 2", "undo 1", "redo 1", "redo 2", "undo 2",
                                  "undo 1"}));
}

// The change itself is made and stays at 7. Only the recording is left out, and with it the action
// name, so the undo menu has nothing to offer for this command.
TEST_F(Commands, NotUndoableCommandsAreDoneButNeitherRecordedNorNamed)
{
    platform::Error error;
    auto command = makeSet(0, 7);
    command->setUndoability(VRNCommandNotUndoable);
    ASSERT_TRUE(VRNAppKit::processCommand(command, &error));
    endEvent();
    EXPECT_EQ(items[0]->value, 7);
    EXPECT_EQ(document->undoManager()->undoCount(), 0);
    EXPECT_TRUE(document->undoManager()->undoActionName().isEmpty());
}

// The do returns false before it writes, so there is no change to take back. An undo step recorded
// here would undo something that never happened.
TEST_F(Commands, FailingCommandsAreNotRecorded)
{
    platform::Error error;
    auto command = makeSet(0, 7);
    command->failDo = true;
    EXPECT_FALSE(VRNAppKit::processCommand(command, &error));
    endEvent();
    EXPECT_EQ(document->undoManager()->undoCount(), 0);
    EXPECT_FALSE(error.isNull());
}

TEST_F(Commands, SequencesAreOneUndoStepUndoneInReverseOrder)
{
    platform::Error error;
    const QList<int> before = values();
    ASSERT_TRUE(VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &, platform::Error *e) {
            for (int i = 0; i < 3; ++i) {
                auto command = makeSet(i, 100 + i);
                if (!VRNAppKit::processCommand(command, e))
                    return false;
                // Done at once, recorded nowhere yet.
                EXPECT_EQ(command->commandState(), VRNCommandStateDone);
            }
            EXPECT_EQ(document->undoManager()->undoCount(), 0);
            return true;
        },
        &error));
    endEvent();
    const QList<int> after = values();
    EXPECT_EQ(after, QList<int>({100, 101, 102}));
    auto undo = document->undoManager();
    ASSERT_EQ(undo->undoCount(), 1);
    // Named after its first command.
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Set Value"));
    steps.clear();
    undo->undo();
    EXPECT_EQ(values(), before);
    EXPECT_EQ(steps, QStringList({"undo 102", "undo 101", "undo 100"}));
    undo->redo();
    EXPECT_EQ(values(), after);
    // The first three entries are the undo lines checked above, so mid(3) leaves those of redo,
    // which follow the order of do.
    EXPECT_EQ(steps.mid(3), QStringList({"redo 100", "redo 101", "redo 102"}));
}

// Ending the inner sequence adds it to the outer one as a single command. Undo walks the outer
// sequence backwards and enters the inner one on the way, so the log reads 3, 2 and then 1, as if
// there had been no nesting.
TEST_F(Commands, NestedSequencesBecomeOneStep)
{
    platform::Error error;
    auto outer = VRNAppKit::beginCommandSequence();
    ASSERT_TRUE(VRNAppKit::processCommand(makeSet(0, 1), &error));
    auto inner = VRNAppKit::beginCommandSequence();
    ASSERT_TRUE(VRNAppKit::processCommand(makeSet(1, 2), &error));
    ASSERT_TRUE(VRNAppKit::processCommand(makeSet(2, 3), &error));
    ASSERT_TRUE(VRNAppKit::endCommandSequence(inner, &error));
    // Two entries, not three: the first command and the inner sequence that holds the other two.
    ASSERT_EQ(outer->count(), 2u);
    EXPECT_EQ(outer->commands().last(), inner);
    ASSERT_TRUE(VRNAppKit::endCommandSequence(outer, &error));
    endEvent();
    auto undo = document->undoManager();
    ASSERT_EQ(undo->undoCount(), 1);
    steps.clear();
    undo->undo();
    EXPECT_EQ(values(), QList<int>({initial[0], initial[1], initial[2]}));
    EXPECT_EQ(steps, QStringList({"undo 3", "undo 2", "undo 1"}));
}

TEST_F(Commands, EmptyAndFailingSequences)
{
    platform::Error error;
    auto empty = VRNAppKit::beginCommandSequence();
    // Ending an empty sequence succeeds, but it records nothing, so the user gets no undo step
    // without effect.
    EXPECT_TRUE(VRNAppKit::endCommandSequence(empty, &error));
    endEvent();
    EXPECT_EQ(document->undoManager()->undoCount(), 0);

    // Anything but a sequence cannot be ended.
    EXPECT_FALSE(VRNAppKit::endCommandSequence(makeSet(0, 1), &error));

    auto sequence = VRNAppKit::beginCommandSequence();
    ASSERT_TRUE(VRNAppKit::processCommand(makeSet(0, 1), &error));
    auto failing = makeSet(1, 2);
    failing->failDo = true;
    EXPECT_FALSE(VRNAppKit::processCommand(failing, &error));
    // The failed command was not added, so the sequence holds just the first one. The sequence
    // stays open after the failure, and the caller decides whether to end or abort it.
    ASSERT_EQ(sequence->count(), 1u);
    EXPECT_EQ(items[0]->value, 1);
    // A failed command must also leave the processor's stack, or later commands would appear to be
    // running inside it.
    EXPECT_TRUE(VRNCommandProcessor::sharedProcessor()->commandStack().isEmpty());
    // Abort undoes what the sequence holds, so the first item goes from 1 back to 10.
    ASSERT_TRUE(VRNAppKit::abortCommandSequence(sequence, &error));
    EXPECT_EQ(values(), QList<int>({initial[0], initial[1], initial[2]}));

    // A block that fails aborts its sequence and hands back its error.
    platform::Error blockError;
    EXPECT_FALSE(VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &, platform::Error *e) {
            // This command succeeds and sets the third item to 9. The failing block then causes
            // the abort that restores 30, and the abort must not replace the error the block has
            // set.
            EXPECT_TRUE(VRNAppKit::processCommand(makeSet(2, 9), e));
            platform::setError(e, testError(QStringLiteral("block failed")));
            return false;
        },
        &blockError));
    EXPECT_EQ(blockError.localizedDescription(), QStringLiteral("block failed"));
    EXPECT_EQ(items[2]->value, initial[2]);
    endEvent();
    EXPECT_EQ(document->undoManager()->undoCount(), 0);
}

// The block fails, so its sequence is aborted, but the abort has to undo a command whose undo
// fails as well. The sequence must come off the stack all the same. If it stayed, the next command
// would be collected in it and the undo count would be 0 instead of 1.
TEST_F(Commands, ABlockWhoseSequenceCannotBeAbortedLeavesNoSequenceOpen)
{
    platform::Error error;
    EXPECT_FALSE(VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &, platform::Error *e) {
            auto stubborn = makeSet(0, 5);
            stubborn->failUndo = true;
            EXPECT_TRUE(VRNAppKit::processCommand(stubborn, e));
            return false;
        },
        &error));
    EXPECT_TRUE(VRNCommandProcessor::sharedProcessor()->sequenceStack().isEmpty());
    // Later commands are recorded again.
    ASSERT_TRUE(VRNAppKit::processCommand(makeSet(1, 6), &error));
    endEvent();
    EXPECT_EQ(document->undoManager()->undoCount(), 1);
}

// The sequence is built by hand from commands already done, and the middle one is marked not
// undoable afterwards. Undo walks back from 52 to 50 and passes over 51, so the second item keeps
// 51 while its neighbours return to 10 and 30. Redo has to pass over the same command, or its log
// would show three lines instead of two.
TEST_F(Commands, SequenceUndoSkipsCommandsThatAreNotUndoable)
{
    auto sequence = platform::create<VRNCommandSequence>();
    QList<std::shared_ptr<SetValueCmd>> commands;
    platform::Error error;
    for (int i = 0; i < 3; ++i) {
        auto command = makeSet(i, 50 + i);
        ASSERT_TRUE(command->doImmediate(&error));
        sequence->addCommand(command);
        commands.append(command);
    }
    commands[1]->setUndoability(VRNCommandNotUndoable);
    steps.clear();
    ASSERT_TRUE(sequence->undoImmediate(&error));
    EXPECT_EQ(steps, QStringList({"undo 52", "undo 50"}));
    EXPECT_EQ(values(), QList<int>({initial[0], 51, initial[2]}));
    // Redo leaves it as undo did, instead of making its change again.
    ASSERT_TRUE(sequence->redoImmediate(&error));
    EXPECT_EQ(steps.mid(2), QStringList({"redo 50", "redo 52"}));
    EXPECT_EQ(values(), QList<int>({50, 51, 52}));
}

// Undo starts at the last command, so the third item is back at 30 when the middle one fails. The
// first command is then not reached and its item keeps 50. The sequence does not redo what it had
// already undone.
TEST_F(Commands, SequenceUndoStopsAtTheFirstFailure)
{
    auto sequence = platform::create<VRNCommandSequence>();
    platform::Error error;
    for (int i = 0; i < 3; ++i) {
        auto command = makeSet(i, 50 + i);
        ASSERT_TRUE(command->doImmediate(&error));
        command->failUndo = i == 1;
        sequence->addCommand(command);
    }
    EXPECT_FALSE(sequence->undoImmediate(&error));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("undo failed"));
    EXPECT_EQ(values(), QList<int>({50, 51, initial[2]}));
}

// A command that sets its own error has that error passed on. One that returns false without an
// error gets a general message naming the step, the command and its class, so a caller does not
// end up with an empty error.
TEST_F(Commands, SequenceStepsThatFailSayWhatFailed)
{
    struct Case
    {
        bool undoFails;
        bool silently;
        QString expected;
    };
    const QList<Case> cases{
        {true, false, QStringLiteral("undo failed")},
        {true, true, QStringLiteral("Could not undo \u201cSet Value\u201d (SetValueCmd).")},
        {false, false, QStringLiteral("redo failed")},
        {false, true, QStringLiteral("Could not redo \u201cSet Value\u201d (SetValueCmd).")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        auto sequence = platform::create<VRNCommandSequence>();
        platform::Error error;
        QList<std::shared_ptr<SetValueCmd>> commands;
        for (int i = 0; i < 2; ++i) {
            auto command = makeSet(i, 70 + i);
            ASSERT_TRUE(command->doImmediate(&error));
            sequence->addCommand(command);
            commands.append(command);
        }
        // The first command is the last to be undone and the first to be redone, so the failure
        // comes at the end of the undo walk but at the start of the redo walk.
        commands[0]->failSilently = c.silently;
        if (c.undoFails) {
            commands[0]->failUndo = true;
        } else {
            // Redo needs a sequence that has been undone, so this undo must succeed before the
            // redo can be made to fail.
            ASSERT_TRUE(sequence->undoImmediate(&error));
            commands[0]->failRedo = true;
        }
        const bool done =
            c.undoFails ? sequence->undoImmediate(&error) : sequence->redoImmediate(&error);
        EXPECT_FALSE(done);
        EXPECT_EQ(error.localizedDescription(), c.expected);
    }

    // Undone through the undo manager, a silent failure is presented with
    // the same kind of error instead of an empty one.
    LogCapture log;
    platform::Error error;
    auto command = makeSet(0, 90);
    ASSERT_TRUE(VRNAppKit::processCommand(command, &error));
    endEvent();
    command->failUndo = true;
    command->failSilently = true;
    // The undo manager's undo has no error argument for the failure to go into. The fixture
    // installs no presentError hook, so the presented error appears in the log.
    document->undoManager()->undo();
    EXPECT_EQ(log.lines(),
              QStringList({QStringLiteral("Could not undo \u201cSet Value\u201d (SetValueCmd).")}));
}

// Covers a document closed while its undo manager still holds commands. These commands refer to
// the document and its items, so a strong cycle among them would keep the document alive and make
// closeTestDocument fail.
TEST_F(Commands, AClosedDocumentIsFreedWithItsCommands)
{
    platform::Error error;
    ASSERT_TRUE(VRNAppKit::processCommand(makeSet(0, 1), &error));
    endEvent();
    ASSERT_TRUE(VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &, platform::Error *e) {
            return VRNAppKit::processCommand(makeSet(1, 2), e) &&
                   VRNAppKit::processCommand(makeSet(2, 3), e);
        },
        &error));
    endEvent();
    auto undo = document->undoManager();
    undo->undo();
    undo->undo();
    undo->redo();
    // Both steps were undone and one was redone, which leaves one on each stack.
    ASSERT_EQ(undo->undoCount(), 1);
    ASSERT_EQ(undo->redoCount(), 1);

    // The recorded commands live as long as the undo stack, no longer.
    auto kept = makeSet(0, 4);
    const std::weak_ptr<VRNCommand> command = kept;
    ASSERT_TRUE(VRNAppKit::processCommand(kept, &error));
    endEvent();
    // With the test's own reference gone, only the recorded undo step can keep the command alive.
    kept.reset();
    ASSERT_FALSE(command.expired());

    const std::weak_ptr<platform::UndoManager> closedUndo = undo;
    // This local reference must go as well, or the undo manager would outlive the document and
    // closedUndo would not expire.
    undo.reset();
    closeTestDocument(document);
    EXPECT_TRUE(closedUndo.expired());
    EXPECT_TRUE(command.expired());
    // The items outlive the document and keep their values.
    EXPECT_EQ(values(), QList<int>({4, initial[1], initial[2]}));
}

// A sequence without a name of its own takes the name of its first command, even when a later one
// is named differently: "Set Value" wins over "Other". An empty name counts as none here, unlike
// for a plain command. The target also comes from the commands, so it is null until one is added.
TEST_F(Commands, SequenceNamesAndTargets)
{
    struct Case
    {
        const char *what;
        const platform::Class *cls;
        QString ownName; // null: keep the default
        QString expected;
    } cases[] = {
        {"default name", &VRNCommandSequence::staticClass(), QString(), "Set Value"},
        {"empty name", &VRNCommandSequence::staticClass(), "", "Set Value"},
        {"compound default", &VRNCompoundCommandSequence::staticClass(), QString(), "Set Value"},
        {"own name", &VRNCommandSequence::staticClass(), "Align", "Align"},
    };
    for (const Case &c : cases) {
        auto sequence = std::static_pointer_cast<VRNCommandSequence>(c.cls->createInstance());
        // An empty string literal gives a QString that is empty but not null. This keeps the
        // "empty name" case, which calls setName, apart from the default cases, which do not.
        if (!c.ownName.isNull())
            sequence->setName(c.ownName);
        EXPECT_EQ(sequence->target(), nullptr) << c.what;
        auto first = makeSet(0, 1);
        sequence->prependCommand(first);
        auto second = makeSet(1, 2);
        second->setName(QStringLiteral("Other"));
        sequence->addCommand(second);
        EXPECT_EQ(sequence->name(), c.expected) << c.what;
        EXPECT_EQ(sequence->target(), document) << c.what;
    }
    EXPECT_EQ(platform::create<VRNCompoundCommandSequence>()->name(),
              QStringLiteral("Missing compound sequence command name."));
    EXPECT_EQ(platform::create<VRNCommandSequence>()->name(),
              QStringLiteral("Missing Command Sequence Name."));
    // A missing command is refused, not kept to crash the undo walk.
    EXPECT_THROW(platform::create<VRNCommandSequence>()->addCommand(nullptr),
                 platform::AssertionFailure);
}

// Each pass calls SetUp and TearDown itself, so it has its own document and undo stack. The
// framework's TearDown then runs once more with a null document, which closeTestDocument accepts
// because an empty weak pointer counts as expired.
TEST_F(Commands, FollowUpCommandsAreRecordedInTheOrderOfTheirChanges)
{
    for (bool finishFirst : {false, true}) {
        SCOPED_TRACE(finishFirst ? "direct changes finished first" : "direct changes not marked");
        SetUp();
        platform::Error error;
        auto parent = makeSet(0, 1);
        parent->finishBeforeFollowUps = finishFirst;
        parent->followUps = {makeSet(1, 2)};
        ASSERT_TRUE(VRNAppKit::processCommand(parent, &error));
        endEvent();
        auto undo = document->undoManager();
        // The follow-up is processed inside the parent's do, in the same turn of the event loop,
        // so both belong to one undo step.
        ASSERT_EQ(undo->undoCount(), 1);
        steps.clear();
        undo->undo();
        EXPECT_EQ(values(), QList<int>({initial[0], initial[1], initial[2]}));
        // Undo runs the group's actions last-registered first.
        EXPECT_EQ(steps, finishFirst ? QStringList({"undo 2", "undo 1"})
                                     : QStringList({"undo 1", "undo 2"}));
        TearDown();
    }
}

// The mark decides the order inside a sequence just as it does in the undo manager. The parent
// stands before its follow-up if it finished its direct changes first, and after it otherwise.
TEST_F(Commands, FollowUpsInsideASequenceLandInTheOrderOfTheirChanges)
{
    for (bool finishFirst : {false, true}) {
        SetUp();
        platform::Error error;
        auto parent = makeSet(0, 1);
        parent->finishBeforeFollowUps = finishFirst;
        auto child = makeSet(1, 2);
        parent->followUps = {child};
        auto sequence = VRNAppKit::beginCommandSequence();
        ASSERT_TRUE(VRNAppKit::processCommand(parent, &error));
        const QList<VRNCommandPtr> expected =
            finishFirst ? QList<VRNCommandPtr>{parent, child} : QList<VRNCommandPtr>{child, parent};
        EXPECT_EQ(sequence->commands(), expected);
        ASSERT_TRUE(VRNAppKit::endCommandSequence(sequence, &error));
        TearDown();
    }
}

// Each live update is undone before the next, so the item is back at 10 whenever doLiveUpdate
// saves oldValue. Without that undo the second pass would save 11, and undoing the drag would not
// return to its start. The passes write 11 to 15.
TEST_F(Commands, ADragOfLiveUpdatesIsOneUndoStep)
{
    auto command = makeSet(0, 0);
    platform::Error error;
    for (int step = 1; step <= 5; ++step) {
        if (step > 1) {
            ASSERT_TRUE(VRNAppKit::undoCommandWithLiveUpdate(command, &error));
        }
        command->newValue = initial[0] + step;
        ASSERT_TRUE(VRNAppKit::executeCommandWithLiveUpdate(command, &error));
        EXPECT_EQ(command->commandState(), VRNCommandStateLiveUpdated);
        EXPECT_EQ(items[0]->value, initial[0] + step);
        endEvent();
    }
    // Five turns of the event loop have passed, yet live updates have left nothing on the undo
    // stack.
    EXPECT_EQ(document->undoManager()->undoCount(), 0);
    // The end of the drag: take back the last live update, then process.
    ASSERT_TRUE(VRNAppKit::undoCommandWithLiveUpdate(command, &error));
    // Processing runs the normal do, which reads 10 as the old value and writes the last newValue,
    // 15. This is the one step recorded for the drag, so undo goes to 10 and redo to 15.
    ASSERT_TRUE(VRNAppKit::processCommand(command, &error));
    endEvent();
    EXPECT_EQ(command->commandState(), VRNCommandStateDone);
    auto undo = document->undoManager();
    ASSERT_EQ(undo->undoCount(), 1);
    undo->undo();
    EXPECT_EQ(items[0]->value, initial[0]);
    undo->redo();
    EXPECT_EQ(items[0]->value, initial[0] + 5);
}

// Creation asks for the current document first. It falls back to the application both when there
// is no document and when the document does not manage commands, so a new command still gets a
// target.
TEST_F(Commands, CreatingAimsAtTheDocumentElseTheApplication)
{
    auto app = platform::create<TestDocument>();
    auto plainDocument = platform::create<TestItem>(); // a document that manages no commands
    platform::ObjectPtr current;
    VRNAppKit::CommandEntryHooks hooks;
    hooks.application = [&] { return platform::ObjectPtr(app); };
    hooks.currentDocument = [&] { return current; };
    VRNAppKit::setCommandEntryHooks(hooks);

    current = document;
    EXPECT_EQ(VRNAppKit::createCommand<SetValueCmd>()->target(), document);
    current = nullptr;
    EXPECT_EQ(VRNAppKit::createCommand<SetValueCmd>()->target(), app);
    current = plainDocument;
    EXPECT_EQ(VRNAppKit::createCommand<SetValueCmd>()->target(), app);
    // A class that is not a command is refused when the command is created, before anything could
    // try to run it.
    EXPECT_THROW(VRNAppKit::createCommandOfClass(TestItem::staticClass()),
                 platform::AssertionFailure);
}

// The command is created before the block runs, so the block can prepare it. If the block returns
// false, the command is dropped unprocessed and the block's error goes to the caller. The second
// call takes the same path with a block that succeeds, and the item gets 3.
TEST_F(Commands, APreparationThatFailsProcessesNothing)
{
    platform::Error error;
    VRNCommandPtr made;
    EXPECT_FALSE(VRNAppKit::createAndProcessCommandOfClass(
        SetValueCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *e) {
            made = command;
            platform::setError(e, testError(QStringLiteral("not ready")));
            return false;
        },
        &error));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("not ready"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->commandState(), VRNCommandStateDoing);

    EXPECT_TRUE(VRNAppKit::createAndProcessCommandOfClass(
        SetValueCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *) {
            std::static_pointer_cast<SetValueCmd>(command)->prepare(items[0], 3);
            return true;
        },
        &error));
    EXPECT_EQ(items[0]->value, 3);
}

// The command is made with platform::create, not through the entry, so it has neither target nor
// items. The processor treats this as a failure with a logged warning, while the entry treats it
// as a programming error and asserts.
TEST_F(Commands, CommandsWithoutAManagerFail)
{
    LogCapture log;
    auto command = platform::create<SetValueCmd>();
    // Filled in beforehand to show that the processor returns false without writing to the error.
    // Callers cannot count on finding a reason there in this case.
    platform::Error error = testError(QStringLiteral("untouched"));
    EXPECT_FALSE(VRNCommandProcessor::sharedProcessor()->processCommand(command, &error));
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("untouched"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Warning: No target for command:")));
    EXPECT_FALSE(VRNAppKit::executeCommandWithLiveUpdate(command, &error));
    // The entry refuses such a command outright.
    EXPECT_THROW(VRNAppKit::processCommand(command, &error), platform::AssertionFailure);
    // A target that is no command manager.
    command->setTarget(items[0]);
    EXPECT_THROW(VRNCommandProcessor::sharedProcessor()->processCommand(command, &error),
                 platform::AssertionFailure);
    EXPECT_THROW(document->setTargetDocument(nullptr), platform::AssertionFailure);
}

// Scheduling returns before the command has run, so the caller gets no result to check. A failure
// goes to the presentError hook instead, and only the failing command of the two reaches it.
TEST_F(Commands, ScheduledCommandsRunLaterAndPresentTheirFailure)
{
    QList<platform::Error> presented;
    // Starts from the hooks already installed, so the current document set by the fixture stays in
    // place and only presentError is replaced.
    VRNAppKit::CommandEntryHooks hooks = VRNAppKit::commandEntryHooks();
    hooks.presentError = [&](const platform::Error &e) { presented.append(e); };
    VRNAppKit::setCommandEntryHooks(hooks);

    auto good = makeSet(0, 4);
    auto bad = makeSet(1, 5);
    bad->failDo = true;
    VRNAppKit::scheduleCommand(good);
    VRNAppKit::scheduleCommand(bad);
    // Nothing has run yet, so the item still holds 10. The 4 appears only after the main queue and
    // the event loop have had their turn.
    EXPECT_EQ(items[0]->value, initial[0]);
    platform::OperationQueue::mainQueue().waitUntilAllOperationsAreFinished();
    testsupport::spinEventLoop(10);
    EXPECT_EQ(items[0]->value, 4);
    ASSERT_EQ(presented.size(), 1);
    EXPECT_EQ(presented[0].localizedDescription(), QStringLiteral("do failed"));
}
