#include "VRNKPLColorManagerViewModel.h"

#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "VRNSorvinaCore.h"

#include "Graphics/CairoContext.h"

PLATFORM_DEFINE_CLASS(VRNKPLColorManagerViewModel, [](platform::Class &) {})

const platform::Class &VRNKPLColorManagerViewModel::viewModelItemClass() const
{
    return VRNKPLColorViewModel::staticClass();
}

std::shared_ptr<VRNKPLGenericStyleViewModel>
VRNKPLColorManagerViewModel::makeItemViewModel(const std::shared_ptr<KPLGenericStyle> &style) const
{
    const auto color = std::dynamic_pointer_cast<KPLColor>(style);
    return color ? VRNKPLColorViewModel::viewModelForColor(color) : nullptr;
}

VRNKPLColorManagerViewModel::Filter
VRNKPLColorManagerViewModel::filterPredicateForListType(unsigned listType)
{
    if (listType == VRNColorListAllColors)
        return {};
    return [listType](const VRNKPLColorViewModel &color) {
        return ((listType & VRNColorListPlainColors) && color.isStandardColor()) ||
               ((listType & VRNColorListSpotColors) && color.isSpotColor()) ||
               ((listType & VRNColorListRegistrationColors) && color.isRegistrationColor()) ||
               ((listType & VRNColorListGradations) && color.isGradationColor());
    };
}

QList<std::shared_ptr<VRNKPLColorViewModel>>
VRNKPLColorManagerViewModel::colorViewModelsOfListType(unsigned listType) const
{
    const Filter filter = filterPredicateForListType(listType);
    QList<std::shared_ptr<VRNKPLColorViewModel>> colors;
    for (const platform::ObjectPtr &item : styleViewModels()) {
        auto color = std::dynamic_pointer_cast<VRNKPLColorViewModel>(item);
        if (color && (!filter || filter(*color)))
            colors.append(std::move(color));
    }
    return colors;
}

QString VRNKPLColorManagerViewModel::menuTitleForNoSelection()
{
    const QString key = QStringLiteral("KPLColorManagerNoColor");
    const QString title = VRNSorvinaCore::localizedString(key, QStringLiteral("KPLColorManager"));
    return title == key ? QString() : title;
}

QImage VRNKPLColorManagerViewModel::menuImageForNoSelection()
{
    auto context = platform::CairoContext::forBitmap(8, 8);
    context->setShouldAntialias(false);
    context->setStrokeColor(platform::Color::black());
    context->setLineWidth(1);
    context->strokeRect(platform::Rect(0.5, 0.5, 7, 7));
    return context->image();
}
