/*
 * Holds what commands on document layers share: finding the manager, turning layers into sorted
 * indexes, checking the target, announcing changes and keeping the active layer. A command calls
 * takeModel() first, since indexesOfLayers() uses m_manager without a check. Two managers are
 * involved: m_manager holds the document layers, while the model's layerManager() holds the
 * selected layer index.
 */
#include "VRNDocumentLayerCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNDocumentLayerCmd, [](platform::Class &) {})

QString VRNDocumentLayerCmd::nameForKey(const QString &key)
{
    return VRNCommandName(key, QStringLiteral("KPLDocumentLayerCMDs"));
}

bool VRNDocumentLayerCmd::takeModel(const std::shared_ptr<KPLDoc> &model, platform::Error *error)
{
    // Both members are overwritten even when the call fails, so after a refusal m_manager is null
    // and verifyArguments() refuses as well.
    m_model = model;
    m_manager = model ? model->documentLayerManager() : nullptr;
    if (!m_manager)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("model"),
                                        QStringLiteral("it has no document layers"));
    return true;
}

bool VRNDocumentLayerCmd::indexesOfLayers(const QList<KPLDocumentLayerPtr> &layers,
                                          platform::IndexSet *indexes,
                                          QList<KPLDocumentLayerPtr> *sorted,
                                          platform::Error *error) const
{
    const QList<KPLDocumentLayerPtr> all = m_manager->documentLayers();
    QList<qint64> found;
    for (const KPLDocumentLayerPtr &layer : layers) {
        const qint64 index = all.indexOf(layer);
        if (index < 0)
            return VRNRefuseCommandArgument(error, className(), QStringLiteral("documentLayers"),
                                            QStringLiteral("a layer is not one of the document's"));
        // A layer given twice counts once, which keeps the index set and the sorted list the same
        // length.
        if (!found.contains(index))
            found.append(index);
    }
    if (found.isEmpty())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("documentLayers"),
                                        QStringLiteral("no layer was given"));
    // Sorting makes the result independent of the order given: for layers A, B, C, D and the input
    // D, B, D the indexes are 1, 3 and the list is B, D.
    std::sort(found.begin(), found.end());
    for (const qint64 index : found) {
        indexes->add(index);
        sorted->append(all.at(index));
    }
    return true;
}

bool VRNDocumentLayerCmd::verifyArguments(platform::Error *error)
{
    if (!VRNModelCommand::verifyArguments(error))
        return false;
    const platform::ObjectPtr model = targetDataModel();
    // A target without a data model passes; a target with one must have the very model the command
    // was prepared with.
    if (!m_manager || (model && model != m_model))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("model"),
                                        QStringLiteral("the layers belong to another document"));
    return true;
}

void VRNDocumentLayerCmd::doNotify()
{
    // The document layer manager announces its own "documentLayers" change before the base class
    // sends its notifications.
    if (m_manager)
        m_manager->change(selfCommand(), {QStringLiteral("documentLayers")});
    VRNModelCommand::doNotify();
}

void VRNDocumentLayerCmd::rememberActiveLayer()
{
    // Without a model or layer manager the stored index keeps its former value, which is 0 at the
    // start.
    if (const auto layers = m_model ? m_model->layerManager() : nullptr)
        m_activeBefore = layers->selectedLayerIndex();
}

void VRNDocumentLayerCmd::keepActiveLayerAfterStep()
{
    if (const auto layers = m_model ? m_model->layerManager() : nullptr)
        m_activeAfter = layers->selectedLayerIndex();
}

void VRNDocumentLayerCmd::restoreActiveLayer(bool afterStep)
{
    const auto layers = m_model ? m_model->layerManager() : nullptr;
    const qint64 index = afterStep ? m_activeAfter : m_activeBefore;
    // Sets the index only if it differs, so an unchanged selection is not set again.
    if (layers && layers->selectedLayerIndex() != index)
        layers->setSelectedLayerIndex(index);
}
