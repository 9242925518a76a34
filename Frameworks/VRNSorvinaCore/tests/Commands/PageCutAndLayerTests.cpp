/*
 * Checks that a page cut followed by a layer move or a layer deletion can be undone and redone
 * without a trace. The test runs once for each layer command on a fresh fixture, puts a second
 * layer with an item on it in place, and archives the model before and after the two commands. Two
 * undos must then give the first archive and two redos the second.
 */
#include "CommandFixture.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNMoveDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

using namespace commandtests;

namespace {

// The whole model is encoded from its root, so a comparison covers whatever the model archives and
// not just the properties a test thinks of.
QByteArray archivedModelRoot(const CommandFixture &fixture)
{
    return VRNKeyedArchiver::archivedDataWithRootObject(fixture.document->model(),
                                                        fixture.document);
}

} // namespace

// Cutting pages replaces spreads and their layer containers; a layer moved
// or deleted afterwards must take the containers of the spreads as they are
// then, so undoing both gives the document back byte for byte.
TEST(PageCutAndLayers, UndoingAPageCutAndALayerChangeGivesTheModelBack)
{
    for (const bool deleteLayer : {false, true}) {
        CommandFixture fixture(6);
        const auto model = fixture.document->model();
        const auto pages =
            std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
        ASSERT_TRUE(fixture.process<VRNNewDocumentLayerCmd>([&](auto &c, auto *e) {
            return c.prepareWithDocumentModel(model, QStringLiteral("Text"), e);
        }));
        // An item on the new layer of the second spread.
        const auto spread = pages->pageContainerRepresentations().at(1)->pageContainer();
        // The page shows its master's items on the new layer as on the first.
        const auto masterElements = [&](qint64 layerIndex) {
            return spread->containerLayerRepresentationForLayerIndex(layerIndex)
                ->pageContainerLayer()
                ->subRepresentationCountWithClass(KPLPageContainerLayer::masterElementClass());
        };
        // With no master items on the first layer the next check would pass as 0 == 0 and prove
        // nothing.
        ASSERT_GT(masterElements(0), 0);
        EXPECT_EQ(masterElements(1), masterElements(0));
        spread->containerLayerRepresentationForLayerIndex(1)->content()->addSubRepresentation(
            CommandFixture::square(100, 100, 40));
        // Taken once the layer and its item are in place, because the two undos below go back no
        // further than this.
        const QByteArray start = archivedModelRoot(fixture);

        ASSERT_TRUE(fixture.process<VRNDeletePageCmd>([&](auto &c, auto *e) {
            return c.prepareWithPageLayoutManager(pages, {pages->pageRepresentations().at(1)}, e);
        }));
        // Read after the cut; the size check guards the at(1) below.
        const auto layers = model->documentLayerManager()->documentLayers();
        ASSERT_EQ(layers.size(), 2);
        if (deleteLayer)
            ASSERT_TRUE(fixture.process<VRNDeleteDocumentLayerCmd>([&](auto &c, auto *e) {
                return c.prepareWithDocumentModel(model, {layers.at(1)}, e);
            }));
        else
            ASSERT_TRUE(fixture.process<VRNMoveDocumentLayerCmd>([&](auto &c, auto *e) {
                // Index 0 puts the second layer before the first, so the order really changes.
                return c.prepareWithDocumentModel(model, {layers.at(1)}, 0, e);
            }));
        const QByteArray end = archivedModelRoot(fixture);

        // The layer change goes back first, then the page cut.
        ASSERT_TRUE(fixture.undo());
        ASSERT_TRUE(fixture.undo());
        EXPECT_TRUE(archivedModelRoot(fixture) == start) << "delete layer " << deleteLayer;
        ASSERT_TRUE(fixture.redo());
        ASSERT_TRUE(fixture.redo());
        EXPECT_TRUE(archivedModelRoot(fixture) == end) << "delete layer " << deleteLayer;
    }
}
