/*
 * Makes numbering style view models the item class of the manager's list, adding no properties of
 * its own.
 */
#include "VRNKPLNumberingStyleManagerViewModel.h"

#include "ViewModels/VRNKPLNumberingStyleViewModel/VRNKPLNumberingStyleViewModel.h"

PLATFORM_DEFINE_CLASS(VRNKPLNumberingStyleManagerViewModel, [](platform::Class &) {})

const platform::Class &VRNKPLNumberingStyleManagerViewModel::viewModelItemClass() const
{
    return VRNKPLNumberingStyleViewModel::staticClass();
}
