#pragma once

#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"

// The view model of a document's character style manager: its styles
// mirrored as character style view models.
class VRNKPLTextStyleManagerViewModel : public VRNKPLGenericStyleManagerViewModel
{
    PLATFORM_OBJECT(VRNKPLTextStyleManagerViewModel, VRNKPLGenericStyleManagerViewModel)

    VRNKPLTextStyleManagerViewModel() = default;

    const platform::Class &viewModelItemClass() const override;
};
