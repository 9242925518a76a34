/*
 * Extends the plain stroke view model with the settings of a dimension line, so the line start and
 * end children are inherited; the keys are registered in the stroke view models' shared
 * implementation.
 */
#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLStrokeRasterizerViewModel.h"

class KPLDimensionStrokeRasterizer;

// A dimension line: "dimensionOptions", "dimensionType",
// "showDimensionTolerance", "toleranceFormat", "dimensionFormat",
// "positiveTolerance", "negativeTolerance", "unitType", "showUnitType",
// "dimensionTextStyle".
class VRNKPLDimensionStrokeRasterizerViewModel : public VRNKPLStrokeRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLDimensionStrokeRasterizerViewModel, VRNKPLStrokeRasterizerViewModel)

    VRNKPLDimensionStrokeRasterizerViewModel() = default;

    // Hides the plain stroke's getter; null when the held rasterizer is of another class.
    std::shared_ptr<KPLDimensionStrokeRasterizer> rasterizer() const;
};
