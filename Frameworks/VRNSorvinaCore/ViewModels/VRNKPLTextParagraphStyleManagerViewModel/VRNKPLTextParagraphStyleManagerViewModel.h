#pragma once

#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"

// The view model of a document's paragraph style manager: its styles
// mirrored as paragraph style view models.
class VRNKPLTextParagraphStyleManagerViewModel : public VRNKPLGenericStyleManagerViewModel
{
    PLATFORM_OBJECT(VRNKPLTextParagraphStyleManagerViewModel, VRNKPLGenericStyleManagerViewModel)

    VRNKPLTextParagraphStyleManagerViewModel() = default;

    const platform::Class &viewModelItemClass() const override;
};
