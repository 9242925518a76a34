#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

class VRNKPLRasterizerGroupViewModel;

// The view model of a line stroke style: its group of rasterizers, read
// through and written with a set-property command, and as the child view
// model "rasterizerGroupViewModel" (kept while it wraps the very group).
class VRNKPLLineStrokeStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLLineStrokeStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLLineStrokeStyleViewModel() = default;

    std::shared_ptr<VRNKPLRasterizerGroupViewModel> rasterizerGroupViewModel() const;
};
