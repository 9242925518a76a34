#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

// The view model of a numbering style: the number type of each level
// ("numberTypeDescriptors"), the text between the numbers
// of two levels ("separator"), before the first ("prefix") and after the
// last ("postfix"), read through and written with set-property commands.
class VRNKPLNumberingStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLNumberingStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLNumberingStyleViewModel() = default;
};
