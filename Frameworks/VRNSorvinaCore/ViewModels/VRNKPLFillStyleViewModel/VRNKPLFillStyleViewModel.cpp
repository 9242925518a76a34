/*
 * Declares the two values of a fill style and a child view model for each. Registration links
 * every child key to the style key it follows and supplies the function that wraps the model; the
 * getters at the end look the children up by those same keys.
 */
#include "VRNKPLFillStyleViewModel.h"

#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLGradationColorDrawingStyleViewModel/VRNKPLGradationColorDrawingStyleViewModel.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"

PLATFORM_DEFINE_CLASS(VRNKPLFillStyleViewModel, [](platform::Class &c) {
    VRNKPLGenericStyleViewModel::addStyleProperties(
        c, {QStringLiteral("color"), QStringLiteral("gradationColorDrawingStyle")});
    VRNKPLGenericStyleViewModel::addStyleChild(
        c, QStringLiteral("colorViewModel"), QStringLiteral("color"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // Goes through the colour class's own factory, which picks the gradation view model
            // when the colour is a gradation. Naming a fixed class here would lose that choice.
            return VRNKPLColorViewModel::viewModelForStyle(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
    VRNKPLGenericStyleViewModel::addStyleChild(
        c, QStringLiteral("gradationColorDrawingStyleViewModel"),
        QStringLiteral("gradationColorDrawingStyle"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // The class is fixed here, unlike for the colour. A model that is not a style is
            // passed on as null.
            return VRNKPLGenericStyleViewModel::viewModelForStyle<
                VRNKPLGradationColorDrawingStyleViewModel>(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
})

std::shared_ptr<VRNKPLColorViewModel> VRNKPLFillStyleViewModel::colorViewModel() const
{
    // Typed as the base class; for a gradation fill the object behind it is the derived gradation
    // view model.
    return childViewModel<VRNKPLColorViewModel>(QStringLiteral("colorViewModel"));
}

std::shared_ptr<VRNKPLGradationColorDrawingStyleViewModel>
VRNKPLFillStyleViewModel::gradationColorDrawingStyleViewModel() const
{
    return childViewModel<VRNKPLGradationColorDrawingStyleViewModel>(
        QStringLiteral("gradationColorDrawingStyleViewModel"));
}
