/*
 * Declares the adornment view model, whose one addition to its base is a rasterizer() with a
 * narrower result type.
 */
#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLAbstractAdornmentRasterizer;

// Any adornment; adds nothing.
class VRNKPLAbstractAdornmentRasterizerViewModel : public VRNKPLRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLAbstractAdornmentRasterizerViewModel, VRNKPLRasterizerViewModel)

    VRNKPLAbstractAdornmentRasterizerViewModel() = default;

    // Hides the base class's rasterizer() rather than overriding it, so the static type of the
    // view model decides which one is called.
    std::shared_ptr<KPLAbstractAdornmentRasterizer> rasterizer() const;
};
