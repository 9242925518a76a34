/*
 * Adds the default styles for graphics and text frames to the general style manager view model.
 * One registration loop gives each default a read-through key and a child view model key, and the
 * two getters fetch the children under those derived names.
 */
#include "VRNKPLFrameStyleManagerViewModel.h"

#include "ViewModels/VRNKPLFrameStyleViewModel/VRNKPLFrameStyleViewModel.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"

PLATFORM_DEFINE_CLASS(VRNKPLFrameStyleManagerViewModel, [](platform::Class &c) {
    for (const char *key : {"defaultGraphicsFrameStyle", "defaultTextFrameStyle"}) {
        // The child key is this name plus "ViewModel", so "defaultTextFrameStyle" also yields
        // "defaultTextFrameStyleViewModel". The getters below spell these names out and must
        // change along with them.
        const QString property = QString::fromLatin1(key);
        VRNViewModel::addReadThroughProperty(c, property, QStringLiteral("styleManager"));
        VRNViewModel::addChildViewModelProperty(
            c, property + QStringLiteral("ViewModel"), property,
            [](const platform::ObjectPtr &style) -> std::shared_ptr<VRNViewModel> {
                return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLFrameStyleViewModel>(
                    std::dynamic_pointer_cast<KPLGenericStyle>(style));
            });
    }
})

const platform::Class &VRNKPLFrameStyleManagerViewModel::viewModelItemClass() const
{
    // Matches the class that the default styles are wrapped in above.
    return VRNKPLFrameStyleViewModel::staticClass();
}

std::shared_ptr<VRNKPLFrameStyleViewModel>
VRNKPLFrameStyleManagerViewModel::defaultGraphicsFrameStyleViewModel() const
{
    return childViewModel<VRNKPLFrameStyleViewModel>(
        QStringLiteral("defaultGraphicsFrameStyleViewModel"));
}

std::shared_ptr<VRNKPLFrameStyleViewModel>
VRNKPLFrameStyleManagerViewModel::defaultTextFrameStyleViewModel() const
{
    return childViewModel<VRNKPLFrameStyleViewModel>(
        QStringLiteral("defaultTextFrameStyleViewModel"));
}
