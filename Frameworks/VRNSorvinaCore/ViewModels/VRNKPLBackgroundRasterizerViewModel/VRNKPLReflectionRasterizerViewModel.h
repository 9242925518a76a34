/*
 * Declares the reflection's view model, which inherits the colour properties and narrows the
 * rasterizer to its own type.
 */
#pragma once

#include "ViewModels/VRNKPLBackgroundRasterizerViewModel/VRNKPLAbstractBackgroundRasterizerViewModel.h"
#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

class KPLReflectionRasterizer;

// A reflection: "opacity", "height", "offset".
class VRNKPLReflectionRasterizerViewModel : public VRNKPLAbstractBackgroundRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLReflectionRasterizerViewModel,
                    VRNKPLAbstractBackgroundRasterizerViewModel)

    VRNKPLReflectionRasterizerViewModel() = default;

    // Null unless the underlying rasterizer is a reflection; hides the accessors of both base
    // classes.
    std::shared_ptr<KPLReflectionRasterizer> rasterizer() const;
};
