#pragma once

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// The parameter view model of the rectangle with cut corners (102): the corner inset against the
// width, the depth of the cut against the height.
class DGVFlattenRectViewModel : public VRNKPLVectorShapeViewModel
{
    PLATFORM_OBJECT(DGVFlattenRectViewModel, VRNKPLVectorShapeViewModel)

    DGVFlattenRectViewModel() = default;

    quint64 insetType() const;
    void setInsetType(quint64 type);
    double insetInPercent() const;
    void setInsetInPercent(double fraction);
    double insetInPoints() const;
    void setInsetInPoints(double points);

    quint64 lineInsetType() const;
    void setLineInsetType(quint64 type);
    double lineInsetInPercent() const;
    void setLineInsetInPercent(double fraction);
    double lineInsetInPoints() const;
    void setLineInsetInPoints(double points);
};
