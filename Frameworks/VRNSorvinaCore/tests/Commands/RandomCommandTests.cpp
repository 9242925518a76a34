/*
 * Drives the document model's commands with seeded random sequences and checks that undo and redo
 * restore the exact state. RandomRun works on a small board with layers, styles, a gradation,
 * pages and piped texts; it compares archives around refused commands and, at the end of a run,
 * after undoing and redoing everything. TextRun builds a facing-pages document and mixes text
 * edits with chain, frame and page commands; runTextSeed undoes and redoes each successful one on
 * the spot and then the whole run. Both runs clear the undo stack once their starting document is
 * built, so undoing everything ends at the archive taken first. Each random draw advances one
 * generator per run, so adding or reordering draws changes what a given seed does.
 */
#include "CommandFixture.h"
#include "RandomPageRun.h"

#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNMoveDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"
#include "DocumentModelCommands/GradationColors/VRNAddColorStopCmd.h"
#include "DocumentModelCommands/GradationColors/VRNRemoveColorStopCmd.h"
#include "DocumentModelCommands/Pages/VRNAddHelplineShapeRepresentationCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/Pages/VRNRemoveHelplineShapeRepresentationCmd.h"
#include "DocumentModelCommands/Pages/VRNSetMasterPageContainerCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringForwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringToFrontCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNMoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendBackwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendToBackCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationsPipingCmd.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNMoveStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNRemoveStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNRenameStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNSortStylesCmd.h"
#include "DocumentModelCommands/Transformations/VRNFlipItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNMoveRelativeCmd.h"
#include "DocumentModelCommands/Transformations/VRNResizeItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNRotateItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNScaleItemCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNAddVectorPathElementCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNCloseVectorPathCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNModifyVectorPathPointsCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNRemoveVectorPathElementCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNReverseVectorPathCmd.h"

#include "ContentFixtures.h"
#include "MediaFixtures.h"
#include "TestPictures.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationControllerUndoables/KPLContentRepresentationControllerUndoables.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyleManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/VRNDocumentMediaEntity/VRNDocumentMediaEntity.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/TypeIdentifier.h"
#include "Geometry/BezierPath.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <functional>
#include <random>
#include <vector>

using namespace commandtests;

namespace {

// Random commands of every kind on a board and a second layer of frames,
// the document's fill styles and a gradation colour.
class RandomRun
{
public:
    // Pages are moved and deleted; with layerChanges layers are added, moved
    // and deleted, without they are only added.
    RandomRun(unsigned seed, bool layerChanges)
        : m_fixture(3), m_random(seed), m_layerChanges(layerChanges)
    {
        // The model, its page manager and the fixture's undo manager belong to the same document,
        // so each command made below lands on one undo stack.
        m_model = m_fixture.document->model();
        m_pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(m_model->layoutPageManager());
        // The result is dropped: the call stands here just for its effect on the manager, ahead of
        // the first archive a test takes.
        m_model->documentLayerManager()->documentLayers();
        // The second layer is a content of its own beside the board, tied to the same model.
        // Commands can therefore carry frames from one to the other, and archive() has to store it
        // separately.
        m_layer = KPLContent::contentWithBounds({0, 0, 600, 400});
        m_layer->setDocumentModel(m_fixture.document->model());
        for (int i = 0; i < 3; ++i)
            m_layer->addSubRepresentation(CommandFixture::square(60 * i + 40, 300, 30));
        // Four named styles are appended one at a time, each at the index equal to the present
        // count. The last one is then made current, so removals, sorts and moves have a current
        // index they must keep valid.
        m_styles = m_fixture.document->model()->fillStyleManager();
        for (int i = 0; i < 4; ++i) {
            auto style = KPLGenericStyle::createStyleOfClassNamed(m_styles->managedStyleClassName(),
                                                                  m_fixture.document->model());
            style->setName(QStringLiteral("Style %1").arg(i));
            m_styles->insertStyles({style}, platform::IndexSet(m_styles->countOfStyles()));
        }
        // Needs at least one style in the manager, which the loop above provides; with an empty
        // manager the index would be -1.
        m_styles->setIndexOfCurrentStyle(m_styles->countOfStyles() - 1);
        m_gradation = KPLObject::createForDocument<KPLGradationColor>(m_fixture.document->model());
        // Relies on a new gradation having at least one stop. Its colour is reused for each stop
        // added later, so added stops differ in their position and not in colour.
        m_stopColor = m_gradation->colorRepresentations().at(0)->color();
        // Texts in four of the board's frames, the first two one chain.
        for (int i = 0; i < 4; ++i) {
            // Frames 0, 2 and 3 get "text 0", "text 2" and "text 3"; frame 1 gets an empty text,
            // since it becomes the second member of frame 0's chain just below.
            const KPLShapeRepresentationPtr &frame = m_fixture.frames.at(i);
            frame->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(
                    text(i == 1 ? QString() : QStringLiteral("text %1").arg(i)), frame.get()));
        }
        // Comes after the loop because both frames need a content representation before one can be
        // piped to the other.
        m_fixture.frames.at(0)->contentRepresentation()->pipeTo(
            m_fixture.frames.at(1)->contentRepresentation(), nullptr, nullptr, nullptr, nullptr);
        // A group of the fourth and fifth frame, the fourth's text inside it.
        m_fixture.board->groupShapeRepresentations(
            {m_fixture.frames.at(3), m_fixture.frames.at(4)},
            std::static_pointer_cast<KPLContentType>(
                KPLObjectTypeHandler::createType(KPLGroupFrameTypeHandler::staticClass())),
            KPLShapeRepresentation::staticClass(), 0, nullptr);
        // Drops what the setup recorded. Without this, undoAll() would go on past the finished
        // starting document and the comparison with the first archive would fail.
        m_fixture.undoManager()->removeAllActions();
    }

    // The archives of the board, the second layer, the styles, the
    // gradation and the document model, in that order.
    QList<QByteArray> archive() const
    {
        // The position in the list is the "part" number in the test's failure messages: 0 is the
        // board, 1 the second layer, 2 the styles, 3 the gradation and 4 the model.
        return {platform::KeyedArchiver::archivedData(m_fixture.board),
                platform::KeyedArchiver::archivedData(m_layer),
                platform::KeyedArchiver::archivedData(m_styles),
                platform::KeyedArchiver::archivedData(m_gradation),
                VRNKeyedArchiver::archivedDataWithRootObject(m_model, m_fixture.document)};
    }

    // One random command; a refused one must leave no trace.
    void step(int number)
    {
        // The state must be stored before the command runs, because whether it will be refused is
        // not known until it returns.
        const QList<QByteArray> before = m_checkRefusals ? archive() : QList<QByteArray>();
        const int undoCountBefore = undoDepth();
        // False covers two cases alike: a command that was processed and refused, and one that was
        // not even created because its frame, path or style was missing. Neither may change the
        // archive.
        const bool done = runRandomCommand();
        m_done += done ? 1 : 0;
        if (!done && m_checkRefusals) {
            // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so a failure prints the step
            // number and not the raw bytes of both archives.
            EXPECT_TRUE(archive() == before) << "step " << number;
            EXPECT_EQ(undoDepth(), undoCountBefore) << "step " << number;
        }
        // Runs after refused commands too. It comes last because its ASSERT macros leave just
        // checkConsistency; the test loop then looks for a fatal failure and stops.
        checkConsistency(number);
    }

    // Checks the rules that hold between any two commands: children know their container, the
    // current style exists, stops belong to the gradation, and pipes agree with their members.
    // Being fatal, the first broken rule ends the check, as later ones would follow pointers that
    // can no longer be relied on.
    void checkConsistency(int number) const
    {
        for (const KPLContentPtr &container : {m_fixture.board, m_layer})
            for (const KPLRepresentationPtr &sub : container->subRepresentations())
                ASSERT_TRUE(sub->isSubObjectOf(container.get())) << "step " << number;
        // Either no style is current, which is KPLStyleNotFound, or the index lies below the
        // count. With four styles and the last current, removing that one must not leave the index
        // at 3.
        const qint64 current = m_styles->indexOfCurrentStyle();
        ASSERT_TRUE(current == KPLStyleNotFound || current < m_styles->countOfStyles())
            << "step " << number;
        for (const KPLColorRepresentationPtr &stop : m_gradation->colorRepresentations())
            ASSERT_TRUE(stop->isSubObjectOf(m_gradation.get())) << "step " << number;
        // Every pipeable content representation has a pipe whose members are
        // one chain.
        for (const KPLContentPtr &container : {m_fixture.board, m_layer})
            for (const KPLRepresentationPtr &sub : container->subRepresentations()) {
                // Direct children of the two containers are the starting points. A frame inside a
                // group is reached when it is a member of a chain that one of these frames belongs
                // to.
                const auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(sub);
                const auto content = frame ? frame->contentRepresentation() : nullptr;
                if (!content || !content->isPipeable())
                    continue;
                const auto pipe = content->contentPipe();
                ASSERT_TRUE(pipe) << "step " << number;
                const auto members = pipe->pipedContentRepresentations();
                ASSERT_TRUE(members.contains(content)) << "step " << number;
                // Checks the chain from both directions. For members A, B, C the expected previous
                // ones are null, A, B and the next ones B, C, null; each must also name this same
                // pipe, so no member can be listed here while it belongs elsewhere.
                for (qsizetype i = 0; i < members.size(); ++i) {
                    ASSERT_EQ(members[i]->contentPipe(), pipe) << "step " << number;
                    ASSERT_EQ(members[i]->prevInPipe(), i > 0 ? members[i - 1] : nullptr)
                        << "step " << number;
                    ASSERT_EQ(members[i]->nextInPipe(),
                              i + 1 < members.size() ? members[i + 1] : nullptr)
                        << "step " << number;
                }
            }
    }

    // Undoes until the manager has nothing left and returns how many steps that took. The test
    // expects redoAll() to need the same number.
    int undoAll()
    {
        int steps = 0;
        while (m_fixture.undo())
            ++steps;
        return steps;
    }
    int redoAll()
    {
        int steps = 0;
        while (m_fixture.redo())
            ++steps;
        return steps;
    }
    int doneCount() const { return m_done; }

private:
    // Texts of one content type object, as a document's registry gives them.
    KPLContentPtr text(const QString &string) const
    {
        // Sharing m_stringType gives all texts the identical type object, as opposed to types that
        // are merely equal.
        return KPLContent::contentOfContentType(m_stringType, string, platform::TypePlainText, {});
    }
    // Gives 1 when anything can be undone and 0 otherwise, so the comparison in step() notices a
    // refused command that turns an empty undo stack into a filled one.
    int undoDepth() const { return m_fixture.undoManager()->canUndo() ? 1 : 0; }
    // Returns 0 to count - 1, so pick(5) gives 0 to 4. The count must be at least 1, as the
    // distribution needs a lower bound no higher than its upper one; callers add one to a count
    // that may be zero or test for empty first. The standard leaves the distribution's algorithm
    // open, so a seed repeats a run with the same standard library and may differ with another.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    double between(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(m_random);
    }
    // The board for 1 and the second layer for 0, each as likely as the other.
    KPLContentPtr container() { return pick(2) ? m_fixture.board : m_layer; }
    // Picks a direct child of a random container. If that container has been emptied by earlier
    // commands the other one is used, and null comes back when both are empty or the child is not
    // a shape representation.
    KPLShapeRepresentationPtr frame()
    {
        KPLContentPtr from = container();
        if (from->subRepresentationCount() == 0)
            from = from == m_layer ? m_fixture.board : m_layer;
        if (from->subRepresentationCount() == 0)
            return nullptr;
        return std::dynamic_pointer_cast<KPLShapeRepresentation>(
            from->subRepresentationAtIndex(pick(int(from->subRepresentationCount()))));
    }
    // A frame of the board or the layer, or one inside a group there.
    KPLShapeRepresentationPtr frameOrGroupedFrame()
    {
        // Starts from a direct child and goes one level down, half the time, when that child's
        // content has children itself. The pick(2) stands last in the condition, so no number is
        // drawn for a frame without children. Groups inside groups are not entered further.
        const KPLShapeRepresentationPtr chosen = frame();
        const auto group = chosen ? chosen->contentRepresentation() : nullptr;
        const auto content = group ? group->content() : nullptr;
        if (!content || content->subRepresentationCount() == 0 || pick(2))
            return chosen;
        return std::dynamic_pointer_cast<KPLShapeRepresentation>(
            content->subRepresentationAtIndex(pick(int(content->subRepresentationCount()))));
    }
    // Creates, prepares and processes a command of type T through the fixture. The prepare
    // function returns false to refuse, and that ends up as the result of runRandomCommand().
    template <typename T> bool run(const std::function<bool(T &, platform::Error *)> &prepare)
    {
        return m_fixture.process<T>(prepare);
    }

    bool runRandomCommand()
    {
        // Drawn for each step, including those whose command ignores it. It uses up random numbers
        // before the kind is chosen, so moving it into the cases would change the sequence of each
        // seed.
        const KPLShapeRepresentationPtr item = frame();
        const KPLVectorPathPtr path = item ? item->shape() : nullptr;
        // The numbers 17 and 21 have no case of their own and fall to the default, which removes a
        // colour stop. A new case there would take over part of that share.
        switch (pick(26)) {
        case 0: { // a drag: live updates, then do
            if (!item)
                return false;
            auto rotate = VRNAppKit::createCommand<VRNRotateItemCmd>();
            rotate->setTransformMode(KPLTransformMode::Carry);
            rotate->prepareWithItem(item, between(-20, 20), {0, 0}, nullptr);
            // Zero, one or two live updates come before the real execution. Whatever they change
            // must be covered by the undo of the final command, or the comparison with the
            // starting archive fails.
            for (int i = pick(3); i > 0; --i)
                VRNAppKit::executeCommandWithLiveUpdate(rotate, nullptr);
            m_fixture.undoManager()->beginUndoGrouping();
            // The result is kept until the group is closed. Returning straight from here would
            // leave the undo grouping open for the following commands.
            const bool done = VRNAppKit::processCommand(rotate, nullptr);
            m_fixture.undoManager()->endUndoGrouping();
            return done;
        }
        case 1:
            return item && run<VRNMoveRelativeCmd>([&](auto &c, auto *e) {
                       // Both offsets lie between -30 and 30, drawn when the command is prepared.
                       return c.prepareWithItems({item}, {between(-30, 30), between(-30, 30)},
                                                 KPLTransformMode::Carry, e);
                   });
        case 2:
            return item && run<VRNFlipItemCmd>([&](auto &c, auto *e) {
                       c.setTransformMode(KPLTransformMode::Carry);
                       // Each axis is drawn on its own, so a flip of neither axis, of one or of
                       // both can come up.
                       return c.prepareWithItem(item, pick(2), pick(2), {0, 0}, e);
                   });
        case 3:
            return item && run<VRNScaleItemCmd>([&](auto &c, auto *e) {
                       c.setTransformMode(KPLTransformMode::Carry);
                       // Factors from 0.5 to 2 keep the size above zero and shrink as well as
                       // enlarge, so 500 steps do not push a frame steadily in one direction.
                       return c.prepareWithItem(item, between(0.5, 2), between(0.5, 2), {0, 0}, e);
                   });
        case 4:
            return item && run<VRNResizeItemCmd>([&](auto &c, auto *e) {
                       return c.prepareWithItem(
                           item, platform::Size{between(10, 90), between(10, 90)}, {0, 0}, e);
                   });
        case 5:
            return path && run<VRNModifyVectorPathPointsCmd>([&](auto &c, auto *e) {
                       // The index may equal elementCount(), one past the last element. For a path
                       // of 5 elements it runs from 0 to 5, so the command also meets an index
                       // that no element has. It also keeps pick() valid for an empty path.
                       return c.prepareWithVectorPath(path, pick(path->elementCount() + 1), pick(3),
                                                      {between(-20, 20), between(-20, 20)}, e);
                   });
        case 6:
            return path && run<VRNAddVectorPathElementCmd>([&](auto &c, auto *e) {
                       c.prepareWithVectorPath(path, e);
                       c.lineToPoint({between(-20, 20), between(-20, 20)});
                       return true;
                   });
        case 7:
            return path && run<VRNRemoveVectorPathElementCmd>([&](auto &c, auto *e) {
                       c.setMode(pick(2) ? VRNRemoveVectorPathElementCmd::Mode::RemoveElements
                                         : VRNRemoveVectorPathElementCmd::Mode::DeletePoints);
                       // As with the point changes, the index may lie one past the last element,
                       // and an empty path still gives pick() a count of 1.
                       return c.prepareWithElementIndexes(
                           platform::IndexSet(pick(path->elementCount() + 1)), path, e);
                   });
        case 8:
            return path && run<VRNCloseVectorPathCmd>([&](auto &c, auto *e) {
                       return c.prepareWithVectorPaths({path}, e);
                   });
        case 9:
            return path && run<VRNReverseVectorPathCmd>([&](auto &c, auto *e) {
                       return c.prepareWithVectorPaths({path}, e);
                   });
        case 10: {
            const KPLContentPtr from = container();
            QList<KPLRepresentationPtr> chosen;
            // Each child is chosen with even odds, so the selection can be empty, partial or
            // complete, and it stays in stacking order.
            for (const KPLRepresentationPtr &sub : from->subRepresentations())
                if (pick(2))
                    chosen.append(sub);
            const platform::Class *classes[] = {
                &VRNSendBackwardCmd::staticClass(), &VRNSendToBackCmd::staticClass(),
                &VRNBringForwardCmd::staticClass(), &VRNBringToFrontCmd::staticClass()};
            // The class is picked at run time, so this goes through processCommand with a class
            // instead of the run template. The static_cast below requires each class in the array
            // to derive from VRNStackingOrderCmd; adding one that does not would be undefined
            // behaviour.
            return m_fixture.processCommand(
                *classes[pick(4)],
                [&](VRNCommand &c, platform::Error *e) {
                    return static_cast<VRNStackingOrderCmd &>(c).prepareWithSubRepresentations(
                        chosen, e);
                },
                nullptr);
        }
        case 11: {
            const KPLContentPtr from = container();
            return run<VRNRemoveSubRepresentationCmd>([&](auto &c, auto *e) {
                // With n children the index runs from 0 to n, where n is not a child. In an empty
                // container the index is 0 and there is nothing to remove.
                return c.prepareWithDestination(from, pick(int(from->subRepresentationCount()) + 1),
                                                true, e);
            });
        }
        case 12: {
            const KPLContentPtr to = container();
            return run<VRNAddSubRepresentationCmd>([&](auto &c, auto *e) {
                // The index runs from -1 to the child count: with 3 children pick(5) - 1 gives -1
                // to 3. That covers both ends of the stack, the places between, and the value just
                // below the valid range.
                return c.prepareWithDestination(
                    to, CommandFixture::square(between(0, 500), between(0, 300), 20),
                    pick(int(to->subRepresentationCount()) + 2) - 1, e);
            });
        }
        case 13: {
            if (!item)
                return false;
            // The item came from frame(), so its container is asked for rather than assumed;
            // frame() may have switched to the other container when the first was empty.
            const KPLObjectPtr source = VRNRepresentationContainer::enclosingContainerOf(*item);
            return run<VRNMoveSubRepresentationCmd>([&](auto &c, auto *e) {
                if (!c.prepareWithSubRepresentation(item, source, e))
                    return false;
                // The destination is whichever of the two containers the item is not in, so an
                // accepted move changes the frame's container and not just its place.
                c.setDestinationContainer(source == m_layer ? m_fixture.board : m_layer);
                return true;
            });
        }
        case 14: {
            // The count is read before the command is made, and the indexes below go up to the
            // count itself, one past the last style. With four styles, pick(5) gives 0 to 4.
            const qint64 count = m_styles->countOfStyles();
            switch (pick(4)) {
            case 0:
                return run<VRNMoveStyleCmd>([&](auto &c, auto *e) {
                    platform::IndexSet indexes(pick(int(count) + 1));
                    // The second index may equal the first; an index set then holds one entry, so
                    // both single and double moves occur, next to each other or apart.
                    indexes.add(pick(int(count) + 1));
                    return c.prepareWithStyleManager(m_styles, indexes, pick(int(count) + 1), e);
                });
            case 1:
                return run<VRNRemoveStyleCmd>([&](auto &c, auto *e) {
                    return c.prepareWithStyleManager(m_styles, qint64(pick(int(count) + 1)), e);
                });
            case 2:
                return run<VRNSortStylesCmd>([&](auto &c, auto *e) {
                    return c.prepareWithStyleManager(
                        m_styles, KPLGenericStyleManager::styleNameComparator(), e);
                });
            default:
                return count > 0 && run<VRNRenameStyleCmd>([&](auto &c, auto *e) {
                           // With three names for all styles, a style is often given a name it
                           // already has or one that another style carries. The test on count
                           // keeps pick() from being called with 0.
                           return c.prepareWithStyle(m_styles->styles().at(pick(int(count))),
                                                     QStringLiteral("Name %1").arg(pick(3)), e);
                       });
            }
        }
        case 15:
            return run<VRNAddStyleCmd>([&](auto &c, auto *e) {
                // Made inside the prepare function, so a new style object exists for this one
                // command. The index runs from -1 to the count, as for added frames.
                auto style = KPLGenericStyle::createStyleOfClassNamed(
                    m_styles->managedStyleClassName(), m_fixture.document->model());
                style->setName(QStringLiteral("Added %1").arg(pick(100)));
                return c.prepareWithStyleManager(m_styles, style,
                                                 pick(int(m_styles->countOfStyles()) + 2) - 1, e);
            });
        case 16:
            return run<VRNAddColorStopCmd>([&](auto &c, auto *e) {
                // The position is one of 0, 0.25, 0.5, 0.75 and 1. So few values make stops fall
                // on the same position often, which puts the order of equal stops to the test as
                // well.
                return c.prepareWithDestination(
                    m_gradation,
                    KPLColorRepresentation::colorRepresentationWithColor(m_stopColor,
                                                                         pick(5) / 4.0),
                    e);
            });
        case 18:
        case 19: {
            // Two of the 26 numbers lead here. One in four of these deletes the chosen pages and
            // the rest move them; the choice may be empty or take in all pages.
            const QList<KPLPageRepresentationPtr> all = m_pages->pageRepresentations();
            QList<KPLPageRepresentationPtr> chosen;
            for (const KPLPageRepresentationPtr &page : all)
                if (pick(2))
                    chosen.append(page);
            if (pick(4) == 0)
                return run<VRNDeletePageCmd>([&](auto &c, auto *e) {
                    return c.prepareWithPageLayoutManager(m_pages, chosen, e);
                });
            return run<VRNMovePageCmd>([&](auto &c, auto *e) {
                // The target runs from 0 to the page count plus one. With 3 pages that is 0 to 4,
                // so it includes the end position 3 and one beyond it.
                return c.prepareWithPageLayoutManager(m_pages, chosen, pick(int(all.size()) + 2),
                                                      e);
            });
        }
        case 20: {
            const QList<KPLDocumentLayerPtr> all =
                m_model->documentLayerManager()->documentLayers();
            QList<KPLDocumentLayerPtr> chosen;
            for (const KPLDocumentLayerPtr &layer : all)
                if (pick(2))
                    chosen.append(layer);
            // Without layer changes no number is drawn and a layer is added each time. With them,
            // adding, deleting and moving are equally likely.
            switch (m_layerChanges ? pick(3) : 0) {
            case 0:
                return run<VRNNewDocumentLayerCmd>([&](auto &c, auto *e) {
                    return c.prepareWithDocumentModel(m_model, QStringLiteral("Layer"), e);
                });
            case 1:
                return run<VRNDeleteDocumentLayerCmd>([&](auto &c, auto *e) {
                    return c.prepareWithDocumentModel(m_model, chosen, e);
                });
            default:
                return run<VRNMoveDocumentLayerCmd>([&](auto &c, auto *e) {
                    return c.prepareWithDocumentModel(m_model, chosen, pick(int(all.size()) + 2),
                                                      e);
                });
            }
        }
        case 22: { // frames piped into each other
            // Drawn in two statements so that their order is fixed. Both can name the same frame,
            // and either can be null or sit inside a group.
            const KPLShapeRepresentationPtr source = frameOrGroupedFrame();
            const KPLShapeRepresentationPtr destination = frameOrGroupedFrame();
            // Tested before the command is made: piping needs two frames in one document model. A
            // pair that fails counts as refused and must leave the archives as they were.
            return source && destination && source->documentModel() &&
                   source->documentModel() == destination->documentModel() &&
                   run<VRNShapeRepresentationsPipingCmd>([&](auto &c, auto *e) {
                       return c.prepareWithSource(source, destination, e);
                   });
        }
        case 23: { // a chain cut at a frame
            const KPLShapeRepresentationPtr at = frameOrGroupedFrame();
            return at && at->documentModel() &&
                   run<VRNShapeRepresentationCutPipeCmd>([&](auto &c, auto *e) {
                       // Half of the cuts are made after the frame. The others are made before it,
                       // with the command's flag drawn at random.
                       return pick(2) ? c.prepareToCutAfter(at, e)
                                      : c.prepareToCutBefore(at, pick(2), e);
                   });
        }
        case 24: // a new text
            return item && run<VRNSetContentCmd>([&](auto &c, auto *e) {
                       return c.prepareWithContent(text(QStringLiteral("set %1").arg(pick(9))),
                                                   item, e);
                   });
        case 25: // new pages
            return run<VRNNewPageCmd>([&](auto &c, auto *e) {
                c.setReformatPages(pick(2));
                // Adds one or two pages at an index from 0 to the page count plus one, with
                // reformatting on or off.
                return c.prepareWithPageLayoutManager(
                    m_pages, 1 + pick(2), pick(int(m_pages->countOfPageRepresentations()) + 2),
                    KPLPageFormat::defaultFormat(), nullptr, e);
            });
        default:
            return run<VRNRemoveColorStopCmd>([&](auto &c, auto *e) {
                // The index runs from 0 to the number of stops, one past the last, so the command
                // also meets a stop that does not exist.
                return c.prepareWithDestination(
                    m_gradation, pick(int(m_gradation->countOfColorRepresentations()) + 1), true,
                    e);
            });
        }
    }

    // Declared first and so destroyed last, after the pointers below that refer into its document
    // have been released.
    CommandFixture m_fixture;
    std::shared_ptr<KPLContentType> m_stringType = coretests::testStringType();
    std::mt19937 m_random;
    std::shared_ptr<KPLDoc> m_model;
    KPLPageLayoutManagerPtr m_pages;
    // Held here because the fixture knows just its own board; archive() and checkConsistency()
    // treat the two alike.
    KPLContentPtr m_layer;
    KPLGenericStyleManagerPtr m_styles;
    std::shared_ptr<KPLGradationColor> m_gradation;
    KPLColorPtr m_stopColor;
    // Fixed for the whole run; it decides whether layer commands may delete and move or can add
    // and nothing else.
    bool m_layerChanges = false;
    bool m_checkRefusals = true;
    // Counts the commands that were carried out. The test wants more than 250 of 500, so a run in
    // which nearly everything is refused cannot pass unnoticed.
    int m_done = 0;
};

} // namespace

TEST(RandomCommands, UndoingEverythingGivesTheStartingArchiveByteForByte)
{
    // Runs with layer changes also delete pages, so pages are cut before
    // layers are moved or deleted, and both are undone.
    std::vector<std::pair<unsigned, bool>> seeds{{1u, false}, {7u, true},     {3u, false},
                                                 {11u, true}, {2026u, false}, {42u, true}};
    // SORVINA_RANDOM_COMMAND_SEEDS=N adds N more seeds (long runs under the
    // sanitizers).
    const int more = qEnvironmentVariableIntValue("SORVINA_RANDOM_COMMAND_SEEDS");
    // Extra seeds start at 1000 and alternate the layer setting: three of them are 1000 without
    // layer changes, 1001 with and 1002 without. An unset or non-numeric variable reads as 0 and
    // adds none.
    for (int extra = 0; extra < more; ++extra)
        seeds.emplace_back(1000u + unsigned(extra), extra % 2 == 1);
    for (const auto &[seed, layerChanges] : seeds) {
        RandomRun run(seed, layerChanges);
        // Taken before the first step, when the undo stack is empty, so it is the state that
        // undoAll() has to reach.
        const QList<QByteArray> start = run.archive();
        for (int i = 0; i < 500; ++i) {
            // A fatal failure inside step() returns from the helper alone, so it is looked up
            // after each step. Going on with a broken document would bury the first cause under
            // later failures.
            run.step(i);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        // Most commands are carried out; the others were refused cleanly.
        EXPECT_GT(run.doneCount(), 250) << "seed " << seed;
        const QList<QByteArray> end = run.archive();
        const int undoneSteps = run.undoAll();
        EXPECT_GT(undoneSteps, 0);
        const QList<QByteArray> undone = run.archive();
        // Comparing part by part tells which object differs, by its place in archive(), instead of
        // reporting just that something does.
        for (qsizetype part = 0; part < start.size(); ++part)
            EXPECT_TRUE(undone.at(part) == start.at(part)) << "seed " << seed << " part " << part;
        // The number -1 marks a failure found after undoing everything, since real steps count
        // from 0.
        run.checkConsistency(-1);
        // Each undone step must come back as one redone step; afterwards the parts are compared
        // with the archive from before the undo.
        EXPECT_EQ(run.redoAll(), undoneSteps);
        const QList<QByteArray> redone = run.archive();
        for (qsizetype part = 0; part < end.size(); ++part)
            EXPECT_TRUE(redone.at(part) == end.at(part)) << "seed " << seed << " part " << part;
    }
}

namespace {

// Six pages laid out as facing pages. The TextRun constructor places frames on the pages with
// index 1 and 2, so fewer than three pages would not do.
QVariantMap facingPagesSettings()
{
    QVariantMap settings = coretests::defaultDocumentSettings(6);
    settings.insert(KPLDefaultDocDoublePages, true);
    return settings;
}

// The text half of what users do, on a facing-pages document: two master
// spreads with a frame each, three layers, a guide on every spread, one
// chain of six text frames, a frame of its own text and a picture, fill,
// paragraph and character styles. Text edits at random ranges of a
// chain's text (across frames as often as not), font sizes, paragraph and
// character styles on ranges, links and cuts of every kind, text frames
// added and removed (chain members too), groups, stacking, fill styles,
// frame moves and page commands.
class TextRun : public RandomPageRun
{
public:
    // Kinds of commands, in the order of runRandomCommand's cases.
    enum Kind {
        // The kind appears as a plain number in failure messages: 0 is Insert, 7 is Cut and 18 is
        // RemoveFrame. A new kind belongs before KindCount, which bounds the random choice, and
        // needs its own case; otherwise it would run the guide command of the default. Inserting
        // one in the middle also changes what existing seeds do.
        Insert,
        Replace,
        Delete,
        FontSize,
        ParagraphStyle,
        CharacterStyle,
        Link,
        Cut,
        Group,
        Stacking,
        FillStyle,
        MoveFrame,
        NewPage,
        MovePage,
        DeletePage,
        Master,
        Guide,
        AddFrame,
        RemoveFrame,
        KindCount
    };

    explicit TextRun(unsigned seed) : RandomPageRun(seed, facingPagesSettings())
    {
        // The masters and the text type have to be set first, as textContent() and the loops below
        // use them.
        m_masters = std::dynamic_pointer_cast<KPLPageLayoutManager>(m_model->masterPageManager());
        m_textType = m_model->contentTypeForKey(KPLTextContentType);
        for (int i = 0; i < 2; ++i)
            process<VRNNewDocumentLayerCmd>([&](auto &c, auto *e) {
                return c.prepareWithDocumentModel(m_model, QStringLiteral("Layer"), e);
            });
        process<VRNNewMasterSpreadCmd>([&](auto &c, auto *e) {
            return c.prepareWithDocumentModel(m_model, 2, KPLPageFormat::defaultFormat(), 1, e);
        });
        // Goes through all master spreads and puts a text frame on the first page and the
        // lowest-indexed layer of each, so pages that take on a master bring its text with them.
        for (const auto &spread : m_masters->pageContainerRepresentations())
            spread->pageContainer()
                ->containerLayerRepresentationsOfDocumentLayers()
                .at(0)
                ->pageContainerLayer()
                ->addSubRepresentation(frameAt(spread->pageContainer()->pageRepresentations().at(0),
                                               textContent(QStringLiteral("Master text"))));
        // The chain: a frame on each page, the first with the text.
        const QList<KPLPageRepresentationPtr> pages = m_pages->pageRepresentations();
        // The list is empty only for the first page, so that frame receives the long text and the
        // others start with an empty one. They are joined after all frames are on their layers.
        QList<KPLShapeRepresentationPtr> chain;
        for (const auto &page : pages) {
            chain.append(frameAt(page, textContent(chain.isEmpty() ? longText() : QString())));
            layerOf(page)->addSubRepresentation(chain.last());
        }
        for (qsizetype i = 1; i < chain.size(); ++i) {
            // Inserting frame i at index i gives the chain the order of the pages. The pipe is
            // asked for again on each pass instead of being held across changes to the chain.
            const auto pipe = chain.first()->contentRepresentation()->contentPipe();
            pipe->insertContentRepresentation(chain.at(i)->contentRepresentation(), i);
        }
        // A chain of one, beside the chain of six: links and cuts can join it to the long text or
        // split it off again.
        layerOf(pages.at(2))
            ->addSubRepresentation(
                frameAt(pages.at(2), textContent(QStringLiteral("A text of its own."))));
        // The picture is the content that cannot be piped. It lets consistent() compare the media
        // list with the pages while frames are grouped, moved and removed.
        layerOf(pages.at(1))
            ->addSubRepresentation(frameAt(
                pages.at(1), mediatests::mediaContent(VRNMediaProxy::proxyWithData(
                                 testsupport::pngOfColor(8, 8, QColor(40, 90, 30)),
                                 QStringLiteral("picture.png"), platform::TypePNG, {}, nullptr))));
        for (const auto &spread : m_pages->pageContainerRepresentations())
            spread->pageContainer()->addHelplineShapeRepresentation(guide());
        // Two styles each for paragraphs, characters and fills, so a style can be replaced by a
        // different one and not just set once.
        for (const auto &manager : QList<KPLGenericStyleManagerPtr>{
                 m_model->textParagraphStyleManager(), m_model->textStyleManager(),
                 m_model->fillStyleManager()})
            for (int i = 0; i < 2; ++i) {
                auto style = KPLGenericStyle::createStyleOfClassNamed(
                    manager->managedStyleClassName(), m_model);
                style->setName(QStringLiteral("Style %1").arg(i));
                manager->insertStyles({style}, platform::IndexSet(manager->countOfStyles()));
            }
        // Ends the setup: undoing everything now stops at this document, which runTextSeed
        // archives first.
        m_document->undoManager()->removeAllActions();
    }
    // The pipe and the text storage each text frame holds, as objects: the
    // undo steps recorded on them (typing, edits) act on the chain's text
    // only while the chain holds those very objects.
    QList<std::pair<const void *, const void *>> pipesAndTexts() const
    {
        // Equal archives do not show that the objects are the same ones, so addresses are listed.
        // They are compared and not followed, which is why plain pointers will do, and the order
        // is that of frames(true).
        QList<std::pair<const void *, const void *>> result;
        for (const auto &frame : frames(true)) {
            const auto content = frame->contentRepresentation();
            if (!content || !content->isPipeable())
                continue;
            result.append({content->contentPipe().get(), storageOf(*frame).get()});
        }
        return result;
    }
    // Every chain's frames and text, in the order of the frames.
    QStringList texts() const
    {
        // One entry per chain, made of the number of members, an equals sign and the text. The
        // chain of six starts with "6=" and a single frame reads "1=A text of its own."; the set
        // of seen pipes keeps a chain from being listed again for each of its frames.
        QStringList result;
        QSet<const KPLContentPipe *> seen;
        for (const auto &frame : frames(true)) {
            const auto content = frame->contentRepresentation();
            const auto pipe = content ? content->contentPipe() : nullptr;
            if (!pipe || seen.contains(pipe.get()))
                continue;
            seen.insert(pipe.get());
            const auto storage = storageOf(*frame);
            result << QString::number(pipe->countOfPipedContentRepresentations()) + u'=' +
                          (storage ? storage->string() : QStringLiteral("(none)"));
        }
        return result;
    }
    Kind lastKind() const { return m_kind; }
    bool step()
    {
        // Stored before the command runs, because runRandomCommand() switches on it and lastKind()
        // names it in failure messages afterwards.
        m_kind = Kind(pick(KindCount));
        return runRandomCommand();
    }

    // Pages numbered in order, every chain whole with one text storage of
    // its own, the picture in the media list.
    ::testing::AssertionResult consistent() const
    {
        if (auto numbered = pagesNumberedInOrder(); !numbered)
            return numbered;
        // Maps each text storage to the pipe it was first met with. Frames of one chain find their
        // own pipe again; a different pipe for the same storage means two chains share a text, so
        // an edit in one would show up in the other.
        QHash<const VRNTextStorage *, const KPLContentPipe *> storages;
        qsizetype pictures = 0;
        for (const auto &frame : frames(true)) {
            const auto content = frame->contentRepresentation();
            if (!content)
                continue;
            if (!content->isPipeable()) {
                // Adds 1 for content without children, which is a picture here, and 0 for a group,
                // whose content has children. The sum must equal the number of frames in the media
                // list.
                pictures += content->content() && content->content()->subRepresentationCount() == 0;
                continue;
            }
            const auto pipe = content->contentPipe();
            if (!pipe)
                return ::testing::AssertionFailure() << "a text frame without pipe";
            if (auto whole = chainIsWhole(*pipe); !whole)
                return whole;
            const auto storage = storageOf(*frame);
            if (!storage)
                return ::testing::AssertionFailure() << "a chain without text";
            // For a storage not met before, value() returns the given default, this very pipe, so
            // the test passes and the pair is entered below.
            if (storages.value(storage.get(), pipe.get()) != pipe.get())
                return ::testing::AssertionFailure() << "two chains share one text";
            storages.insert(storage.get(), pipe.get());
        }
        const qsizetype listed = framesInMediaList().size();
        if (listed != pictures)
            return ::testing::AssertionFailure()
                   << "the media list shows " << listed << " frames, the pages " << pictures;
        return ::testing::AssertionSuccess();
    }

private:
    // Runs an edit as one undoable step. The edit has no way to refuse, since the function handed
    // on returns true each time, so callers must rule out edits that change nothing before they
    // come here. runTextSeed expects exactly one new undo step for each one.
    bool textStep(const std::function<void()> &edit)
    {
        return coretests::TestDomainScope::step(m_document, [&](platform::Error *) {
            edit();
            return true;
        });
    }

    static QString longText()
    {
        static const QStringList words{"the",     "layout", "of",     "linked", "frames",
                                       "carries", "text",   "across", "pages",  "and",
                                       "columns", "while",  "words",  "flow",   "on"};
        // A generator of its own with a fixed seed, so the text is the same for all run seeds and
        // uses none of their draws. Taking the remainder of the raw number, without a
        // distribution, also makes it the same with any standard library.
        std::mt19937 random(5);
        QString text;
        // A line break follows each fiftieth word, at i = 49, 99 and so on up to 999. The 1000
        // words thus form 20 paragraphs, enough for ranges that cross both paragraphs and frames.
        for (int i = 0; i < 1000; ++i)
            text += words[int(random() % words.size())] + (i % 50 == 49 ? u'\n' : u' ');
        return text;
    }
    // Null when the frame has no content; callers test for that before using the text.
    static std::shared_ptr<VRNTextStorage> storageOf(const KPLShapeRepresentation &frame)
    {
        const auto content = frame.contentRepresentation();
        return content && content->content()
                   ? KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
                         content->content().get())
                   : nullptr;
    }
    KPLContentPtr textContent(const QString &text) const
    {
        // An empty text leaves the content as it was created, without an edit of its storage.
        // Otherwise the text goes in at the start of the new storage.
        auto content = KPLContent::contentOfContentType(m_textType);
        if (!text.isEmpty())
            KPLTextFrameTypeHandler::sharedHandler()
                ->textStorageOfContent(content.get())
                ->replaceCharactersInRange(platform::Range(0, 0), text);
        return content;
    }
    KPLShapeRepresentationPtr frameAt(const KPLPageRepresentationPtr &page,
                                      const KPLContentPtr &content)
    {
        // The frame is 120 by 160 around its own origin and is then moved near the middle of the
        // page, off by -50 to 49 in each direction. The offsets come from the run's generator, so
        // the starting layout differs from seed to seed and frames may overlap.
        const platform::Rect bounds = page->transformedBounds();
        auto frame = platform::create<KPLShapeRepresentation>();
        frame->initWithBounds({-60, -80, 120, 160}, nullptr, nullptr);
        frame->translateTo({bounds.midX() + pick(100) - 50, bounds.midY() + pick(100) - 50},
                           KPLTransformMode::Carry);
        frame->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
        return frame;
    }
    // A text of a frame in the document, the longer ones more often.
    std::shared_ptr<VRNTextStorage> anyText()
    {
        // Draws three frames and keeps the longest text among them. The long chain is thus hit
        // more often than single short frames, while those still get their turn. Null comes back
        // if none of the three has a text.
        std::shared_ptr<VRNTextStorage> chosen;
        for (int tries = 0; tries < 3; ++tries) {
            const auto frame = anyFrame(true);
            const auto storage = frame ? storageOf(*frame) : nullptr;
            if (storage && (!chosen || storage->length() > chosen->length()))
                chosen = storage;
        }
        return chosen;
    }
    // A range of the text: short ones, or long ones across frames.
    platform::Range anyRange(const VRNTextStorage &storage)
    {
        // The start may equal the length, which gives an empty range at the very end. The length
        // is bounded by what is left: in a text of 5000 a start of 4990 leaves 10, so the range
        // has 0 to 10 characters even when the limit drawn is 12 or 3000.
        const qint64 length = storage.length();
        const qint64 start = length > 0 ? pick(int(length) + 1) : 0;
        const qint64 most = std::min<qint64>(length - start, pick(2) ? 12 : 3000);
        return {start, most > 0 ? pick(int(most) + 1) : 0};
    }
    QString anyWords()
    {
        // Includes a lone line break, which splits a paragraph. None of the entries is empty, so
        // an insertion has something to insert each time.
        static const QStringList words{"Word ", "two words ", "a longer phrase ", "\n", "x"};
        return words.at(pick(int(words.size())));
    }
    KPLGenericStylePtr anyStyleOf(const KPLGenericStyleManagerPtr &manager)
    {
        // Null when the manager has no styles; callers then treat the command as refused.
        const qint64 count = manager->countOfStyles();
        return count > 0 ? manager->styles().at(pick(int(count))) : nullptr;
    }

    bool runRandomCommand()
    {
        // Drawn for all kinds, including those without a page, so each step uses the generator in
        // the same way before the switch.
        const KPLPageRepresentationPtr page = anyPage();
        const qint64 pageCount = m_pages->countOfPageRepresentations();
        switch (m_kind) {
        case Insert:
        case Replace:
        case Delete: {
            const auto storage = anyText();
            if (!storage)
                return false;
            // Insert keeps the random start and drops the length. Replace with an empty range acts
            // as an insertion, whereas Delete with an empty range has neither range nor words and
            // is refused below.
            platform::Range range = anyRange(*storage);
            if (m_kind == Insert)
                range.length = 0;
            const QString words = m_kind == Delete ? QString() : anyWords();
            if (range.length == 0 && words.isEmpty())
                return false;
            return textStep([&] {
                VRNTextStorageUndoables::replaceCharacters(*m_document, storage, range, words);
            });
        }
        case FontSize:
        case ParagraphStyle:
        case CharacterStyle: {
            const auto storage = anyText();
            // Without a text the range is empty, so the one test that follows covers a missing
            // text as well as a range of no length.
            const platform::Range range = storage ? anyRange(*storage) : platform::Range();
            if (range.length == 0)
                return false;
            if (m_kind == FontSize) {
                // Sizes run from 8 to 19. If the font cannot be found the command counts as
                // refused, so the document must stay as it was.
                const auto font = platform::Font::withPostScriptName(
                    QStringLiteral("NimbusRoman-Regular"), 8 + pick(12));
                return font && textStep([&] {
                           VRNTextStorageUndoables::addAttribute(*m_document, storage,
                                                                 platform::FontAttributeName,
                                                                 QVariant::fromValue(*font), range);
                       });
            }
            // The two managers have different pointer types; converting one to the general pointer
            // gives both branches of the choice a common type.
            const auto style =
                anyStyleOf(m_kind == ParagraphStyle
                               ? KPLGenericStyleManagerPtr(m_model->textParagraphStyleManager())
                               : m_model->textStyleManager());
            return style && textStep([&] {
                       if (m_kind == ParagraphStyle)
                           VRNTextStorageUndoables::setParagraphStyle(*m_document, storage, style,
                                                                      range);
                       else
                           VRNTextStorageUndoables::setTextStyle(*m_document, storage, style,
                                                                 range);
                   });
        }
        case Link: {
            // Two statements fix the order of the draws. Both may yield the same frame or members
            // of one chain, and pipeFrames() then reports whether anything was done.
            const auto source = anyFrame(true);
            const auto destination = anyFrame(true);
            return pipeFrames(source, destination);
        }
        case Cut: // after, or before keeping or moving the text
            return cutChainAt(anyFrame(true));
        case Group:
            return groupOrUngroupOn(page);
        case Stacking:
            return restackSomeFramesOn(page);
        case FillStyle: {
            const auto frame = anyFrame(true);
            // A step that sets the present style would be reported as carried out, yet the checks
            // ask for one new undo step per carried out command.
            const auto style = anyStyleOf(m_model->fillStyleManager());
            // The style a frame has already is no command.
            return frame && style && frame->fillStyle() != style &&
                   coretests::TestDomainScope::step(m_document, [&](platform::Error *error) {
                       return VRNSetPropertyCmd::processSetPropertyCmdWithValue(
                           platform::toVariant(style), QStringLiteral("fillStyle"), frame, error);
                   });
        }
        case MoveFrame: {
            const auto frame = anyFrame();
            // The vertical part runs from 1 to 30 and cannot be zero, so the offset is a real move
            // each time; the horizontal part runs from -30 to 29.
            const platform::Point by{double(pick(60) - 30), double(1 + pick(30))};
            return frame && process<VRNMoveRelativeCmd>([&](auto &c, auto *e) {
                       return c.prepareWithItems({frame}, by, KPLTransformMode::Carry, e);
                   });
        }
        case NewPage:
            return addPages(pageCount);
        case MovePage:
            return movePages(page, pageCount);
        case DeletePage:
            return deleteSomePages();
        case Master:
            return setMasterOfPages(page, m_masters->pageContainerRepresentations());
        case AddFrame: { // a text frame of its own, empty or not
            // Built before the command, so the draws for its text and place are made whether or
            // not the command is accepted.
            const auto frame =
                frameAt(page, textContent(pick(2) ? QStringLiteral("A new text.") : QString()));
            return process<VRNAddSubRepresentationCmd>([&](auto &c, auto *e) {
                return c.prepareWithDestination(layerOf(page), frame, e);
            });
        }
        case RemoveFrame: // any frame on a layer, in a chain or not
            return removeFrame(anyFrame());
        default: // Guide
            return addOrRemoveGuideOn(page);
        }
    }

    KPLPageLayoutManagerPtr m_masters;
    std::shared_ptr<KPLContentType> m_textType;
    // KindCount stands for no command yet, until the first step() sets a real kind.
    Kind m_kind = KindCount;
};

} // namespace

namespace {

// One seed of steps commands; a failure ends the seed, the others go on.
void runTextSeed(unsigned seed, int steps)
{
    // The run is created afresh for each seed, so nothing carries over from one to the next. The
    // starting document is checked before any command, so a failure there is not blamed on a step.
    TextRun run(seed);
    ASSERT_TRUE(run.consistent()) << "seed " << seed;
    const QByteArray start = run.archive();
    const QStringList startTexts = run.texts();
    int done = 0;
    for (int i = 0; i < steps; ++i) {
        // Archive, texts, object addresses and undo count are all taken before the step, since the
        // undo below is measured against each of them.
        const QByteArray before = run.archive();
        const QStringList textsBefore = run.texts();
        const auto pipesBefore = run.pipesAndTexts();
        const int undoSteps = run.undoCount();
        const bool carriedOut = run.step();
        const TextRun::Kind kind = run.lastKind();
        const auto where = [&] {
            return ::testing::Message() << "seed " << seed << " step " << i << " kind " << kind;
        };
        ASSERT_TRUE(run.consistent()) << where();
        // A carried out command adds exactly one undo step and a refused one adds none. The single
        // undo and redo below rely on this, as does the final count.
        ASSERT_EQ(run.undoCount(), undoSteps + (carriedOut ? 1 : 0)) << where();
        if (!carriedOut) {
            // A refused command has nothing to undo, so the unchanged archive is the whole check
            // for it.
            ASSERT_TRUE(run.archive() == before) << where();
            continue;
        }
        ++done;
        const QByteArray after = run.archive();
        const QStringList textsAfter = run.texts();
        const auto pipesAfter = run.pipesAndTexts();
        // Each single undo gives what was there before its command, byte
        // for byte, and its redo what the command made: the same texts, each
        // frame in the same pipe with the same text storage object.
        ASSERT_TRUE(run.undo()) << where();
        // Consistency comes first, then the texts, the objects and the archive. The earlier checks
        // give a readable message; a differing archive says just that some byte is not the same.
        ASSERT_TRUE(run.consistent()) << where();
        ASSERT_EQ(run.texts(), textsBefore) << where();
        ASSERT_TRUE(run.pipesAndTexts() == pipesBefore) << where();
        ASSERT_TRUE(run.archive() == before) << where();
        // After the redo the document is as the command left it, so the next command builds on it
        // and the sequence is the same as without the undo.
        ASSERT_TRUE(run.redo()) << where();
        ASSERT_TRUE(run.consistent()) << where();
        ASSERT_EQ(run.texts(), textsAfter) << where();
        ASSERT_TRUE(run.pipesAndTexts() == pipesAfter) << where();
        ASSERT_TRUE(run.archive() == after) << where();
    }
    // For 60 steps at least 21 must have been carried out, so a seed cannot pass by having nearly
    // all its commands refused.
    EXPECT_GT(done, steps / 3) << "seed " << seed;
    const QByteArray end = run.archive();
    const QStringList endTexts = run.texts();
    // Each carried out command gave one undo step, so undoing everything takes exactly as many
    // steps as were done. This also covers steps undone one after another, which the loop above
    // did not.
    EXPECT_EQ(run.undoAll(), done) << "seed " << seed;
    EXPECT_TRUE(run.consistent()) << "seed " << seed;
    EXPECT_EQ(run.texts(), startTexts) << "seed " << seed;
    EXPECT_TRUE(run.archive() == start) << "seed " << seed;
    EXPECT_EQ(run.redoAll(), done) << "seed " << seed;
    EXPECT_TRUE(run.consistent()) << "seed " << seed;
    EXPECT_EQ(run.texts(), endTexts) << "seed " << seed;
    EXPECT_TRUE(run.archive() == end) << "seed " << seed;
}

} // namespace

// Runs each seed in a helper so that a fatal failure ends that seed and the loop goes on with the
// next.
TEST(RandomCommands, TextEditsAmongCutsLinksAndPageCommandsUndoAndRedoExactly)
{
    // Every archive is checked byte for byte after each command, its undo
    // and its redo. SORVINA_RANDOM_COMMAND_SEEDS=N adds N more seeds, from 5000 or from
    // SORVINA_RANDOM_COMMAND_FIRST_SEED (long runs in chunks); SORVINA_RANDOM_COMMAND_STEPS sets
    // the commands per seed (60). Seed 5164 sets a paragraph style inside a
    // paragraph that ends in another paragraph style's run.
    const std::vector<unsigned> seeds =
        randomSeeds({1, 2, 3, 4, 5164}, "SORVINA_RANDOM_COMMAND_SEEDS",
                    "SORVINA_RANDOM_COMMAND_FIRST_SEED", 5000);
    bool stepsGiven = false;
    const int stepsAsked =
        qEnvironmentVariableIntValue("SORVINA_RANDOM_COMMAND_STEPS", &stepsGiven);
    // Falls back to 60 when the variable is unset, is not a number, or is zero or negative.
    const int steps = stepsGiven && stepsAsked > 0 ? stepsAsked : 60;
    for (const unsigned seed : seeds)
        runTextSeed(seed, steps);
}
