/*
 * Checks the commands that move and delete pages and that create, move, delete and activate
 * document layers. A six-page document is built for each case, commands run through a helper that
 * wraps each in an undo group, and the resulting order is compared with the objects recorded
 * beforehand. Undo and redo follow most successful changes, while refused commands must leave the
 * pages or layers as they were. The layer test is one long sequence, in which later steps rely on
 * earlier ones having been undone.
 */
#include "CommandFixture.h"

#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNMoveDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNSetActiveDocumentLayerCmd.h"
#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"

#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"

#include <gtest/gtest.h>

using namespace commandtests;

namespace {

// A document of six pages; its pages as they stand at the start.
struct SixPages
{
    // Members are initialised in the order they are declared, and each one below needs the one
    // above it: the fixture's scope makes the document, the document gives the manager, and the
    // manager gives the pages. Reordering them would read members not yet set up.
    CommandFixture fixture;
    VRNDocumentPtr document = fixture.scope.makeDocument(coretests::defaultDocumentSettings(6));
    KPLPageLayoutManagerPtr manager =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    QList<KPLPageRepresentationPtr> pages = manager->pageRepresentations();

    // The destructor body runs before any member is destroyed, so the undo actions are dropped
    // while the document, its manager and the pages are still held.
    ~SixPages() { document->undoManager()->removeAllActions(); }

    // The start indexes of the pages in their current order.
    QList<qsizetype> order() const
    {
        // Identity decides the number: after pages 3 and 4 move to the front of page 1 the result
        // is 0, 3, 4, 1, 2, 5. A page that was not there at the start would show as -1.
        QList<qsizetype> result;
        for (const KPLPageRepresentationPtr &page : manager->pageRepresentations())
            result.append(pages.indexOf(page));
        return result;
    }
    template <typename T>
    bool process(const std::function<bool(T &, platform::Error *)> &prepare,
                 platform::Error *error = nullptr)
    {
        // Everything the command registers falls into one group, so a single undo() takes it all
        // back. The group is closed on failure too, so do not return early between the two calls.
        document->undoManager()->beginUndoGrouping();
        auto command = VRNAppKit::createCommand<T>();
        // The command is processed only if preparing it succeeded. Both stages report into the
        // same error, which may be null.
        const bool done = prepare(*command, error) && VRNAppKit::processCommand(command, error);
        document->undoManager()->endUndoGrouping();
        return done;
    }
};

} // namespace

TEST(PageCommands, MovingPagesDiscountsThoseInFrontOfTheDestination)
{
    struct Case
    {
        QList<int> moved;
        qint64 destination;
        QList<qsizetype> expected;
    };
    // The destination counts positions in the order before the move. Pages 3 and 4 going to 1 have
    // nothing to discount and land at 1. Pages 0 and 1 going to 4 both lie in front of it, so they
    // land at 4 - 2 = 2, behind pages 2 and 3.
    const QList<Case> cases = {{{3, 4}, 1, {0, 3, 4, 1, 2, 5}}, {{0, 1}, 4, {2, 3, 0, 1, 4, 5}}};
    for (const Case &c : cases) {
        // A fresh document for each case, so that no move starts from the order left by the one
        // before.
        SixPages six;
        ASSERT_EQ(six.pages.size(), 6);
        QList<KPLPageRepresentationPtr> moved;
        for (const int index : c.moved)
            moved.append(six.pages.at(index));
        ASSERT_TRUE(six.process<VRNMovePageCmd>([&](VRNMovePageCmd &command, platform::Error *e) {
            return command.prepareWithPageLayoutManager(six.manager, moved, c.destination, e);
        }));
        EXPECT_EQ(six.order(), c.expected);
        six.document->undoManager()->undo();
        EXPECT_EQ(six.order(), (QList<qsizetype>{0, 1, 2, 3, 4, 5}));
        six.document->undoManager()->redo();
        EXPECT_EQ(six.order(), c.expected);
    }
}

TEST(PageCommands, DeletedPagesComeBackAsTheSameObjectsAndAllPagesAreKept)
{
    SixPages six;
    ASSERT_TRUE(six.process<VRNDeletePageCmd>([&](VRNDeletePageCmd &command, platform::Error *e) {
        return command.prepareWithPageLayoutManager(six.manager, {six.pages.at(1), six.pages.at(4)},
                                                    e);
    }));
    EXPECT_EQ(six.manager->countOfPageRepresentations(), 4);
    six.document->undoManager()->undo();
    EXPECT_EQ(six.manager->pageRepresentations(), six.pages);
    six.document->undoManager()->redo();
    EXPECT_EQ(six.manager->countOfPageRepresentations(), 4);
    // Leaves all six pages in place with one step to redo and none to undo, which the checks after
    // the refused deletion depend on.
    six.document->undoManager()->undo();

    platform::Error error;
    EXPECT_FALSE(six.process<VRNDeletePageCmd>(
        [&](VRNDeletePageCmd &command, platform::Error *e) {
            return command.prepareWithPageLayoutManager(six.manager, six.pages, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("pageRepresentations"));
    EXPECT_EQ(six.manager->pageRepresentations(), six.pages);
    // A refused command must not discard the step that was waiting to be redone.
    EXPECT_TRUE(six.document->undoManager()->canRedo());
    EXPECT_FALSE(six.document->undoManager()->canUndo());
}

TEST(LayerCommands, NewMoveDeleteAndActivateLayers)
{
    SixPages six;
    const auto model = six.document->model();
    const KPLDocumentLayerManagerPtr layers = model->documentLayerManager();
    const qint64 start = layers->countOfDocumentLayers();
    // The document may already have layers, so only the missing ones are added. With one at the
    // start, three are created.
    for (int i = 0; i < 4 - start; ++i)
        ASSERT_TRUE(six.process<VRNNewDocumentLayerCmd>(
            [&](VRNNewDocumentLayerCmd &command, platform::Error *e) {
                return command.prepareWithDocumentModel(model, QStringLiteral("Layer"), e);
            }));
    ASSERT_EQ(layers->countOfDocumentLayers(), 4);
    const QList<KPLDocumentLayerPtr> four = layers->documentLayers();
    QStringList names;
    for (const KPLDocumentLayerPtr &layer : four)
        names << layer->layer()->name();
    // Every new layer is asked for under the same name, yet the names must end up distinct.
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()).size(), 4);

    // The layers are passed in reverse, but they keep their document order when they land. Both
    // lie in front of destination 4, so they go in at 4 - 2 = 2, after the other two.
    ASSERT_TRUE(six.process<VRNMoveDocumentLayerCmd>(
        [&](VRNMoveDocumentLayerCmd &command, platform::Error *e) {
            return command.prepareWithDocumentModel(model, {four.at(1), four.at(0)}, 4, e);
        }));
    EXPECT_EQ(layers->documentLayers(),
              (QList<KPLDocumentLayerPtr>{four.at(2), four.at(3), four.at(0), four.at(1)}));
    six.document->undoManager()->undo();
    EXPECT_EQ(layers->documentLayers(), four);

    // Passed out of order again, and not neighbours, so undo has to put each layer back at its own
    // index.
    ASSERT_TRUE(six.process<VRNDeleteDocumentLayerCmd>(
        [&](VRNDeleteDocumentLayerCmd &command, platform::Error *e) {
            return command.prepareWithDocumentModel(model, {four.at(3), four.at(1)}, e);
        }));
    EXPECT_EQ(layers->documentLayers(), (QList<KPLDocumentLayerPtr>{four.at(0), four.at(2)}));
    six.document->undoManager()->undo();
    EXPECT_EQ(layers->documentLayers(), four);

    // An existing layer goes in at the index asked for; undo takes it out,
    // redo puts the same layer back there.
    const KPLDocumentLayerPtr extra =
        KPLDocumentLayer::documentLayerForDocument(model, QStringLiteral("Extra"));
    ASSERT_TRUE(extra);
    ASSERT_TRUE(six.process<VRNNewDocumentLayerCmd>(
        [&](VRNNewDocumentLayerCmd &command, platform::Error *e) {
            return command.prepareWithDocumentLayerManager(layers, extra, 1, e);
        }));
    EXPECT_EQ(layers->documentLayers(),
              (QList<KPLDocumentLayerPtr>{four.at(0), extra, four.at(1), four.at(2), four.at(3)}));
    six.document->undoManager()->undo();
    EXPECT_EQ(layers->documentLayers(), four);
    six.document->undoManager()->redo();
    EXPECT_EQ(layers->objectInDocumentLayersAtIndex(1), extra);
    // With the extra layer out of the document again, index 9 is the only ground for refusing it
    // below, just as index 0 is valid for the layer that is already present.
    six.document->undoManager()->undo();
    // One of the document's own layers, or an index beyond the layers, is
    // refused.
    for (const auto &[layer, index] :
         {std::pair{four.at(2), qint64(0)}, std::pair{extra, qint64(9)}})
        EXPECT_FALSE(six.process<VRNNewDocumentLayerCmd>(
            [&](VRNNewDocumentLayerCmd &command, platform::Error *e) {
                return command.prepareWithDocumentLayerManager(layers, layer, index, e);
            }));
    EXPECT_EQ(layers->documentLayers(), four);

    // The last layer is kept; a layer of another document is refused.
    platform::Error error;
    EXPECT_FALSE(six.process<VRNDeleteDocumentLayerCmd>(
        [&](VRNDeleteDocumentLayerCmd &command, platform::Error *e) {
            return command.prepareWithDocumentModel(model, four, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("documentLayers"));
    // The fixture has a document of its own besides the six-page one, and its layers serve as the
    // foreign ones.
    const auto foreign = six.fixture.document->model()->documentLayerManager()->documentLayers();
    ASSERT_FALSE(foreign.isEmpty());
    EXPECT_FALSE(six.process<VRNSetActiveDocumentLayerCmd>(
        [&](VRNSetActiveDocumentLayerCmd &command, platform::Error *e) {
            return command.prepareWithDocumentLayer(foreign.first(), model, e);
        },
        &error));
    EXPECT_EQ(error.userInfo().value(VRNCommandArgumentKey), QStringLiteral("documentLayer"));

    // Activating is never an undo step.
    six.document->undoManager()->removeAllActions();
    ASSERT_TRUE(six.process<VRNSetActiveDocumentLayerCmd>(
        [&](VRNSetActiveDocumentLayerCmd &command, platform::Error *e) {
            return command.prepareWithDocumentLayer(four.at(2), model, e);
        }));
    // The selection is read from the layer manager, not the document layer manager, and its index
    // matches the layer's position among the four.
    EXPECT_EQ(model->layerManager()->selectedLayerIndex(), 2);
    EXPECT_FALSE(six.document->undoManager()->canUndo());
}
