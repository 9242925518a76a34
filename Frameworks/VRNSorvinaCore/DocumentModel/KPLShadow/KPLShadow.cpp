/*
 * Answers for a shadow's values by passing them to the one fill style linked under
 * KPLShadowLinkShadowFillStyle, so no value is stored here. Numbers and the colour travel as keyed
 * values through forwarded() and forward(), which means the key strings must match the properties
 * the fill style registers. The offset as a pair, the transform prefix, drawing and bounds need
 * the concrete type and go through a cast to KPLShadowFillStyle. Without a fill style the numbers
 * read as 0, objects as null, and setters have no effect, so initForDocument links one at once.
 * The style manager starts out with a new shadow of this kind as its current style.
 */
#include "KPLShadow.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLShadowFillStyle/KPLShadowFillStyle.h"
#include "Runtime/CachedCast.h"

#include <cmath>

// initWithCoder looks links up under these two strings right after decoding, so they have to agree
// with the keys stored in documents.
const QString KPLShadowLinkShadowFillStyle = QStringLiteral("ShadowFillStyle");
const QString KPLShadowLinkColor = QStringLiteral("Color");

PLATFORM_DEFINE_CLASS(KPLShadow, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("blurRadius"), &KPLShadow::blurRadius, &KPLShadow::setBlurRadius);
    c.addProperty(QStringLiteral("shadowOffsetX"), &KPLShadow::shadowOffsetX,
                  &KPLShadow::setShadowOffsetX);
    c.addProperty(QStringLiteral("shadowOffsetY"), &KPLShadow::shadowOffsetY,
                  &KPLShadow::setShadowOffsetY);
    c.addProperty(QStringLiteral("shadowFillStyle"), &KPLShadow::shadowFillStyle,
                  &KPLShadow::setShadowFillStyle);
})
PLATFORM_DEFINE_CLASS(KPLShadowStyleManager, [](platform::Class &c) { c.setVersion(1); })

void KPLShadow::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    setName(localized(QStringLiteral("DefaultShadowStyleName"), QStringLiteral("KPLStyle")));
    // Without this link a new shadow would read as zero and ignore its setters, because the
    // accessors below merely forward.
    linkNewSubStyleOfClassNamed(QStringLiteral("KPLShadowFillStyle"), KPLShadowLinkShadowFillStyle,
                                document);
}

KPLGenericStylePtr KPLShadow::shadowFillStyle() const
{
    return subStyleForKey(KPLShadowLinkShadowFillStyle);
}

void KPLShadow::setShadowFillStyle(const KPLGenericStylePtr &style)
{
    // The property name given here is the key path that observableKeyPaths() adds, so the two have
    // to stay the same.
    replaceHeldSubStyle(style, KPLShadowLinkShadowFillStyle, QStringLiteral("shadowFillStyle"));
}

// A result of 0 is ambiguous: it can be the stored value, a missing fill style, or a value that
// QVariant cannot turn into a number.
double KPLShadow::forwarded(const char *key) const
{
    const KPLGenericStylePtr fill = shadowFillStyle();
    return fill ? fill->valueForKey(QString::fromLatin1(key)).toDouble() : 0;
}

void KPLShadow::forward(const char *key, const QVariant &value)
{
    if (const KPLGenericStylePtr fill = shadowFillStyle())
        fill->setValueForKey(value, QString::fromLatin1(key));
}

double KPLShadow::blurRadius() const
{
    return forwarded("blurRadius");
}
void KPLShadow::setBlurRadius(double radius)
{
    forward("blurRadius", radius);
}
double KPLShadow::shadowOffsetX() const
{
    return forwarded("shadowOffsetX");
}
void KPLShadow::setShadowOffsetX(double offset)
{
    forward("shadowOffsetX", offset);
}
double KPLShadow::shadowOffsetY() const
{
    return forwarded("shadowOffsetY");
}
void KPLShadow::setShadowOffsetY(double offset)
{
    forward("shadowOffsetY", offset);
}

platform::Size KPLShadow::shadowOffset() const
{
    return {shadowOffsetX(), shadowOffsetY()};
}

// Hands both halves over in one change, where setting x and y separately would change the fill
// style twice.
void KPLShadow::setShadowOffset(const platform::Size &offset)
{
    if (auto fill = platform::cachedPointerCast<KPLShadowFillStyle>(shadowFillStyle()))
        fill->setShadowOffset(offset);
}

VRNTransformPrefixPtr KPLShadow::transformPrefix() const
{
    auto fill = platform::cachedPointerCast<KPLShadowFillStyle>(shadowFillStyle());
    return fill ? fill->transformPrefix() : nullptr;
}

void KPLShadow::setTransformPrefix(const VRNTransformPrefixPtr &prefix)
{
    if (auto fill = platform::cachedPointerCast<KPLShadowFillStyle>(shadowFillStyle()))
        fill->setTransformPrefix(prefix);
}

void KPLShadow::renderShadowInRenderingContext(KPLRenderingContext &context)
{
    if (auto fill = platform::cachedPointerCast<KPLShadowFillStyle>(shadowFillStyle()))
        fill->renderShadowInRenderingContext(context);
}

platform::Rect KPLShadow::boundsOversize(KPLRepresentation *representation,
                                         const platform::Rect &proposal, bool ignoringMitreLimit)
{
    // This local pointer keeps the style alive while the raw pointer is used in the call below. It
    // may be null, and is then passed on as null.
    auto fill = platform::cachedPointerCast<KPLShadowFillStyle>(shadowFillStyle());
    return KPLRasterizerGroupStyle::boundsOversizeWhenShown(
        fill.get(), KPLRepresentationShadowVisible, representation, proposal, ignoringMitreLimit);
}

KPLColorPtr KPLShadow::color() const
{
    const KPLGenericStylePtr fill = shadowFillStyle();
    if (!fill)
        return nullptr;
    // The fill style hands its colour out as a plain object, so the cast also gives null for a
    // colour object of some other class.
    return platform::cachedPointerCast<KPLColor>(
        platform::objectFromVariant(fill->valueForKey(QStringLiteral("color"))));
}

// Null does not clear the colour: the fill style's setter returns early for it.
void KPLShadow::setColor(const KPLColorPtr &color)
{
    forward("color", platform::toVariant(color));
}

// One margin serves every side, so the sign of an offset must not matter. A blur radius of 5 with
// offsets -8 and 3 gives 5 + 8 = 13.
double KPLShadow::extraSpace() const
{
    return blurRadius() + std::max(std::fabs(shadowOffsetX()), std::fabs(shadowOffsetY()));
}

bool KPLShadow::matchesObject(const platform::Object *object) const
{
    // The cast lets any generic style through, not just a KPLShadow; what decides is the
    // comparison of attributes and substyles. Null or an object of another kind does not match.
    const auto *other = platform::cachedCast<const KPLGenericStyle>(object);
    return other && matchesAttributesAndSubstyles(*other);
}

QSet<QString> KPLShadow::observableKeyPaths() const
{
    QSet<QString> paths = KPLGenericStyle::observableKeyPaths();
    paths << QStringLiteral("shadowFillStyle");
    return paths;
}

void KPLShadow::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                       const platform::KeyValueChange &change, void *context)
{
    // The base class sees just those changes that the held fill style's handling did not claim.
    if (!heldSubStyleDidChange(change, context, staticClass()))
        KPLGenericStyle::observeValueForKeyPath(keyPath, object, change, context);
}

QString KPLShadow::stringTableForClass(const platform::Class &cls) const
{
    return &cls == &staticClass() ? QStringLiteral("KPLShadow")
                                  : KPLGenericStyle::stringTableForClass(cls);
}

void KPLShadowStyleManager::initForDocument(const KPLObjectPtr &document)
{
    // The base class sets the manager up first; the new shadow is then made for the same document
    // and set as current.
    KPLGenericStyleManager::initForDocument(document);
    setCurrentStyle(createForDocument<KPLShadow>(document));
}

QString KPLShadowStyleManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("ShadowStyleTypeName"), QStringLiteral("KPLStyle"));
}
