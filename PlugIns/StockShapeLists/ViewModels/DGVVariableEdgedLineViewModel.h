#pragma once

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// The parameter view model of the line with a variable bend (902): the bend against the width.
class DGVVariableEdgedLineViewModel : public VRNKPLVectorShapeViewModel
{
    PLATFORM_OBJECT(DGVVariableEdgedLineViewModel, VRNKPLVectorShapeViewModel)

    DGVVariableEdgedLineViewModel() = default;

    quint64 insetType() const;
    void setInsetType(quint64 type);
    double insetInPercent() const;
    void setInsetInPercent(double fraction);
    double insetInPoints() const;
    void setInsetInPoints(double points);
};
