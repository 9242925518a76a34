/*
 * Drives the document-level commands that link, cut, add and remove text frames, and checks what
 * becomes of the content chains the frames share. PipedDocument builds a document and runs each
 * command as one undo step. pipeChainOf turns one frame's chain into a short string such as
 * "0-1-2=story", which the tests compare after the command, after its undo and often after its
 * redo. Archives of the whole model, taken before a command and after its undo, catch changes that
 * this string does not show. Where setup must stay out of the undo history, removeAllActions
 * clears it before the tested command runs.
 */
#include "ContentFixtures.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationAutoPipingCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationsPipingCmd.h"
#include "DocumentSystem/VRNContentPipeManager/VRNContentPipeManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "Commands/ApplicationCommands.h"
#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// A document whose pages each stand in a spread of their own (single
// pages), with text frames placed on the pages of the first document layer.
struct PipedDocument
{
    explicit PipedDocument(quint64 pageCount)
    {
        // The page count goes in through the settings, so all pages exist before the first call of
        // page().
        QVariantMap settings = defaultDocumentSettings(pageCount);
        document = scope.makeDocument(settings);
        model = document->model();
        // page() and the page deletion test rely on this cast succeeding; it gives null for a
        // layout manager of another class.
        pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
        // Whatever creating the document has registered is dropped, so one undo() reaches a test's
        // own step and canUndo() starts out false.
        document->undoManager()->removeAllActions();
    }
    // The body of a destructor runs before the members are destroyed, so the recorded actions let
    // go of what they hold while the document and the scope still exist.
    ~PipedDocument() { document->undoManager()->removeAllActions(); }

    // The list is read anew on each call, so after a page is deleted the same index can name
    // another page. The index counts from 0 and must be within the list.
    KPLPageRepresentationPtr page(qint64 index) const
    {
        return pages->pageRepresentations().at(index);
    }
    // A document layer's container on the page's spread (the first layer's
    // unless told).
    KPLPageContainerLayerPtr layerOf(const KPLPageRepresentationPtr &onPage,
                                     qint64 layerIndex = 0) const
    {
        // Containers belong to the spread, not to the page, so the way to a layer leads from the
        // page to its spread first. The layer index is a position among the spread's document
        // layers and must be in range.
        const auto spread = KPLPageContainer::pageContainerOfObject(*onPage);
        return spread->containerLayerRepresentationsOfDocumentLayers()
            .at(layerIndex)
            ->pageContainerLayer();
    }
    // A frame in the middle of the page showing the text, not yet placed.
    KPLShapeRepresentationPtr textFrame(qint64 pageIndex, const QString &text, double dy = 0) const
    {
        // The frame's own bounds run from -20 to 20 around the origin, so moving it by the page's
        // middle puts its centre there. Frames 40 high that are placed with dy 0, 50 and 100 keep
        // gaps of 10 and do not overlap.
        const platform::Rect bounds = page(pageIndex)->transformedBounds();
        auto frame = platform::create<KPLShapeRepresentation>();
        frame->initWithBounds({-20, -20, 40, 40}, nullptr, nullptr);
        frame->translateTo({bounds.midX(), bounds.midY() + dy}, KPLTransformMode::Carry);
        // Even an empty text gives the frame a content representation, and a frame needs one
        // before contentOf(frame) can be linked by pipeTo.
        frame->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
            stringContent(text), frame.get()));
        return frame;
    }
    // Returns what the work returned by way of the scope, so a refused command shows up as false
    // in the test's assertion.
    bool step(const std::function<bool(platform::Error *)> &work) const
    {
        return TestDomainScope::step(document, work);
    }
    // The frame is placed by a real command and not by changing the layer directly, so undoing it
    // is part of what the tests can observe.
    bool add(const KPLShapeRepresentationPtr &frame, qint64 pageIndex, qint64 layerIndex = 0) const
    {
        return step([&](platform::Error *error) {
            return VRNAppKit::createAndProcessCommandOfClass(
                VRNAddSubRepresentationCmd::staticClass(),
                [&](const VRNCommandPtr &command, platform::Error *e) {
                    // The static cast holds because the command was created from the same class
                    // just above. The pipe, cut, layer and page commands below follow the same
                    // pattern.
                    return std::static_pointer_cast<VRNAddSubRepresentationCmd>(command)
                        ->prepareWithDestination(layerOf(page(pageIndex), layerIndex), frame, e);
                },
                error);
        });
    }
    QByteArray archive() const
    {
        // Two archives are compared byte by byte, so equality after an undo means that everything
        // the archiver writes is back, frames and flags included.
        return VRNKeyedArchiver::archivedDataWithRootObject(model, document);
    }

    // Members are destroyed in reverse order, so the scope that made the document goes last, after
    // the pages, the model and the document pointer.
    TestDomainScope scope;
    VRNDocumentPtr document;
    std::shared_ptr<KPLDoc> model;
    KPLPageLayoutManagerPtr pages;
};

// Null for a frame without content, which the empty-frame test uses to see whether piping has
// created one.
KPLContentRepresentationPtr contentOf(const KPLShapeRepresentationPtr &frame)
{
    return frame->contentRepresentation();
}

// The frames' chain as "0-1-2=text": frames by their index in the list.
QString pipeChainOf(const QList<KPLShapeRepresentationPtr> &frames, qsizetype index)
{
    // The frame asked about must have a content with a pipe. For a pipe holding the contents of
    // frames 0 and 2 of the list, the loop collects "0" and "2", and the result is "0-2=story".
    const auto pipe = contentOf(frames.at(index))->contentPipe();
    QStringList members;
    for (const auto &member : pipe->pipedContentRepresentations()) {
        // A member whose frame is not in the list stays at -1 and appears as such in the string,
        // so a chain that leads outside the list fails the comparison.
        qsizetype found = -1;
        for (qsizetype i = 0; i < frames.size(); ++i)
            if (contentOf(frames.at(i)) == member)
                found = i;
        members << QString::number(found);
    }
    // The text is the pipe's, not that of one frame, so asking at any member of a chain gives the
    // same string. A frame alone with an empty content shows as "1=".
    return members.join(u'-') + u'=' +
           TestStringContentTypeHandler::stringOfContent(pipe->content().get());
}

// Three frames on page 0 linked into one chain of "story".
QList<KPLShapeRepresentationPtr> threeLinkedFrames(PipedDocument &piped)
{
    // Only the first frame brings text, so joining the three contents leaves exactly "story".
    QList<KPLShapeRepresentationPtr> frames;
    for (int i = 0; i < 3; ++i) {
        frames << piped.textFrame(0, i == 0 ? QStringLiteral("story") : QString(), 50.0 * i);
        // EXPECT is needed here: the ASSERT macros return without a value and do not compile in a
        // function that returns a list.
        EXPECT_TRUE(piped.add(frames.last(), 0));
    }
    // The links are made directly on the contents and not by a command. The second one starts at
    // frame 1, the end of the chain so far, and so extends it to 0-1-2.
    contentOf(frames[0])->pipeTo(contentOf(frames[1]), nullptr, nullptr, nullptr, nullptr);
    contentOf(frames[1])->pipeTo(contentOf(frames[2]), nullptr, nullptr, nullptr, nullptr);
    // With the additions and links forgotten, the first undo() in a test reverts the command under
    // test and cannot take the chain apart.
    piped.document->undoManager()->removeAllActions();
    return frames;
}

// Returns false when the command is refused; a caller that wants the reason passes an error
// object.
bool pipeFrames(const PipedDocument &piped, const KPLShapeRepresentationPtr &source,
                const KPLShapeRepresentationPtr &destination, platform::Error *error = nullptr)
{
    return piped.step([&](platform::Error *stepError) {
        const bool done = VRNAppKit::createAndProcessCommandOfClass(
            VRNShapeRepresentationsPipingCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                return std::static_pointer_cast<VRNShapeRepresentationsPipingCmd>(command)
                    ->prepareWithSource(source, destination, e);
            },
            stepError);
        // The step's error is only at hand inside this callback, so it is copied out for the
        // caller to look at afterwards.
        if (error && stepError)
            *error = *stepError;
        return done;
    });
}

// Cutting before a frame can leave the text on either side: with backPiping it goes to the part
// that starts at the frame, without it to the part in front. The flag has no effect when cutting
// after a frame.
bool cutAtFrame(const PipedDocument &piped, const KPLShapeRepresentationPtr &frame, bool after,
                bool backPiping = false)
{
    return piped.step([&](platform::Error *error) {
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNShapeRepresentationCutPipeCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                auto cut = std::static_pointer_cast<VRNShapeRepresentationCutPipeCmd>(command);
                return after ? cut->prepareToCutAfter(frame, e)
                             : cut->prepareToCutBefore(frame, backPiping, e);
            },
            error);
    });
}

} // namespace

// A removed frame must not take the shared text along: the neighbours close up to 0-2 and keep
// "story".
TEST(PipeManager, RemovingTheMiddleFrameKeepsTheContentAndUndoRelinksIt)
{
    PipedDocument piped(1);
    ASSERT_TRUE(piped.document->contentPipeManager());
    const QList<KPLShapeRepresentationPtr> frames = threeLinkedFrames(piped);
    ASSERT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1-2=story"));
    const QByteArray before = piped.archive();

    ASSERT_TRUE(piped.step([&](platform::Error *error) {
        return VRNRemoveSubRepresentationCmd::processRemovalOf(frames[1], true, error);
    }));
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-2=story"));
    // The removed frame is still held by the list and now has a pipe of its own with an empty
    // content, so its chain can still be asked for.
    EXPECT_EQ(pipeChainOf(frames, 1), QStringLiteral("1="));

    piped.document->undoManager()->undo();
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1-2=story"));
    // The archives are compared inside EXPECT_TRUE, so a failure does not print two whole byte
    // arrays.
    EXPECT_TRUE(piped.archive() == before);
    piped.document->undoManager()->redo();
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-2=story"));
}

TEST(PipeManager, AFrameOnADeletedLayerLeavesItsPipeAndUndoBringsItBack)
{
    PipedDocument piped(1);
    const auto layers = piped.model->documentLayerManager();
    // A copy of the layer list from before the command, against which the new layer is recognised
    // below.
    const QList<KPLDocumentLayerPtr> before = layers->documentLayers();
    ASSERT_TRUE(piped.step([&](platform::Error *error) {
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNNewDocumentLayerCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                return std::static_pointer_cast<VRNNewDocumentLayerCmd>(command)
                    ->prepareWithDocumentModel(piped.model, QStringLiteral("Notes"), e);
            },
            error);
    }));
    // This must hold before the search: with one layer more than before, the loop is bound to meet
    // one that is not in the old list and ends.
    ASSERT_EQ(layers->countOfDocumentLayers(), before.size() + 1);
    qint64 added = 0;
    while (before.contains(layers->objectInDocumentLayersAtIndex(added)))
        ++added;
    // Any layer other than the new one will do. If the new layer is at index 0 the old one at 1 is
    // taken, otherwise index 0 is an old layer.
    const qint64 kept = added == 0 ? 1 : 0;

    // The middle frame of the chain stands on the new layer.
    QList<KPLShapeRepresentationPtr> frames;
    for (int i = 0; i < 3; ++i) {
        frames << piped.textFrame(0, i == 0 ? QStringLiteral("story") : QString(), 50.0 * i);
        // The index found in the layer manager is used here as a position among the spread's layer
        // containers, so both lists must have the same order.
        ASSERT_TRUE(piped.add(frames.last(), 0, i == 1 ? added : kept));
    }
    contentOf(frames[0])->pipeTo(contentOf(frames[1]), nullptr, nullptr, nullptr, nullptr);
    contentOf(frames[1])->pipeTo(contentOf(frames[2]), nullptr, nullptr, nullptr, nullptr);
    piped.document->undoManager()->removeAllActions();
    ASSERT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1-2=story"));
    const QByteArray archived = piped.archive();

    // The pointer is fetched before the command, because after the deletion this index no longer
    // names the layer.
    const KPLDocumentLayerPtr deleted = layers->objectInDocumentLayersAtIndex(added);
    ASSERT_TRUE(piped.step([&](platform::Error *error) {
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNDeleteDocumentLayerCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                return std::static_pointer_cast<VRNDeleteDocumentLayerCmd>(command)
                    ->prepareWithDocumentModel(piped.model, {deleted}, e);
            },
            error);
    }));
    EXPECT_EQ(layers->countOfDocumentLayers(), before.size());
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-2=story"));
    EXPECT_EQ(pipeChainOf(frames, 1), QStringLiteral("1="));

    // A single undo has to bring back the layer, the frame on it and both links of that frame.
    piped.document->undoManager()->undo();
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1-2=story"));
    EXPECT_TRUE(piped.archive() == archived);
    piped.document->undoManager()->redo();
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-2=story"));
}

TEST(PipeManager, AnAddedChainMemberLeavesItsPipeWhenTheAdditionIsUndone)
{
    PipedDocument piped(1);
    QList<KPLShapeRepresentationPtr> frames = threeLinkedFrames(piped);
    const QByteArray before = piped.archive();
    // A frame that arrives already linked after the last one.
    frames << piped.textFrame(0, {}, -50);
    // Index 3 is the place behind members 0 to 2. The link is made before the frame is in the
    // document, and the archive above was taken before the link, so undoing the addition must
    // remove the link as well for the archives to match.
    contentOf(frames[2])->contentPipe()->insertContentRepresentation(contentOf(frames[3]), 3);
    ASSERT_TRUE(piped.add(frames[3], 0));
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1-2-3=story"));

    piped.document->undoManager()->undo();
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1-2=story"));
    EXPECT_TRUE(piped.archive() == before);
    piped.document->undoManager()->redo();
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1-2-3=story"));
}

TEST(PipeManager, AFrameWithAutomaticSupplyIsPipedFromAnEarlierPage)
{
    PipedDocument piped(3);
    const auto source = piped.textFrame(0, QStringLiteral("flows on"));
    // The flag is set before the frame is added, so it already applies when the destination
    // arrives.
    contentOf(source)->setHasAutoPipeDischarge(true);
    ASSERT_TRUE(piped.add(source, 0));
    // On page 2, with page 1 between them left empty.
    const auto destination = piped.textFrame(2, {});
    contentOf(destination)->setHasAutoPipeSupply(true);
    // No piping command is run in this test. The link is made in the course of this addition, from
    // the discharge flag on page 0 and the supply flag on page 2.
    ASSERT_TRUE(piped.add(destination, 2));
    const QList<KPLShapeRepresentationPtr> frames{source, destination};
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1=flows on"));

    // One undo step takes back the addition and the piping; the source no
    // longer discharges automatically, so it is not piped again at once.
    piped.document->undoManager()->undo();
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0=flows on"));
    EXPECT_FALSE(contentOf(source)->hasAutoPipeDischarge());
    piped.document->undoManager()->redo();
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1=flows on"));
    EXPECT_TRUE(contentOf(source)->hasAutoPipeDischarge());

    // Switching the supply off cuts the link, in one undo step with the flag.
    ASSERT_TRUE(piped.step([&](platform::Error *error) {
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNContentRepresentationAutoPipingCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                // The false is the new value of the flag; line by line the expectations below show
                // that the destination also leaves the chain, with an empty content.
                return std::static_pointer_cast<VRNContentRepresentationAutoPipingCmd>(command)
                    ->prepareWithContentRepresentation(contentOf(destination), false, e);
            },
            error);
    }));
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0=flows on"));
    EXPECT_EQ(pipeChainOf(frames, 1), QStringLiteral("1="));
    EXPECT_FALSE(contentOf(destination)->hasAutoPipeSupply());
    piped.document->undoManager()->undo();
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1=flows on"));
    EXPECT_TRUE(contentOf(destination)->hasAutoPipeSupply());
    // Undoing the switch leaves the source's flag on, unlike undoing the addition above, which
    // turned it off.
    EXPECT_TRUE(contentOf(source)->hasAutoPipeDischarge());
}

TEST(PipeManager, DeletingThePageOfAChainMemberKeepsTheContentWithTheOthers)
{
    PipedDocument piped(3);
    QList<KPLShapeRepresentationPtr> frames;
    // One frame for each page, so frame index and page index agree and deleting page 1 concerns
    // frame 1.
    for (qint64 page = 0; page < 3; ++page) {
        frames << piped.textFrame(page, page == 0 ? QStringLiteral("across pages") : QString());
        ASSERT_TRUE(piped.add(frames.last(), page));
    }
    contentOf(frames[0])->pipeTo(contentOf(frames[1]), nullptr, nullptr, nullptr, nullptr);
    contentOf(frames[1])->pipeTo(contentOf(frames[2]), nullptr, nullptr, nullptr, nullptr);
    piped.document->undoManager()->removeAllActions();
    const QByteArray before = piped.archive();

    ASSERT_TRUE(piped.step([&](platform::Error *error) {
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNDeletePageCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                // The page is looked up while the command is prepared, when index 1 still means
                // the middle page.
                return std::static_pointer_cast<VRNDeletePageCmd>(command)
                    ->prepareWithPageLayoutManager(piped.pages, {piped.page(1)}, e);
            },
            error);
    }));
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-2=across pages"));
    piped.document->undoManager()->undo();
    EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1-2=across pages"));
    EXPECT_TRUE(piped.archive() == before);
}

TEST(FramePiping, AnEmptyFrameGetsAnEmptyContentOfTheSourceTypeAndIsFitted)
{
    PipedDocument piped(1);
    const auto text = piped.textFrame(0, QStringLiteral("runs on"));
    ASSERT_TRUE(piped.add(text, 0));
    // Made without textFrame(), so the frame has no content representation at all, as opposed to
    // one with an empty text.
    auto empty = platform::create<KPLShapeRepresentation>();
    empty->initWithBounds({-30, -30, 60, 60}, nullptr, nullptr);
    ASSERT_TRUE(piped.step([&](platform::Error *error) {
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNAddSubRepresentationCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                return std::static_pointer_cast<VRNAddSubRepresentationCmd>(command)
                    ->prepareWithDestination(piped.layerOf(piped.page(0)), empty, e);
            },
            error);
    }));
    piped.document->undoManager()->removeAllActions();
    const QByteArray before = piped.archive();

    ASSERT_TRUE(pipeFrames(piped, text, empty));
    // Must hold before the chain is read, as the new content is what links the frame to the
    // source.
    ASSERT_TRUE(contentOf(empty));
    EXPECT_EQ(pipeChainOf({text, empty}, 0), QStringLiteral("0-1=runs on"));
    EXPECT_TRUE(empty->proportional());
    // One undo step: the frame is empty again and the model as it was.
    piped.document->undoManager()->undo();
    // Undo takes away the content representation itself and does not merely empty it.
    EXPECT_FALSE(contentOf(empty));
    EXPECT_EQ(pipeChainOf({text}, 0), QStringLiteral("0=runs on"));
    EXPECT_TRUE(piped.archive() == before);
    piped.document->undoManager()->redo();
    EXPECT_EQ(pipeChainOf({text, empty}, 0), QStringLiteral("0-1=runs on"));
}

TEST(FramePiping, TextCannotFlowIntoAnImageNorBackIntoItsOwnChain)
{
    PipedDocument piped(1);
    const auto text = piped.textFrame(0, QStringLiteral("words"));
    const auto next = piped.textFrame(0, {}, 50);
    // Starts as a text frame like the others and has its content replaced before it is added, so
    // only the kind of content sets it apart.
    auto image = piped.textFrame(0, {}, -50);
    image->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
        imageContent(QImage(8, 8, QImage::Format_RGB32)), image.get()));
    for (const auto &frame : {text, next, image})
        ASSERT_TRUE(piped.add(frame, 0));
    // After this, next is the end of the chain 0-1, the place from which a further link would be
    // made.
    ASSERT_TRUE(pipeFrames(piped, text, next));
    piped.document->undoManager()->removeAllActions();
    const QByteArray before = piped.archive();

    platform::Error error;
    EXPECT_FALSE(pipeFrames(piped, next, image, &error));
    EXPECT_FALSE(error.isNull());
    // Linking the last frame to the first would close the chain into a ring.
    EXPECT_FALSE(pipeFrames(piped, next, text));
    // An image does not flow on either.
    EXPECT_FALSE(pipeFrames(piped, image, text));
    EXPECT_TRUE(piped.archive() == before);
    // Refused commands must leave no entry behind, or the user's next undo would do nothing
    // visible.
    EXPECT_FALSE(piped.document->undoManager()->canUndo());
}

TEST(FramePiping, CuttingAtAFrameKeepsTheContentOnTheRightSide)
{
    struct Case
    {
        int at;
        bool after;
        bool backPiping;
        QString first, second; // the chains of frames 0 and 2 after the cut
    };
    // All three cuts open the link between frames 0 and 1, once named from its front and twice
    // from its back. The parts are the same each time, and only backPiping in the last case moves
    // "story" from frame 0 to the part 1-2.
    const Case cases[] = {
        {0, true, false, QStringLiteral("0=story"), QStringLiteral("1-2=")},
        {1, false, false, QStringLiteral("0=story"), QStringLiteral("1-2=")},
        {1, false, true, QStringLiteral("0="), QStringLiteral("1-2=story")},
    };
    for (const Case &c : cases) {
        // A new document for each case, so no case inherits a cut or an undo step from the one
        // before.
        PipedDocument piped(1);
        const QList<KPLShapeRepresentationPtr> frames = threeLinkedFrames(piped);
        const QByteArray before = piped.archive();
        ASSERT_TRUE(cutAtFrame(piped, frames[c.at], c.after, c.backPiping));
        EXPECT_EQ(pipeChainOf(frames, 0), c.first);
        EXPECT_EQ(pipeChainOf(frames, 2), c.second);
        piped.document->undoManager()->undo();
        EXPECT_EQ(pipeChainOf(frames, 0), QStringLiteral("0-1-2=story"));
        EXPECT_TRUE(piped.archive() == before);
    }
    // No link after the last frame or before the first: refused.
    PipedDocument piped(1);
    const QList<KPLShapeRepresentationPtr> frames = threeLinkedFrames(piped);
    EXPECT_FALSE(cutAtFrame(piped, frames[2], true));
    EXPECT_FALSE(cutAtFrame(piped, frames[0], false));
    EXPECT_FALSE(piped.document->undoManager()->canUndo());
}
