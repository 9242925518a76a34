#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"

class KPLDocumentLayer;
class VRNKPLLayerViewModel;

// The view model of a document layer (the document-wide entry of a layer):
// its layer, read through and written with a set-property command, and the
// layer's view model "layerViewModel", which arrives one run-loop turn after
// it is first read or after the entry got another layer.
class VRNKPLDocumentLayerViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLDocumentLayerViewModel, VRNViewModel)

    VRNKPLDocumentLayerViewModel() = default;

    static std::shared_ptr<VRNKPLDocumentLayerViewModel>
    viewModelForDocumentLayer(const std::shared_ptr<KPLDocumentLayer> &documentLayer);
    void initWithDocumentLayer(const std::shared_ptr<KPLDocumentLayer> &documentLayer);
    std::shared_ptr<KPLDocumentLayer> documentLayer() const;
    platform::ObjectPtr modelObject() const override;
    std::shared_ptr<VRNKPLLayerViewModel> layerViewModel() const;

    // Equal when the other is a document layer view model of the same entry;
    // one without an entry is equal only to itself.
    bool isEqual(const platform::Object &other) const;
    size_t hash() const;

private:
    std::shared_ptr<KPLDocumentLayer> m_documentLayer;
};
