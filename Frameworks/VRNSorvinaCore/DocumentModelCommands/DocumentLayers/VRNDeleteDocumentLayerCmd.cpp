/*
 * Removes document layers and puts the same layer objects back at the same indexes on undo.
 * Preparing stores the layers as items in ascending index order, matching m_indexes, and the two
 * must stay paired. The active layer index is saved around the first run for undo and redo to set
 * back.
 */
#include "VRNDeleteDocumentLayerCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

PLATFORM_DEFINE_CLASS(VRNDeleteDocumentLayerCmd, [](platform::Class &) {})

bool VRNDeleteDocumentLayerCmd::prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &model,
                                                         const QList<KPLDocumentLayerPtr> &layers,
                                                         platform::Error *error)
{
    if (!takeModel(model, error))
        return false;
    platform::IndexSet indexes;
    QList<KPLDocumentLayerPtr> sorted;
    if (!indexesOfLayers(layers, &indexes, &sorted, error))
        return false;
    // The indexes hold no duplicates, so reaching the layer count means every layer was chosen: 3
    // of 3 is refused, 2 of 3 passes.
    if (indexes.count() >= m_manager->countOfDocumentLayers())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("documentLayers"),
                                        QStringLiteral("a document keeps at least one layer"));
    m_indexes = indexes;
    setItems({sorted.cbegin(), sorted.cend()});
    return true;
}

bool VRNDeleteDocumentLayerCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    rememberActiveLayer();
    if (!redo(error))
        return false;
    keepActiveLayerAfterStep();
    return true;
}

bool VRNDeleteDocumentLayerCmd::undo(platform::Error *)
{
    m_manager->insertDocumentLayers(itemsOfClass<KPLDocumentLayer>(), m_indexes);
    restoreActiveLayer(false);
    return true;
}

bool VRNDeleteDocumentLayerCmd::redo(platform::Error *)
{
    // Checked before anything is removed, so a failed step leaves the layers as they were.
    if (m_indexes.lastIndex() >= m_manager->countOfDocumentLayers())
        return false;
    m_manager->removeDocumentLayersAtIndexes(m_indexes);
    // Skipped in the first run, when m_activeAfter has not been taken yet.
    if (commandState() == VRNCommandStateRedoing)
        restoreActiveLayer(true);
    return true;
}
