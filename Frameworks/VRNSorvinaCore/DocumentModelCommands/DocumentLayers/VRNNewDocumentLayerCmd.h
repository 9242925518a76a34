#pragma once

#include "VRNDocumentLayerCmd.h"

#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

// Creates a document layer, named uniquely after a proposed name, with a
// container layer in every spread; inserts it at the end of the layers (or
// at an index) and takes the very same layer out and in again on undo and
// redo.
class VRNNewDocumentLayerCmd : public VRNDocumentLayerCmd
{
    PLATFORM_OBJECT(VRNNewDocumentLayerCmd, VRNDocumentLayerCmd)

    VRNNewDocumentLayerCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("NewDocumentLayer"),
                                               QStringLiteral("KPLDocumentLayerCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &model, const QString &name,
                                  platform::Error *error);
    // An existing document layer, not one of the manager's, inserted at the
    // index (at the end for platform::Range::NotFound). False with an error
    // for a layer the manager holds already or an index beyond its count.
    bool prepareWithDocumentLayerManager(const KPLDocumentLayerManagerPtr &manager,
                                         const KPLDocumentLayerPtr &layer, qint64 index,
                                         platform::Error *error);
    KPLDocumentLayerPtr documentLayer() const { return m_layer; }
    qint64 documentLayerIndex() const { return m_index; }

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    KPLDocumentLayerPtr m_layer;
    qint64 m_index = -1;
};
