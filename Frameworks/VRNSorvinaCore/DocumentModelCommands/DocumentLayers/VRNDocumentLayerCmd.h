#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"

// The shape of the commands on the document layers of one document: the
// document layer manager of the document model, which must be the model of
// the command's target, and the "documentLayers" announcement.
class VRNDocumentLayerCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNDocumentLayerCmd, VRNModelCommand)

    VRNDocumentLayerCmd() = default;

    KPLDocumentLayerManagerPtr documentLayerManager() const { return m_manager; }

    bool verifyArguments(platform::Error *error) override;
    void doNotify() override;

protected:
    static QString nameForKey(const QString &key);
    // Keeps the model and its manager; false with an error naming "model"
    // without one.
    bool takeModel(const std::shared_ptr<KPLDoc> &model, platform::Error *error);
    // The layers' indexes in the manager; false with an error naming
    // "documentLayers" for a layer the manager does not hold or none.
    bool indexesOfLayers(const QList<KPLDocumentLayerPtr> &layers, platform::IndexSet *indexes,
                         QList<KPLDocumentLayerPtr> *sorted, platform::Error *error) const;

    // The active layer index of the layer manager around a step that
    // changes the layers: taken before do and after it, and set back by
    // undo and redo, so that undo restores the active layer as it was.
    void rememberActiveLayer();
    void keepActiveLayerAfterStep();
    void restoreActiveLayer(bool afterStep);

    std::shared_ptr<KPLDoc> m_model;
    qint64 m_activeBefore = 0;
    qint64 m_activeAfter = 0;
    KPLDocumentLayerManagerPtr m_manager;
};
