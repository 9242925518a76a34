/*
 * Checks single layers and the manager that holds them: initial state, change callbacks, the
 * selection after removals, and what survives archiving and copying. A small listener turns
 * callbacks into strings, so one list comparison covers their order, their values and the silence
 * in between. The selection and archive tests start from a manager with four layers named after
 * their indexes, which makes each position easy to recognize.
 */
#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

// It is a model object so that it can be created and added as a delegate like any other, and a
// change receiver so that layers call it. Each callback appends one line to the list in the order
// received.
class LayerListener : public KPLData, public KPLLayerChangeReceiver
{
    PLATFORM_OBJECT(LayerListener, KPLData)

public:
    QStringList heard;
    void kplLayerFlagChanged(KPLObject *, quint64 mask, bool oldState, bool newState) override
    {
        // The states are written as 1 and 0, so hiding a visible layer reads "flag 2 1 0".
        heard << QStringLiteral("flag %1 %2 %3").arg(mask).arg(oldState).arg(newState);
    }
    void kplLayerColorLabelChanged(KPLObject *, quint64 from, quint64 to) override
    {
        heard << QStringLiteral("label %1 %2").arg(from).arg(to);
    }
    void kplLayerNameChanged(KPLObject *, const QString &from, const QString &to) override
    {
        // Both names go into a single arg call, which replaces the markers in one pass. With two
        // chained calls, a name containing "%2" would itself be filled in.
        heard << QStringLiteral("name %1 %2").arg(from, to);
    }
    void kplLayerBlendModeChanged(KPLObject *, platform::BlendMode from,
                                  platform::BlendMode to) override
    {
        heard << QStringLiteral("blend %1 %2").arg(int(from)).arg(int(to));
    }
};

PLATFORM_DEFINE_CLASS(LayerListener, [](platform::Class &) {})

KPLLayerPtr namedLayer(const QString &name)
{
    auto layer = platform::create<KPLLayer>();
    layer->setName(name);
    return layer;
}

// A manager with layers "0".."3" (its default layer replaced).
KPLLayerManagerPtr fourLayers()
{
    auto manager = platform::create<KPLLayerManager>();
    // A new manager comes with one layer. Left in place it would push the others up by one, and
    // names and indexes would no longer agree.
    manager->removeLayerAtIndex(0);
    for (int i = 0; i < 4; ++i)
        manager->addLayer(namedLayer(QString::number(i)));
    return manager;
}

} // namespace

TEST(Layers, ANewLayerAndANewManager)
{
    auto layer = platform::create<KPLLayer>();
    // 3 is the editable bit 1 plus the visible bit 2.
    EXPECT_EQ(layer->layerFlags(), 3u);
    EXPECT_TRUE(layer->isEditable());
    EXPECT_TRUE(layer->isVisible());
    EXPECT_FALSE(layer->isProtected());
    EXPECT_FALSE(layer->nonprinting());
    EXPECT_EQ(layer->colorLabel(), 0u);
    EXPECT_EQ(layer->blendMode(), platform::BlendMode::Normal);
    // Label 0 means no label and gives the manager's neutral color; any other label, such as 3
    // below, is looked up among the label colors.
    EXPECT_EQ(layer->color(), KPLLayerManager::nonLabeledColor());
    layer->setColorLabel(3);
    EXPECT_EQ(layer->color(), VRNColorLabelColors::getLabelColorForLabelType(3));

    auto manager = platform::create<KPLLayerManager>();
    ASSERT_EQ(manager->countOfLayers(), 1);
    EXPECT_EQ(manager->selectedLayerIndex(), 0);
    EXPECT_EQ(manager->layerAtIndex(0)->name(), QStringLiteral("Layer 1"));
    EXPECT_EQ(layer->presentablePropertyNameForKey(QStringLiteral("blendMode")),
              QStringLiteral("Blend Mode"));
    EXPECT_EQ(manager->layerAtIndex(0)->layerManager(), manager);
}

TEST(Layers, ChangesAreAnnouncedOnlyWhenSomethingChanged)
{
    auto manager = platform::create<KPLLayerManager>();
    auto listener = platform::create<LayerListener>();
    const KPLLayerPtr layer = manager->layerAtIndex(0);
    // Done before the listener is attached, so it goes unheard and gives the later rename a known
    // old name.
    layer->setName(QStringLiteral("Layer"));
    layer->addDelegate(listener);
    // The layer is visible already, so nothing is sent. The same holds for setting its own name
    // and label 0 below: eight setter calls lead to five messages.
    layer->setVisible(true);
    layer->setVisible(false);
    layer->setProtected(true);
    layer->setName(layer->name());
    layer->setName(QStringLiteral("Text"));
    layer->setColorLabel(0);
    layer->setColorLabel(2);
    layer->setBlendMode(platform::BlendMode::Darken);
    EXPECT_EQ(listener->heard,
              (QStringList{QStringLiteral("flag 2 1 0"), QStringLiteral("flag 4 0 1"),
                           QStringLiteral("name Layer Text"), QStringLiteral("label 0 2"),
                           QStringLiteral("blend 0 4")}));
    // The flags went from 3 to 1 when the layer was hidden and to 5 when it was protected, which
    // is editable 1 plus protected 4.
    EXPECT_EQ(layer->layerFlags(), quint64(KPLLayerEditable | KPLLayerProtected));
}

TEST(Layers, TheSelectionStaysOnALayerWhenLayersAreRemoved)
{
    struct Case
    {
        const char *what;
        std::function<void(KPLLayerManager &)> remove;
        // The index expected after the removal, with index 2 selected beforehand.
        qint64 selected;
    };
    // The expected values fit one rule. The selected index keeps its number unless that index is
    // itself removed, and then moves down to the nearest one that is not. With {1, 2} removed it
    // goes from 2 past 1 to 0. Removing index 0 leaves it at 2, which is now the layer named "3":
    // the position is kept, not the layer.
    const Case cases[] = {
        {"the selected one", [](KPLLayerManager &m) { m.removeLayerAtIndex(2); }, 1},
        {"one before it", [](KPLLayerManager &m) { m.removeLayerAtIndex(0); }, 2},
        {"{0, 2}",
         [](KPLLayerManager &m) {
             platform::IndexSet set(0);
             set.add(2);
             m.removeLayersAtIndexes(set);
         },
         1},
        {"{1, 2}",
         [](KPLLayerManager &m) {
             // A range is a start and a length, so (1, 2) covers the indexes 1 and 2.
             m.removeLayersAtIndexes(platform::IndexSet(platform::Range(1, 2)));
         },
         0},
        {"{2, 3}",
         [](KPLLayerManager &m) {
             m.removeLayersAtIndexes(platform::IndexSet(platform::Range(2, 2)));
         },
         1},
        {"the last ones after it", [](KPLLayerManager &m) { m.removeLayerAtIndex(3); }, 2},
    };
    for (const Case &removal : cases) {
        // A new manager for each case, because the removal changes it.
        const KPLLayerManagerPtr manager = fourLayers();
        manager->setSelectedLayerIndex(2);
        removal.remove(*manager);
        EXPECT_EQ(manager->selectedLayerIndex(), removal.selected) << removal.what;
        ASSERT_NE(manager->selectedLayer(), nullptr) << removal.what;
    }
    // Removing every layer leaves nothing selected, without throwing.
    const KPLLayerManagerPtr manager = fourLayers();
    manager->setSelectedLayerIndex(3);
    // All four indexes go at once, so there is no lower one left to move to.
    manager->removeLayersAtIndexes(platform::IndexSet(platform::Range(0, 4)));
    EXPECT_EQ(manager->selectedLayer(), nullptr);
    // The first layer added to an empty manager becomes the selected one without a separate call.
    manager->addLayer(namedLayer(QStringLiteral("again")));
    EXPECT_EQ(manager->selectedLayer()->name(), QStringLiteral("again"));
    // Insertion selects the new layer.
    manager->insertLayer(namedLayer(QStringLiteral("first")), 0);
    EXPECT_EQ(manager->selectedLayerIndex(), 0);
}

TEST(Layers, ArchivedLayersComeBackEditableAndCopiesTakeNoBlendMode)
{
    const KPLLayerManagerPtr manager = fourLayers();
    manager->setSelectedLayerIndex(1);
    const KPLLayerPtr layer = manager->layerAtIndex(1);
    // Replaces the whole set of flags and leaves out the editable one on purpose, to see whether
    // reading brings it back.
    layer->setLayerFlags(KPLLayerVisible | KPLLayerNonPrinting);
    layer->setColorLabel(5);
    layer->setBlendMode(platform::BlendMode::Overlay);
    platform::Error error;
    // The unarchiver returns a general object. The cast gives null both when reading failed and
    // when the root is of another class.
    auto decoded = std::dynamic_pointer_cast<KPLLayerManager>(
        VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(
            VRNKeyedArchiver::archivedDefaultDataWithRootObject(manager), &error));
    ASSERT_NE(decoded, nullptr) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->arrayOfLayerNames(), manager->arrayOfLayerNames());
    EXPECT_EQ(decoded->selectedLayerIndex(), 1);
    const KPLLayerPtr read = decoded->layerAtIndex(1);
    // Reading adds the editable flag to the two that were stored, so a locked layer is editable
    // again when its document is opened.
    EXPECT_EQ(read->layerFlags(),
              quint64(KPLLayerEditable | KPLLayerVisible | KPLLayerNonPrinting));
    EXPECT_EQ(read->colorLabel(), 5u);
    EXPECT_EQ(read->blendMode(), platform::BlendMode::Overlay);

    auto copy = std::dynamic_pointer_cast<KPLLayer>(layer->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, layer);
    // Unlike an archive, a copy takes the flags exactly as they are, here without the editable
    // one.
    EXPECT_EQ(copy->layerFlags(), layer->layerFlags());
    EXPECT_EQ(copy->colorLabel(), 5u);
    EXPECT_EQ(copy->name(), layer->name());
    // The original is still set to Overlay; the copy starts again at Normal.
    EXPECT_EQ(copy->blendMode(), platform::BlendMode::Normal);
}
