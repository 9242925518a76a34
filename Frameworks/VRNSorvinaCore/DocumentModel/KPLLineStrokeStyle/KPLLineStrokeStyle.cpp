/*
 * Keeps a line's stroke in a rasterizer group and offers the settings of the last plain stroke in
 * that group as values of the style. Getters look the stroke up on each call and return a fallback
 * without one, while setters hand a small change to changeStroke, so the values are not stored in
 * the style a second time. Key-value coding reaches the same accessors through the class
 * registration, which also ties keys to the group. Two styles are compared by walking their groups
 * side by side.
 */
#include "KPLLineStrokeStyle.h"

#include "DocumentModel/KPLLineEndStyle/KPLLineEndStyle.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLBackgroundRasterizers.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLLineStrokeStyle, [](platform::Class &c) {
    using S = KPLLineStrokeStyle;
    c.setVersion(1);
    c.addProperty(QStringLiteral("creatorClassName"), &S::creatorClassName,
                  &S::setCreatorClassName);
    c.addProperty(QStringLiteral("strokeColorStyle"), &S::strokeColorStyle,
                  &S::setStrokeColorStyle);
    c.addProperty(QStringLiteral("strokeGradationColorDrawingStyle"),
                  &S::strokeGradationColorDrawingStyle, &S::setStrokeGradationColorDrawingStyle);
    c.addProperty(QStringLiteral("lineStartStyle"), &S::lineStartStyle, &S::setLineStartStyle);
    c.addProperty(QStringLiteral("lineEndStyle"), &S::lineEndStyle, &S::setLineEndStyle);
    c.addProperty(QStringLiteral("lineWidth"), &S::lineWidth, &S::setLineWidth);
    c.addProperty(QStringLiteral("lineCapStyle"), &S::lineCapStyle, &S::setLineCapStyle);
    c.addProperty(QStringLiteral("lineJoinStyle"), &S::lineJoinStyle, &S::setLineJoinStyle);
    c.addProperty(QStringLiteral("miterLimit"), &S::miterLimit, &S::setMiterLimit);
    c.addProperty(QStringLiteral("flatness"), &S::flatness, &S::setFlatness);
    c.addProperty(QStringLiteral("lineStartSizeFactor"), &S::lineStartSizeFactor,
                  &S::setLineStartSizeFactor);
    c.addProperty(QStringLiteral("lineEndSizeFactor"), &S::lineEndSizeFactor,
                  &S::setLineEndSizeFactor);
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
        // An empty value gives two null pointers and goes on to clear the group. Testing the
        // replacement alone would confuse that case with an object of the wrong class.
        if (object && !replacement)
            return;
        static_cast<S &>(o).setRasterizerGroup(replacement);
    };
    c.addProperty(QStringLiteral("rasterizerGroup"), std::move(group));
    // These values live in the stroke inside the group, so swapping the group changes them without
    // their own setters being called. The dependency lets observers of such a key hear of the
    // swap.
    for (const char *key : {"strokeColorStyle", "lineWidth", "lineCapStyle", "lineJoinStyle",
                            "miterLimit", "flatness", "lineStartStyle", "lineEndStyle"})
        c.addKeyPathsAffecting(QString::fromLatin1(key), {QStringLiteral("rasterizerGroup")});
})

void KPLLineStrokeStyle::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    setName(defaultStyleName());
    // Linking the document's default stroke group gives a new style a stroke at once; until a
    // group with a stroke is linked, the getters return their fallbacks and the setters have
    // nothing to change.
    resetCreatorAndLinkGroup(KPLRasterizerGroup::defaultStrokeGroupForDocument(document));
}

QString KPLLineStrokeStyle::defaultStyleName()
{
    return localized(QStringLiteral("DefaultLineStrokeStyleName"), QStringLiteral("KPLStyle"));
}

void KPLLineStrokeStyle::renderPath(const platform::BezierPath &path, KPLRenderingContext &context)
{
    // The whole group draws, not just the last stroke that the accessors address, so a group of
    // several rasterizers can show more than the values here describe.
    if (KPLRasterizerGroupPtr group = rasterizerGroup())
        group->renderPath(path, context);
}

platform::ObjectPtr KPLLineStrokeStyle::strokeColorStyle() const
{
    KPLStrokeRasterizerPtr s = stroke();
    return s ? s->colorStyle() : nullptr;
}
void KPLLineStrokeStyle::setStrokeColorStyle(const platform::ObjectPtr &color)
{
    changeStroke([&](KPLStrokeRasterizer &s) {
        // Choosing a colour turns a disabled stroke back on, even when the colour passed is null.
        // The other setters here leave the enabled flag as it is.
        s.setEnabled(true);
        s.setColorStyle(color);
    });
}
platform::ObjectPtr KPLLineStrokeStyle::strokeGradationColorDrawingStyle() const
{
    KPLStrokeRasterizerPtr s = stroke();
    return s ? s->gradationColorDrawingStyle() : nullptr;
}
void KPLLineStrokeStyle::setStrokeGradationColorDrawingStyle(const platform::ObjectPtr &style)
{
    changeStroke([&](KPLStrokeRasterizer &s) { s.setGradationColorDrawingStyle(style); });
}
platform::ObjectPtr KPLLineStrokeStyle::lineStartStyle() const
{
    KPLStrokeRasterizerPtr s = stroke();
    return s ? s->lineStartStyle() : nullptr;
}
void KPLLineStrokeStyle::setLineStartStyle(const platform::ObjectPtr &style)
{
    changeStroke([&](KPLStrokeRasterizer &s) { s.setLineStartStyle(style); });
}
platform::ObjectPtr KPLLineStrokeStyle::lineEndStyle() const
{
    KPLStrokeRasterizerPtr s = stroke();
    return s ? s->lineEndStyle() : nullptr;
}
void KPLLineStrokeStyle::setLineEndStyle(const platform::ObjectPtr &style)
{
    changeStroke([&](KPLStrokeRasterizer &s) { s.setLineEndStyle(style); });
}
double KPLLineStrokeStyle::lineWidth() const
{
    KPLStrokeRasterizerPtr s = stroke();
    // Zero also stands for a missing stroke, so a caller that must tell it from a stroke of zero
    // width has to ask stroke() itself.
    return s ? s->lineWidth() : 0;
}
void KPLLineStrokeStyle::setLineWidth(double width)
{
    changeStroke([&](KPLStrokeRasterizer &s) { s.setLineWidth(width); });
}
// The dash has no key in the registration above, so code that wants it needs a typed pointer to
// this class, as the reading of older line styles does.
VRNStrokeDashPtr KPLLineStrokeStyle::dash() const
{
    KPLStrokeRasterizerPtr s = stroke();
    return s ? s->dash() : nullptr;
}
void KPLLineStrokeStyle::setDash(const VRNStrokeDashPtr &dash)
{
    changeStroke([&](KPLStrokeRasterizer &s) { s.setDash(dash); });
}
unsigned KPLLineStrokeStyle::lineCapStyle() const
{
    KPLStrokeRasterizerPtr s = stroke();
    return s ? s->lineCapStyle() : 0;
}
void KPLLineStrokeStyle::setLineCapStyle(unsigned cap)
{
    changeStroke([&](KPLStrokeRasterizer &s) { s.setLineCapStyle(cap); });
}
unsigned KPLLineStrokeStyle::lineJoinStyle() const
{
    KPLStrokeRasterizerPtr s = stroke();
    return s ? s->lineJoinStyle() : 0;
}
void KPLLineStrokeStyle::setLineJoinStyle(unsigned join)
{
    changeStroke([&](KPLStrokeRasterizer &s) { s.setLineJoinStyle(join); });
}
double KPLLineStrokeStyle::miterLimit() const
{
    KPLStrokeRasterizerPtr s = stroke();
    return s ? s->miterLimit() : 0;
}
void KPLLineStrokeStyle::setMiterLimit(double limit)
{
    changeStroke([&](KPLStrokeRasterizer &s) { s.setMiterLimit(limit); });
}
double KPLLineStrokeStyle::flatness() const
{
    KPLStrokeRasterizerPtr s = stroke();
    // Without a stroke the flatness is 1.0, unlike the other numeric getters, which fall back to
    // zero.
    return s ? s->flatness() : 1.0;
}
void KPLLineStrokeStyle::setFlatness(double flatness)
{
    changeStroke([&](KPLStrokeRasterizer &s) { s.setFlatness(flatness); });
}

namespace {

// The returned pointer owns nothing, so it is meant for use on the spot and not for keeping. It is
// null when the object is a style of another class.
KPLLineEndStyle *lineEndStyleOf(const platform::ObjectPtr &style)
{
    return platform::cachedCast<KPLLineEndStyle>(style.get());
}

} // namespace

double KPLLineStrokeStyle::lineStartSizeFactor() const
{
    KPLLineEndStyle *style = lineEndStyleOf(lineStartStyle());
    // The factor belongs to the line end style object, not to the stroke, so zero can mean no
    // stroke, no start style or a style of another class.
    return style ? style->scaleFactor() : 0;
}
void KPLLineStrokeStyle::setLineStartSizeFactor(double factor)
{
    // The edit lands on the line end style, yet it goes through changeStroke so that a protected
    // style stays unchanged. The object is changed in place: whatever else holds the same one sees
    // the new factor.
    changeStroke([&](KPLStrokeRasterizer &s) {
        if (KPLLineEndStyle *style = lineEndStyleOf(s.lineStartStyle()))
            style->setScaleFactor(factor);
    });
}
double KPLLineStrokeStyle::lineEndSizeFactor() const
{
    KPLLineEndStyle *style = lineEndStyleOf(lineEndStyle());
    return style ? style->scaleFactor() : 0;
}
void KPLLineStrokeStyle::setLineEndSizeFactor(double factor)
{
    changeStroke([&](KPLStrokeRasterizer &s) {
        if (KPLLineEndStyle *style = lineEndStyleOf(s.lineEndStyle()))
            style->setScaleFactor(factor);
    });
}

// Compares by position and recursively, so order counts: a fill followed by a stroke does not
// match a stroke followed by a fill, because the classes already differ at index 0.
bool KPLLineStrokeStyle::sameRasterizers(const KPLRasterizerGroup *a, const KPLRasterizerGroup *b)
{
    // Two missing groups are equal; a missing group never equals an existing one, not even an
    // empty one.
    if (!a || !b)
        return a == b;
    const QList<KPLRasterizerPtr> la = a->rasterizerList();
    const QList<KPLRasterizerPtr> lb = b->rasterizerList();
    // Equal sizes are also what makes indexing the second list with the first list's index valid
    // below.
    if (la.size() != lb.size())
        return false;
    for (qsizetype i = 0; i < la.size(); ++i) {
        const KPLRasterizer &x = *la[i];
        const KPLRasterizer &y = *lb[i];
        // Classes must be identical, not merely related. The key loop relies on this, since it
        // reads the keys of x from y too, and so does the static cast of the nested group.
        if (&x.objectClass() != &y.objectClass() || x.enabled() != y.enabled())
            return false;
        // Every stored setting the class offers for key-value coding.
        for (const QString &key : x.objectClass().propertyKeys()) {
            // Leaving out name and needsDisplay means that two strokes differing just in these
            // still match.
            if (key == QLatin1String("name") || key == QLatin1String("needsDisplay") ||
                key == QLatin1String("rasterizerList") || key == QLatin1String("firstRasterizer") ||
                key == QLatin1String("lastRasterizer"))
                continue; // groups are compared member by member below
            const QVariant vx = x.valueForKey(key);
            const QVariant vy = y.valueForKey(key);
            const platform::ObjectPtr ox = platform::objectFromVariant(vx);
            const platform::ObjectPtr oy = platform::objectFromVariant(vy);
            // Objects are compared by content, plain values by the variant's own comparison. One
            // side holding an object is enough to come here, so a stroke with a dash is not equal
            // to one without.
            if (ox || oy) {
                if (ox == oy)
                    continue;
                auto *sx = platform::cachedCast<const KPLGenericStyle>(ox.get());
                auto *dx = platform::cachedCast<const VRNStrokeDash>(ox.get());
                auto *dy = platform::cachedCast<const VRNStrokeDash>(oy.get());
                auto *px = platform::cachedCast<const VRNTransformPrefix>(ox.get());
                auto *py = platform::cachedCast<const VRNTransformPrefix>(oy.get());
                // Each kind of object has its own test. Two separate dashes with lengths 4 and 2
                // and phase 0 are the same; with phase 1 on one side they differ. Objects of other
                // kinds match only when both sides hold the very same object, which was settled
                // above.
                const bool same = (sx && sx->matchesObject(oy.get())) ||
                                  (dx && dy && dx->dashPattern() == dy->dashPattern() &&
                                   dx->phase() == dy->phase()) ||
                                  (px && py && px->isEqual(*py));
                if (!same)
                    return false;
            } else if (vx != vy) {
                return false;
            }
        }
        // A nested group has had its own keys compared by now; this descends into its members.
        auto gx = platform::cachedPointerCast<KPLRasterizerGroup>(la[i]);
        if (gx && !sameRasterizers(gx.get(), static_cast<const KPLRasterizerGroup *>(lb[i].get())))
            return false;
    }
    return true;
}

bool KPLLineStrokeStyle::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLLineStrokeStyle>(object);
    // Demanding the same class on both sides keeps a plain line stroke style from matching an
    // instance of a subclass.
    if (!other || &other->objectClass() != &objectClass())
        return false;
    if (creatorClassName() != other->creatorClassName() ||
        styleIdentifier() != other->styleIdentifier())
        return false;
    return sameRasterizers(rasterizerGroup().get(), other->rasterizerGroup().get()) &&
           matchesAttributesAndSubstyles(*other);
}

QString KPLLineStrokeStyle::stringTableForClass(const platform::Class &cls) const
{
    // The class is compared by address, so a question about a base class is passed up and does not
    // get this class's table.
    return &cls == &staticClass() ? QStringLiteral("KPLLineStrokeStyle")
                                  : KPLGenericStyle::stringTableForClass(cls);
}
