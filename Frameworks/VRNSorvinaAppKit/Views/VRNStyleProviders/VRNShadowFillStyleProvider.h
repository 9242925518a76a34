#pragma once

#include "Views/VRNStyleProviders/VRNStyleProvider.h"

class KPLGenericStyle;

// The class side of a class that makes shadow fill styles (KPLShadowFillStyle,
// the shadow pane's styles).
class VRNShadowFillStyleProvider
    : public VRNStyleProvider<VRNShadowFillStyleProvider, KPLGenericStyle>
{
public:
    ~VRNShadowFillStyleProvider() override;
};
