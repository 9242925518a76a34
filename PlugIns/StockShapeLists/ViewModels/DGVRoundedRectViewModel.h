/*
 * Offers one corner radius as a type, a fraction and a length in points, where changing the type
 * converts the stored value, plus an independent switch for the arcs.
 */
#pragma once

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// The parameter view model of the rounded rectangle (100).
class DGVRoundedRectViewModel : public VRNKPLVectorShapeViewModel
{
    PLATFORM_OBJECT(DGVRoundedRectViewModel, VRNKPLVectorShapeViewModel)

    DGVRoundedRectViewModel() = default;

    quint64 cornerRadiusType() const;
    void setCornerRadiusType(quint64 type);
    double cornerRadiusInPercent() const;
    void setCornerRadiusInPercent(double fraction);
    double cornerRadiusInPoints() const;
    void setCornerRadiusInPoints(double points);

    bool invertArcs() const;
    void setInvertArcs(bool value);
};
