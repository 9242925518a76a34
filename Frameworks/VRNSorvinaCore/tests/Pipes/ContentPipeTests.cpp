/*
 * Tests the pipe that links several representations into one ordered chain showing a single
 * content, through inserting, removing, cutting, merging and archiving. A test builds its chain
 * with pipedChain, changes it through the pipe, and then lets expectOneChain compare the member
 * list with the links between neighbours. Where the content went is read as text through the
 * members. The string handler is shared and logs the messages it gets, so tests clear that log
 * right before the step they check.
 */
#include "ContentFixtures.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Error.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

using PipeMembers = QList<KPLContentRepresentationPtr>;

// Returned by reference, so clearing messages through it empties the very log the handler writes
// to.
TestStringContentTypeHandler &pipeStringHandler()
{
    return *KPLObjectTypeHandler::sharedTypeHandler<TestStringContentTypeHandler>();
}

// n representations sharing one string, linked through the pipe.
PipeMembers pipedChain(int n, const QString &text)
{
    PipeMembers members;
    // The first member alone brings the text. The others start with an empty string of their own
    // and show the first one's text once they have joined.
    auto first = KPLContentRepresentation::contentRepresentationOfContent(stringContent(text));
    members << first;
    for (int i = 1; i < n; ++i) {
        auto next = KPLContentRepresentation::contentRepresentationOfContent(stringContent({}));
        // At this point the pipe has i members, so inserting at i appends, and the returned list
        // is in chain order.
        first->contentPipe()->insertContentRepresentation(next, i);
        members << next;
    }
    return members;
}

QString textOf(const KPLContentRepresentationPtr &member)
{
    // Reads through the member, so a piped member gives the text of the whole chain and a removed
    // one gives its own.
    return TestStringContentTypeHandler::stringOfContent(member->content().get());
}

// Every member shows its pipe, and the pipe's members are exactly one chain.
void expectOneChain(const KPLContentPipePtr &pipe, const PipeMembers &expected)
{
    const auto members = pipe->pipedContentRepresentations();
    // A failed assertion leaves this helper but not the test that called it. It also guards the
    // loop below, which relies on the members being the expected ones.
    ASSERT_EQ(members, expected);
    for (qsizetype i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i]->contentPipe(), pipe);
        // The ends matter as much as the middle: the first member must have no predecessor and the
        // last no successor, so a link left over from an earlier chain is caught.
        EXPECT_EQ(members[i]->prevInPipe(), i > 0 ? members[i - 1] : nullptr);
        EXPECT_EQ(members[i]->nextInPipe(), i + 1 < members.size() ? members[i + 1] : nullptr);
    }
}

// An owner of a pipe besides its members: counts how often the pipe tells
// its owners that it changed.
class PipeChangeCounter : public KPLData
{
    PLATFORM_OBJECT(PipeChangeCounter, KPLData)

    int changes = 0;
    void kplDataDidChange(KPLObject *) override { ++changes; }
};

// The classes given to the unarchiver for a chain: the members, their pipe, the content with its
// type, and the transform.
QList<const platform::Class *> pipeArchiveClasses()
{
    return {&KPLContentRepresentation::staticClass(), &KPLContentPipe::staticClass(),
            &KPLContent::staticClass(), &KPLContentType::staticClass(),
            &VRNTransformPrefix::staticClass()};
}

} // namespace

PLATFORM_DEFINE_CLASS(PipeChangeCounter, [](platform::Class &) {})

TEST(ContentPipes, InsertAndRemoveMembers)
{
    const PipeMembers chain = pipedChain(3, QStringLiteral("abc"));
    const auto pipe = chain[0]->contentPipe();
    expectOneChain(pipe, chain);

    // Removing the middle closes the chain over it; the content stays.
    pipeStringHandler().messages.clear();
    // The member is given back its independence: it ends up in a new pipe of its own, with the
    // same type handler but an empty content, while the text stays with the two that remain.
    pipe->removeContentRepresentation(chain[1]);
    expectOneChain(pipe, {chain[0], chain[2]});
    EXPECT_EQ(textOf(chain[2]), QStringLiteral("abc"));
    ASSERT_TRUE(chain[1]->contentPipe());
    EXPECT_NE(chain[1]->contentPipe(), pipe);
    EXPECT_EQ(chain[1]->contentTypeHandler(), &pipeStringHandler());
    EXPECT_EQ(textOf(chain[1]), QString());
    expectOneChain(chain[1]->contentPipe(), {chain[1]});
    // The handler is told the position the member had before the removal.
    EXPECT_EQ(pipeStringHandler().messages.filter(QStringLiteral("willRemove")),
              QStringList{QStringLiteral("willRemove 1")});

    // Back in at index 1; a member again changes nothing and says nothing.
    pipeStringHandler().messages.clear();
    pipe->insertContentRepresentation(chain[1], 1);
    expectOneChain(pipe, chain);
    // The member is already in the pipe, so index 0 does not move it to the front. The single
    // message expected below comes from the first insertion.
    pipe->insertContentRepresentation(chain[1], 0);
    expectOneChain(pipe, chain);
    EXPECT_EQ(pipeStringHandler().messages.filter(QStringLiteral("Piped")),
              QStringList{QStringLiteral("didInsertPiped 1")});

    // At or beyond the count it appends; at 0 it becomes the first.
    auto tail = KPLContentRepresentation::contentRepresentationOfContent(stringContent({}));
    auto head = KPLContentRepresentation::contentRepresentationOfContent(stringContent({}));
    pipe->insertContentRepresentation(tail, 99);
    pipe->insertContentRepresentation(head, 0);
    expectOneChain(pipe, {head, chain[0], chain[1], chain[2], tail});
    // The tail was asked for at 99 and landed at 3, directly after the three members. Putting the
    // head in at 0 then moved it to 4 and chain[0] from 0 to 1.
    EXPECT_EQ(pipe->indexOfPipedContentRepresentation(tail.get()), 4);
    EXPECT_EQ(pipe->indexOfPipedContentRepresentation(chain[0].get()), 1);
}

// Many representations join as one change: linked in their order at the
// place asked for, announced to the handler once and to the owners once.
// Null entries, repeats and members are left out.
TEST(ContentPipes, InsertManyAsOneChange)
{
    // Used as an insertion index, this value means the end of the chain.
    constexpr qint64 append = platform::Range::NotFound;
    struct Case
    {
        qint64 index;
        QList<int> order; // 0, 1: the chain before; 2, 3: the joining ones
        QString announced;
    };
    // The handler is told the places asked for, not the places reached: with 99 the two land at 2
    // and 3 but are announced as 99 and 100. With the append value both entries repeat that value
    // instead of counting up.
    const QList<Case> cases = {
        {0, {2, 3, 0, 1}, QStringLiteral("didInsertPiped 0,1")},
        {1, {0, 2, 3, 1}, QStringLiteral("didInsertPiped 1,2")},
        {2, {0, 1, 2, 3}, QStringLiteral("didInsertPiped 2,3")},
        {99, {0, 1, 2, 3}, QStringLiteral("didInsertPiped 99,100")},
        {append, {0, 1, 2, 3}, QStringLiteral("didInsertPiped %1,%1").arg(append)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        // Entries 0 and 1 are the existing chain, and the loop adds 2 and 3 as the ones to join,
        // so the numbers in a case's order are positions in this list.
        PipeMembers all = pipedChain(2, QStringLiteral("ab"));
        for (int i = 0; i < 2; ++i)
            all << KPLContentRepresentation::contentRepresentationOfContent(stringContent({}));
        const auto pipe = all[0]->contentPipe();
        auto counter = platform::create<PipeChangeCounter>();
        // As an owner the counter is notified when the pipe changes, which makes it possible to
        // tell one combined change from one per member.
        pipe->addOwner(counter);
        pipeStringHandler().messages.clear();

        // Of the five entries two remain: the null, the second all[2] and the existing member
        // all[1] are dropped, and all[2] and all[3] join in that order.
        pipe->insertContentRepresentations({all[2], nullptr, all[3], all[2], all[1]}, c.index);
        PipeMembers expected;
        for (int i : c.order)
            expected << all[i];
        expectOneChain(pipe, expected);
        EXPECT_EQ(textOf(all[2]), QStringLiteral("ab"));
        EXPECT_EQ(pipeStringHandler().messages.filter(QStringLiteral("Piped")),
                  QStringList{c.announced});
        // Two members joined, but the owners hear of one change.
        EXPECT_EQ(counter->changes, 1);

        // Only members: nothing changes and nothing is said.
        pipeStringHandler().messages.clear();
        // all[3] is a member by now, so asking for index 0 must not move it, and with the null
        // left out there is nothing to insert.
        pipe->insertContentRepresentations({all[3], nullptr}, 0);
        expectOneChain(pipe, expected);
        EXPECT_TRUE(pipeStringHandler().messages.filter(QStringLiteral("Piped")).isEmpty());
        EXPECT_EQ(counter->changes, 1);
        // The counter is declared after the pipe and so goes out of scope first; it is taken off
        // the owners while both still exist.
        pipe->removeOwner(counter.get());
    }
}

TEST(ContentPipes, CutAfterAMember)
{
    struct Case
    {
        // Where the content is divided, counted in characters for the string content used here.
        qint64 cutIndex;
        QString left, right;
    };
    // Cutting at 5 leaves "Hello" with the member and gives "World" to those after it. Without an
    // index the content is not divided: the whole text stays in front and the successors start
    // empty.
    const QList<Case> cases = {{5, QStringLiteral("Hello"), QStringLiteral("World")},
                               {platform::Range::NotFound, QStringLiteral("HelloWorld"), {}}};
    for (const Case &c : cases) {
        const PipeMembers chain = pipedChain(3, QStringLiteral("HelloWorld"));
        const auto pipe = chain[0]->contentPipe();
        KPLContentPipePtr predecessor, successor;
        platform::Error error;
        ASSERT_TRUE(pipe->cutPipeAfterContentRepresentation(chain[0], c.cutIndex, &predecessor,
                                                            &successor, &error));
        // The part in front keeps the original pipe object, and the members after the cut get the
        // new one.
        EXPECT_EQ(predecessor, pipe);
        ASSERT_TRUE(successor);
        expectOneChain(pipe, {chain[0]});
        expectOneChain(successor, {chain[1], chain[2]});
        EXPECT_EQ(textOf(chain[0]), c.left);
        EXPECT_EQ(textOf(chain[1]), c.right);
    }

    // After the last member: nothing changes, no successor pipe.
    const PipeMembers chain = pipedChain(2, QStringLiteral("tail"));
    const auto pipe = chain[0]->contentPipe();
    // Starts out non-null, so finding null afterwards proves that the call wrote to it.
    KPLContentPipePtr predecessor, successor = pipe;
    ASSERT_TRUE(pipe->cutPipeAfterContentRepresentation(chain[1], platform::Range::NotFound,
                                                        &predecessor, &successor, nullptr));
    EXPECT_EQ(predecessor, pipe);
    EXPECT_EQ(successor, nullptr);
    expectOneChain(pipe, chain);

    // A content the handler cannot divide there fails before anything moves.
    platform::Error error;
    // The text has 4 characters, so 99 cannot be a place to divide it. The content is tried before
    // the members are separated, which is why chain and text are unchanged after the failure.
    EXPECT_FALSE(pipe->cutPipeAfterContentRepresentation(chain[0], 99, nullptr, nullptr, &error));
    EXPECT_FALSE(error.isNull());
    expectOneChain(pipe, chain);
    EXPECT_EQ(textOf(chain[1]), QStringLiteral("tail"));
}

TEST(ContentPipes, CutBeforeAMemberWithAndWithoutBackPiping)
{
    {
        const PipeMembers chain = pipedChain(3, QStringLiteral("story"));
        const auto pipe = chain[0]->contentPipe();
        KPLContentPipePtr predecessor, successor;
        // Without back piping the content stays in front: chain[0] keeps the story and the
        // original pipe, while the two members behind get a new pipe with empty content.
        ASSERT_TRUE(pipe->cutPipeBeforeContentRepresentation(
            chain[1], platform::Range::NotFound, &predecessor, &successor, false, nullptr));
        EXPECT_EQ(predecessor, pipe);
        EXPECT_EQ(successor, chain[1]->contentPipe());
        expectOneChain(pipe, {chain[0]});
        expectOneChain(successor, {chain[1], chain[2]});
        EXPECT_EQ(textOf(chain[0]), QStringLiteral("story"));
        EXPECT_EQ(textOf(chain[2]), QString());
    }
    {
        // Back piping: the content stays with the member and its successors.
        const PipeMembers chain = pipedChain(3, QStringLiteral("story"));
        const auto pipe = chain[0]->contentPipe();
        KPLContentPipePtr predecessor, successor;
        // With back piping the roles swap: the original pipe goes with the story to chain[1] and
        // chain[2], and the member in front gets a new, empty pipe.
        ASSERT_TRUE(pipe->cutPipeBeforeContentRepresentation(
            chain[1], platform::Range::NotFound, &predecessor, &successor, true, nullptr));
        EXPECT_EQ(successor, pipe);
        EXPECT_EQ(predecessor, chain[0]->contentPipe());
        expectOneChain(pipe, {chain[1], chain[2]});
        expectOneChain(predecessor, {chain[0]});
        EXPECT_EQ(textOf(chain[1]), QStringLiteral("story"));
        EXPECT_EQ(textOf(chain[0]), QString());
    }
    {
        // Before the first member: nothing to cut.
        const PipeMembers chain = pipedChain(2, QStringLiteral("x"));
        const auto pipe = chain[0]->contentPipe();
        KPLContentPipePtr predecessor, successor;
        // Nothing lies before the first member, so the call succeeds without a cut and reports the
        // same pipe on both sides.
        ASSERT_TRUE(pipe->cutPipeBeforeContentRepresentation(chain[0], 0, &predecessor, &successor,
                                                             false, nullptr));
        EXPECT_EQ(predecessor, pipe);
        EXPECT_EQ(successor, pipe);
        // With back piping the missing front part is reported as null. The variable still held the
        // pipe from the call before, so the null must have been written by this one.
        ASSERT_TRUE(pipe->cutPipeBeforeContentRepresentation(chain[0], 0, &predecessor, &successor,
                                                             true, nullptr));
        EXPECT_EQ(predecessor, nullptr);
        EXPECT_EQ(successor, pipe);
        expectOneChain(pipe, chain);
    }
}

TEST(ContentPipes, MergeAndPipeOneChainIntoAnother)
{
    const PipeMembers a = pipedChain(2, QStringLiteral("first "));
    const PipeMembers b = pipedChain(3, QStringLiteral("second"));
    const auto pipeA = a[0]->contentPipe();
    const auto pipeB = b[0]->contentPipe();
    pipeStringHandler().messages.clear();
    qint64 cutIndex = -1;
    platform::Error error;
    ASSERT_TRUE(pipeA->mergeWithPipe(pipeB, &cutIndex, &error));
    // The seam is the length of the receiving text before the merge: "first " has 6 characters
    // including the space. Cutting there later divides the two texts again.
    EXPECT_EQ(cutIndex, 6);
    expectOneChain(pipeA, {a[0], a[1], b[0], b[1], b[2]});
    EXPECT_EQ(textOf(b[2]), QStringLiteral("first second"));
    // The merged pipe object still exists because the test holds it, but its members have all
    // moved over.
    EXPECT_EQ(pipeB->countOfPipedContentRepresentations(), 0);
    // The joining members are announced in one message with their places in the receiving pipe, 2
    // to 4, behind its own two. The removal below names their old places, 0 to 2, in the pipe they
    // left.
    EXPECT_EQ(pipeStringHandler().messages.filter(QStringLiteral("Pipe")),
              (QStringList{QStringLiteral("didInsertPiped 2,3,4")}));
    EXPECT_EQ(pipeStringHandler().messages.filter(QStringLiteral("willRemove")),
              (QStringList{QStringLiteral("willRemove 0,1,2")}));

    // Piping X's last frame to Y's second: cut after X's last, cut before
    // Y's second, merge. Y's first keeps Y's content.
    const PipeMembers x = pipedChain(2, QStringLiteral("X"));
    const PipeMembers y = pipedChain(3, QStringLiteral("Y"));
    KPLContentPipePtr yTail;
    // There is no member after x[1], so this cut changes nothing and still succeeds. The result
    // pointers may be null when the caller does not need them.
    ASSERT_TRUE(x[1]->contentPipe()->cutPipeAfterContentRepresentation(
        x[1], platform::Range::NotFound, nullptr, nullptr, nullptr));
    // Leaves y[0] alone with "Y". The tail made of y[1] and y[2] has empty content, so the merge
    // below adds members but no text.
    ASSERT_TRUE(y[0]->contentPipe()->cutPipeBeforeContentRepresentation(
        y[1], platform::Range::NotFound, nullptr, &yTail, false, nullptr));
    ASSERT_TRUE(x[0]->contentPipe()->mergeWithPipe(yTail, &cutIndex, nullptr));
    // The seam lies after the single character of "X", and the cut that undoes the merge uses this
    // value.
    EXPECT_EQ(cutIndex, 1);
    expectOneChain(x[0]->contentPipe(), {x[0], x[1], y[1], y[2]});
    expectOneChain(y[0]->contentPipe(), {y[0]});
    EXPECT_EQ(textOf(y[0]), QStringLiteral("Y"));
    EXPECT_EQ(textOf(y[2]), QStringLiteral("X"));
    // Undoing it: the merged pipe is cut after X's last at the seam.
    ASSERT_TRUE(x[0]->contentPipe()->cutPipeAfterContentRepresentation(x[1], cutIndex, nullptr,
                                                                       nullptr, nullptr));
    EXPECT_EQ(textOf(x[0]), QStringLiteral("X"));
    // The undo separates the two frames from X, but does not join them to y[0] again.
    expectOneChain(y[1]->contentPipe(), {y[1], y[2]});

    // A pipe cannot merge with itself or with a pipe of another content.
    EXPECT_FALSE(pipeA->mergeWithPipe(pipeA, nullptr, nullptr));
    auto image =
        KPLContentPipe::contentPipeForContent(imageContent(QImage(4, 4, QImage::Format_RGB32)));
    // An image pipe has another type of content, so the merge is refused and the receiving chain
    // must stay as it was.
    EXPECT_FALSE(pipeA->mergeWithPipe(image, nullptr, &error));
    expectOneChain(pipeA, {a[0], a[1], b[0], b[1], b[2]});
}

TEST(ContentPipes, ArchivedChainThatLoopsBackFails)
{
    const PipeMembers chain = pipedChain(3, QStringLiteral("ring"));
    // Close the ring only while archiving.
    chain[2]->setNextInPipe(chain[0]);
    // Archiving the first member is enough, since the rest of the chain is reached from it; the
    // second half of the test reads back 3 members this way.
    const QByteArray data = platform::KeyedArchiver::archivedData(chain[0]);
    // The ring is opened again because the same chain is archived once more below and must then
    // read back.
    chain[2]->setNextInPipe(nullptr);
    // Empty data would fail to read for a different reason, and the check for the loop would pass
    // without testing it.
    ASSERT_FALSE(data.isEmpty());
    platform::Error error;
    // Reading has to notice the loop and return null with an error, because following the next
    // links of a ring would never reach an end.
    EXPECT_EQ(platform::KeyedUnarchiver::unarchivedObject(data, pipeArchiveClasses(), &error),
              nullptr);
    EXPECT_FALSE(error.isNull());

    // A version-1 pipe's old layout manager attribute does not survive.
    chain[0]->contentPipe()->setAttribute(QStringLiteral("TH:layoutManager"), 1);
    auto decoded = std::dynamic_pointer_cast<KPLContentRepresentation>(
        platform::KeyedUnarchiver::unarchivedObject(platform::KeyedArchiver::archivedData(chain[0]),
                                                    pipeArchiveClasses(), &error));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->contentPipe()->attributes().contains(QStringLiteral("TH:layoutManager")));
    EXPECT_EQ(decoded->contentPipe()->pipedContentRepresentations().size(), 3);
}
