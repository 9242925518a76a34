/*
 * Holds one document colour, either a plain platform colour or a spot colour, as a style that can
 * be named, compared, drawn, archived and copied. The public setters funnel into setColorValue,
 * which checks the value, marks the edit, renews the generated name and tells observers;
 * initialising, decoding and copying write the fields directly instead. Component arrays carry no
 * space of their own: their layout follows the colour's current space, so the space has to be set
 * before the components. When flag 1 is set, the name is a description built from the components
 * and cached until the value or the flags change.
 */
#include "KPLColor.h"

#include "AppKit/Colors/VRNSpotColor/VRNSpotColor.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

const QString KPLColorHintAttributeKey = QStringLiteral("KPLColorHintAttributeKey");
const QString KPLColorDidChangeNotificationName = QStringLiteral("KPLColorDidChangeNotification");

namespace {

// Encoding and decoding share these keys; a changed string would leave existing archives without
// the matching value.
const QString ColorObjectKey = QStringLiteral("colorObject");
const QString FlagsKey = QStringLiteral("flags");
const QString OverprintsKey = QStringLiteral("overprints");

// One row of the table below. The five values are laid out as setColorComponents reads them for
// the row's model, so alpha sits right after the last component: fourth for RGB, fifth for CMYK.
struct StandardColor
{
    const char *nameKey;
    double values[5];
    int model;
};

// Rows are addressed by position: createColorForDocument takes row 1 and initForDocument row 6, so
// reordering changes what new colours start as. Row 6 is RGB, so its 0, 0, 0 are the components, 1
// is the alpha and the last 0 goes unread.
const StandardColor standardColors[KPLColor::StandardColorCount] = {
    {"KPLColorStandardTransparentName", {0, 0, 0, 0, 0}, KPLColorSpaceModelCMYK},
    {"KPLColorStandardCMYKBlackName", {0, 0, 0, 1, 1}, KPLColorSpaceModelCMYK},
    {"KPLColorStandardCMYKWhiteName", {0, 0, 0, 0, 1}, KPLColorSpaceModelCMYK},
    {"KPLColorStandardCMYKCyanName", {1, 0, 0, 0, 1}, KPLColorSpaceModelCMYK},
    {"KPLColorStandardCMYKMagentaName", {0, 1, 0, 0, 1}, KPLColorSpaceModelCMYK},
    {"KPLColorStandardCMYKYellowName", {0, 0, 1, 0, 1}, KPLColorSpaceModelCMYK},
    {"KPLColorStandardRGBBlackName", {0, 0, 0, 1, 0}, KPLColorSpaceModelRGB},
    {"KPLColorStandardRGBWhiteName", {1, 1, 1, 1, 0}, KPLColorSpaceModelRGB},
};

// The components of a value in its own space, alpha last.
std::vector<double> componentsWithAlpha(const KPLColorValue &value)
{
    // A spot colour counts as two numbers, tint and alpha, whatever its cgColor is made of.
    if (value.spot)
        return {value.spot->tintComponent(), value.spot->alphaComponent()};
    std::vector<double> result = value.color.components();
    result.push_back(value.color.alpha());
    return result;
}

} // namespace

// A null space is Unknown, and so is a model the switch doesn't name. Separation is reported as
// DeviceN.
int KPLColorSpaceModelOfSpace(const platform::ColorSpacePtr &space)
{
    if (!space)
        return KPLColorSpaceModelUnknown;
    switch (space->model()) {
    case platform::ColorSpaceModel::Gray:
        return KPLColorSpaceModelGray;
    case platform::ColorSpaceModel::RGB:
        return KPLColorSpaceModelRGB;
    case platform::ColorSpaceModel::CMYK:
        return KPLColorSpaceModelCMYK;
    case platform::ColorSpaceModel::Pattern:
        return KPLColorSpaceModelPattern;
    case platform::ColorSpaceModel::Separation:
        return KPLColorSpaceModelDeviceN;
    }
    return KPLColorSpaceModelUnknown;
}

// Gray and CMYK have their own generic space; RGB and the remaining models, DeviceN and Pattern
// among them, get sRGB. The result's model can therefore differ from the one asked for.
platform::ColorSpacePtr KPLGenericColorSpaceForModel(int model)
{
    switch (model) {
    case KPLColorSpaceModelGray:
        return platform::ColorSpace::genericGray();
    case KPLColorSpaceModelCMYK:
        return platform::ColorSpace::deviceCMYK();
    default:
        return platform::ColorSpace::sRGB();
    }
}

platform::Color KPLColorValue::drawingColor() const
{
    return spot ? spot->cgColor() : color;
}

// A plain colour never equals a spot colour, even if both would draw alike. Two spots are compared
// through the spot objects alone, and the pointer test spares the deeper comparison when both
// share one.
bool operator==(const KPLColorValue &a, const KPLColorValue &b)
{
    if (bool(a.spot) != bool(b.spot))
        return false;
    if (a.spot)
        return a.spot == b.spot || a.spot->isEqual(*b.spot);
    return a.color == b.color;
}

PLATFORM_DEFINE_CLASS(KPLColor, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("colorFlags"), &KPLColor::colorFlags, &KPLColor::setColorFlags);
    c.addProperty(QStringLiteral("colorNameDefinedByColor"), &KPLColor::colorNameDefinedByColor,
                  &KPLColor::setColorNameDefinedByColor);
    c.addProperty(QStringLiteral("NSColorObject"), &KPLColor::NSColorObject,
                  &KPLColor::setNSColorObject);
    c.addProperty(QStringLiteral("alphaComponent"), &KPLColor::alphaComponent,
                  &KPLColor::setAlphaComponent);
    c.addProperty(QStringLiteral("opacity"), &KPLColor::opacity, &KPLColor::setOpacity);
    c.addProperty(QStringLiteral("firstComponent"), &KPLColor::firstComponent,
                  &KPLColor::setFirstComponent);
    c.addProperty(QStringLiteral("secondComponent"), &KPLColor::secondComponent,
                  &KPLColor::setSecondComponent);
    c.addProperty(QStringLiteral("thirdComponent"), &KPLColor::thirdComponent,
                  &KPLColor::setThirdComponent);
    c.addProperty(QStringLiteral("fourthComponent"), &KPLColor::fourthComponent,
                  &KPLColor::setFourthComponent);
    // The colour space is seen through its model number; observers hear it
    // change with the wrapped colour.
    c.addProperty(QStringLiteral("colorSpace"),
                  platform::PropertyAccessor{
                      [](const platform::Object &object) {
                          return QVariant(static_cast<const KPLColor &>(object).colorSpaceModel());
                      },
                      {}});
    c.addProperty(QStringLiteral("colorSpaceModel"), &KPLColor::colorSpaceModel,
                  &KPLColor::setColorSpaceModel);
    c.addKeyPathsAffecting(QStringLiteral("name"), {QStringLiteral("colorFlags")});
    // These keys are derived from the wrapped value and have no notice of their own in
    // setColorValue, which announces NSColorObject; the dependency passes the change on to their
    // observers.
    for (const char *key : {"firstComponent", "secondComponent", "thirdComponent",
                            "fourthComponent", "alphaComponent", "colorSpace"})
        c.addKeyPathsAffecting(QString::fromLatin1(key), {QStringLiteral("NSColorObject")});
    c.addKeyPathsAffecting(QStringLiteral("opacity"), {QStringLiteral("alphaComponent")});
})

// ---- Creation

KPLColorPtr KPLColor::createStandardColor(int index, const KPLObjectPtr &document)
{
    PLATFORM_PARAMETER_ASSERT(index >= 0 && index < StandardColorCount);
    return createStandardColor(
        index,
        localized(QString::fromLatin1(standardColors[index].nameKey), QStringLiteral("KPLColor")),
        document);
}

KPLColorPtr KPLColor::createStandardColor(int index, const QString &name,
                                          const KPLObjectPtr &document)
{
    PLATFORM_PARAMETER_ASSERT(index >= 0 && index < StandardColorCount);
    auto color = createForDocument<KPLColor>(document);
    // The name given here shows as long as flag 1 is off; once it is on, name() returns the
    // generated description instead.
    color->setName(name);
    const StandardColor &row = standardColors[index];
    // The space has to come before the components, which are read by the current model. The black
    // row 0, 0, 0, 1, 1 means full black at alpha 1 in CMYK, but in RGB the first 1 would be taken
    // for the alpha.
    color->setColorSpace(KPLGenericColorSpaceForModel(row.model));
    KPLColorComponents components;
    for (int i = 0; i < 5; ++i)
        components[i] = row.values[i];
    color->setColorComponents(components);
    return color;
}

KPLColorPtr KPLColor::createColorForDocument(const KPLObjectPtr &document)
{
    return createStandardColor(1, document);
}

KPLColorPtr KPLColor::createColor(const platform::ColorSpacePtr &space,
                                  const KPLColorComponents &components,
                                  const KPLObjectPtr &document)
{
    // Starts as the CMYK black of row 1. If the space is null or the conversion fails, the colour
    // stays CMYK and the components are then read in the CMYK layout.
    KPLColorPtr color = createColorForDocument(document);
    color->setColorSpace(space);
    color->setColorComponents(components);
    // Turns on the generated name, which replaces the standard colour's name the object was
    // created with.
    color->setColorFlags(1);
    color->setStyleType(0);
    return color;
}

KPLColorPtr KPLColor::createColorWithNSColor(const platform::Color &value,
                                             const KPLObjectPtr &document)
{
    auto color = createForDocument<KPLColor>(document);
    color->setColorFlags(1);
    // An invalid value raises in setColorValue.
    color->setNSColorObject(value);
    color->setStyleType(0);
    return color;
}

void KPLColor::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    // A valid value must be in place before setColorSpace, which converts the present colour
    // rather than making one. Gray 0 is turned into the RGB space, then row 6 sets components 0,
    // 0, 0 and alpha 1.
    m_value = {platform::Color::deviceGray(0), nullptr};
    m_flags = 0;
    m_generatedName.clear();
    m_overprints = false;
    setColorSpace(KPLGenericColorSpaceForModel(standardColors[6].model));
    KPLColorComponents components;
    for (int i = 0; i < 5; ++i)
        components[i] = standardColors[6].values[i];
    setColorComponents(components);
}

// ---- The wrapped value

void KPLColor::setColorValue(const KPLColorValue &value)
{
    // With a spot present the plain half isn't checked; without one it has to be valid, so a
    // colour can't be emptied through the setters.
    if (!value.spot && !value.color.isValid())
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    willChangeValueForKey(QStringLiteral("NSColorObject"));
    addEditFlag(1, staticClass());
    m_value = value;
    // Renewed after the value is stored and before observers hear of the change, so a name read in
    // answer to the notice fits the new value.
    refreshGeneratedName();
    processEditingIfAllowed();
    didChangeValueForKey(QStringLiteral("NSColorObject"));
}

void KPLColor::setNSColorObject(const platform::Color &color)
{
    // Passing no spot turns a spot colour into a plain one.
    setColorValue({color, nullptr});
}

void KPLColor::setSpotColorObject(const std::shared_ptr<VRNSpotColor> &spot)
{
    if (!spot)
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    // The plain half keeps the spot's cgColor, but drawing, alpha and comparison go to the spot
    // object while there is one.
    setColorValue({spot->cgColor(), spot});
}

platform::ColorSpacePtr KPLColor::colorSpace() const
{
    if (m_value.spot)
        return m_value.spot->cgColor().colorSpace();
    return m_value.color.colorSpace();
}

void KPLColor::setColorSpace(const platform::ColorSpacePtr &space)
{
    // Null, the space already in use and spot colours are left alone without a change notice.
    if (!space || space == colorSpace() || m_value.spot)
        return;
    // The colour is converted, not relabelled, so its components change to suit the new space. A
    // failed conversion keeps the old value, so callers can't assume that the space was taken.
    const std::optional<platform::Color> converted = m_value.color.converted(space);
    if (converted && converted->isValid())
        setNSColorObject(*converted);
}

int KPLColor::colorSpaceModel() const
{
    return KPLColorSpaceModelOfSpace(colorSpace());
}

void KPLColor::setColorSpaceModel(int model)
{
    // Models are compared, not spaces: a colour in some other RGB space than sRGB stays there when
    // RGB is asked for.
    if (model == colorSpaceModel())
        return;
    setColorSpace(KPLGenericColorSpaceForModel(model));
}

// ---- Components

void KPLColor::getColorComponents(KPLColorComponents *components) const
{
    if (!components)
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    *components = KPLColorComponents();
    // The result was reset above, so a spot colour, like a model outside the three below, yields
    // default components.
    if (m_value.spot)
        return;
    const platform::Color &c = m_value.color;
    // Alpha follows the last component directly: slot 1 for gray, 3 for RGB, 4 for CMYK. RGB 1, 0,
    // 0.5 at alpha 0.8 fills slots 0 to 3 and leaves slot 4 at its default.
    switch (colorSpaceModel()) {
    case KPLColorSpaceModelGray:
        (*components)[0] = c.component(0);
        (*components)[1] = c.alpha();
        break;
    case KPLColorSpaceModelRGB:
        for (int i = 0; i < 3; ++i)
            (*components)[i] = c.component(i);
        (*components)[3] = c.alpha();
        break;
    case KPLColorSpaceModelCMYK:
        for (int i = 0; i < 4; ++i)
            (*components)[i] = c.component(i);
        (*components)[4] = c.alpha();
        break;
    default:
        break;
    }
}

void KPLColor::setColorComponents(const KPLColorComponents &components)
{
    const platform::ColorSpacePtr space = colorSpace();
    // Reads the layout that getColorComponents writes, taking the alpha from slot 1, 3 or 4. Under
    // another model the call changes nothing.
    switch (colorSpaceModel()) {
    case KPLColorSpaceModelGray:
        setNSColorObject(platform::Color(space, {components[0]}, components[1]));
        break;
    case KPLColorSpaceModelRGB:
        setNSColorObject(
            platform::Color(space, {components[0], components[1], components[2]}, components[3]));
        break;
    case KPLColorSpaceModelCMYK:
        setNSColorObject(platform::Color(
            space, {components[0], components[1], components[2], components[3]}, components[4]));
        break;
    default:
        break;
    }
}

KPLColorComponents KPLColor::setAlphaValueOfComponents(const KPLColorComponents &components,
                                                       double alpha) const
{
    // Despite its name this leaves the colour untouched: it returns a copy of the array with the
    // alpha put in the slot that the colour's own model uses.
    KPLColorComponents result = components;
    switch (colorSpaceModel()) {
    case KPLColorSpaceModelGray:
        result[1] = alpha;
        break;
    case KPLColorSpaceModelRGB:
        result[3] = alpha;
        break;
    case KPLColorSpaceModelCMYK:
        result[4] = alpha;
        break;
    default:
        break;
    }
    return result;
}

double KPLColor::componentValueAtIndex(int index) const
{
    const std::vector<double> values = componentsWithAlpha(m_value);
    // The alpha is reached by the index after the last component, 3 for RGB and 4 for CMYK; a spot
    // has tint at 0 and alpha at 1. An index out of range gives 0.
    return index >= 0 && size_t(index) < values.size() ? values[size_t(index)] : 0;
}

void KPLColor::setComponentValueAtIndex(double value, int index)
{
    // An unchanged value returns before any edit is marked or announced, and spot colours can't be
    // edited by component.
    if (componentValueAtIndex(index) == value || m_value.spot)
        return;
    std::vector<double> components = m_value.color.components();
    double alpha = m_value.color.alpha();
    // For a gray colour index 0 sets the gray, index 1 the alpha, and index 2 is ignored. A
    // negative index becomes a huge size_t, matches neither case and is ignored too.
    if (index >= 0 && size_t(index) < components.size())
        components[size_t(index)] = value;
    else if (size_t(index) == components.size())
        alpha = value;
    else
        return;
    setNSColorObject(platform::Color(m_value.color.colorSpace(), components, alpha));
}

bool KPLColor::componentAvailable(int count) const
{
    std::lock_guard guard(objectLock());
    const platform::ColorSpacePtr space = colorSpace();
    // Takes a number of components, not an index: 3 is met by RGB and CMYK but not by gray.
    // Without a space the answer is false.
    return space && space->numberOfComponents() >= count;
}

bool KPLColor::alphaComponentAvailable() const
{
    std::lock_guard guard(objectLock());
    return colorSpaceModel() != KPLColorSpaceModelUnknown;
}

double KPLColor::alphaComponent() const
{
    if (m_value.spot)
        return m_value.spot->alphaComponent();
    // An invalid colour counts as opaque.
    return m_value.color.isValid() ? m_value.color.alpha() : 1.0;
}

void KPLColor::setAlphaComponent(double alpha)
{
    if (alpha == alphaComponent())
        return;
    // A spot is replaced by a variant of itself with the new alpha, so it stays a spot; the plain
    // path would have dropped it.
    if (m_value.spot)
        setSpotColorObject(m_value.spot->colorWithAlphaComponent(alpha));
    else
        setNSColorObject(m_value.color.withAlpha(alpha));
}

// ---- Flags and naming

quint64 KPLColor::colorFlags() const
{
    std::lock_guard guard(objectLock());
    return m_flags;
}

void KPLColor::setColorFlags(quint64 flags)
{
    quint64 previous;
    {
        // The lock covers just the exchange of the flags and is released before the name is
        // rebuilt.
        std::lock_guard guard(objectLock());
        previous = m_flags;
        m_flags = flags;
    }
    // Clearing to 0 skips the refresh. The old generated name may stay cached, but name() looks at
    // flag 1 before using it, and setting the flag again rebuilds it.
    if (!(flags == 0 && previous != 0))
        refreshGeneratedName();
}

void KPLColor::changeColorFlag(quint64 flag, bool state)
{
    const quint64 flags = colorFlags();
    quint64 next = flags;
    // Expects a single bit. With flags 3, switching 1 off gives 2, while switching 1 on leaves 3
    // and returns below without a notice.
    if (state && !(flags & flag))
        next = flags | flag;
    else if (!state && (flags & flag))
        next = flags & ~flag;
    if (next == flags)
        return;
    willChangeValueForKey(QStringLiteral("colorFlags"));
    {
        std::lock_guard guard(objectLock());
        m_flags = next;
    }
    // Done between the will and did calls, since "name" is declared to depend on "colorFlags" and
    // its observers may read it at once.
    refreshGeneratedName();
    didChangeValueForKey(QStringLiteral("colorFlags"));
}

void KPLColor::setHint(const QString &hint)
{
    // A null string removes the hint; an empty but non-null one is stored.
    if (hint.isNull()) {
        if (attribute(KPLColorHintAttributeKey).isValid())
            removeAttribute(KPLColorHintAttributeKey);
        return;
    }
    setAttribute(KPLColorHintAttributeKey, hint);
}

void KPLColor::refreshGeneratedName()
{
    m_generatedName.clear();
    if (checkColorFlag(1))
        m_generatedName = colorDescription();
}

QString KPLColor::name() const
{
    if (checkColorFlag(1)) {
        // The cache is filled on demand, because copyWithZone leaves it empty in the copy.
        if (m_generatedName.isEmpty())
            m_generatedName = colorDescription();
        return m_generatedName;
    }
    return KPLGenericStyle::name();
}

QString KPLColor::colorDescription() const
{
    KPLColorComponents c;
    getColorComponents(&c);
    auto label = [](const char *key) {
        return localized(QString::fromLatin1(key), QStringLiteral("KPLColor"));
    };
    // Whole percentages: RGB 1, 0.5, 0 at alpha 1 reads as 100, 50, 0 and 100 after the labels.
    auto percent = [](double v) { return QString::number(v * 100, 'f', 0); };
    const QString alpha = label("KPLColorAlphaShortName");
    switch (colorSpaceModel()) {
    case KPLColorSpaceModelGray:
        return QStringLiteral("%1=%2 %3=%4")
            .arg(label("KPLColorGrayShortName"), percent(c[0]), alpha, percent(c[1]));
    case KPLColorSpaceModelRGB:
        return QStringLiteral("%1=%2 %3=%4 %5=%6 %7=%8")
            .arg(label("KPLColorRGBRedShortName"), percent(c[0]),
                 label("KPLColorRGBGreenShortName"), percent(c[1]),
                 label("KPLColorRGBBlueShortName"), percent(c[2]), alpha, percent(c[3]));
    case KPLColorSpaceModelCMYK:
        // Nine strings fill %1 to %9 in one call, and the chained call puts the alpha into %10.
        return QStringLiteral("%1=%2 %3=%4 %5=%6 %7=%8 %9=%10")
            .arg(label("KPLColorCMYKCyanShortName"), percent(c[0]),
                 label("KPLColorCMYKMagentaShortName"), percent(c[1]),
                 label("KPLColorCMYKYellowShortName"), percent(c[2]),
                 label("KPLColorCMYKBlackShortName"), percent(c[3]), alpha)
            .arg(percent(c[4]));
    // Other models show raw numbers instead of percentages: tint 0.5 at alpha 1 gives "(0.5 1)".
    default: {
        QStringList parts;
        for (double v : componentsWithAlpha(m_value))
            parts << QString::number(v);
        return QStringLiteral("(%1)").arg(parts.join(QLatin1Char(' ')));
    }
    }
}

// ---- Matching and ordering

int KPLColor::valueCompareWith(const KPLGenericStyle *style) const
{
    PLATFORM_ASSERT(style != nullptr, QStringLiteral("aStyle != nil"));
    const auto *other = platform::cachedCast<const KPLColor>(style);
    if (!other)
        return -1;
    const platform::ColorSpacePtr mine = colorSpace();
    const platform::ColorSpacePtr theirs = other->colorSpace();
    const int myCount = mine ? mine->numberOfComponents() : 0;
    const int theirCount = theirs ? theirs->numberOfComponents() : 0;
    // Across different spaces the number of components decides, so gray with one sorts before CMYK
    // with four and no component values are looked at.
    if (mine != theirs)
        return myCount < theirCount ? -1 : (myCount > theirCount ? 1 : 0);
    if (&objectClass() != &other->objectClass())
        return -1;
    if (m_value == other->m_value)
        return 0;
    if (colorSpaceModel() != other->colorSpaceModel() || myCount == 0 || theirCount == 0)
        return -1;
    const std::vector<double> a = componentsWithAlpha(m_value);
    const std::vector<double> b = componentsWithAlpha(other->m_value);
    if (a.size() != b.size())
        return -1;
    // The first differing component settles the order and the alpha counts last: gray 0.2 at alpha
    // 0.9 comes before gray 0.3 at alpha 0.1.
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

bool KPLColor::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLColor>(object);
    // Compares the wrapped value alone; name, flags and overprinting play no part.
    return other && m_value == other->m_value;
}

// ---- Drawing

void KPLColor::set() const
{
    // A spot colour does its own drawing setup. A plain one needs a current graphics context, and
    // without one the call does nothing; setFill and setStroke work the same way.
    if (m_value.spot) {
        m_value.spot->set();
        return;
    }
    if (auto *context = platform::GraphicsContext::current())
        context->setFillAndStrokeColor(m_value.color);
}

void KPLColor::setFill() const
{
    if (m_value.spot) {
        m_value.spot->setFill();
        return;
    }
    if (auto *context = platform::GraphicsContext::current())
        context->setFillColor(m_value.color);
}

void KPLColor::setStroke() const
{
    if (m_value.spot) {
        m_value.spot->setStroke();
        return;
    }
    if (auto *context = platform::GraphicsContext::current())
        context->setStrokeColor(m_value.color);
}

// ---- Editing and change

void KPLColor::processEditing()
{
    // The base class finishes its own processing before the owners are told.
    KPLGenericStyle::processEditing();
    informOwnersAboutChange();
}

QString KPLColor::defaultModelChangeNotificationName() const
{
    return KPLColorDidChangeNotificationName;
}

QSet<QString> KPLColor::observableKeyPaths() const
{
    QSet<QString> paths = KPLGenericStyle::observableKeyPaths();
    // The component and alpha keys aren't listed, since they are declared to follow NSColorObject,
    // which is.
    paths << QStringLiteral("colorFlags") << QStringLiteral("colorNameDefinedByColor")
          << QStringLiteral("NSColorObject") << QStringLiteral("colorSpace");
    return paths;
}

QString KPLColor::stringTableForClass(const platform::Class &cls) const
{
    // Classes are compared by identity, so a subclass or base class is passed on to the base
    // lookup.
    return &cls == &staticClass() ? QStringLiteral("KPLColor")
                                  : KPLGenericStyle::stringTableForClass(cls);
}

QString KPLColor::description() const
{
    return QStringLiteral("KPLColor %1 %2: %3")
        .arg(quintptr(this), 0, 16)
        .arg(name(), colorDescription());
}

// ---- Coding and copying

void KPLColor::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    KPLGenericStyle::encodeWithCoder(coder);
    // Both kinds go under one key, and the decoder tells them apart by the type it finds. The
    // generated name isn't stored, since it can be rebuilt from the value and flags.
    if (m_value.spot)
        coder.encodeObject(m_value.spot, ColorObjectKey);
    else
        coder.encodeValue(QVariant::fromValue(m_value.color), ColorObjectKey);
    coder.encodeInt64(qint64(m_flags), FlagsKey);
    coder.encodeBool(m_overprints, OverprintsKey);
}

bool KPLColor::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!KPLGenericStyle::initWithCoder(coder))
        return false;
    const QVariant value = coder.decodeValue(ColorObjectKey);
    // The exact type is required as well, so a value that could merely be converted to a colour
    // isn't accepted as one.
    if (value.canConvert<platform::Color>() && value.userType() == qMetaTypeId<platform::Color>()) {
        m_value = {value.value<platform::Color>(), nullptr};
    } else if (auto spot =
                   platform::cachedPointerCast<VRNSpotColor>(platform::objectFromVariant(value))) {
        // The archived spot has to be claimed before it is stored; a refused claim ends the
        // decoding.
        if (!coder.claimOwnership(spot))
            return false;
        m_value = {spot->cgColor(), spot};
    }
    // Reached without a usable value when the key held neither kind or an invalid colour. Decoding
    // then fails with a reason, as setColorValue would refuse such a value too.
    if (!m_value.spot && !m_value.color.isValid()) {
        coder.failWithReason(QStringLiteral("%1: the colour is missing").arg(className()));
        return false;
    }
    m_flags = quint64(coder.decodeInt64(FlagsKey));
    m_overprints = coder.decodeBool(OverprintsKey);
    // Has to follow both the value and the flags, because the name is built from the first only if
    // the second ask for it.
    refreshGeneratedName();
    return !coder.hasFailed();
}

platform::ObjectPtr KPLColor::copyWithZone(void *zone, QORReferenceTable &refTable,
                                           QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLGenericStyle::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The base may hand back this same object or a mere reference, whose fields mustn't be
    // overwritten; the rest applies to a real copy.
    if (result.get() != this && !isReferenceSpec(copySpec)) {
        auto *copied = static_cast<KPLColor *>(result.get());
        // Written directly, so copying marks no edit and sends no notice. Original and copy share
        // one spot object; setAlphaComponent on either swaps in another spot and leaves the shared
        // one to the other.
        copied->m_value = m_value;
        copied->m_flags = m_flags;
        copied->m_overprints = m_overprints;
        copied->m_generatedName.clear();
        copied->assignColorLabelType(colorLabelType());
    }
    return result;
}
