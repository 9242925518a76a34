#pragma once

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// The parameter view model of the arc (101); the arc line derives from it.
class DGVArcViewModel : public VRNKPLVectorShapeViewModel
{
    PLATFORM_OBJECT(DGVArcViewModel, VRNKPLVectorShapeViewModel)

    DGVArcViewModel() = default;

    double startAngle() const;
    void setStartAngle(double value);

    double endAngle() const;
    void setEndAngle(double value);
};
