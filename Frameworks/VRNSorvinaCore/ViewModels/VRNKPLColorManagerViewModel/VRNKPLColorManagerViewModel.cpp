#include "VRNKPLColorManagerViewModel.h"

#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "VRNSorvinaCore.h"

#include "Graphics/CairoContext.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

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
    return frameImageWithSize({8, 8});
}

QImage VRNKPLColorManagerViewModel::frameImageWithSize(const platform::Size &size)
{
    const int width = int(size.width), height = int(size.height);
    if (width <= 0 || height <= 0)
        return {};
    auto context = platform::CairoContext::forBitmap(width, height);
    context->setShouldAntialias(false);
    context->setStrokeColor(platform::Color::black());
    context->setLineWidth(1);
    context->strokeRect(platform::Rect(0.5, 0.5, width - 1, height - 1));
    return context->image();
}

platform::MenuPtr
VRNKPLColorManagerViewModel::colorMenuWithColorsOfListType(unsigned listType, bool noColorEntry,
                                                           const platform::Size &imageSize) const
{
    auto menu = platform::create<platform::Menu>(QString());
    const bool withImages = int(imageSize.width) > 0 && int(imageSize.height) > 0;
    const auto addEntry = [&](const QString &title, const QVariant &represented,
                              const std::function<QImage()> &image) {
        auto item = platform::create<platform::MenuItem>(title, QString(), QString());
        item->setRepresentedObject(represented);
        if (withImages)
            item->qAction()->setIcon(QIcon(QPixmap::fromImage(image())));
        menu->addItem(item);
    };
    if (noColorEntry)
        addEntry(menuTitleForNoSelection(), QVariant(),
                 [&] { return frameImageWithSize(imageSize); });
    for (const auto &color : colorViewModelsOfListType(listType))
        addEntry(color->name(), platform::toVariant(color),
                 [&] { return color->colorImageWithSize(imageSize); });
    return menu;
}
