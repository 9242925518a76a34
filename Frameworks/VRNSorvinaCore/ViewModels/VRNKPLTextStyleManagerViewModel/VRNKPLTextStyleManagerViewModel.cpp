/*
 * Tells the inherited style manager logic to use the character style view model as its item class.
 */
#include "VRNKPLTextStyleManagerViewModel.h"

#include "ViewModels/VRNKPLTextStyleViewModel/VRNKPLTextStyleViewModel.h"

PLATFORM_DEFINE_CLASS(VRNKPLTextStyleManagerViewModel, [](platform::Class &) {})

const platform::Class &VRNKPLTextStyleManagerViewModel::viewModelItemClass() const
{
    return VRNKPLTextStyleViewModel::staticClass();
}
