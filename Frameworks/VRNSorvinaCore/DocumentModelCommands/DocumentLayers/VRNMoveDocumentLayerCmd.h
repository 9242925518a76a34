#pragma once

#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"
#include "VRNDocumentLayerCmd.h"

// Moves document layers, as a block in their order, in front of the layer
// that stood at a destination index (counted before the move; the count
// moves them to the end).
class VRNMoveDocumentLayerCmd : public VRNDocumentLayerCmd
{
    PLATFORM_OBJECT(VRNMoveDocumentLayerCmd, VRNDocumentLayerCmd)

    VRNMoveDocumentLayerCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("MoveDocumentLayer"),
                                               QStringLiteral("KPLDocumentLayerCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &model,
                                  const QList<KPLDocumentLayerPtr> &layers, qint64 destinationIndex,
                                  platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    bool move(const platform::IndexSet &from, const platform::IndexSet &to);

    QList<KPLDocumentLayerPtr> m_layers;
    platform::IndexSet m_oldIndexes;
    platform::IndexSet m_newIndexes;
    qint64 m_destinationIndex = -1;
};
