#pragma once

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// The parameter view model of the star (109): the inner radius as a fraction (1 = 100 percent).
class DGVStarViewModel : public VRNKPLVectorShapeViewModel
{
    PLATFORM_OBJECT(DGVStarViewModel, VRNKPLVectorShapeViewModel)

    DGVStarViewModel() = default;

    quint64 numberOfRays() const;
    void setNumberOfRays(quint64 value);

    double interiorRadiusInPercent() const;
    void setInteriorRadiusInPercent(double value);
};
