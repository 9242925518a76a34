/*
 * Turns a document's colour styles into colour view models, filters them by kind and builds pop-up
 * menus from them. A menu request passes its list type to colorViewModelsOfListType(), which
 * applies the predicate from filterPredicateForListType(), and then adds one entry per remaining
 * colour. Each colour entry gets a ColorEntryFollower that observes the view model and updates the
 * entry's title and swatch until the entry's action is destroyed.
 */
#include "VRNKPLColorManagerViewModel.h"

#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "VRNSorvinaCore.h"

#include "Graphics/CairoContext.h"

#include <QAction>
#include <QIcon>
#include <QObject>
#include <QPixmap>

#include <memory>

PLATFORM_DEFINE_CLASS(VRNKPLColorManagerViewModel, [](platform::Class &) {})

namespace {

// Keeps a colour entry of a menu in step with its colour: renamed, the entry
// takes the new name; changed, a new swatch. It lives as long as the entry's
// action, which owns it.
class ColorEntryFollower : public QObject, public platform::KeyValueObserver
{
public:
    // Passing the action as QObject parent gives it ownership of the follower. The shared pointer
    // keeps the colour alive at least until the destructor has removed the observers.
    ColorEntryFollower(QAction *action, std::shared_ptr<VRNKPLColorViewModel> color,
                       const platform::Size &imageSize, bool withImage)
        : QObject(action), m_action(action), m_color(std::move(color)), m_imageSize(imageSize),
          m_withImage(withImage)
    {
        m_color->addObserver(this, QStringLiteral("name"));
        if (m_withImage)
            m_color->addObserver(this, QStringLiteral("colorImage"));
    }
    ~ColorEntryFollower() override
    {
        // Removals must mirror the constructor's registrations, including the condition on
        // m_withImage.
        m_color->removeObserver(this, QStringLiteral("name"));
        if (m_withImage)
            m_color->removeObserver(this, QStringLiteral("colorImage"));
    }
    ColorEntryFollower(const ColorEntryFollower &) = delete;
    ColorEntryFollower &operator=(const ColorEntryFollower &) = delete;

    void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                const platform::KeyValueChange &, void *) override
    {
        if (keyPath == QLatin1String("name")) {
            // A view model that no longer has a style leaves the entry with its last title, and an
            // unchanged name does not touch the action.
            if (m_color->style() && m_action->text() != m_color->name())
                m_action->setText(m_color->name());
        } else {
            // Only "colorImage" can arrive here, as it is the one other key observed, and only for
            // menus with swatches.
            m_action->setIcon(QIcon(QPixmap::fromImage(m_color->colorImageWithSize(m_imageSize))));
        }
    }

private:
    QAction *m_action;
    std::shared_ptr<VRNKPLColorViewModel> m_color;
    platform::Size m_imageSize;
    bool m_withImage;
};

} // namespace

const platform::Class &VRNKPLColorManagerViewModel::viewModelItemClass() const
{
    return VRNKPLColorViewModel::staticClass();
}

std::shared_ptr<VRNKPLGenericStyleViewModel>
VRNKPLColorManagerViewModel::makeItemViewModel(const std::shared_ptr<KPLGenericStyle> &style) const
{
    const auto color = std::dynamic_pointer_cast<KPLColor>(style);
    // A style that is not a colour gives null instead of an item.
    return color ? VRNKPLColorViewModel::viewModelForColor(color) : nullptr;
}

VRNKPLColorManagerViewModel::Filter
VRNKPLColorManagerViewModel::filterPredicateForListType(unsigned listType)
{
    // An empty filter also lets through colours that match none of the four kinds, which a
    // predicate would reject.
    if (listType == VRNColorListAllColors)
        return {};
    // listType is captured by value because the predicate outlives this call. The kinds are
    // alternatives: 0x12 (0x2 | 0x10) passes plain and spot colours, and 0 passes nothing.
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
        // The filter is tested for emptiness first, since calling an empty std::function throws.
        // Items that are not colour view models are skipped.
        if (color && (!filter || filter(*color)))
            colors.append(std::move(color));
    }
    return colors;
}

QString VRNKPLColorManagerViewModel::menuTitleForNoSelection()
{
    const QString key = QStringLiteral("KPLColorManagerNoColor");
    const QString title = VRNSorvinaCore::localizedString(key, QStringLiteral("KPLColorManager"));
    // Getting the key back means no text was found; an empty title is returned so that the raw key
    // does not show up in a menu.
    return title == key ? QString() : title;
}

QImage VRNKPLColorManagerViewModel::menuImageForNoSelection()
{
    return frameImageWithSize({8, 8});
}

QImage VRNKPLColorManagerViewModel::frameImageWithSize(const platform::Size &size)
{
    // Fractions are cut off, so a side of 0.5 counts as 0 and gives a null image.
    const int width = int(size.width), height = int(size.height);
    if (width <= 0 || height <= 0)
        return {};
    auto context = platform::CairoContext::forBitmap(width, height);
    context->setShouldAntialias(false);
    context->setStrokeColor(platform::Color::black());
    context->setLineWidth(1);
    // The half-pixel inset centres the line on pixels. For 8 by 8 the rectangle runs from 0.5 to
    // 7.5, and the line of width 1 fills exactly the outermost pixels, 0 and 7.
    context->strokeRect(platform::Rect(0.5, 0.5, width - 1, height - 1));
    return context->image();
}

platform::MenuPtr
VRNKPLColorManagerViewModel::colorMenuWithColorsOfListType(unsigned listType, bool noColorEntry,
                                                           const platform::Size &imageSize) const
{
    auto menu = platform::create<platform::Menu>(QString());
    // Uses the same truncation as frameImageWithSize(), so a size that would give a null frame
    // turns the swatches off.
    const bool withImages = int(imageSize.width) > 0 && int(imageSize.height) > 0;
    // The image comes as a function so that nothing is drawn for menus without swatches. It is
    // called before addEntry returns, which is why the callers' lambdas may capture by reference.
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
    for (const auto &color : colorViewModelsOfListType(listType)) {
        addEntry(color->name(), platform::toVariant(color),
                 [&] { return color->colorImageWithSize(imageSize); });
        // Must directly follow addEntry, because it takes the last item of the menu as the one
        // just added. The action owns the new object, so no pointer is kept; the no-colour entry
        // has nothing to follow.
        new ColorEntryFollower(menu->itemArray().back()->qAction(), color, imageSize, withImages);
    }
    return menu;
}
