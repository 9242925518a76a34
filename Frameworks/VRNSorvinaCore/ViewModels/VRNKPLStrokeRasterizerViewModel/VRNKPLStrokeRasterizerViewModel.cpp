/*
 * Registers the properties of the whole family of stroke view models and defines their typed
 * getters. Each class registers only the keys it adds and takes the rest from its base: the
 * abstract stroke has the line and colour keys, the plain stroke adds the line ends, and the
 * dimension stroke builds on the plain one, while rough and zig-zag build straight on the abstract
 * one. Child view models are derived from a style property of the same class and fetched by name.
 * The rasterizer itself is held once, in the common base, and each class casts it anew on every
 * call.
 */
#include "VRNKPLStrokeRasterizerViewModel.h"

#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLGradationColorDrawingStyleViewModel/VRNKPLGradationColorDrawingStyleViewModel.h"
#include "ViewModels/VRNKPLLineEndStyleViewModel/VRNKPLLineEndStyleViewModel.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLDimensionStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLDimensionStrokeRasterizerViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLRoughStrokeRasterizerViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLZigZagStrokeRasterizerViewModel.h"

namespace {

// Shared by both ends of the line, so start and end get the same view model class. An object that
// is no style is passed on as null.
std::shared_ptr<VRNViewModel> makeStrokeLineEndViewModel(const platform::ObjectPtr &model)
{
    return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLLineEndStyleViewModel>(
        std::dynamic_pointer_cast<KPLGenericStyle>(model));
}

} // namespace

// The keys are used for reading, writing and observing alike, so each must be spelled as the model
// spells it. They are writable by default.
PLATFORM_DEFINE_CLASS(VRNKPLAbstractStrokeRasterizerViewModel, [](platform::Class &c) {
    VRNKPLRasterizerViewModel::addRasterizerProperties(
        c, {QStringLiteral("lineWidth"), QStringLiteral("lateralOffset"),
            QStringLiteral("lineCapStyle"), QStringLiteral("lineJoinStyle"),
            QStringLiteral("miterLimit"), QStringLiteral("flatness"), QStringLiteral("colorStyle"),
            QStringLiteral("gradationColorDrawingStyle"), QStringLiteral("shadow"),
            QStringLiteral("trimLength"), QStringLiteral("dash")});
    // Depends on "colorStyle" of this view model, not on the model directly, so that property has
    // to be registered on the class as well.
    VRNViewModel::addChildViewModelProperty(
        c, QStringLiteral("colorViewModel"), QStringLiteral("colorStyle"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // Calls the colour class's own factory instead of the template with a fixed class,
            // because the class of the child depends on the style: a gradation needs a different
            // one.
            return VRNKPLColorViewModel::viewModelForStyle(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
    // Follows a key of its own, so replacing "colorStyle" alone does not make this child out of
    // date.
    VRNViewModel::addChildViewModelProperty(
        c, QStringLiteral("gradationColorDrawingStyleViewModel"),
        QStringLiteral("gradationColorDrawingStyle"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // Here the class is fixed, unlike the colour child above.
            return VRNKPLGenericStyleViewModel::viewModelForStyle<
                VRNKPLGradationColorDrawingStyleViewModel>(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
})

PLATFORM_DEFINE_CLASS(VRNKPLStrokeRasterizerViewModel, [](platform::Class &c) {
    // Only the two keys a plain stroke adds; "lineWidth" and the like come with the abstract
    // class.
    VRNKPLRasterizerViewModel::addRasterizerProperties(
        c, {QStringLiteral("lineStartStyle"), QStringLiteral("lineEndStyle")});
    // Start and end are separate children with separate source keys, so a new start style leaves
    // the end's child as it is.
    VRNViewModel::addChildViewModelProperty(c, QStringLiteral("lineStartStyleViewModel"),
                                            QStringLiteral("lineStartStyle"),
                                            makeStrokeLineEndViewModel);
    VRNViewModel::addChildViewModelProperty(c, QStringLiteral("lineEndStyleViewModel"),
                                            QStringLiteral("lineEndStyle"),
                                            makeStrokeLineEndViewModel);
})

PLATFORM_DEFINE_CLASS(VRNKPLDimensionStrokeRasterizerViewModel, [](platform::Class &c) {
    // Plain values without child view models; even "dimensionTextStyle" is offered only as the
    // model's own object.
    VRNKPLRasterizerViewModel::addRasterizerProperties(
        c, {QStringLiteral("dimensionOptions"), QStringLiteral("dimensionType"),
            QStringLiteral("showDimensionTolerance"), QStringLiteral("toleranceFormat"),
            QStringLiteral("dimensionFormat"), QStringLiteral("positiveTolerance"),
            QStringLiteral("negativeTolerance"), QStringLiteral("unitType"),
            QStringLiteral("showUnitType"), QStringLiteral("dimensionTextStyle")});
})

PLATFORM_DEFINE_CLASS(VRNKPLRoughStrokeRasterizerViewModel, [](platform::Class &c) {
    VRNKPLRasterizerViewModel::addRasterizerProperties(c, {QStringLiteral("roughness")});
})

PLATFORM_DEFINE_CLASS(VRNKPLZigZagStrokeRasterizerViewModel, [](platform::Class &c) {
    // All three are passed through as the model gives them, with no check here on how they relate.
    VRNKPLRasterizerViewModel::addRasterizerProperties(
        c, {QStringLiteral("wavelength"), QStringLiteral("amplitude"), QStringLiteral("spread")});
})

std::shared_ptr<KPLAbstractStrokeRasterizer>
VRNKPLAbstractStrokeRasterizerViewModel::rasterizer() const
{
    // The base getter takes the lock and returns a copy, so the cast works on a pointer that stays
    // valid. The explicit qualification also keeps this method from calling itself.
    return std::dynamic_pointer_cast<KPLAbstractStrokeRasterizer>(
        VRNKPLRasterizerViewModel::rasterizer());
}

// Typed access to the child registered as "colorViewModel". A gradation's view model comes back
// through this base type as well.
std::shared_ptr<VRNKPLColorViewModel>
VRNKPLAbstractStrokeRasterizerViewModel::colorViewModel() const
{
    return childViewModel<VRNKPLColorViewModel>(QStringLiteral("colorViewModel"));
}

std::shared_ptr<VRNKPLGradationColorDrawingStyleViewModel>
VRNKPLAbstractStrokeRasterizerViewModel::gradationColorDrawingStyleViewModel() const
{
    // The string must equal the registered name, and the type the class its factory makes.
    return childViewModel<VRNKPLGradationColorDrawingStyleViewModel>(
        QStringLiteral("gradationColorDrawingStyleViewModel"));
}

// Null when the view model was made around a rasterizer that is no plain stroke, which
// viewModelForRasterizer does not prevent; callers have to check.
std::shared_ptr<KPLStrokeRasterizer> VRNKPLStrokeRasterizerViewModel::rasterizer() const
{
    return std::dynamic_pointer_cast<KPLStrokeRasterizer>(VRNKPLRasterizerViewModel::rasterizer());
}

// Gives the view model of the style, while the style itself is read through the "lineStartStyle"
// property.
std::shared_ptr<VRNKPLLineEndStyleViewModel>
VRNKPLStrokeRasterizerViewModel::lineStartStyleViewModel() const
{
    return childViewModel<VRNKPLLineEndStyleViewModel>(QStringLiteral("lineStartStyleViewModel"));
}

std::shared_ptr<VRNKPLLineEndStyleViewModel>
VRNKPLStrokeRasterizerViewModel::lineEndStyleViewModel() const
{
    return childViewModel<VRNKPLLineEndStyleViewModel>(QStringLiteral("lineEndStyleViewModel"));
}

// Goes to the common base rather than to the plain stroke's getter, so there is one cast from the
// stored pointer instead of two.
std::shared_ptr<KPLDimensionStrokeRasterizer>
VRNKPLDimensionStrokeRasterizerViewModel::rasterizer() const
{
    return std::dynamic_pointer_cast<KPLDimensionStrokeRasterizer>(
        VRNKPLRasterizerViewModel::rasterizer());
}

std::shared_ptr<KPLRoughStrokeRasterizer> VRNKPLRoughStrokeRasterizerViewModel::rasterizer() const
{
    return std::dynamic_pointer_cast<KPLRoughStrokeRasterizer>(
        VRNKPLRasterizerViewModel::rasterizer());
}

// Null for any other kind of stroke; the inherited line and colour keys do not depend on this
// cast.
std::shared_ptr<KPLZigZagStrokeRasterizer> VRNKPLZigZagStrokeRasterizerViewModel::rasterizer() const
{
    return std::dynamic_pointer_cast<KPLZigZagStrokeRasterizer>(
        VRNKPLRasterizerViewModel::rasterizer());
}
