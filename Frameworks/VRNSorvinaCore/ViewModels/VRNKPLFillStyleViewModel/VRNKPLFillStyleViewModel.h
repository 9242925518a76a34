#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

class VRNKPLColorViewModel;
class VRNKPLGradationColorDrawingStyleViewModel;

// The view model of a fill style: its colour (any kind, a gradation
// included) and the drawing style of a gradation, read through and written
// with set-property commands, and both as child view models: a gradation
// fill's "colorViewModel" is a gradation colour view model.
class VRNKPLFillStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLFillStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLFillStyleViewModel() = default;

    std::shared_ptr<VRNKPLColorViewModel> colorViewModel() const;
    std::shared_ptr<VRNKPLGradationColorDrawingStyleViewModel>
    gradationColorDrawingStyleViewModel() const;
};
