#pragma once

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// The parameter view model of the rounded corner (104).
class DGVRoundedCornerViewModel : public VRNKPLVectorShapeViewModel
{
    PLATFORM_OBJECT(DGVRoundedCornerViewModel, VRNKPLVectorShapeViewModel)

    DGVRoundedCornerViewModel() = default;

    bool isConvex() const;
    void setIsConvex(bool value);
};
