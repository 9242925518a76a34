#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

class VRNKPLColorViewModel;

// The view model of a line end (arrow head) style: its shape, its size
// factor and its colour, read through and written with set-property
// commands; the colour also as the child view model "colorViewModel".
class VRNKPLLineEndStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLLineEndStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLLineEndStyleViewModel() = default;

    std::shared_ptr<VRNKPLColorViewModel> colorViewModel() const;
};
