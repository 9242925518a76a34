#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLAbstractBackgroundRasterizer;
class VRNKPLColorViewModel;

// The view models of the effects drawn behind a frame. Each property reads
// through to the rasterizer's value for the same key (depending on
// "rasterizer.<key>" alone: a change of "NSShadowObject" is not announced
// as one of "blurRadius", for example) and is written with one set-property
// command.
//
// Any background effect: "colorStyle" and its child view model
// "colorViewModel" (a gradation gives a gradation colour view model).
class VRNKPLAbstractBackgroundRasterizerViewModel : public VRNKPLRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLAbstractBackgroundRasterizerViewModel, VRNKPLRasterizerViewModel)

    VRNKPLAbstractBackgroundRasterizerViewModel() = default;

    std::shared_ptr<KPLAbstractBackgroundRasterizer> rasterizer() const;
    std::shared_ptr<VRNKPLColorViewModel> colorViewModel() const;

    // The keys shadows and floating shadows share.
    static void addShadowProperties(platform::Class &cls);
};
