#pragma once

#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"

#include "Runtime/IndexSet.h"

class KPLDoc;
class KPLDocumentLayerManager;
using KPLDocumentLayerManagerPtr = std::shared_ptr<KPLDocumentLayerManager>;

// Keeps the places of each document layer in step: the document's layers as
// one ordered, observable list ("documentLayers") of KPLDocumentLayer, and
// every insertion, removal or replacement applied to the layer manager and
// to the master, layout and cover pages at the same layer index. Built on
// first use from the model, so a manager made while the model is decoded
// sees the finished model. A run-time object, never archived.
class KPLDocumentLayerManager : public KPLObject
{
    PLATFORM_OBJECT(KPLDocumentLayerManager, KPLObject)

    KPLDocumentLayerManager() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }
    static KPLDocumentLayerManagerPtr
    documentLayerManagerForDocument(const std::shared_ptr<KPLDoc> &model);

    // The model whose layers these are; null once it has gone.
    std::shared_ptr<KPLDoc> documentModel() const { return m_model.lock(); }

    QString defaultModelChangeNotificationName() const override;
    QSet<QString> observableKeyPaths() const override;
    // Announced on the centres of the document that holds the model: the
    // manager stands outside the model tree (it has no document model of
    // its own), so the base class would find none.
    void change(const std::shared_ptr<VRNCommand> &command,
                const QStringList &affectedKeyPaths) override;

    QList<KPLDocumentLayerPtr> documentLayers() const;
    qint64 countOfDocumentLayers() const { return documentLayers().size(); }
    KPLDocumentLayerPtr objectInDocumentLayersAtIndex(qint64 index) const;
    QStringList arrayOfDocumentLayerNames() const;

    // Each into the layer manager and every page sequence at the index.
    void insertObjectInDocumentLayersAtIndex(const KPLDocumentLayerPtr &layer, qint64 index);
    // Ascending indexes; one layer per index (else an assertion failure).
    void insertDocumentLayers(const QList<KPLDocumentLayerPtr> &layers,
                              const platform::IndexSet &indexes);
    void removeObjectFromDocumentLayersAtIndex(qint64 index);
    // Descending, so the remaining indexes stay valid.
    void removeDocumentLayersAtIndexes(const platform::IndexSet &indexes);
    void replaceDocumentLayersAtIndexes(const platform::IndexSet &indexes,
                                        const QList<KPLDocumentLayerPtr> &layers);

private:
    // Builds the list on first use; afterwards brings each layer's
    // containers up to date with the spreads.
    void setUpDocumentLayers() const;
    void refreshDocumentLayers() const;
    void insertIntoModel(const KPLDocumentLayer &layer, qint64 index);
    void removeFromModel(qint64 index);

    std::weak_ptr<KPLDoc> m_model;
    mutable std::optional<QList<KPLDocumentLayerPtr>> m_documentLayers;
};
