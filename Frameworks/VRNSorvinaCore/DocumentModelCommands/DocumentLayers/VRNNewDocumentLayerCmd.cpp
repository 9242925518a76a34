#include "VRNNewDocumentLayerCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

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

bool VRNNewDocumentLayerCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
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
    if (m_manager->objectInDocumentLayersAtIndex(m_index) != m_layer)
        return false;
    doNotify();
    m_manager->removeDocumentLayersAtIndexes(platform::IndexSet(m_index));
    restoreActiveLayer(false);
    return true;
}

bool VRNNewDocumentLayerCmd::redo(platform::Error *)
{
    if (m_index > m_manager->countOfDocumentLayers())
        return false;
    m_manager->insertDocumentLayers({m_layer}, platform::IndexSet(m_index));
    if (commandState() == VRNCommandStateRedoing)
        restoreActiveLayer(true);
    return true;
}
