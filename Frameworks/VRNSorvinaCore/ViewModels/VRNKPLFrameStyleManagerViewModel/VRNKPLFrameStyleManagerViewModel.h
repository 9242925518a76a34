#pragma once

#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"

class VRNKPLFrameStyleViewModel;

// The view model of a document's frame style manager: its frame styles
// mirrored as frame style view models, and the two styles new frames get,
// "defaultGraphicsFrameStyle" and "defaultTextFrameStyle", read through and
// written with set-property commands, each also as a child view model that
// arrives one run-loop turn after it is first read or after the default
// changed.
class VRNKPLFrameStyleManagerViewModel : public VRNKPLGenericStyleManagerViewModel
{
    PLATFORM_OBJECT(VRNKPLFrameStyleManagerViewModel, VRNKPLGenericStyleManagerViewModel)

    VRNKPLFrameStyleManagerViewModel() = default;

    const platform::Class &viewModelItemClass() const override;

    std::shared_ptr<VRNKPLFrameStyleViewModel> defaultGraphicsFrameStyleViewModel() const;
    std::shared_ptr<VRNKPLFrameStyleViewModel> defaultTextFrameStyleViewModel() const;
};
