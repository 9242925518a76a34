#pragma once

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// The parameter view model of the corner (103); the double rectangle and the double triangle derive
// from it.
class DGVCornerViewModel : public VRNKPLVectorShapeViewModel
{
    PLATFORM_OBJECT(DGVCornerViewModel, VRNKPLVectorShapeViewModel)

    DGVCornerViewModel() = default;

    quint64 xInsetType() const;
    void setXInsetType(quint64 type);
    double xInsetInPercent() const;
    void setXInsetInPercent(double fraction);
    double xInsetInPoints() const;
    void setXInsetInPoints(double points);

    quint64 yInsetType() const;
    void setYInsetType(quint64 type);
    double yInsetInPercent() const;
    void setYInsetInPercent(double fraction);
    double yInsetInPoints() const;
    void setYInsetInPoints(double points);
};
