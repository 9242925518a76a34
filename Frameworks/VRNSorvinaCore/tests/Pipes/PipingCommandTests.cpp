/*
 * Runs the content-level piping commands on bare content representations, without frames or pages
 * around them. The helpers piping() and cut() prepare a command, and run() gives it the document
 * as target and executes it as one undo step. chains() renders the resulting pipes as strings,
 * everyPipeIsOneChain() checks the links in both directions, and archiveOf() shows whether an undo
 * restored everything. Fixed cases come first, then a long seeded run of random pipings and cuts
 * that is undone completely.
 */
#include "ContentFixtures.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationInsertIntoPipeCmd.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationRemoveFromPipeCmd.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationsPipingCmd.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/UndoManager.h"
#include "Runtime/Range.h"

#include <gtest/gtest.h>

#include <random>

using namespace coretests;

namespace {

using Frames = QList<KPLContentRepresentationPtr>;

// Representations each with a string of its own, or linked into one chain.
Frames separateStrings(const QStringList &texts)
{
    Frames frames;
    for (const QString &text : texts)
        frames << KPLContentRepresentation::contentRepresentationOfContent(stringContent(text));
    return frames;
}

Frames linkedStrings(int n, const QString &text)
{
    // The first representation carries the whole text and the others join with an empty one. Index
    // i is the length of the pipe at that moment, so each goes to the end. No command is involved,
    // so nothing here is undoable.
    Frames frames = separateStrings({text});
    for (int i = 1; i < n; ++i) {
        auto next = KPLContentRepresentation::contentRepresentationOfContent(stringContent({}));
        frames[0]->contentPipe()->insertContentRepresentation(next, i);
        frames << next;
    }
    return frames;
}

// For a member of a longer chain this is the text of the whole chain, since its members show one
// content.
QString shown(const KPLContentRepresentationPtr &frame)
{
    return TestStringContentTypeHandler::stringOfContent(frame->content().get());
}

bool run(const VRNDocumentPtr &document, const VRNCommandPtr &command,
         platform::Error *error = nullptr)
{
    // The helpers leave the target unset, so it is filled in here before the command is executed.
    command->setTarget(document);
    return TestDomainScope::step(document, [&](platform::Error *stepError) {
        // A refusal comes back as false, and the error is copied out because the step's pointer is
        // only given to this callback.
        const bool done = document->doCommand(command, stepError);
        if (error && stepError)
            *error = *stepError;
        return done;
    });
}

VRNCommandPtr piping(const KPLContentRepresentationPtr &source,
                     const KPLContentRepresentationPtr &destination)
{
    auto command = platform::create<VRNContentRepresentationsPipingCmd>();
    // The result of preparing is not looked at. The tests judge a piping by what run() returns, so
    // a refusal counts the same at either stage.
    command->prepareWithSource(source, destination, nullptr);
    return command;
}

VRNCommandPtr cut(const KPLContentRepresentationPtr &at, bool after, qint64 contentIndex,
                  bool backPiping = false)
{
    // The content index tells where the text is divided; NotFound leaves it whole on one side.
    // backPiping is only passed on when cutting before a representation.
    auto command = platform::create<VRNContentRepresentationCutPipeCmd>();
    if (after)
        command->prepareToCutAfter(at, contentIndex, nullptr, nullptr, nullptr);
    else
        command->prepareToCutBefore(at, contentIndex, nullptr, nullptr, backPiping, nullptr);
    return command;
}

// The frames' pipes in the order given, each the members' texts in chain
// order: "a|b" is one pipe with two members.
QStringList chains(const Frames &frames)
{
    QStringList result;
    // Pipes are told apart by address, so each is listed once, at the place of its first member in
    // the list. Pipes {0, 2} and {1} with the texts "abc" and "" give "0-2=abc" and "1=".
    QSet<const KPLContentPipe *> seen;
    for (const auto &frame : frames) {
        const auto pipe = frame->contentPipe();
        if (!pipe || seen.contains(pipe.get()))
            continue;
        seen.insert(pipe.get());
        // Members are written as positions in the given list, and one that is not in it appears as
        // -1.
        QStringList members;
        for (const auto &member : pipe->pipedContentRepresentations())
            members << QString::number(frames.indexOf(member));
        result << members.join(u'-') + u'=' + shown(frame);
    }
    return result;
}

// Every frame has a pipe, and each pipe's members are one consistent chain.
::testing::AssertionResult everyPipeIsOneChain(const Frames &frames)
{
    for (const auto &frame : frames) {
        const auto pipe = frame->contentPipe();
        if (!pipe)
            return ::testing::AssertionFailure() << "a frame without pipe";
        const auto members = pipe->pipedContentRepresentations();
        // Each member must point back to this pipe and to its exact neighbours, with null before
        // the first and after the last. For three members, the middle one must have member 0
        // before it and member 2 after it.
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (members[i]->contentPipe() != pipe ||
                members[i]->prevInPipe() != (i > 0 ? members[i - 1] : nullptr) ||
                members[i]->nextInPipe() != (i + 1 < members.size() ? members[i + 1] : nullptr))
                return ::testing::AssertionFailure() << "a broken chain";
        }
    }
    return ::testing::AssertionSuccess();
}

QByteArray archiveOf(const Frames &frames)
{
    // The archives are joined in list order, so only results for the same list in the same order
    // can be compared.
    QByteArray all;
    for (const auto &frame : frames)
        all += platform::KeyedArchiver::archivedData(frame);
    return all;
}

} // namespace

TEST(PipingCommands, PipingTheLastFrameOfOneChainToTheSecondOfAnother)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    ASSERT_TRUE(document);
    Frames x = linkedStrings(2, QStringLiteral("X"));
    Frames y = linkedStrings(3, QStringLiteral("Y"));
    // In the joint list x has the numbers 0 and 1 and y has 2, 3 and 4. Piping x[1] to y[1]
    // therefore links 1 to 3, takes 4 along and leaves 2 alone with the text "Y".
    const Frames all = x + y;
    x[1]->setHasAutoPipeDischarge(true);
    y[1]->setHasAutoPipeSupply(true);
    ASSERT_TRUE(run(document, piping(x[1], y[1])));
    EXPECT_EQ(chains(all), (QStringList{QStringLiteral("0-1-3-4=X"), QStringLiteral("2=Y")}));

    document->undoManager()->undo();
    EXPECT_EQ(chains(all), (QStringList{QStringLiteral("0-1=X"), QStringLiteral("2-3-4=Y")}));
    // Undo restores the chains but switches both flags off, although they were on before the
    // command; redo switches them on again.
    EXPECT_FALSE(x[1]->hasAutoPipeDischarge());
    EXPECT_FALSE(y[1]->hasAutoPipeSupply());
    EXPECT_TRUE(everyPipeIsOneChain(all));

    document->undoManager()->redo();
    EXPECT_EQ(chains(all), (QStringList{QStringLiteral("0-1-3-4=X"), QStringLiteral("2=Y")}));
    EXPECT_TRUE(x[1]->hasAutoPipeDischarge());
    EXPECT_TRUE(y[1]->hasAutoPipeSupply());
}

TEST(PipingCommands, PipingJoinsTheTextsAndUndoDividesThemAtTheSeam)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    Frames frames = separateStrings({QStringLiteral("first "), QStringLiteral("second")});
    auto command = piping(frames[0], frames[1]);
    ASSERT_TRUE(run(document, command));
    EXPECT_EQ(chains(frames), QStringList{QStringLiteral("0-1=first second")});
    // "first " has six characters, so the seam lies at index 6. Undo divides "first second" there
    // and each side gets its own text back.
    EXPECT_EQ(static_cast<VRNContentRepresentationsPipingCmd &>(*command).cutIndex(), 6);
    document->undoManager()->undo();
    EXPECT_EQ(chains(frames),
              (QStringList{QStringLiteral("0=first "), QStringLiteral("1=second")}));

    // Piping into its own chain, or to itself, is refused and changes nothing.
    ASSERT_TRUE(run(document, piping(frames[0], frames[1])));
    EXPECT_FALSE(run(document, piping(frames[1], frames[0])));
    EXPECT_FALSE(run(document, piping(frames[0], frames[0])));
    EXPECT_EQ(chains(frames), QStringList{QStringLiteral("0-1=first second")});

    // A string cannot flow into an image: nothing changes.
    auto image = KPLContentRepresentation::contentRepresentationOfContent(
        imageContent(QImage(8, 8, QImage::Format_RGB32)));
    const auto imageContentBefore = image->content();
    platform::Error error;
    EXPECT_FALSE(run(document, piping(frames[1], image), &error));
    EXPECT_EQ(chains(frames), QStringList{QStringLiteral("0-1=first second")});
    EXPECT_EQ(image->content(), imageContentBefore);
    // The image has no pipe, neither before nor after the refusal.
    EXPECT_FALSE(image->contentPipe());
}

TEST(PipingCommands, CutsKeepTheContentAndUndoRejoinsAtTheSeam)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    struct Case
    {
        int at;
        bool after;
        bool backPiping;
        qint64 contentIndex;
        QStringList expected;
    };
    // An index of 2 divides "story" into "st" and "ory", while NotFound keeps it whole, in front
    // or, with backPiping, behind. The last case cuts after the end of the chain: the command
    // succeeds but changes nothing.
    const QList<Case> cases = {
        {0, true, false, platform::Range::NotFound, {"0=story", "1-2="}},
        {0, true, false, 2, {"0=st", "1-2=ory"}},
        {1, false, false, platform::Range::NotFound, {"0=story", "1-2="}},
        {1, false, true, platform::Range::NotFound, {"0=", "1-2=story"}},
        {2, true, false, platform::Range::NotFound, {"0-1-2=story"}},
    };
    for (const Case &c : cases) {
        Frames frames = linkedStrings(3, QStringLiteral("story"));
        // The flags sit on both sides of the link that most cases cut, so the archive comparison
        // also shows whether undoing a cut restores them.
        frames[0]->setHasAutoPipeDischarge(true);
        frames[1]->setHasAutoPipeSupply(true);
        const QByteArray before = archiveOf(frames);
        ASSERT_TRUE(run(document, cut(frames[c.at], c.after, c.contentIndex, c.backPiping)));
        EXPECT_EQ(chains(frames), c.expected) << c.at << c.after << c.backPiping;
        document->undoManager()->undo();
        EXPECT_EQ(chains(frames), QStringList{QStringLiteral("0-1-2=story")});
        EXPECT_EQ(archiveOf(frames), before) << c.at << c.after << c.backPiping;
        document->undoManager()->redo();
        EXPECT_EQ(chains(frames), c.expected);
        // Undone a second time to show that redo has left the command able to revert itself once
        // more.
        document->undoManager()->undo();
        EXPECT_EQ(archiveOf(frames), before);
    }
}

TEST(PipingCommands, MembershipCommandsUndoEachOther)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    Frames frames = linkedStrings(3, QStringLiteral("abc"));
    const auto pipe = frames[0]->contentPipe();
    auto remove = platform::create<VRNContentRepresentationRemoveFromPipeCmd>();
    remove->prepareWithContentRepresentation(frames[1], pipe, document, nullptr);
    // Position and next neighbour are already known once the command is prepared, before it runs.
    EXPECT_EQ(remove->indexIntoPipe(), 1);
    EXPECT_EQ(remove->nextInPipe(), frames[2]);
    ASSERT_TRUE(run(document, remove));
    EXPECT_EQ(chains(frames), (QStringList{QStringLiteral("0-2=abc"), QStringLiteral("1=")}));
    document->undoManager()->undo();
    EXPECT_EQ(chains(frames), QStringList{QStringLiteral("0-1-2=abc")});

    // Inserting a member changes nothing; undoing it takes it out.
    auto insert = platform::create<VRNContentRepresentationInsertIntoPipeCmd>();
    // frames[2] is already the last member of the pipe, so running the command finds it in place.
    insert->prepareWithContentRepresentation(frames[2], pipe, document, nullptr);
    EXPECT_EQ(insert->contentPipeManager(), document);
    ASSERT_TRUE(run(document, insert));
    EXPECT_EQ(chains(frames), QStringList{QStringLiteral("0-1-2=abc")});
    document->undoManager()->undo();
    // Undo takes the member out even though it was there before the command; it leaves with an
    // empty content and redo puts it back at the end.
    EXPECT_EQ(chains(frames), (QStringList{QStringLiteral("0-1=abc"), QStringLiteral("2=")}));
    document->undoManager()->redo();
    EXPECT_EQ(chains(frames), QStringList{QStringLiteral("0-1-2=abc")});
    EXPECT_TRUE(everyPipeIsOneChain(frames));
}

TEST(PipingCommands, ARandomRunKeepsOneChainPerPipeAndUndoesToTheSameArchive)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    Frames frames =
        separateStrings({"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"});
    // No automatic piping at the start: undoing a piping leaves the two
    // flags off (so the link is not made again), and no command here
    // switches a flag on.
    const QByteArray start = archiveOf(frames);
    const QStringList startChains = chains(frames);
    // A fixed seed repeats the same run with the same standard library, so the step number in a
    // failure message can be reached again.
    std::mt19937 random(20261213);
    // Gives a number from 0 to n - 1, so n must be at least 1.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    int done = 0;
    for (int step = 0; step < 200; ++step) {
        const auto &a = frames[pick(frames.size())];
        VRNCommandPtr command;
        // Cuts have two of the three numbers and so come up twice as often as pipings, which keeps
        // the chains from growing into one.
        switch (pick(3)) {
        case 0:
            command = piping(a, frames[pick(frames.size())]);
            break;
        case 1:
        case 2: {
            const qint64 length = shown(a).size();
            // Half of the cuts name no index. The others take one from 0 up to and including the
            // length, so a text of 5 can be divided at 0 to 5, with an empty part at either end.
            const qint64 index = pick(2) ? platform::Range::NotFound : pick(int(length) + 1);
            command = cut(a, pick(2), index, pick(2));
            break;
        }
        }
        // Refusals are expected here, for instance when source and destination are the same, so
        // only commands that ran are counted.
        if (run(document, command))
            ++done;
        ASSERT_TRUE(everyPipeIsOneChain(frames)) << "step " << step;
    }
    // Guards against a run in which nearly everything was refused and the checks proved little.
    EXPECT_GT(done, 50);
    while (document->undoManager()->canUndo())
        document->undoManager()->undo();
    EXPECT_TRUE(everyPipeIsOneChain(frames));
    EXPECT_EQ(chains(frames), startChains);
    EXPECT_EQ(archiveOf(frames), start);
}
