#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

class VRNKPLLineStrokeStyleViewModel;

// The view model of a line style: its line stroke style, read through and
// written with a set-property command, and as the child view model
// "lineStrokeStyleViewModel".
class VRNKPLLineStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLLineStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLLineStyleViewModel() = default;

    std::shared_ptr<VRNKPLLineStrokeStyleViewModel> lineStrokeStyleViewModel() const;
};
