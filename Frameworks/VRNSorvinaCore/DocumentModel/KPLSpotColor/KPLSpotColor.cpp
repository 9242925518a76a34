/*
 * Gives spot and registration colours their names and spot properties by forwarding to the spot
 * object inside the colour value, and filters spot colours through two transformers. Neither
 * colour class stores these properties itself, so a colour without a spot object answers
 * fallbacks. In that state the name and plane name setters raise, while the pattern and opacity
 * setters do nothing.
 */
#include "KPLSpotColor.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLSpotColor/KPLRegistrationColor.h"
#include "DocumentModel/KPLSpotColor/VRNCTOpaqueSpotColorsOnly.h"
#include "DocumentModel/KPLSpotColor/VRNNoSpotColorsColorTransformer.h"

#include "AppKit/Colors/VRNSpotColor/VRNSpotColor.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLSpotColor, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("planeName"), &KPLSpotColor::planeName,
                  &KPLSpotColor::setPlaneName);
    c.addProperty(QStringLiteral("isPhysicallyOpaque"), &KPLSpotColor::isPhysicallyOpaque,
                  &KPLSpotColor::setIsPhysicallyOpaque);
})
PLATFORM_DEFINE_CLASS(KPLRegistrationColor, [](platform::Class &c) { c.setVersion(1); })

namespace {

// The setters use the spot object straight after calling this, so they depend on the raise not
// returning.
void refuse()
{
    platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
}

platform::Color clearCMYK()
{
    // Alpha is zero along with the four inks, which makes the result transparent rather than paper
    // white.
    return platform::Color::deviceCMYK(0, 0, 0, 0, 0);
}

} // namespace

std::shared_ptr<KPLSpotColor>
KPLSpotColor::spotColorWithSpotColorSpace(const std::shared_ptr<VRNSpotColorSpace> &space,
                                          double tint, double alpha, const KPLObjectPtr &document)
{
    if (!space)
        return nullptr;
    auto color = createForDocument<KPLSpotColor>(document);
    color->setSpotColorObject(VRNSpotColor::spotColorWithColorSpace(space, tint, alpha));
    // Zeroed after the spot object goes in, so that zero holds whatever that call leaves in these
    // two fields.
    color->setColorFlags(0);
    color->setStyleType(0);
    return color;
}

QString KPLSpotColor::name() const
{
    const auto &spot = colorValue().spot;
    return spot ? spot->colorNameComponent() : QString();
}

void KPLSpotColor::setName(const QString &name)
{
    const auto &spot = colorValue().spot;
    // Only a null name is refused; an empty one is accepted. The test comes before the change
    // notice, so a refused name never leaves an announced change unfinished.
    if (name.isNull() || !spot)
        refuse();
    willChangeValueForKey(QStringLiteral("name"));
    // The spot object is edited in place and the colour value is not replaced, so anything else
    // holding the same spot object sees the new name.
    spot->setColorNameComponent(name);
    didChangeValueForKey(QStringLiteral("name"));
}

QString KPLSpotColor::planeName() const
{
    const auto &spot = colorValue().spot;
    return spot ? spot->planeName() : QString();
}

void KPLSpotColor::setPlaneName(const QString &planeName)
{
    const auto &spot = colorValue().spot;
    // Follows the rules of setName: null or a missing spot object raises before anything is
    // announced.
    if (planeName.isNull() || !spot)
        refuse();
    willChangeValueForKey(QStringLiteral("planeName"));
    spot->setPlaneName(planeName);
    didChangeValueForKey(QStringLiteral("planeName"));
}

std::shared_ptr<VRNPatternColor> KPLSpotColor::displayPattern() const
{
    const auto &spot = colorValue().spot;
    return spot ? spot->displayPattern() : nullptr;
}

void KPLSpotColor::setDisplayPattern(const std::shared_ptr<VRNPatternColor> &pattern)
{
    if (const auto &spot = colorValue().spot)
        spot->setDisplayPattern(pattern);
}

bool KPLSpotColor::isPhysicallyOpaque() const
{
    const auto &spot = colorValue().spot;
    // Without a spot object the colour counts as opaque.
    return spot ? spot->isPhysicallyOpaque() : true;
}

void KPLSpotColor::setIsPhysicallyOpaque(bool opaque)
{
    if (const auto &spot = colorValue().spot)
        spot->setIsPhysicallyOpaque(opaque);
}

bool KPLSpotColor::isEqual(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLSpotColor>(object);
    // The other object must be of exactly this class, so an instance of a subclass is unequal even
    // when the colour values match.
    return other && other->isMemberOf(staticClass()) && other->colorValue() == colorValue();
}

std::shared_ptr<KPLRegistrationColor>
KPLRegistrationColor::registrationColorForColorManager(const KPLColorManager *manager)
{
    if (!manager)
        return nullptr;
    const std::shared_ptr<VRNSpotColorSpace> space = manager->registrationColorSpace();
    // A manager that has no registration colour space gives null as well, so callers must check
    // the result even with a valid manager.
    if (!space)
        return nullptr;
    auto color = createForDocument<KPLRegistrationColor>(manager->styleDocument());
    color->setSpotColorObject(VRNSpotColor::spotColorWithColorSpace(space, 1.0, 1.0));
    color->setColorFlags(0);
    color->setStyleType(0);
    return color;
}

QString KPLRegistrationColor::name() const
{
    const auto &spot = colorValue().spot;
    // Falls back to the general colour name, where KPLSpotColor answers a null string.
    return spot ? spot->colorNameComponent() : KPLColor::name();
}

void KPLRegistrationColor::setName(const QString &name)
{
    const auto &spot = colorValue().spot;
    if (name.isNull() || !spot)
        refuse();
    willChangeValueForKey(QStringLiteral("name"));
    spot->setColorNameComponent(name);
    didChangeValueForKey(QStringLiteral("name"));
}

bool KPLRegistrationColor::isEqual(const platform::Object *object) const
{
    // The colour values are not compared: a registration colour that has been renamed still equals
    // the others. Null and objects of another class are unequal.
    return object && object->isMemberOf(staticClass());
}

// ---- Transformers

QMetaType VRNCTOpaqueSpotColorsOnly::transformedValueType() const
{
    return QMetaType::fromType<platform::Color>();
}

QVariant VRNCTOpaqueSpotColorsOnly::transformedValue(const QVariant &value) const
{
    // Only spot colours that are not physically opaque become clear. Opaque ones, other colours
    // and values that are no colour at all pass through unchanged.
    if (auto spot = platform::cachedPointerCast<VRNSpotColor>(platform::objectFromVariant(value))) {
        if (!spot->isPhysicallyOpaque())
            return QVariant::fromValue(clearCMYK());
    }
    return value;
}

QMetaType VRNNoSpotColorsColorTransformer::transformedValueType() const
{
    return QMetaType::fromType<platform::Color>();
}

QVariant VRNNoSpotColorsColorTransformer::transformedValue(const QVariant &value) const
{
    // Opacity plays no part here: an opaque spot colour, which VRNCTOpaqueSpotColorsOnly would
    // keep, is cleared too.
    if (platform::cachedPointerCast<VRNSpotColor>(platform::objectFromVariant(value)))
        return QVariant::fromValue(clearCMYK());
    return value;
}
