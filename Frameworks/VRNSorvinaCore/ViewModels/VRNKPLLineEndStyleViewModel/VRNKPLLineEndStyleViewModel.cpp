/*
 * Registers the line end's style properties and a child view model for its colour, which the typed
 * accessor fetches by key.
 */
#include "VRNKPLLineEndStyleViewModel.h"

#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"

PLATFORM_DEFINE_CLASS(VRNKPLLineEndStyleViewModel, [](platform::Class &c) {
    VRNKPLGenericStyleViewModel::addStyleProperties(
        c, {QStringLiteral("lineEndType"), QStringLiteral("scaleFactor"), QStringLiteral("color")});
    VRNKPLGenericStyleViewModel::addStyleChild(
        c, QStringLiteral("colorViewModel"), QStringLiteral("color"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // The cast yields null when the model is not a generic style, and that null is passed
            // on.
            return VRNKPLColorViewModel::viewModelForStyle(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
})

std::shared_ptr<VRNKPLColorViewModel> VRNKPLLineEndStyleViewModel::colorViewModel() const
{
    // The key must match the one registered above.
    return childViewModel<VRNKPLColorViewModel>(QStringLiteral("colorViewModel"));
}
