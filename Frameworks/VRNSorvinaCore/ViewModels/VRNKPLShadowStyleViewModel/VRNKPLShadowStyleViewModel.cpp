/*
 * Links a shadow style to the view model of its fill style, which in turn leads to the rasterizer
 * group. The child is derived from the "shadowFillStyle" property registered beside it.
 */
#include "VRNKPLShadowStyleViewModel.h"

#include "ViewModels/VRNKPLShadowFillStyleViewModel/VRNKPLShadowFillStyleViewModel.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"

PLATFORM_DEFINE_CLASS(VRNKPLShadowStyleViewModel, [](platform::Class &c) {
    VRNKPLGenericStyleViewModel::addStyleProperties(c, {QStringLiteral("shadowFillStyle")});
    VRNKPLGenericStyleViewModel::addStyleChild(
        c, QStringLiteral("shadowFillStyleViewModel"), QStringLiteral("shadowFillStyle"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // The cast gives null for an object that is no style, and that null is what
            // viewModelForStyle receives.
            return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLShadowFillStyleViewModel>(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
})

std::shared_ptr<VRNKPLShadowFillStyleViewModel>
VRNKPLShadowStyleViewModel::shadowFillStyleViewModel() const
{
    return childViewModel<VRNKPLShadowFillStyleViewModel>(
        QStringLiteral("shadowFillStyleViewModel"));
}
