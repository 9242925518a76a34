/*
 * Registers the stroke style both as a property and as a child view model, so users can replace
 * the style or bind to its contents.
 */
#include "VRNKPLLineStyleViewModel.h"

#include "ViewModels/VRNKPLLineStrokeStyleViewModel/VRNKPLLineStrokeStyleViewModel.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"

PLATFORM_DEFINE_CLASS(VRNKPLLineStyleViewModel, [](platform::Class &c) {
    VRNKPLGenericStyleViewModel::addStyleProperties(c, {QStringLiteral("lineStrokeStyle")});
    VRNKPLGenericStyleViewModel::addStyleChild(
        c, QStringLiteral("lineStrokeStyleViewModel"), QStringLiteral("lineStrokeStyle"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // The template argument picks the child's class, which must agree with the one the
            // accessor below asks for.
            return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLLineStrokeStyleViewModel>(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
})

std::shared_ptr<VRNKPLLineStrokeStyleViewModel>
VRNKPLLineStyleViewModel::lineStrokeStyleViewModel() const
{
    // Looked up by the registered key; the two strings must stay the same.
    return childViewModel<VRNKPLLineStrokeStyleViewModel>(
        QStringLiteral("lineStrokeStyleViewModel"));
}
