#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

// The view model of how a fill draws its gradation: "drawingType" (0 axial,
// other values radial), "angle" (the direction of an axial gradation),
// "startValue" and "endValue", each read through to the drawing style and
// written with a set-property command.
class VRNKPLGradationColorDrawingStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLGradationColorDrawingStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLGradationColorDrawingStyleViewModel() = default;
};
