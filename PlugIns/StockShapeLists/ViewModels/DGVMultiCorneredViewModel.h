#pragma once

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// The parameter view model of the regular polygon (108).
class DGVMultiCorneredViewModel : public VRNKPLVectorShapeViewModel
{
    PLATFORM_OBJECT(DGVMultiCorneredViewModel, VRNKPLVectorShapeViewModel)

    DGVMultiCorneredViewModel() = default;

    quint64 numberOfCorners() const;
    void setNumberOfCorners(quint64 value);
};
