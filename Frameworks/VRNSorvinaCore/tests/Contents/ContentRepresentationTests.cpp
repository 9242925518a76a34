/*
 * Checks how content representations hold their content, directly or through a KPLContentPipe
 * shared by a chain of them. The piped tests build their chain with chainOf and then follow it
 * through content changes, queries, messages, archiving and copying. Plain representations of
 * image contents serve as the counterpart without a pipe. Two more tests cover the proportionality
 * check and the views made from a representation, which must keep following its bounds.
 */
#include "ContentFixtures.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

using Reps = QList<KPLContentRepresentationPtr>;

// n representations of one pipeable content, chained in order.
Reps chainOf(int n, const QString &text = QStringLiteral("chain"))
{
    // The first representation gets its pipe from the content; the others start out empty, take
    // over that same pipe and are then linked in both directions. With n of 1 the loop does not
    // run and the result is a lone head without neighbours.
    Reps reps;
    auto first = KPLContentRepresentation::contentRepresentationOfContent(stringContent(text));
    reps << first;
    for (int i = 1; i < n; ++i) {
        auto next = platform::create<KPLContentRepresentation>();
        next->setContentPipe(first->contentPipe());
        reps.last()->setNextInPipe(next);
        next->setPrevInPipe(reps.last());
        reps << next;
    }
    return reps;
}

// Writes the relayed messages down as text in the order they arrive, so one list comparison checks
// both order and values. Of the new bounds only the width is kept.
class RepresentationMessageRecorder : public platform::Object, public KPLObjectChangePropagation
{
    PLATFORM_OBJECT(RepresentationMessageRecorder, platform::Object)
public:
    QStringList log;
    void kplContentRepresentationContentChanged(KPLObject *, KPLObject *content) override
    {
        // The text is read from the content handed over in the message, so the entry also shows
        // that the content already holds its new text at that moment.
        log << QStringLiteral("contentChanged %1")
                   .arg(TestStringContentTypeHandler::stringOfContent(
                       dynamic_cast<KPLContent *>(content)));
    }
    void kplContentRepresentationContentDidChangeBounds(KPLObject *, KPLObject *,
                                                        const platform::Rect &,
                                                        const platform::Rect &newBounds) override
    {
        log << QStringLiteral("bounds %1").arg(newBounds.width());
    }
};
PLATFORM_DEFINE_CLASS(RepresentationMessageRecorder, [](platform::Class &) {})

} // namespace

TEST(ContentRepresentations, PlainAndPipedData)
{
    auto image = imageContent(QImage(10, 10, QImage::Format_RGB32));
    auto plain = KPLContentRepresentation::contentRepresentationOfContent(image);
    // An image content is not pipeable, so the representation's data is the content itself and the
    // content lists the representation as its owner. The chain below shows the opposite case.
    EXPECT_EQ(plain->data(), image);
    EXPECT_EQ(plain->contentPipe(), nullptr);
    EXPECT_FALSE(plain->isPipeable());
    EXPECT_EQ(image->contentRepresentations(), KPLObjectList{plain});
    EXPECT_TRUE(image->contentPipes().isEmpty());
    // The same content changes nothing; another type is refused.
    plain->setContent(image);
    try {
        // The thrown exception is caught by hand because its name is checked too; FAIL ends the
        // test if nothing is thrown.
        plain->setContent(stringContent(QStringLiteral("x")));
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.name(), QStringLiteral("operation not allowed"));
    }
    EXPECT_EQ(plain->content(), image);

    // A pipeable content goes through a pipe; every member shows a new one.
    const Reps chain = chainOf(3);
    auto pipe = chain[0]->contentPipe();
    ASSERT_TRUE(pipe);
    EXPECT_TRUE(chain[2]->isPipeable());
    // The pipe stands between content and representations: the content knows the one pipe and none
    // of the three members.
    EXPECT_EQ(pipe->content()->contentRepresentations().size(), 0);
    EXPECT_EQ(pipe->content()->contentPipes(), KPLObjectList{pipe});
    auto replacement = stringContent(QStringLiteral("new text"));
    // Set on the middle member on purpose. The new content goes into the shared pipe, so the
    // members before and after it must show it as well, while the pipe object stays the same.
    chain[1]->setContent(replacement);
    for (const auto &member : chain)
        EXPECT_EQ(member->content(), replacement);
    EXPECT_EQ(chain[0]->contentPipe(), pipe);
}

TEST(ContentRepresentations, RefusedDataChanges)
{
    const Reps chain = chainOf(2);
    try {
        // A pipeable representation reaches its content through the pipe, so taking the pipe away
        // is refused with an exception.
        chain[0]->setContentPipe(nullptr);
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.name(), QStringLiteral("operation not alloed"));
    }
    // A pipe of another content type, and a pipe for a plain representation.
    auto imagePipe =
        KPLContentPipe::contentPipeForContent(imageContent(QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_THROW(chain[0]->setContentPipe(imagePipe), platform::Exception);
    auto plain = KPLContentRepresentation::contentRepresentationOfContent(
        imageContent(QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_THROW(plain->setContentPipe(chain[0]->contentPipe()), platform::Exception);
    // A pipe without content is refused and changes nothing.
    auto empty = platform::create<KPLContentPipe>();
    // Unlike the mismatched pipes above, this call returns without an exception, so the test can
    // only look at which pipe is there afterwards.
    chain[0]->setContentPipe(empty);
    EXPECT_NE(chain[0]->contentPipe(), empty);
    // Generic data setting: pipeable contents and other objects fail.
    EXPECT_THROW(chain[0]->setData(stringContent(QStringLiteral("direct"))),
                 platform::AssertionFailure);
    // setData reports a wrong object as an AssertionFailure, whereas setContentPipe and the pipe's
    // setContent throw a platform::Exception.
    EXPECT_THROW(plain->setData(nullptr), platform::AssertionFailure);
    EXPECT_THROW(KPLContentPipe::contentPipeForContent(nullptr)->setContent(nullptr),
                 platform::Exception);
}

TEST(ContentRepresentations, ChainQueries)
{
    const Reps chain = chainOf(5);
    // Both lists run in chain order and leave out the member itself. For the predecessors of
    // member 2 that means 0, 1 and not the order of walking back, 1, 0.
    EXPECT_EQ(chain[2]->predecessors(), (Reps{chain[0], chain[1]}));
    EXPECT_EQ(chain[2]->successors(), (Reps{chain[3], chain[4]}));
    EXPECT_TRUE(chain[0]->predecessors().isEmpty());
    EXPECT_TRUE(chain[4]->successors().isEmpty());
    EXPECT_EQ(chain[3]->firstOfPipe(), chain[0].get());
    EXPECT_EQ(chain[1]->lastOfPipe(), chain[4].get());
    // The relation reaches across members in between: 4 counts as a successor of 1 although 2 and
    // 3 stand between them.
    EXPECT_TRUE(chain[4]->isPipedSuccessorOf(chain[1].get()));
    EXPECT_FALSE(chain[1]->isPipedSuccessorOf(chain[4].get()));
    EXPECT_TRUE(chain[1]->isPipedPredecessorOf(chain[4].get()));
    EXPECT_EQ(chain[3]->indexInPipe(), 3);
    // Back piping and ring piping are not allowed; piping to another pipe is.
    EXPECT_FALSE(chain[2]->allowsBeingPipedTo(chain[2].get()));
    // Member 0 already leads to member 4 over its next links, so piping the tail to the head would
    // close a ring.
    EXPECT_FALSE(chain[4]->allowsBeingPipedTo(chain[0].get()));
    const Reps other = chainOf(1);
    EXPECT_TRUE(chain[4]->allowsBeingPipedTo(other[0].get()));

    // The pipe lists its members in chain order, whatever the owner order.
    auto pipe = chain[0]->contentPipe();
    EXPECT_EQ(pipe->countOfPipedContentRepresentations(), 5);
    EXPECT_EQ(pipe->pipedContentRepresentations(), chain);
    EXPECT_EQ(pipe->firstContentRepresentationInPipe(), chain[0]);
    EXPECT_EQ(pipe->lastContentRepresentationInPipe(), chain[4]);
    // A representation from another pipe gives NotFound rather than an index.
    EXPECT_EQ(pipe->indexOfPipedContentRepresentation(other[0].get()), platform::Range::NotFound);
    auto &handler = *KPLObjectTypeHandler::sharedTypeHandler<TestStringContentTypeHandler>();
    // The flags add up from the neighbours a member has: the head has only a successor and gives
    // 2, the tail has only a predecessor and gives 1, and a middle member has both and gives 2 + 1
    // = 3.
    EXPECT_EQ(handler.flagsOfPipeableContentRepresentation(chain[0].get()), 2u);
    EXPECT_EQ(handler.flagsOfPipeableContentRepresentation(chain[2].get()), 3u);
    EXPECT_EQ(handler.flagsOfPipeableContentRepresentation(chain[4].get()), 1u);
}

TEST(ContentRepresentations, ChainsDoNotKeepThemselvesAlive)
{
    // The weak pointers outlast the block, while the list inside it holds the test's only strong
    // references. If the next and prev links both owned their targets, neighbours would keep each
    // other alive and the pointers would not expire.
    std::weak_ptr<KPLContentRepresentation> first, last;
    {
        const Reps chain = chainOf(3);
        first = chain[0];
        last = chain[2];
    }
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(last.expired());
}

TEST(ContentRepresentations, ProportionalityTruncatesInSinglePrecision)
{
    // 100 x 50 pixels at 72 dpi: 100 x 50 points.
    auto representation = KPLContentRepresentation::contentRepresentationOfContent(
        imageContent(QImage(100, 50, QImage::Format_RGB32)));
    struct Case
    {
        double height;
        bool proportional;
    };
    // At a width of 200 the image is scaled by 200 / 100 = 2, so the matching height is 50 x 2 =
    // 100. A height of 100.9 still counts, as its fraction is cut off, and 101 is the first whole
    // number that does not.
    for (const Case &c : {Case{100, true}, Case{100.9, true}, Case{101, false}}) {
        representation->setBounds({0, 0, 200, c.height}, KPLTransformMode::Keep);
        EXPECT_EQ(representation->pathBounds(), platform::Rect(0, 0, 200, c.height));
        EXPECT_EQ(representation->isProportional(), c.proportional) << c.height;
    }
    // Text content is the counterpart: its representation does not count as proportional even with
    // untouched bounds.
    EXPECT_FALSE(KPLContentRepresentation::contentRepresentationOfContent(
                     stringContent(QStringLiteral("text")))
                     ->isProportional());
}

TEST(ContentRepresentations, RelaysTheContentsMessages)
{
    const Reps chain = chainOf(2, QStringLiteral("one"));
    auto recorder = platform::create<RepresentationMessageRecorder>();
    // The recorder listens to the second member while the text is changed through the first one's
    // content, so the messages must reach a member that was not touched itself.
    chain[1]->addDelegate(recorder);
    TestStringContentTypeHandler::setStringOfContent(chain[0]->content().get(),
                                                     QStringLiteral("three"));
    // The bounds message comes before the content message. A width of 35 is five letters at 7
    // each; the old text "one" would give 21.
    EXPECT_EQ(recorder->log,
              (QStringList{QStringLiteral("bounds 35"), QStringLiteral("contentChanged three")}));
}

TEST(ContentRepresentations, ArchiveAndCopyTheChain)
{
    const Reps chain = chainOf(3, QStringLiteral("archived"));
    // The two flags sit on different members, so the decoded chain shows whether each flag came
    // back on its own member.
    chain[1]->setHasAutoPipeSupply(true);
    chain[2]->setHasAutoPipeDischarge(true);
    // Only the head is archived by name; the other members and the pipe have to come along over
    // its links.
    const QByteArray data = platform::KeyedArchiver::archivedData(chain[0]);
    platform::Error error;
    auto decoded = std::dynamic_pointer_cast<KPLContentRepresentation>(
        platform::KeyedUnarchiver::unarchivedObject(
            data,
            {&KPLContentRepresentation::staticClass(), &KPLContentPipe::staticClass(),
             &KPLContent::staticClass(), &KPLContentType::staticClass(),
             &VRNTransformPrefix::staticClass()},
            &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    const auto successors = decoded->successors();
    ASSERT_EQ(successors.size(), 2);
    // The previous links are checked one by one, since successors() alone would also work on a
    // chain decoded with next links only.
    EXPECT_EQ(successors[1]->prevInPipe(), successors[0]);
    EXPECT_EQ(successors[0]->prevInPipe(), decoded);
    EXPECT_TRUE(successors[0]->hasAutoPipeSupply());
    EXPECT_TRUE(successors[1]->hasAutoPipeDischarge());
    // Compared by identity: the members must share one decoded pipe again and not get a pipe each.
    EXPECT_EQ(successors[1]->contentPipe(), decoded->contentPipe());
    EXPECT_EQ(TestStringContentTypeHandler::stringOfContent(decoded->content().get()),
              QStringLiteral("archived"));
    EXPECT_EQ(decoded->contentPipe()->pipedContentRepresentations().size(), 3);

    // A deep copy leaves the chain behind but keeps the flags.
    auto copy = std::dynamic_pointer_cast<KPLContentRepresentation>(chain[1]->copy());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->nextInPipe());
    EXPECT_FALSE(copy->prevInPipe());
    EXPECT_TRUE(copy->hasAutoPipeSupply());
    // Reference copies are the representation itself.
    QORReferenceTable table;
    EXPECT_EQ(chain[1]->copyWithZone(nullptr, table, 4, 4), chain[1]);

    // Copy spec 5: a new empty content of the same type in a new pipe.
    QORReferenceTable typeOnly;
    auto empty = std::dynamic_pointer_cast<KPLContentRepresentation>(
        chain[0]->copyWithZone(nullptr, typeOnly, 5, 5));
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->contentPipe());
    // The type survives but neither the text nor the pipe does, so filling the new content leaves
    // the original chain alone.
    EXPECT_NE(empty->contentPipe(), chain[0]->contentPipe());
    EXPECT_EQ(empty->contentType()->typeIdentifier(), TestStringContentType);
    EXPECT_TRUE(TestStringContentTypeHandler::stringOfContent(empty->content().get()).isEmpty());
}

// A view is made with its representation's path bounds, which its
// controller's first transfer takes as they are; every edit after that
// reaches the view, whether it changes the representation's own geometry or
// its content's bounds.
TEST(ContentRepresentations, MadeViewsStartWithThePathBoundsAndFollowEdits)
{
    // This content has no type, so its representation is a plain one and a change of the content's
    // bounds has to travel through the representation to the view.
    const KPLContentPtr content = KPLContent::contentWithBounds({0, 0, 100, 50});
    const auto framed = KPLContentRepresentation::contentRepresentationOfContent(content);
    auto shape = platform::create<KPLShapeRepresentation>();
    shape->initWithBounds({10, 20, 30, 40}, nullptr, nullptr);
    // Each case pairs a representation with the edit that changes its width. The lambdas capture
    // by reference, so content and shape must live as long as the loop below.
    const struct
    {
        const char *edit;
        KPLRepresentationPtr representation;
        std::function<void(double)> apply;
    } cases[] = {
        {"content bounds", framed,
         [&](double width) {
             content->setBounds({0, 0, width, 50});
         }},
        {"path bounds", shape,
         [&](double width) {
             shape->setPathBounds({10, 20, width, 40}, KPLTransformMode::Keep);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        const KPXAbstractViewPtr view =
            c.representation->createViewTreeForDocumentView(nullptr, {});
        ASSERT_TRUE(view);
        EXPECT_EQ(view->pathBounds(), c.representation->pathBounds());
        // Two edits in a row: the first alone could still be picked up by the controller's first
        // transfer, the second shows that the view goes on following.
        for (const double width : {120.0, 140.0}) {
            c.apply(width);
            EXPECT_EQ(c.representation->pathBounds().size.width, width);
            EXPECT_EQ(view->pathBounds(), c.representation->pathBounds());
        }
        // A second view of the representation, made after the edits.
        const KPXAbstractViewPtr again =
            c.representation->createViewTreeForDocumentView(nullptr, {});
        EXPECT_EQ(again->pathBounds(), c.representation->pathBounds());
        // The width was 140 when the second view was made, so 160 is a real change that this view
        // has to follow too.
        c.apply(160);
        EXPECT_EQ(again->pathBounds(), c.representation->pathBounds());
    }
}
