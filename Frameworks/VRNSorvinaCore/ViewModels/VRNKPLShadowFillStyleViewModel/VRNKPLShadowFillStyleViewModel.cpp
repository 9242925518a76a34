#include "VRNKPLShadowFillStyleViewModel.h"

PLATFORM_DEFINE_CLASS(VRNKPLShadowFillStyleViewModel, [](platform::Class &c) {
    VRNKPLGenericStyleViewModel::addStyleProperties(c, {QStringLiteral("rasterizerGroup")});
})
