#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLAbstractStrokeRasterizerViewModel.h"

class KPLStrokeRasterizer;
class VRNKPLLineEndStyleViewModel;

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
