#pragma once

#include "DGVCornerViewModel.h"

// The parameter view model of the double triangle (107): the parameters of the corner.
class DGVDoubleTriangleViewModel : public DGVCornerViewModel
{
    PLATFORM_OBJECT(DGVDoubleTriangleViewModel, DGVCornerViewModel)

    DGVDoubleTriangleViewModel() = default;
};
