/*
 * Declares the floating shadow's view model, which inherits the colour properties and narrows the
 * rasterizer to its own type.
 */
#pragma once

#include "ViewModels/VRNKPLBackgroundRasterizerViewModel/VRNKPLAbstractBackgroundRasterizerViewModel.h"
#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLFloatShadowRasterizer;

// A floating shadow: the drop shadow's keys but "flipTextLineByLine".
class VRNKPLFloatShadowRasterizerViewModel : public VRNKPLAbstractBackgroundRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLFloatShadowRasterizerViewModel,
                    VRNKPLAbstractBackgroundRasterizerViewModel)

    VRNKPLFloatShadowRasterizerViewModel() = default;

    // Null when the rasterizer is of another kind, a drop shadow's for example, since the two have
    // separate accessors.
    std::shared_ptr<KPLFloatShadowRasterizer> rasterizer() const;
};
