/*
 * Registers the properties of the background effect view models and implements their typed
 * accessors. The abstract class contributes the colour style and the child view model made from
 * it, and the concrete classes add their own rasterizer keys on top. Both shadow kinds take their
 * common keys from addShadowProperties(), and every rasterizer() narrows the one kept by the
 * common base class.
 */
#include "VRNKPLBackgroundRasterizerViewModel.h"

#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLBackgroundRasterizers.h"

PLATFORM_DEFINE_CLASS(VRNKPLAbstractBackgroundRasterizerViewModel, [](platform::Class &c) {
    VRNKPLRasterizerViewModel::addRasterizerProperties(c, {QStringLiteral("colorStyle")});
    // The child is derived from the model found under "colorStyle"; the lambda turns that model
    // into the matching view model.
    VRNViewModel::addChildViewModelProperty(
        c, QStringLiteral("colorViewModel"), QStringLiteral("colorStyle"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // A model that is not a KPLGenericStyle reaches viewModelForStyle() as a null pointer.
            return VRNKPLColorViewModel::viewModelForStyle(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
})

PLATFORM_DEFINE_CLASS(VRNKPLShadowRasterizerViewModel, [](platform::Class &c) {
    // The shared shadow keys are added per class, not in the abstract class, because reflections
    // derive from that class too and do not have them.
    VRNKPLAbstractBackgroundRasterizerViewModel::addShadowProperties(c);
    VRNKPLRasterizerViewModel::addRasterizerProperties(c, {QStringLiteral("flipTextLineByLine")});
})

PLATFORM_DEFINE_CLASS(VRNKPLFloatShadowRasterizerViewModel, [](platform::Class &c) {
    VRNKPLAbstractBackgroundRasterizerViewModel::addShadowProperties(c);
})

PLATFORM_DEFINE_CLASS(VRNKPLReflectionRasterizerViewModel, [](platform::Class &c) {
    // "opacity" is registered here separately, as the reflection does not go through
    // addShadowProperties().
    VRNKPLRasterizerViewModel::addRasterizerProperties(
        c, {QStringLiteral("opacity"), QStringLiteral("height"), QStringLiteral("offset")});
})

void VRNKPLAbstractBackgroundRasterizerViewModel::addShadowProperties(platform::Class &cls)
{
    // A key added here appears on drop shadows and floating shadows alike; one meant for a single
    // kind belongs in that class's own registration.
    VRNKPLRasterizerViewModel::addRasterizerProperties(
        cls, {QStringLiteral("rotationAngle"), QStringLiteral("shearAngle"),
              QStringLiteral("flippedHorizontally"), QStringLiteral("flippedVertically"),
              QStringLiteral("transformPrefix"), QStringLiteral("NSShadowObject"),
              QStringLiteral("blurRadius"), QStringLiteral("shadowOffsetX"),
              QStringLiteral("shadowOffsetY"), QStringLiteral("opacity")});
}

std::shared_ptr<KPLAbstractBackgroundRasterizer>
VRNKPLAbstractBackgroundRasterizerViewModel::rasterizer() const
{
    return std::dynamic_pointer_cast<KPLAbstractBackgroundRasterizer>(
        VRNKPLRasterizerViewModel::rasterizer());
}

std::shared_ptr<VRNKPLColorViewModel>
VRNKPLAbstractBackgroundRasterizerViewModel::colorViewModel() const
{
    // The key must match the one registered for the child view model above.
    return childViewModel<VRNKPLColorViewModel>(QStringLiteral("colorViewModel"));
}

std::shared_ptr<KPLShadowRasterizer> VRNKPLShadowRasterizerViewModel::rasterizer() const
{
    return std::dynamic_pointer_cast<KPLShadowRasterizer>(VRNKPLRasterizerViewModel::rasterizer());
}

std::shared_ptr<KPLFloatShadowRasterizer> VRNKPLFloatShadowRasterizerViewModel::rasterizer() const
{
    return std::dynamic_pointer_cast<KPLFloatShadowRasterizer>(
        VRNKPLRasterizerViewModel::rasterizer());
}

std::shared_ptr<KPLReflectionRasterizer> VRNKPLReflectionRasterizerViewModel::rasterizer() const
{
    return std::dynamic_pointer_cast<KPLReflectionRasterizer>(
        VRNKPLRasterizerViewModel::rasterizer());
}
