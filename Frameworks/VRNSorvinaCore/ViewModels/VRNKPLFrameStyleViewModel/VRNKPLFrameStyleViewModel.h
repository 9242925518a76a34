#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

class VRNKPLFillStyleViewModel;
class VRNKPLLineStyleViewModel;
class VRNKPLShadowStyleViewModel;

// The view model of a frame style: how a frame looks (its fill, line and
// shadow styles, the visibility of each and the winding rule) and how text
// flows around it (the mode, inverted or not, and the four distances). Each
// value reads through to the style and is written with a set-property
// command. The three linked styles are also offered as child view models
// ("fillStyleViewModel", "lineStyleViewModel", "shadowStyleViewModel"),
// each arriving one run-loop turn after it is first read or after its link
// changed, so a key path through them is heard level by level.
class VRNKPLFrameStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLFrameStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLFrameStyleViewModel() = default;

    // Whether text flows around the frame (any mode but 0), and whether
    // around its bounds rather than its contour (neither 0 nor 2).
    bool isFlowAroundActive() const;
    bool isRectangularFlowMode() const;
    std::shared_ptr<VRNKPLFillStyleViewModel> fillStyleViewModel() const;
    std::shared_ptr<VRNKPLLineStyleViewModel> lineStyleViewModel() const;
    std::shared_ptr<VRNKPLShadowStyleViewModel> shadowStyleViewModel() const;
};
