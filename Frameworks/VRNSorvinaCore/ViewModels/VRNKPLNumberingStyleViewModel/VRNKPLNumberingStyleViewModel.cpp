/*
 * Registers the four parts of a numbering format as style properties of the view model.
 */
#include "VRNKPLNumberingStyleViewModel.h"

PLATFORM_DEFINE_CLASS(VRNKPLNumberingStyleViewModel, [](platform::Class &c) {
    VRNKPLGenericStyleViewModel::addStyleProperties(
        c, {QStringLiteral("numberTypeDescriptors"), QStringLiteral("separator"),
            QStringLiteral("prefix"), QStringLiteral("postfix")});
})
