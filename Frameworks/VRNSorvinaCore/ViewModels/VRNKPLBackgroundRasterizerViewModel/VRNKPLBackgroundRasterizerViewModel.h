#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLAbstractBackgroundRasterizer;
class KPLShadowRasterizer;
class KPLFloatShadowRasterizer;
class KPLReflectionRasterizer;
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

// A floating shadow: the drop shadow's keys but "flipTextLineByLine".
class VRNKPLFloatShadowRasterizerViewModel : public VRNKPLAbstractBackgroundRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLFloatShadowRasterizerViewModel,
                    VRNKPLAbstractBackgroundRasterizerViewModel)

    VRNKPLFloatShadowRasterizerViewModel() = default;

    std::shared_ptr<KPLFloatShadowRasterizer> rasterizer() const;
};

// A reflection: "opacity", "height", "offset".
class VRNKPLReflectionRasterizerViewModel : public VRNKPLAbstractBackgroundRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLReflectionRasterizerViewModel,
                    VRNKPLAbstractBackgroundRasterizerViewModel)

    VRNKPLReflectionRasterizerViewModel() = default;

    std::shared_ptr<KPLReflectionRasterizer> rasterizer() const;
};
