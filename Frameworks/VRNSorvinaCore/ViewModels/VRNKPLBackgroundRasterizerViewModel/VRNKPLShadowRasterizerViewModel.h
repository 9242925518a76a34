#pragma once

#include "ViewModels/VRNKPLBackgroundRasterizerViewModel/VRNKPLAbstractBackgroundRasterizerViewModel.h"
#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLShadowRasterizer;

// A drop shadow: "flipTextLineByLine", "rotationAngle", "shearAngle",
// "flippedHorizontally", "flippedVertically", "transformPrefix",
// "NSShadowObject", "blurRadius", "shadowOffsetX", "shadowOffsetY",
// "opacity".
class VRNKPLShadowRasterizerViewModel : public VRNKPLAbstractBackgroundRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLShadowRasterizerViewModel, VRNKPLAbstractBackgroundRasterizerViewModel)

    VRNKPLShadowRasterizerViewModel() = default;

    std::shared_ptr<KPLShadowRasterizer> rasterizer() const;
};
