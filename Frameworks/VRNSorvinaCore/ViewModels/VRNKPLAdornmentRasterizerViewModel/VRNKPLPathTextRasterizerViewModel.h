/*
 * Declares the view model for text on a path, which reaches its own rasterizer type through a
 * narrowed accessor.
 */
#pragma once

#include "ViewModels/VRNKPLAdornmentRasterizerViewModel/VRNKPLAbstractAdornmentRasterizerViewModel.h"
#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLPathTextRasterizer;

// Text set along the path: "placeOption", "alignment", "layoutMode",
// "baselineOffset", "textString", "textStyle".
class VRNKPLPathTextRasterizerViewModel : public VRNKPLAbstractAdornmentRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLPathTextRasterizerViewModel, VRNKPLAbstractAdornmentRasterizerViewModel)

    VRNKPLPathTextRasterizerViewModel() = default;

    // Null when the underlying rasterizer is not a path text rasterizer, so callers have to test
    // the result.
    std::shared_ptr<KPLPathTextRasterizer> rasterizer() const;
};
