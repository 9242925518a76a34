/*
 * Tells the generic style manager view model to use paragraph style view models for its items.
 */
#include "VRNKPLTextParagraphStyleManagerViewModel.h"

#include "ViewModels/VRNKPLTextParagraphStyleViewModel/VRNKPLTextParagraphStyleViewModel.h"

PLATFORM_DEFINE_CLASS(VRNKPLTextParagraphStyleManagerViewModel, [](platform::Class &) {})

const platform::Class &VRNKPLTextParagraphStyleManagerViewModel::viewModelItemClass() const
{
    return VRNKPLTextParagraphStyleViewModel::staticClass();
}
