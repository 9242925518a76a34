/*
 * Publishes a frame style's values under keys of the same name and wraps its fill, line and shadow
 * styles in child view models. Everything is set up in the class registration: plain values first,
 * then the two flow flags that depend on the flow mode, then the three children. The methods hold
 * no state of their own; they look their result up by key, so C++ callers and key-based observers
 * share one source.
 */
#include "VRNKPLFrameStyleViewModel.h"

#include "ViewModels/VRNKPLFillStyleViewModel/VRNKPLFillStyleViewModel.h"
#include "ViewModels/VRNKPLLineStyleViewModel/VRNKPLLineStyleViewModel.h"
#include "ViewModels/VRNKPLShadowStyleViewModel/VRNKPLShadowStyleViewModel.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"

PLATFORM_DEFINE_CLASS(VRNKPLFrameStyleViewModel, [](platform::Class &c) {
    // The strings double as the style's own key names, so their spelling, "VisiblyState" included,
    // has to match the model exactly.
    VRNKPLGenericStyleViewModel::addStyleProperties(
        c, {QStringLiteral("fillStyle"), QStringLiteral("lineStyle"), QStringLiteral("shadowStyle"),
            QStringLiteral("windingRule"), QStringLiteral("outlineIsClippingPathState"),
            QStringLiteral("outlineVisiblyState"), QStringLiteral("interiorVisiblyState"),
            QStringLiteral("shadowVisiblyState"), QStringLiteral("contentFlowMode"),
            QStringLiteral("invertedContentFlow"), QStringLiteral("topContentFlowDistance"),
            QStringLiteral("bottomContentFlowDistance"), QStringLiteral("leftContentFlowDistance"),
            QStringLiteral("rightContentFlowDistance")});
    VRNKPLGenericStyleViewModel::addStyleProperties(
        c, {QStringLiteral("isRectangularFlowMode"), QStringLiteral("isFlowAroundActive")}, false);
    // Both flags follow from the flow mode, so a change of "style.contentFlowMode" must announce
    // them too. Without this, an observer of a flag could keep showing the old answer after the
    // mode changed.
    for (const char *key : {"isRectangularFlowMode", "isFlowAroundActive"})
        c.addKeyPathsAffecting(QString::fromLatin1(key), {QStringLiteral("style.contentFlowMode")});
    VRNKPLGenericStyleViewModel::addStyleChild(
        c, QStringLiteral("fillStyleViewModel"), QStringLiteral("fillStyle"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // The cast gives null for a missing or unsuitable model, and that null is handed to
            // viewModelForStyle. The line and shadow children below work the same way, each with
            // its own class.
            return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLFillStyleViewModel>(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
    VRNKPLGenericStyleViewModel::addStyleChild(
        c, QStringLiteral("lineStyleViewModel"), QStringLiteral("lineStyle"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLLineStyleViewModel>(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
    VRNKPLGenericStyleViewModel::addStyleChild(
        c, QStringLiteral("shadowStyleViewModel"), QStringLiteral("shadowStyle"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLShadowStyleViewModel>(
                std::dynamic_pointer_cast<KPLGenericStyle>(model));
        });
})

bool VRNKPLFrameStyleViewModel::isFlowAroundActive() const
{
    // Reads through the registered key rather than working out the mode here. An empty QVariant
    // converts to false.
    return valueForKey(QStringLiteral("isFlowAroundActive")).toBool();
}

bool VRNKPLFrameStyleViewModel::isRectangularFlowMode() const
{
    return valueForKey(QStringLiteral("isRectangularFlowMode")).toBool();
}

std::shared_ptr<VRNKPLFillStyleViewModel> VRNKPLFrameStyleViewModel::fillStyleViewModel() const
{
    // The key and the type have to agree with the addStyleChild call above. The child arrives
    // later than the first read, so callers should be ready for null, here and in the two getters
    // below.
    return childViewModel<VRNKPLFillStyleViewModel>(QStringLiteral("fillStyleViewModel"));
}

std::shared_ptr<VRNKPLLineStyleViewModel> VRNKPLFrameStyleViewModel::lineStyleViewModel() const
{
    return childViewModel<VRNKPLLineStyleViewModel>(QStringLiteral("lineStyleViewModel"));
}

std::shared_ptr<VRNKPLShadowStyleViewModel> VRNKPLFrameStyleViewModel::shadowStyleViewModel() const
{
    return childViewModel<VRNKPLShadowStyleViewModel>(QStringLiteral("shadowStyleViewModel"));
}
