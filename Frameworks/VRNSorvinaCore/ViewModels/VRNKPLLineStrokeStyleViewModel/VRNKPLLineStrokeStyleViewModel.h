#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

// The view model of a line stroke style: its group of rasterizers, read
// through and written with a set-property command.
class VRNKPLLineStrokeStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLLineStrokeStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLLineStrokeStyleViewModel() = default;
};
