/*
 * Moves document layers, as one block, to another place in the order and back again. Preparing
 * works out the old and new index sets once; move() then does each step by removing from one set
 * and inserting at the other. m_layers is sorted by old index, so the layers keep their order
 * among themselves in both directions.
 */
#include "VRNMoveDocumentLayerCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

PLATFORM_DEFINE_CLASS(VRNMoveDocumentLayerCmd, [](platform::Class &) {})

bool VRNMoveDocumentLayerCmd::prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &model,
                                                       const QList<KPLDocumentLayerPtr> &layers,
                                                       qint64 destinationIndex,
                                                       platform::Error *error)
{
    if (!takeModel(model, error))
        return false;
    m_oldIndexes = {};
    m_layers.clear();
    if (!indexesOfLayers(layers, &m_oldIndexes, &m_layers, error))
        return false;
    const qint64 count = m_manager->countOfDocumentLayers();
    // The destination is a gap between layers, counted before the move, so the layer count itself
    // is allowed and means after the last layer.
    if (destinationIndex < 0 || destinationIndex > count)
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("destinationIndex"),
            QStringLiteral("%1 lies outside 0...%2").arg(destinationIndex).arg(count));
    m_destinationIndex = destinationIndex;
    // Removing layers that lie before the gap shifts it down. With A, B, C, D, E, moving B and D
    // (1, 3) to 4 counts 2 before it, so the new indexes are 2, 3 and the order becomes A, C, B,
    // D, E.
    const qint64 before = m_oldIndexes.countOfIndexesInRange({0, destinationIndex});
    m_newIndexes =
        platform::IndexSet(platform::Range{destinationIndex - before, m_oldIndexes.count()});
    return true;
}

bool VRNMoveDocumentLayerCmd::move(const platform::IndexSet &from, const platform::IndexSet &to)
{
    const QList<KPLDocumentLayerPtr> all = m_manager->documentLayers();
    // Each layer must still be where the command expects it; otherwise the move is refused before
    // anything is removed.
    const QList<qint64> fromList = from.indexes();
    for (qsizetype i = 0; i < fromList.size(); ++i)
        if (fromList.at(i) >= all.size() || all.at(fromList.at(i)) != m_layers.at(i))
            return false;
    m_manager->removeDocumentLayersAtIndexes(from);
    m_manager->insertDocumentLayers(m_layers, to);
    return true;
}

bool VRNMoveDocumentLayerCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // Taken before the layers move, because undo has to return to the selection of this moment.
    rememberActiveLayer();
    if (!redo(error))
        return false;
    keepActiveLayerAfterStep();
    return true;
}

bool VRNMoveDocumentLayerCmd::undo(platform::Error *)
{
    doNotify();
    if (!move(m_newIndexes, m_oldIndexes))
        return false;
    restoreActiveLayer(false);
    return true;
}

bool VRNMoveDocumentLayerCmd::redo(platform::Error *)
{
    if (!move(m_oldIndexes, m_newIndexes))
        return false;
    // In the first run the later index is not known yet; doCommand() takes it after this call
    // returns.
    if (commandState() == VRNCommandStateRedoing)
        restoreActiveLayer(true);
    return true;
}
