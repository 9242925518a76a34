#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

class VRNKPLRasterizerGroupViewModel;

// The view model of a shadow's fill style: its group of rasterizers, read
// through and written with a set-property command, and as the child view
// model "rasterizerGroupViewModel" (kept while it wraps the very group).
class VRNKPLShadowFillStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLShadowFillStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLShadowFillStyleViewModel() = default;

    std::shared_ptr<VRNKPLRasterizerGroupViewModel> rasterizerGroupViewModel() const;
};
