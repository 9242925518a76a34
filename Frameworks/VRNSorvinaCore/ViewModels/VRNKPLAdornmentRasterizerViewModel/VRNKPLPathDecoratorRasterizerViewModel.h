#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLPathDecoratorRasterizer;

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
