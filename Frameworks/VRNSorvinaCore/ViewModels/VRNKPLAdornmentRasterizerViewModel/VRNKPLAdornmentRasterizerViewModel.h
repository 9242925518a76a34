#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLAbstractAdornmentRasterizer;
class KPLPathTextRasterizer;
class KPLPathDecoratorRasterizer;

// The view models of the effects that place something along the path. Each
// property reads through to the rasterizer's value for the same key
// (depending on "rasterizer.<key>") and is written with one set-property
// command.

// Any adornment; adds nothing.
class VRNKPLAbstractAdornmentRasterizerViewModel : public VRNKPLRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLAbstractAdornmentRasterizerViewModel, VRNKPLRasterizerViewModel)

    VRNKPLAbstractAdornmentRasterizerViewModel() = default;

    std::shared_ptr<KPLAbstractAdornmentRasterizer> rasterizer() const;
};

// Text set along the path: "placeOption", "alignment", "layoutMode",
// "baselineOffset", "textString", "textStyle".
class VRNKPLPathTextRasterizerViewModel : public VRNKPLAbstractAdornmentRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLPathTextRasterizerViewModel, VRNKPLAbstractAdornmentRasterizerViewModel)

    VRNKPLPathTextRasterizerViewModel() = default;

    std::shared_ptr<KPLPathTextRasterizer> rasterizer() const;
};

// A frame placed repeatedly along the path: "scale", "interval",
// "leaderDistance", "lateralOffset", "lateralOffsetAlternates",
// "normalToPath", "leadInLength", "leadOutLength",
// "leadInAndOutLengthProportion", "decorationObject".
//
// A decoration has no colour of its own: "colorStyle" and "colorViewModel"
// read null, and writing "colorStyle" does nothing (no command), so
// inspectors that observe the colour of any selected effect find none here.
class VRNKPLPathDecoratorRasterizerViewModel : public VRNKPLRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLPathDecoratorRasterizerViewModel, VRNKPLRasterizerViewModel)

    VRNKPLPathDecoratorRasterizerViewModel() = default;

    std::shared_ptr<KPLPathDecoratorRasterizer> rasterizer() const;
};
