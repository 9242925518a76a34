/*
 * Extends the abstract stroke view model, not the plain one, so it has no line start or end
 * styles.
 */
#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLAbstractStrokeRasterizerViewModel.h"

class KPLRoughStrokeRasterizer;

// A rough stroke: "roughness".
class VRNKPLRoughStrokeRasterizerViewModel : public VRNKPLAbstractStrokeRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLRoughStrokeRasterizerViewModel, VRNKPLAbstractStrokeRasterizerViewModel)

    VRNKPLRoughStrokeRasterizerViewModel() = default;

    // Null when the held rasterizer is not a rough stroke.
    std::shared_ptr<KPLRoughStrokeRasterizer> rasterizer() const;
};
