// Document layers: the layer manager and the spread layers of the master,
// layout and cover pages stay in step.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// Checks that in every spread of every sequence the container at layer
// index i belongs to the layer at index i.
void expectLayersInStep(const KPLDoc &model)
{
    // The layer list is read once and serves as the reference order. Each page sequence is then
    // walked spread by spread, and its containers are compared with this list position by
    // position, so a wrong order fails as well as a wrong count.
    const auto layers = model.layerManager()->layers();
    for (const KPLObjectPtr &object :
         {model.masterPageManager(), model.layoutPageManager(), model.coverPageManager()}) {
        const auto sequence = std::dynamic_pointer_cast<KPLPageLayoutManager>(object);
        // A manager that is null or of another type gives a null cast and is passed over, so the
        // helper also works for a document without a cover sequence.
        if (!sequence)
            continue;
        for (const auto &spread : sequence->pageContainerRepresentations()) {
            const auto containers =
                spread->pageContainer()->containerLayerRepresentationsOfDocumentLayers();
            // ASSERT leaves only this helper, not the calling test. It has to come before the
            // loop, because containers.at(i) would run out of range if a spread had fewer
            // containers than there are layers.
            ASSERT_EQ(containers.size(), layers.size());
            for (qsizetype i = 0; i < layers.size(); ++i)
                EXPECT_EQ(containers.at(i)->layer(), layers.at(i)) << i;
        }
    }
}

QStringList layerNames(const KPLDoc &model)
{
    return model.layerManager()->arrayOfLayerNames();
}

} // namespace

TEST(DocumentLayers, InsertsAndRemovalsReachEverySpread)
{
    // Locals are destroyed in reverse order, so declaring the scope first makes it outlive the
    // document and model obtained through it.
    TestDomainScope scope;
    QVariantMap settings = defaultDocumentSettings(5);
    settings.insert(KPLDefaultDocDoublePages, true);
    settings.insert(KPLDefaultDocHasCover, true);
    settings.insert(KPLDefaultCoverPageNumber, 2);
    const auto document = scope.makeDocument(settings);
    ASSERT_TRUE(document);
    const auto model = document->model();
    ASSERT_TRUE(model->hasCover());
    const auto manager = model->documentLayerManager();
    EXPECT_EQ(manager->countOfDocumentLayers(), model->layerManager()->countOfLayers());
    expectLayersInStep(*model);

    const QString first = layerNames(*model).first();
    auto a = KPLDocumentLayer::documentLayerForDocument(model, QStringLiteral("A"));
    auto b = KPLDocumentLayer::documentLayerForDocument(model, QStringLiteral("B"));
    // Not inserted yet: nothing changes.
    EXPECT_EQ(model->layerManager()->countOfLayers(), 1);
    // The indexes are places in the finished list, not in the list before the insert: A lands at
    // 0, the old layer moves to 1 and B takes 2.
    platform::IndexSet indexes;
    indexes.add(0);
    indexes.add(2);
    manager->insertDocumentLayers({a, b}, indexes);
    EXPECT_EQ(layerNames(*model), (QStringList{QStringLiteral("A"), first, QStringLiteral("B")}));
    expectLayersInStep(*model);

    // A taken name is made unique.
    auto again = KPLDocumentLayer::documentLayerForDocument(model, QStringLiteral("A"));
    // The name is already changed when the layer is made, before it is inserted, because A is by
    // now in the document.
    EXPECT_NE(again->layer()->name(), QStringLiteral("A"));
    manager->insertObjectInDocumentLayersAtIndex(again, 1);
    expectLayersInStep(*model);
    EXPECT_EQ(manager->countOfDocumentLayers(), 4);

    // Before this the order is A, the renamed layer, the first layer, B. Both indexes count in
    // that list, so 1 and 3 take out the renamed layer and B; removing 1 does not shift what 3
    // means.
    platform::IndexSet removed;
    removed.add(1);
    removed.add(3);
    manager->removeDocumentLayersAtIndexes(removed);
    EXPECT_EQ(layerNames(*model), (QStringList{QStringLiteral("A"), first}));
    expectLayersInStep(*model);

    auto replacement = KPLDocumentLayer::documentLayerForDocument(model, QStringLiteral("C"));
    manager->replaceDocumentLayersAtIndexes(platform::IndexSet(0), {replacement});
    EXPECT_EQ(layerNames(*model), (QStringList{QStringLiteral("C"), first}));
    expectLayersInStep(*model);
    // The manager hands back the very object passed in, and that object now has the document as
    // its command manager.
    EXPECT_EQ(manager->objectInDocumentLayersAtIndex(0), replacement);
    EXPECT_EQ(replacement->commandManager(), document);

    // Pages made after the inserts have every layer too.
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    layout->insertPageContainerRepresentationsAtPageIndex(
        layout->createNewPages(3, model->initialPageFormat(), nullptr, {}, 0, {}, 1, 0), 2);
    layout->reformatPageContainers();
    expectLayersInStep(*model);
}
