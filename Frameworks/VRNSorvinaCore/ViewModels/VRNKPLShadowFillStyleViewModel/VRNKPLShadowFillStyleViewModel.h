#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

// The view model of a shadow's fill style: its group of rasterizers, read
// through and written with a set-property command.
class VRNKPLShadowFillStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLShadowFillStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLShadowFillStyleViewModel() = default;
};
