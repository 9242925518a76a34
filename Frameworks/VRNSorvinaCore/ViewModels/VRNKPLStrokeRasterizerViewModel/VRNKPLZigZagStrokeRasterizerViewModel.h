/*
 * Extends the abstract stroke view model with the shape of the zig-zag, and so has no line start
 * or end styles.
 */
#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLAbstractStrokeRasterizerViewModel.h"

class KPLZigZagStrokeRasterizer;

// A zig-zag stroke: "wavelength", "amplitude", "spread".
class VRNKPLZigZagStrokeRasterizerViewModel : public VRNKPLAbstractStrokeRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLZigZagStrokeRasterizerViewModel, VRNKPLAbstractStrokeRasterizerViewModel)

    VRNKPLZigZagStrokeRasterizerViewModel() = default;

    // Null when the held rasterizer is not a zig-zag stroke.
    std::shared_ptr<KPLZigZagStrokeRasterizer> rasterizer() const;
};
