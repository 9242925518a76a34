#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

class VRNKPLShadowFillStyleViewModel;

// The view model of a shadow style: its shadow fill style, read through
// and written with a set-property command, and as the child view model
// "shadowFillStyleViewModel".
class VRNKPLShadowStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLShadowStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLShadowStyleViewModel() = default;

    std::shared_ptr<VRNKPLShadowFillStyleViewModel> shadowFillStyleViewModel() const;
};
