// Layer view models: the document's layers mirrored at their indexes (a
// replaced layer becomes a view model, never the layer itself), label and
// visibility written with undoable commands, and a document layer's layer
// view model arriving a run-loop turn later.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "ViewModels/VRNKPLDocumentLayerManagerViewModel/VRNKPLDocumentLayerManagerViewModel.h"
#include "ViewModels/VRNKPLDocumentLayerViewModel/VRNKPLDocumentLayerViewModel.h"
#include "ViewModels/VRNKPLLayerManagerViewModel/VRNKPLLayerManagerViewModel.h"
#include "ViewModels/VRNKPLLayerViewModel/VRNKPLLayerViewModel.h"

#include "Foundation/UndoManager.h"
#include "Runtime/IndexSet.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// Every notification appends to both lists, so entry i of indexes belongs to entry i of notices.
// The tests read the two with first() and rely on that pairing.
struct LayerNotices : platform::KeyValueObserver
{
    QList<std::pair<QString, platform::KeyValueChangeKind>> notices;
    QList<platform::IndexSet> indexes;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                const platform::KeyValueChange &change, void *) override
    {
        notices.append({keyPath, change.kind});
        // A change may carry no indexes. An empty set is stored then, since skipping the append
        // would shift every later entry against notices.
        indexes.append(change.indexes ? *change.indexes : platform::IndexSet());
    }
};

} // namespace

TEST(LayerViewModels, ReplacingALayerPutsAViewModelAtItsIndex)
{
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    const auto manager = document->model()->layerManager();
    ASSERT_TRUE(manager);
    // The replacement below works at index 1, so the manager needs at least two layers. The layer
    // is added before the view model exists, so it causes no notice.
    manager->addLayer(platform::create<KPLLayer>());
    const auto viewModel = VRNKPLLayerManagerViewModel::viewModelForLayerManager(manager);
    ASSERT_EQ(viewModel->layerViewModels().size(), manager->countOfLayers());
    ASSERT_GE(viewModel->layerViewModels().size(), 2);
    LayerNotices notices;
    viewModel->addObserver(&notices, QStringLiteral("layerViewModels"));

    const auto replacement = platform::create<KPLLayer>();
    const qsizetype count = viewModel->layerViewModels().size();
    manager->replaceObjectInLayersAtIndex(1, replacement);
    ASSERT_EQ(viewModel->layerViewModels().size(), count);
    // The list hands out base object pointers. The cast gives null if the layer itself was put in
    // the list, which is the case this test is there to catch.
    const auto entry =
        std::dynamic_pointer_cast<VRNKPLLayerViewModel>(viewModel->layerViewModels().at(1));
    ASSERT_TRUE(entry) << "a view model, never the layer";
    EXPECT_EQ(entry->layer(), replacement);
    ASSERT_EQ(notices.notices.size(), 1);
    EXPECT_EQ(notices.notices.first().second, platform::KeyValueChangeKind::Replacement);
    // IndexSet(1) is the set holding index 1, not a set of one element starting at 0.
    EXPECT_TRUE(notices.indexes.first() == platform::IndexSet(1));
    viewModel->removeObserver(&notices, QStringLiteral("layerViewModels"));

    // Two view models of one layer are equal; one without a layer only to
    // itself.
    EXPECT_TRUE(entry->isEqual(*VRNKPLLayerViewModel::viewModelForLayer(replacement)));
    // Objects that compare equal have to hash alike, or a hashed container would treat two view
    // models of one layer as different keys.
    EXPECT_EQ(entry->hash(), VRNKPLLayerViewModel::viewModelForLayer(replacement)->hash());
    const auto empty = platform::create<VRNKPLLayerViewModel>();
    EXPECT_FALSE(empty->isEqual(*platform::create<VRNKPLLayerViewModel>()));
}

TEST(LayerViewModels, LabelAndVisibilityAreUndoableCommands)
{
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    const auto layer = document->model()->layerManager()->layerAtIndex(0);
    ASSERT_TRUE(layer);
    const auto viewModel = VRNKPLLayerViewModel::viewModelForLayer(layer);
    LayerNotices notices;
    viewModel->addObserver(&notices, QStringLiteral("labelColor"));
    // Each call wraps a single key-value write in its own step. The undo calls at the end count on
    // this: two calls, two entries on the undo stack.
    const auto step = [&](const QVariant &value, const QString &key) {
        return TestDomainScope::step(document, [&](platform::Error *) {
            viewModel->setValueForKey(value, key);
            return true;
        });
    };
    ASSERT_TRUE(step(3u, QStringLiteral("colorLabel")));
    EXPECT_EQ(layer->colorLabel(), 3u);
    // The write goes to colorLabel while the observer listens to labelColor, so the notice shows
    // that the colour is announced as depending on the label, once per write.
    EXPECT_EQ(notices.notices.size(), 1);
    ASSERT_TRUE(step(false, QStringLiteral("visible")));
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(viewModel->valueForKey(QStringLiteral("visible")).toBool());
    const auto undo = document->undoManager();
    // Undo runs backwards through the steps: the first call brings visibility back, the second
    // takes the label from 3 to 0. Nothing is left after that, so neither write added an extra
    // entry.
    undo->undo();
    EXPECT_TRUE(layer->isVisible());
    undo->undo();
    EXPECT_EQ(layer->colorLabel(), 0u);
    EXPECT_FALSE(undo->canUndo());
    viewModel->removeObserver(&notices, QStringLiteral("labelColor"));
}

TEST(LayerViewModels, ADocumentLayersLayerViewModelArrivesATurnLater)
{
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    const auto manager = document->model()->documentLayerManager();
    ASSERT_TRUE(manager);
    const auto viewModel =
        VRNKPLDocumentLayerManagerViewModel::viewModelForDocumentLayerManager(manager);
    ASSERT_EQ(viewModel->documentLayerViewModels().size(), manager->countOfDocumentLayers());
    ASSERT_FALSE(viewModel->documentLayerViewModels().isEmpty());
    const auto entry = std::dynamic_pointer_cast<VRNKPLDocumentLayerViewModel>(
        viewModel->documentLayerViewModels().first());
    ASSERT_TRUE(entry);
    // No run loop turn passes between these two reads, so both must give null. Asking again
    // neither builds the view model on the spot nor cancels the pending rebuild.
    EXPECT_EQ(entry->layerViewModel(), nullptr);
    EXPECT_EQ(entry->layerViewModel(), nullptr);
    EXPECT_TRUE(entry->isChildViewModelRebuildScheduled(QStringLiteral("layerViewModel")));
    // The condition reads the property again on each pass while the loop runs. The lines below
    // dereference the result, so the test stops here if it never arrives.
    ASSERT_TRUE(testsupport::spinUntil([&] { return entry->layerViewModel() != nullptr; }));
    EXPECT_EQ(entry->layerViewModel()->layer(), entry->documentLayer()->layer());
    // The key path goes through the child view model, so it can give the layer's name only once
    // that child has arrived.
    EXPECT_EQ(entry->valueForKeyPath(QStringLiteral("layerViewModel.name")).toString(),
              entry->documentLayer()->layer()->name());
}
