/*
 * Registers "rasterizerGroup" as a style property of the view model.
 */
#include "VRNKPLLineStrokeStyleViewModel.h"

PLATFORM_DEFINE_CLASS(VRNKPLLineStrokeStyleViewModel, [](platform::Class &c) {
    VRNKPLGenericStyleViewModel::addStyleProperties(c, {QStringLiteral("rasterizerGroup")});
})
