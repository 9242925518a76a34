#pragma once

#include "DocumentModel/KPLLayer/KPLLayer.h"

#include "Runtime/IndexSet.h"

// The ordered list of a document's layers (its listed sub-objects, the
// key-value key "layers") with the index of the selected layer. The model
// root holds one.
//
// The selected index always names a layer while there is one: removing the
// selected layer selects the one before it, and an index that would point
// past the end after a removal names the last layer.
class KPLLayerManager : public KPLObject, public KPLLayerChangeReceiver
{
    PLATFORM_OBJECT(KPLLayerManager, KPLObject)

    KPLLayerManager() = default;

    // One layer named by the localized "LayerDefaultName", selected.
    void init() override;
    void initForDocument(const KPLObjectPtr &document) override;

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    // The colour of layers without label.
    static platform::Color nonLabeledColor();

    QList<KPLLayerPtr> layers() const;
    qint64 countOfLayers() const { return count(); }
    qint64 countLayers() const { return count(); }
    KPLLayerPtr objectInLayersAtIndex(qint64 index) const { return layerAtIndex(index); }
    // Out of range throws KPLOBJRangeException.
    KPLLayerPtr layerAtIndex(qint64 index) const;
    QList<KPLLayerPtr> layersAtIndexes(const platform::IndexSet &indexes) const;
    // By identity; -1 (not found) when absent.
    qint64 indexOfLayer(const KPLLayer *layer) const;
    QStringList arrayOfLayerNames() const;
    QList<KPLLayerPtr> editableLayers() const;

    qint64 selectedLayerIndex() const { return m_selectedLayerIndex; }
    // Plain, but kept inside the list (an index past the end selects the
    // last layer).
    void setSelectedLayerIndex(qint64 index);
    // Null when there are no layers.
    KPLLayerPtr selectedLayer() const;

    void insertObjectInLayersAtIndex(const KPLLayerPtr &layer, qint64 index);
    void insertLayer(const KPLLayerPtr &layer, qint64 index)
    {
        insertObjectInLayersAtIndex(layer, index);
    }
    void addLayer(const KPLLayerPtr &layer);
    void insertLayers(const QList<KPLLayerPtr> &layers, const platform::IndexSet &indexes);
    void removeObjectFromLayersAtIndex(qint64 index);
    void removeLayerAtIndex(qint64 index) { removeObjectFromLayersAtIndex(index); }
    void removeLayersAtIndexes(const platform::IndexSet &indexes);
    void replaceObjectInLayersAtIndex(qint64 index, const KPLLayerPtr &layer);
    void replaceLayerAtIndex(qint64 index, const KPLLayerPtr &layer)
    {
        replaceObjectInLayersAtIndex(index, layer);
    }
    void replaceLayersAtIndexes(const platform::IndexSet &indexes,
                                const QList<KPLLayerPtr> &layers);

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    // Specs 3 and 5 become 4: a copied manager shares its layers.
    QORCopySpec copySpec(QORCopySpec spec) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    void addDefaultLayer();
    void clampSelection();

    qint64 m_selectedLayerIndex = 0;
};

using KPLLayerManagerPtr = std::shared_ptr<KPLLayerManager>;
