#pragma once

#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"

class KPLDoc;
class KPLDocumentLayer;
using KPLDocumentLayerPtr = std::shared_ptr<KPLDocumentLayer>;

// One document layer in all its places: the archived layer of the layer
// manager and its container in every spread of the master, layout and
// cover pages. A run-time object, never archived.
class KPLDocumentLayer : public KPLObject
{
    PLATFORM_OBJECT(KPLDocumentLayer, KPLObject)

    KPLDocumentLayer() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }

    // A new layer, named uniquely after the proposal, with new containers
    // for every spread; not inserted anywhere yet.
    static KPLDocumentLayerPtr documentLayerForDocument(const std::shared_ptr<KPLDoc> &model,
                                                        const QString &proposedName);
    // The layer at the index and the containers of that layer index; null
    // for an index outside the layer manager.
    static KPLDocumentLayerPtr documentLayerWithLayerAtIndex(qint64 index,
                                                             const std::shared_ptr<KPLDoc> &model);
    // Null when the layer is not one of the document's.
    static KPLDocumentLayerPtr documentLayerWithLayer(const std::shared_ptr<KPLLayer> &layer,
                                                      const std::shared_ptr<KPLDoc> &model);

    std::shared_ptr<KPLLayer> layer() const;
    void setLayer(const std::shared_ptr<KPLLayer> &layer);
    QList<KPLPageContainerLayerRepresentationPtr> masterPageContainerLayers() const;
    void setMasterPageContainerLayers(const QList<KPLPageContainerLayerRepresentationPtr> &l);
    QList<KPLPageContainerLayerRepresentationPtr> layoutPageContainerLayers() const;
    void setLayoutPageContainerLayers(const QList<KPLPageContainerLayerRepresentationPtr> &l);
    // Empty, and hasCoverPageContainerLayers() false, without a cover.
    QList<KPLPageContainerLayerRepresentationPtr> coverPageContainerLayers() const;
    bool hasCoverPageContainerLayers() const { return m_hasCover; }
    void setCoverPageContainerLayers(const QList<KPLPageContainerLayerRepresentationPtr> &l,
                                     bool hasCover = true);
    // Master, layout and cover containers, in that order.
    QList<KPLPageContainerLayerRepresentationPtr> allPageContainerLayerRepresentations() const;
    // The document that carries out commands on the layer, or null.
    platform::ObjectPtr commandManager() const override;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<KPLLayer> m_layer;
    QList<KPLPageContainerLayerRepresentationPtr> m_master, m_layout, m_cover;
    bool m_hasCover = false;
};
