#pragma once

#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"
#include "VRNDocumentLayerCmd.h"

// Deletes document layers with everything on them, keeping the very layers
// to put them back at their indexes on undo. The last layer of a document
// is never deleted.
class VRNDeleteDocumentLayerCmd : public VRNDocumentLayerCmd
{
    PLATFORM_OBJECT(VRNDeleteDocumentLayerCmd, VRNDocumentLayerCmd)

    VRNDeleteDocumentLayerCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("DeleteDocumentLayer"),
                                               QStringLiteral("KPLDocumentLayerCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "documentLayers" for a layer of another
    // document, or for every layer.
    bool prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &model,
                                  const QList<KPLDocumentLayerPtr> &layers, platform::Error *error);
    platform::IndexSet documentLayerIndexes() const { return m_indexes; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    platform::IndexSet m_indexes;
};
