#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"

class KPLLayer;

// The view model of a layer: its name, colour label, blend mode, protection
// and visibility, read through and written with set-property commands, and
// "labelColor" (read only, the layer's colour; it changes with the label).
class VRNKPLLayerViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLLayerViewModel, VRNViewModel)

    VRNKPLLayerViewModel() = default;

    static std::shared_ptr<VRNKPLLayerViewModel>
    viewModelForLayer(const std::shared_ptr<KPLLayer> &layer);
    void initWithLayer(const std::shared_ptr<KPLLayer> &layer);
    std::shared_ptr<KPLLayer> layer() const;
    platform::ObjectPtr modelObject() const override;

    // Equal when the other is a layer view model of the same layer; one
    // without a layer is equal only to itself.
    bool isEqual(const platform::Object &other) const;
    size_t hash() const;

private:
    std::shared_ptr<KPLLayer> m_layer;
};
