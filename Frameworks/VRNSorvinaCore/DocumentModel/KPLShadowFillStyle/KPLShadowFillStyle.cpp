/*
 * Keeps a shadow's values in the last drop shadow of the style's rasterizer group and offers them
 * both as typed accessors and as keyed properties. Getters fetch that rasterizer through shadow()
 * and fall back to a neutral value when there is none. Setters pass a small function to
 * changeShadow(), which applies it through the base class, so they share one rule for when a
 * change is allowed. KPLShadow relies on the property names registered here. Drawing takes a path
 * from the context's shape and leaves the rest to the group.
 */
#include "KPLShadowFillStyle.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLShadowFillStyle, [](platform::Class &c) {
    using S = KPLShadowFillStyle;
    c.setVersion(1);
    c.addProperty(QStringLiteral("creatorClassName"), &S::creatorClassName,
                  &S::setCreatorClassName);
    c.addProperty(QStringLiteral("fillColorStyle"), &S::fillColorStyle, &S::setFillColorStyle);
    // The shadow style reaches the colour under this key too.
    c.addProperty(QStringLiteral("color"), &S::fillColorStyle, &S::setFillColorStyle);
    c.addProperty(QStringLiteral("rotationAngle"), &S::rotationAngle, &S::setRotationAngle);
    c.addProperty(QStringLiteral("shearAngle"), &S::shearAngle, &S::setShearAngle);
    c.addProperty(QStringLiteral("flippedHorizontally"), &S::flippedHorizontally,
                  &S::setFlippedHorizontally);
    c.addProperty(QStringLiteral("flippedVertically"), &S::flippedVertically,
                  &S::setFlippedVertically);
    c.addProperty(QStringLiteral("blurRadius"), &S::blurRadius, &S::setBlurRadius);
    // The two offsets are halves of one stored size, and setting one reads the other back first.
    // With (1, 2) stored, setting shadowOffsetX to 4 writes (4, 2).
    c.addProperty(QStringLiteral("shadowOffsetX"), &S::shadowOffsetX, &S::setShadowOffsetX);
    c.addProperty(QStringLiteral("shadowOffsetY"), &S::shadowOffsetY, &S::setShadowOffsetY);
    c.addProperty(QStringLiteral("opacity"), &S::opacity, &S::setOpacity);
    c.addProperty(QStringLiteral("flipTextLineByLine"), &S::flipTextLineByLine,
                  &S::setFlipTextLineByLine);
    // The prefix and the group need hand-written accessors because their typed pointers have to be
    // turned into plain object pointers to travel in a QVariant, and cast back on the way in.
    platform::PropertyAccessor prefix;
    prefix.get = [](const platform::Object &o) {
        return QVariant::fromValue<platform::ObjectPtr>(
            static_cast<const S &>(o).transformPrefix());
    };
    // A value that is not a transform prefix comes out of the cast as null and reaches the setter
    // that way.
    prefix.set = [](platform::Object &o, const QVariant &value) {
        static_cast<S &>(o).setTransformPrefix(
            platform::cachedPointerCast<VRNTransformPrefix>(platform::objectFromVariant(value)));
    };
    c.addProperty(QStringLiteral("transformPrefix"), std::move(prefix));
    platform::PropertyAccessor group;
    group.get = [](const platform::Object &o) {
        return QVariant::fromValue<platform::ObjectPtr>(
            static_cast<const S &>(o).rasterizerGroup());
    };
    // A group replaces the group, nothing unlinks it; anything else is no
    // group and changes nothing.
    group.set = [](platform::Object &o, const QVariant &value) {
        const platform::ObjectPtr object = platform::objectFromVariant(value);
        const auto replacement = std::dynamic_pointer_cast<KPLRasterizerGroup>(object);
        // The cast gives null both for no object and for an object of the wrong class; looking at
        // the object as well tells the two apart.
        if (object && !replacement)
            return;
        static_cast<S &>(o).setRasterizerGroup(replacement);
    };
    c.addProperty(QStringLiteral("rasterizerGroup"), std::move(group));
})

void KPLShadowFillStyle::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    setName(defaultStyleName());
    // The default group brings the drop shadow that the accessors below work on. Until it is
    // linked, shadow() finds nothing and the setters have no effect.
    resetCreatorAndLinkGroup(KPLRasterizerGroup::defaultShadowGroupForDocument(document));
}

QString KPLShadowFillStyle::defaultStyleName()
{
    return localized(QStringLiteral("DefaultShadowFillStyleName"), QStringLiteral("KPLStyle"));
}

void KPLShadowFillStyle::renderShadowInRenderingContext(KPLRenderingContext &context)
{
    // The cast gives null when the context has no representation or one that is not a rasterizer
    // shape, and then nothing is drawn.
    auto *shape = platform::cachedCast<KPLRasterizerShape>(context.representation().get());
    KPLRasterizerGroupPtr group = rasterizerGroup();
    // Validity is tested before the shape is asked for its path, so the path of an invalid shape
    // is not used.
    if (!shape || !shape->rasterizerShapeIsValid() || !group)
        return;
    const platform::BezierPath path = shape->rasterizerTransformedPath();
    if (path.isEmpty())
        return;
    group->renderPath(path, context);
}

platform::ObjectPtr KPLShadowFillStyle::fillColorStyle() const
{
    auto s = shadow();
    return s ? s->colorStyle() : nullptr;
}
void KPLShadowFillStyle::setFillColorStyle(const platform::ObjectPtr &color)
{
    // Null is ignored, so a colour can be replaced but not removed this way, and the shadow is not
    // switched on by it.
    if (!color)
        return;
    // Enabling and colouring happen in one change, so picking a colour for a switched-off shadow
    // makes it take effect. The other setters here leave the enabled state to the rasterizer. The
    // function holds its argument by reference, as in the setters below, so it has to run before
    // the setter returns.
    changeShadow([&](KPLShadowRasterizer &s) {
        s.setEnabled(true);
        s.setColorStyle(color);
    });
}
// Zero stands both for an unrotated shadow and for no drop shadow; a caller who must know the
// difference can ask shadow().
double KPLShadowFillStyle::rotationAngle() const
{
    auto s = shadow();
    return s ? s->rotationAngle() : 0;
}
void KPLShadowFillStyle::setRotationAngle(double angle)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setRotationAngle(angle); });
}
double KPLShadowFillStyle::shearAngle() const
{
    auto s = shadow();
    return s ? s->shearAngle() : 0;
}
void KPLShadowFillStyle::setShearAngle(double angle)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setShearAngle(angle); });
}
bool KPLShadowFillStyle::flippedHorizontally() const
{
    auto s = shadow();
    return s && s->flippedHorizontally();
}
void KPLShadowFillStyle::setFlippedHorizontally(bool flipped)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setFlippedHorizontally(flipped); });
}
bool KPLShadowFillStyle::flippedVertically() const
{
    auto s = shadow();
    return s && s->flippedVertically();
}
void KPLShadowFillStyle::setFlippedVertically(bool flipped)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setFlippedVertically(flipped); });
}
// The optional keeps a missing drop shadow apart from one whose values happen to be zero, which
// the plain number getters cannot do.
std::optional<platform::Shadow> KPLShadowFillStyle::NSShadowObject() const
{
    auto s = shadow();
    return s ? std::optional<platform::Shadow>(s->NSShadowObject()) : std::nullopt;
}
void KPLShadowFillStyle::setNSShadowObject(const platform::Shadow &value)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setNSShadowObject(value); });
}

VRNTransformPrefixPtr KPLShadowFillStyle::transformPrefix() const
{
    auto s = shadow();
    return s ? s->transformPrefix() : nullptr;
}
void KPLShadowFillStyle::setTransformPrefix(const VRNTransformPrefixPtr &prefix)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setTransformPrefix(prefix); });
}
double KPLShadowFillStyle::blurRadius() const
{
    auto s = shadow();
    return s ? s->blurRadius() : 0;
}
void KPLShadowFillStyle::setBlurRadius(double radius)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setBlurRadius(radius); });
}
platform::Size KPLShadowFillStyle::shadowOffset() const
{
    auto s = shadow();
    return s ? s->shadowOffset() : platform::Size();
}
// Changes to a single offset end here too, since shadowOffsetX and shadowOffsetY have no storage
// of their own.
void KPLShadowFillStyle::setShadowOffset(const platform::Size &offset)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setShadowOffset(offset); });
}
// The fallback is 1.0 and not 0 as for the other numbers, so a style without a drop shadow reads
// as fully opaque.
double KPLShadowFillStyle::opacity() const
{
    auto s = shadow();
    return s ? s->opacity() : 1.0;
}
void KPLShadowFillStyle::setOpacity(double opacity)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setOpacity(opacity); });
}
bool KPLShadowFillStyle::flipTextLineByLine() const
{
    auto s = shadow();
    return s && s->flipTextLineByLine();
}
void KPLShadowFillStyle::setFlipTextLineByLine(bool flip)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setFlipTextLineByLine(flip); });
}

bool KPLShadowFillStyle::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLShadowFillStyle>(object);
    // The cast would also accept a subclass, so the class objects themselves are compared: both
    // styles must be of exactly the same class.
    if (!other || &other->objectClass() != &objectClass())
        return false;
    // A style managed by a creator does not match an unmanaged one, even if their shadows have
    // equal settings.
    if (isManagedByCreator() != other->isManagedByCreator())
        return false;
    // Testing one side is enough, because both are known by now to agree on being managed. For two
    // unmanaged styles the creator and identifier play no part.
    if (isManagedByCreator() && (creatorClassName() != other->creatorClassName() ||
                                 styleIdentifier() != other->styleIdentifier()))
        return false;
    // Either group may be null. The temporary pointers live until the whole expression ends, so
    // the raw pointers taken from them stay valid during the comparison.
    return KPLLineStrokeStyle::sameRasterizers(rasterizerGroup().get(),
                                               other->rasterizerGroup().get()) &&
           matchesAttributesAndSubstyles(*other);
}

QString KPLShadowFillStyle::stringTableForClass(const platform::Class &cls) const
{
    return &cls == &staticClass() ? QStringLiteral("KPLShadowFillStyle")
                                  : KPLGenericStyle::stringTableForClass(cls);
}
