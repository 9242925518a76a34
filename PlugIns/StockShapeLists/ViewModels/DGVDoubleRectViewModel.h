#pragma once

#include "DGVCornerViewModel.h"

// The parameter view model of the double rectangle (106): the parameters of the corner.
class DGVDoubleRectViewModel : public DGVCornerViewModel
{
    PLATFORM_OBJECT(DGVDoubleRectViewModel, DGVCornerViewModel)

    DGVDoubleRectViewModel() = default;
};
