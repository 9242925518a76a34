#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLAbstractStrokeRasterizer;
class VRNKPLColorViewModel;
class VRNKPLGradationColorDrawingStyleViewModel;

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
