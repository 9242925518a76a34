/*
 * Makes a document layer active by selecting the layer behind it in the model's layer manager.
 * Preparation checks the document layer against m_manager and stores it as the only item.
 * doCommand takes it from the items again and turns it into an index of the layer manager.
 */
#include "VRNSetActiveDocumentLayerCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"

PLATFORM_DEFINE_CLASS(VRNSetActiveDocumentLayerCmd, [](platform::Class &) {})

bool VRNSetActiveDocumentLayerCmd::prepareWithDocumentLayer(const KPLDocumentLayerPtr &layer,
                                                            const std::shared_ptr<KPLDoc> &model,
                                                            platform::Error *error)
{
    if (!takeModel(model, error))
        return false;
    if (!layer || !m_manager->documentLayers().contains(layer))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("documentLayer"),
                                        QStringLiteral("it is not one of the document's layers"));
    setItems({layer});
    setUndoability(VRNCommandNotUndoable);
    return true;
}

bool VRNSetActiveDocumentLayerCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    const auto layer = firstItem<KPLDocumentLayer>();
    const auto layers = m_model->layerManager();
    // This is the position of the underlying layer in the layer manager, not that of the document
    // layer among its own kind. A missing layer or manager gives -1 and ends in the refusal below.
    const qint64 index =
        layer && layer->layer() && layers ? layers->indexOfLayer(layer->layer().get()) : -1;
    if (index < 0)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("documentLayer"),
                                        QStringLiteral("it is not one of the document's layers"));
    // A layer that is already selected is not selected again, and the command still succeeds.
    if (index != layers->selectedLayerIndex())
        layers->setSelectedLayerIndex(index);
    return true;
}

void VRNSetActiveDocumentLayerCmd::doNotify()
{
    if (m_model)
        m_model->change(selfCommand(), {QStringLiteral("activeDocumentLayer")});
    VRNModelCommand::doNotify();
}
