#pragma once

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// The parameter view model of the ring (105): the thickness against the smaller side (the builder
// takes its percent of each radius, so a change of unit changes the drawn ring).
class DGVDoubleCircleViewModel : public VRNKPLVectorShapeViewModel
{
    PLATFORM_OBJECT(DGVDoubleCircleViewModel, VRNKPLVectorShapeViewModel)

    DGVDoubleCircleViewModel() = default;

    double startAngle() const;
    void setStartAngle(double value);

    double endAngle() const;
    void setEndAngle(double value);

    quint64 insetType() const;
    void setInsetType(quint64 type);
    double insetInPercent() const;
    void setInsetInPercent(double fraction);
    double insetInPoints() const;
    void setInsetInPoints(double points);
};
