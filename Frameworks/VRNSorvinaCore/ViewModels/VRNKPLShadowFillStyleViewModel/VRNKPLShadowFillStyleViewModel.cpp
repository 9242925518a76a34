/*
 * Publishes the fill style's rasterizer group both as a plain style property and as a child view
 * model built from it. The getter only fetches that child by its registered name.
 */
#include "VRNKPLShadowFillStyleViewModel.h"

#include "ViewModels/VRNKPLRasterizerGroupViewModel/VRNKPLRasterizerGroupViewModel.h"

#include "DocumentModel/Rasterisation/KPLRasterizer.h"

PLATFORM_DEFINE_CLASS(VRNKPLShadowFillStyleViewModel, [](platform::Class &c) {
    VRNKPLGenericStyleViewModel::addStyleProperties(c, {QStringLiteral("rasterizerGroup")});
    VRNKPLGenericStyleViewModel::addStyleChild(
        c, QStringLiteral("rasterizerGroupViewModel"), QStringLiteral("rasterizerGroup"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // Always a group view model; a model that is no rasterizer leaves it holding null, and
            // so with an unfed list.
            return VRNKPLRasterizerViewModel::viewModelForRasterizer<
                VRNKPLRasterizerGroupViewModel>(std::dynamic_pointer_cast<KPLRasterizer>(model));
        });
})

std::shared_ptr<VRNKPLRasterizerGroupViewModel>
VRNKPLShadowFillStyleViewModel::rasterizerGroupViewModel() const
{
    return childViewModel<VRNKPLRasterizerGroupViewModel>(
        QStringLiteral("rasterizerGroupViewModel"));
}
