/*
 * Puts one document layer into a document and later takes the same object out and in again. Either
 * preparation supplies the layer; doCommand then settles the index and inserts through redo, so
 * undo and redo work with one fixed number. Until doCommand has run, a negative m_index means the
 * end of the layers.
 */
#include "VRNNewDocumentLayerCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNNewDocumentLayerCmd, [](platform::Class &) {})

bool VRNNewDocumentLayerCmd::prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &model,
                                                      const QString &name, platform::Error *error)
{
    if (!takeModel(model, error))
        return false;
    m_layer = KPLDocumentLayer::documentLayerForDocument(model, name);
    if (!m_layer)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("model"),
                                        QStringLiteral("no layer can be made for it"));
    setItems({m_layer});
    return true;
}

bool VRNNewDocumentLayerCmd::prepareWithDocumentLayerManager(
    const KPLDocumentLayerManagerPtr &manager, const KPLDocumentLayerPtr &layer, qint64 index,
    platform::Error *error)
{
    if (!takeModel(manager ? manager->documentModel() : nullptr, error))
        return false;
    m_manager = manager;
    if (!layer || manager->documentLayers().contains(layer))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("documentLayer"),
                                        QStringLiteral("it is none or one of the document's"));
    const bool atEnd = index == platform::Range::NotFound;
    if (!atEnd && (index < 0 || index > manager->countOfDocumentLayers()))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("index"),
                                        QStringLiteral("it lies beyond the document's layers"));
    m_layer = layer;
    m_index = atEnd ? -1 : index;
    setItems({m_layer});
    return true;
}

bool VRNNewDocumentLayerCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // The end is worked out only now, so layers added since the preparation are counted. With 3
    // layers the index becomes 3, and later undo and redo keep that 3.
    if (m_index < 0)
        m_index = m_manager->countOfDocumentLayers();
    rememberActiveLayer();
    if (!redo(error))
        return false;
    keepActiveLayerAfterStep();
    return true;
}

bool VRNNewDocumentLayerCmd::undo(platform::Error *)
{
    // Refuses when another layer stands at the index, so that undo does not remove the wrong one.
    if (m_manager->objectInDocumentLayersAtIndex(m_index) != m_layer)
        return false;
    // Announced while the layer is still in the manager.
    doNotify();
    m_manager->removeDocumentLayersAtIndexes(platform::IndexSet(m_index));
    restoreActiveLayer(false);
    return true;
}

bool VRNNewDocumentLayerCmd::redo(platform::Error *)
{
    // An index equal to the count appends: with 3 layers, 3 passes and 4 fails.
    if (m_index > m_manager->countOfDocumentLayers())
        return false;
    m_manager->insertDocumentLayers({m_layer}, platform::IndexSet(m_index));
    // doCommand comes through here too and handles the active layer itself afterwards, hence the
    // check for a real redo.
    if (commandState() == VRNCommandStateRedoing)
        restoreActiveLayer(true);
    return true;
}
