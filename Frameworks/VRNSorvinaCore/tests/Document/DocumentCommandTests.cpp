/*
 * Tests how a document runs commands and hands them to its undo manager. A small command class
 * logs its do, undo and redo calls into a list owned by the test, and that list is compared with
 * the expected order. The order of undo follows registration, not the start of execution, so a
 * command that runs another one decides by the moment it finishes its own changes which of the two
 * is undone first. Failing and non-undoable commands must leave no undo work and no changed action
 * name behind.
 */
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"

#include "Commands/VRNCommand/VRNCommand.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// Writes "do", "undo" and "redo" with its label into a shared log; may fail
// its do step, and may run a follow-up command on its document after (or
// before) finishing its own changes.
class LoggingCmd : public VRNCommand
{
    PLATFORM_OBJECT(LoggingCmd, VRNCommand)

    QStringList *log = nullptr;
    QString label;
    bool failDo = false;
    std::shared_ptr<VRNCommand> followUp;
    bool finishBeforeFollowUp = true;

    bool doCommand(platform::Error *error) override
    {
        if (failDo) {
            // Fails before anything is logged, so a refused command leaves no entry in the log.
            platform::setError(error, platform::Error::withDescription(QStringLiteral("Test"), 1,
                                                                       QStringLiteral("refused")));
            return false;
        }
        *log << QStringLiteral("do ") + label;
        if (followUp) {
            // Finishing first registers this command ahead of the follow-up. Without it,
            // registration waits until doCommand has returned, by which time the follow-up is
            // already registered.
            if (finishBeforeFollowUp)
                finishedDirectChanges();
            // The target must be a command manager, as the document set by loggingCommand is; the
            // cast result is used directly.
            auto *manager = dynamic_cast<VRNCommandManager *>(target().get());
            // The follow-up's outcome becomes this command's own, so its failure fails both.
            return manager->doCommand(followUp, error);
        }
        return true;
    }
    bool undo(platform::Error *) override
    {
        *log << QStringLiteral("undo ") + label;
        return true;
    }
    bool redo(platform::Error *) override
    {
        *log << QStringLiteral("redo ") + label;
        return true;
    }
};

PLATFORM_DEFINE_CLASS(LoggingCmd, [](platform::Class &) {})

std::shared_ptr<LoggingCmd> loggingCommand(const VRNDocumentPtr &document, QStringList &log,
                                           const QString &label)
{
    auto command = platform::create<LoggingCmd>();
    // Only the address is kept, so the list must live for as long as the command may still be
    // done, undone or redone.
    command->log = &log;
    command->label = label;
    // The name is what the undo manager later reports as the action name.
    command->setName(label);
    command->setTarget(document);
    return command;
}

} // namespace

TEST(DocumentCommands, AFollowUpCommandIsRegisteredAfterTheCommandThatFinishedFirst)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    ASSERT_NE(document, nullptr);
    QStringList log;
    auto first = loggingCommand(document, log, QStringLiteral("A"));
    first->followUp = loggingCommand(document, log, QStringLiteral("B"));
    ASSERT_TRUE(TestDomainScope::step(
        document, [&](platform::Error *error) { return document->doCommand(first, error); }));
    EXPECT_EQ(log, (QStringList{QStringLiteral("do A"), QStringLiteral("do B")}));

    // Undo takes the later registration first: B, then A, each once.
    document->undoManager()->undo();
    // The first two entries are the do calls. A single undo gives both lines because the step put
    // both commands into one group.
    EXPECT_EQ(log.mid(2), (QStringList{QStringLiteral("undo B"), QStringLiteral("undo A")}));
    document->undoManager()->redo();
    // Redo replays in the order of registration, A before B, the reverse of the undo above.
    EXPECT_EQ(log.mid(4), (QStringList{QStringLiteral("redo A"), QStringLiteral("redo B")}));
    document->undoManager()->undo();
    EXPECT_EQ(log.mid(6), (QStringList{QStringLiteral("undo B"), QStringLiteral("undo A")}));
    EXPECT_FALSE(document->undoManager()->canUndo());
}

TEST(DocumentCommands, ACommandThatRunsAnotherBeforeFinishingIsRegisteredAfterIt)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    QStringList log;
    auto first = loggingCommand(document, log, QStringLiteral("A"));
    first->followUp = loggingCommand(document, log, QStringLiteral("B"));
    // The do order stays A, B, but B is now registered while A is still running, so A comes second
    // and is undone first.
    first->finishBeforeFollowUp = false;
    ASSERT_TRUE(TestDomainScope::step(
        document, [&](platform::Error *error) { return document->doCommand(first, error); }));
    document->undoManager()->undo();
    EXPECT_EQ(log.mid(2), (QStringList{QStringLiteral("undo A"), QStringLiteral("undo B")}));
}

TEST(DocumentCommands, AFailingCommandLeavesTheStackAndTheUndoManagerAlone)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    QStringList log;
    auto done = loggingCommand(document, log, QStringLiteral("Done"));
    ASSERT_TRUE(TestDomainScope::step(
        document, [&](platform::Error *error) { return document->doCommand(done, error); }));
    auto failing = loggingCommand(document, log, QStringLiteral("Failing"));
    failing->failDo = true;
    platform::Error error;
    // Grouped by hand instead of through a step, so that the refusal can be checked directly and
    // the group still closes after it.
    document->undoManager()->beginUndoGrouping();
    EXPECT_FALSE(document->doCommand(failing, &error));
    document->undoManager()->endUndoGrouping();
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("refused"));
    // The group closed without content and must not cover up the earlier step or its name.
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Done"));
    // The next command is not taken for a follow-up of the failed one.
    auto next = loggingCommand(document, log, QStringLiteral("Next"));
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *stepError) {
        return document->doCommand(next, stepError);
    }));
    // Two undos reach Next and then Done. An entry left by the failed command would use up one of
    // them and "undo Done" would be missing.
    document->undoManager()->undo();
    document->undoManager()->undo();
    EXPECT_EQ(log, (QStringList{QStringLiteral("do Done"), QStringLiteral("do Next"),
                                QStringLiteral("undo Next"), QStringLiteral("undo Done")}));
}

TEST(DocumentCommands, ANonUndoableCommandLeavesNoStepAndKeepsTheActionName)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    QStringList log;
    auto named = loggingCommand(document, log, QStringLiteral("Named"));
    auto silent = loggingCommand(document, log, QStringLiteral("Silent"));
    // It still runs and logs its do call; only the registration for undo is left out.
    silent->setUndoability(VRNCommandNotUndoable);
    auto unnamed = loggingCommand(document, log, QString());
    // In one undo step: the later commands leave the first one's name.
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *error) {
        return document->doCommand(named, error) && document->doCommand(silent, error) &&
               document->doCommand(unnamed, error);
    }));
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Named"));
    document->undoManager()->undo();
    // The three do calls come first, so the undo entries start at index 3. The bare "undo "
    // belongs to the command with the empty label, and Silent has no entry.
    EXPECT_EQ(log.mid(3), (QStringList{QStringLiteral("undo "), QStringLiteral("undo Named")}));
    // The document is its own target and cannot be given another.
    EXPECT_EQ(document->targetDocument(), document.get());
    EXPECT_EQ(document->dataModel(), document->model());
    // Even null is refused, and with an exception, so the document stays its own target.
    EXPECT_THROW(document->setTargetDocument(nullptr), platform::AssertionFailure);
}
