/*
 * Presents a colour to the user interface as flags, component names, availability values and small
 * images. Registration builds much of the key list in a loop over component numbers and ties each
 * key to the changes that must announce it. The getters share one pattern: color() casts the
 * inherited style to a colour, and a null result leads to false, an empty string or an image
 * without a fill. The factories choose the class, so a gradation gets its own view model type.
 * Images are drawn on request into a new bitmap.
 */
#include "VRNKPLColorViewModel.h"

#include "ViewModels/VRNKPLGradationColorViewModel/VRNKPLGradationColorViewModel.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColor/KPLColorImages.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "VRNSorvinaCore.h"

#include "Graphics/CairoContext.h"

namespace {
// Made on first use: classes register while libraries load.
const QStringList &colorVMOrdinals()
{
    // The position in this list is the component number used across this class: 0 is alpha, 1 to 4
    // are the colour components. Reordering it would attach the keys to the wrong components.
    static const QStringList ordinals = {QStringLiteral("alpha"), QStringLiteral("first"),
                                         QStringLiteral("second"), QStringLiteral("third"),
                                         QStringLiteral("fourth")};
    return ordinals;
}

QString colorVMKeyPath(const char *key)
{
    // Builds a path that starts at the view model's style, for example "style.colorSpaceModel".
    return QStringLiteral("style") + QLatin1Char('.') + QString::fromLatin1(key);
}

QString colorVMCapitalized(const QString &word)
{
    // Only the first letter changes: "second" becomes "Second", as needed inside
    // "localizedSecondComponentName". An empty word stays empty.
    return word.left(1).toUpper() + word.mid(1);
}
} // namespace

PLATFORM_DEFINE_CLASS(VRNKPLColorViewModel, [](platform::Class &c) {
    using VM = VRNKPLColorViewModel;
    for (const char *key : {"colorNameDefinedByColor", "colorFlags", "opacity", "NSColorObject",
                            "colorSpaceModel", "firstComponent", "secondComponent",
                            "thirdComponent", "fourthComponent", "alphaComponent"})
        VRNViewModel::addReadThroughProperty(c, QString::fromLatin1(key), QStringLiteral("style"));
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("colorSpace"), QStringLiteral("style"),
                                         {}, false);
    c.addKeyPathsAffecting(QStringLiteral("colorSpaceModel"), {colorVMKeyPath("NSColorObject")});
    // Shared by the flags, the availability keys and the component names below, since each of them
    // can change with the platform colour or with the colour space model.
    const QStringList colourKeys = QStringList(colorVMKeyPath("NSColorObject"))
                                   << colorVMKeyPath("colorSpaceModel");
    // The reference capture is fine because addFlag is called only within this registration
    // function, while c and colourKeys still exist.
    const auto addFlag = [&](const char *key, bool (VM::*getter)() const) {
        c.addProperty(QString::fromLatin1(key), getter);
        c.addKeyPathsAffecting(QString::fromLatin1(key), colourKeys);
    };
    addFlag("isGradationColor", &VM::isGradationColor);
    addFlag("isTransparent", &VM::isTransparent);
    addFlag("isSpotColor", &VM::isSpotColor);
    addFlag("isRegistrationColor", &VM::isRegistrationColor);
    addFlag("isStandardColor", &VM::isStandardColor);
    // Each pass registers two keys. For component 2 they are "secondComponentAvailable" and
    // "localizedSecondComponentName".
    for (int component = 0; component <= 4; ++component) {
        const QString ordinal = colorVMOrdinals().at(component);
        platform::PropertyAccessor available;
        // The component number is captured by value because the accessor is called long after the
        // loop variable is gone. The static_cast relies on the accessor being used only with
        // objects of this class.
        available.get = [component](const platform::Object &object) {
            const auto &viewModel = static_cast<const VM &>(object);
            return QVariant(component == 0 ? viewModel.alphaComponentAvailable()
                                           : viewModel.componentAvailable(component));
        };
        const QString availableKey = ordinal + QStringLiteral("ComponentAvailable");
        c.addProperty(availableKey, std::move(available));
        c.addKeyPathsAffecting(availableKey, colourKeys);
        platform::PropertyAccessor name;
        name.get = [component](const platform::Object &object) {
            return QVariant(static_cast<const VM &>(object).localizedComponentName(component));
        };
        const QString nameKey =
            QStringLiteral("localized%1ComponentName").arg(colorVMCapitalized(ordinal));
        c.addProperty(nameKey, std::move(name));
        // The model announces a new colour space with its platform colour.
        c.addKeyPathsAffecting(nameKey, colourKeys);
    }
    // Adds only dependencies: the title itself comes from the menuTitle() override, and these keys
    // make observers read it again.
    c.addKeyPathsAffecting(QStringLiteral("menuTitle"),
                           {QStringLiteral("NSColorObject"),
                            QStringLiteral("colorNameDefinedByColor"), QStringLiteral("colorSpace"),
                            QStringLiteral("name")});
    c.addProperty(QStringLiteral("menuImage"), &VM::menuImage);
    c.addProperty(QStringLiteral("colorImage"), &VM::colorImage);
    c.addProperty(QStringLiteral("colorSpaceModelImage"), &VM::colorSpaceModelImage);
    // These are the view model's own keys, registered above as read-through properties, not paths
    // that start with "style".
    for (const char *key : {"menuImage", "colorImage", "colorSpaceModelImage"})
        c.addKeyPathsAffecting(QString::fromLatin1(key),
                               {QStringLiteral("NSColorObject"), QStringLiteral("colorSpace")});
})

std::shared_ptr<VRNKPLColorViewModel>
VRNKPLColorViewModel::viewModelForColor(const KPLColorPtr &color)
{
    // A null colour fails this cast as well and so gets the plain colour view model. The base
    // class must be named in both calls: an unqualified viewModelForStyle would find this class's
    // own static method, which is not a template and itself calls viewModelForColor.
    if (std::dynamic_pointer_cast<KPLGradationColor>(color))
        return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLGradationColorViewModel>(color);
    return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLColorViewModel>(color);
}

std::shared_ptr<VRNKPLColorViewModel>
VRNKPLColorViewModel::viewModelForStyle(const KPLGenericStylePtr &style)
{
    // A style that is not a colour turns into null here, so the caller gets a plain colour view
    // model without a colour.
    return viewModelForColor(std::dynamic_pointer_cast<KPLColor>(style));
}

KPLColorPtr VRNKPLColorViewModel::color() const
{
    // Null when there is no style or when the style is not a colour. The callers in this class
    // test for that before they use the result.
    return std::dynamic_pointer_cast<KPLColor>(style());
}

bool VRNKPLColorViewModel::isGradationColor() const
{
    // The local shared pointer keeps the colour alive through the call and means that the object
    // tested is the one asked. The other flag getters follow the same pattern and answer false
    // without a colour.
    const KPLColorPtr model = color();
    return model && model->isGradationColor();
}

bool VRNKPLColorViewModel::isTransparent() const
{
    const KPLColorPtr model = color();
    return model && model->isTransparent();
}

bool VRNKPLColorViewModel::isSpotColor() const
{
    const KPLColorPtr model = color();
    return model && model->isSpotColor();
}

bool VRNKPLColorViewModel::isRegistrationColor() const
{
    const KPLColorPtr model = color();
    return model && model->isRegistrationColor();
}

bool VRNKPLColorViewModel::isStandardColor() const
{
    const KPLColorPtr model = color();
    return model && model->isStandardColor();
}

bool VRNKPLColorViewModel::componentAvailable(int component) const
{
    const KPLColorPtr model = color();
    return model && model->componentAvailable(component);
}

bool VRNKPLColorViewModel::alphaComponentAvailable() const
{
    const KPLColorPtr model = color();
    return model && model->alphaComponentAvailable();
}

QString VRNKPLColorViewModel::localizedComponentName(int component) const
{
    const KPLColorPtr model = color();
    // Rejects bad numbers before the table lookup below, where component - 1 serves as an index.
    if (!model || component < 0 || component > 4)
        return {};
    QString key;
    if (component == 0) {
        key = QStringLiteral("Opacity");
    } else {
        // Rows are indexed by the value of colorSpaceModel(): 0 for gray, 1 for red, green and
        // blue, 2 for the four printing inks. Their order must stay in step with the model's
        // numbering.
        static const QList<QStringList> names = {
            {QStringLiteral("Gray")},
            {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")},
            {QStringLiteral("Cyan"), QStringLiteral("Magenta"), QStringLiteral("Yellow"),
             QStringLiteral("Black")},
        };
        const int model_ = model->colorSpaceModel();
        // The number of names in a row is the highest valid component. With model 1, component 4
        // exceeds the 3 names and gives an empty string; with model 2, component 4 passes and
        // reads index 3, "Black".
        if (model_ < 0 || model_ >= names.size() || component > names.at(model_).size())
            return {};
        key = names.at(model_).at(component - 1);
    }
    return VRNSorvinaCore::localizedString(key, QStringLiteral("KPLColor"));
}

QString VRNKPLColorViewModel::menuTitle() const
{
    return name();
}

QImage VRNKPLColorViewModel::colorSpaceModelImage() const
{
    const KPLColorPtr model = color();
    // The model is dereferenced only after the null check; without a colour the result is a null
    // image.
    return model ? KPLColorImages::colorSpaceModelImage(*model) : QImage();
}

QImage VRNKPLColorViewModel::colorImageWithSize(const platform::Size &size) const
{
    // Fractions are cut off before the check, so a width of 8.7 draws 8 pixels, while 0.9 becomes
    // 0 and gives a null image.
    const int width = int(size.width), height = int(size.height);
    if (width <= 0 || height <= 0)
        return {};
    auto context = platform::CairoContext::forBitmap(width, height);
    // Set before any drawing, so that the diagonals and the frame come out as hard pixels without
    // blended edges.
    context->setShouldAntialias(false);
    const platform::Rect bounds(0, 0, width, height);
    // Without a colour only the fill is left out; the frame is still drawn.
    if (const KPLColorPtr model = color()) {
        context->setFillColor(model->NSColorObject());
        context->fillRect(bounds);
    }
    context->setStrokeColor(platform::Color::black());
    context->setLineWidth(1);
    // Drawn after the fill, which would otherwise cover the cross. The two moveTo calls make
    // separate diagonals within one path.
    if (isTransparent()) {
        context->beginPath();
        context->moveTo(0, 0);
        context->lineTo(width, height);
        context->moveTo(0, height);
        context->lineTo(width, 0);
        context->strokePath();
    }
    // A stroke is centred on its path, so the half-pixel inset puts a line of width 1 exactly on
    // the outermost pixels. At width 8 the path runs from 0.5 to 7.5 and the stroke covers 0 to 1
    // and 7 to 8.
    context->strokeRect(platform::Rect(0.5, 0.5, width - 1, height - 1));
    return context->image();
}
