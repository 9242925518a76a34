#pragma once

#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"

// The view model of a document's numbering style manager: its styles
// mirrored as numbering style view models.
class VRNKPLNumberingStyleManagerViewModel : public VRNKPLGenericStyleManagerViewModel
{
    PLATFORM_OBJECT(VRNKPLNumberingStyleManagerViewModel, VRNKPLGenericStyleManagerViewModel)

    VRNKPLNumberingStyleManagerViewModel() = default;

    const platform::Class &viewModelItemClass() const override;
};
