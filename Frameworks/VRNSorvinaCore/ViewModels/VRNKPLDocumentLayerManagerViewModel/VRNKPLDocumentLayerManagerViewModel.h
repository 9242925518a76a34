#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"
#include "ViewModels/VRNViewModelMirror/VRNViewModelMirror.h"

#include <QStringList>

class KPLDocumentLayerManager;

// The view model of a document's layer entries: its document layers
// mirrored in "documentLayerViewModels", one document layer view model per
// entry in the manager's order. The layer inspector lists them.
class VRNKPLDocumentLayerManagerViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLDocumentLayerManagerViewModel, VRNViewModel)

    VRNKPLDocumentLayerManagerViewModel();

    static std::shared_ptr<VRNKPLDocumentLayerManagerViewModel>
    viewModelForDocumentLayerManager(const std::shared_ptr<KPLDocumentLayerManager> &manager);
    void initWithDocumentLayerManager(const std::shared_ptr<KPLDocumentLayerManager> &manager);
    std::shared_ptr<KPLDocumentLayerManager> documentLayerManager() const;
    platform::ObjectPtr modelObject() const override;

    const QList<platform::ObjectPtr> &documentLayerViewModels() const
    {
        return m_documentLayerViewModels.items();
    }
    VRNViewModelMirror &mutableArrayOfDocumentLayerViewModels()
    {
        return m_documentLayerViewModels;
    }
    QStringList arrayOfDocumentLayerNames() const;

private:
    std::shared_ptr<KPLDocumentLayerManager> m_documentLayerManager;
    VRNViewModelMirror m_documentLayerViewModels;
};
