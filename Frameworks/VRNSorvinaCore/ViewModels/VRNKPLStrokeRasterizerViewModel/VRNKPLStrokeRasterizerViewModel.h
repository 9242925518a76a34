#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLAbstractStrokeRasterizer;
class KPLStrokeRasterizer;
class KPLDimensionStrokeRasterizer;
class KPLRoughStrokeRasterizer;
class KPLZigZagStrokeRasterizer;
class VRNKPLColorViewModel;
class VRNKPLGradationColorDrawingStyleViewModel;
class VRNKPLLineEndStyleViewModel;

// The view models of the strokes. Every property reads through to the
// stroke's value for the same key (depending on "rasterizer.<key>") and is
// written with one set-property command.
//
// Any stroke: "lineWidth", "lateralOffset", "lineCapStyle",
// "lineJoinStyle", "miterLimit", "flatness", "colorStyle",
// "gradationColorDrawingStyle", "shadow", "trimLength", "dash", and the
// child view models "colorViewModel" (of "colorStyle"; a gradation gives a
// gradation colour view model) and "gradationColorDrawingStyleViewModel".
class VRNKPLAbstractStrokeRasterizerViewModel : public VRNKPLRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLAbstractStrokeRasterizerViewModel, VRNKPLRasterizerViewModel)

    VRNKPLAbstractStrokeRasterizerViewModel() = default;

    std::shared_ptr<KPLAbstractStrokeRasterizer> rasterizer() const;
    std::shared_ptr<VRNKPLColorViewModel> colorViewModel() const;
    std::shared_ptr<VRNKPLGradationColorDrawingStyleViewModel>
    gradationColorDrawingStyleViewModel() const;
};

// A plain stroke adds its arrow heads: "lineStartStyle", "lineEndStyle" and
// their child view models "lineStartStyleViewModel", "lineEndStyleViewModel".
class VRNKPLStrokeRasterizerViewModel : public VRNKPLAbstractStrokeRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLStrokeRasterizerViewModel, VRNKPLAbstractStrokeRasterizerViewModel)

    VRNKPLStrokeRasterizerViewModel() = default;

    std::shared_ptr<KPLStrokeRasterizer> rasterizer() const;
    std::shared_ptr<VRNKPLLineEndStyleViewModel> lineStartStyleViewModel() const;
    std::shared_ptr<VRNKPLLineEndStyleViewModel> lineEndStyleViewModel() const;
};

// A dimension line: "dimensionOptions", "dimensionType",
// "showDimensionTolerance", "toleranceFormat", "dimensionFormat",
// "positiveTolerance", "negativeTolerance", "unitType", "showUnitType",
// "dimensionTextStyle".
class VRNKPLDimensionStrokeRasterizerViewModel : public VRNKPLStrokeRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLDimensionStrokeRasterizerViewModel, VRNKPLStrokeRasterizerViewModel)

    VRNKPLDimensionStrokeRasterizerViewModel() = default;

    std::shared_ptr<KPLDimensionStrokeRasterizer> rasterizer() const;
};

// A rough stroke: "roughness".
class VRNKPLRoughStrokeRasterizerViewModel : public VRNKPLAbstractStrokeRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLRoughStrokeRasterizerViewModel, VRNKPLAbstractStrokeRasterizerViewModel)

    VRNKPLRoughStrokeRasterizerViewModel() = default;

    std::shared_ptr<KPLRoughStrokeRasterizer> rasterizer() const;
};

// A zig-zag stroke: "wavelength", "amplitude", "spread".
class VRNKPLZigZagStrokeRasterizerViewModel : public VRNKPLAbstractStrokeRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLZigZagStrokeRasterizerViewModel, VRNKPLAbstractStrokeRasterizerViewModel)

    VRNKPLZigZagStrokeRasterizerViewModel() = default;

    std::shared_ptr<KPLZigZagStrokeRasterizer> rasterizer() const;
};
