/*
 * Keeps the settings of a stroke and turns a path into marks with them. A plain colour goes
 * straight to the graphics context, while a gradation is laid over the stroke's area under a clip
 * in the shape of its marks. Trim and lateral offset change the geometry first, in a working copy.
 * Measuring applies the same attributes to a path kept per thread, then adds room for offset and
 * shadow. Colour, shadow and gradation drawing style are links under keys, the other settings are
 * fields, and setters make their change inside announce.
 */
#include "KPLAbstractStrokeRasterizer.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLLineEndStyle/KPLLineEndStyle.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"

#include "AppKitExtensions/BezierPathClipper.h"
#include "AppKitExtensions/BezierPathMeasurement.h"
#include "AppKitExtensions/BezierPathStroking.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(KPLAbstractStrokeRasterizer, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("lineWidth"), &KPLAbstractStrokeRasterizer::lineWidth,
                  &KPLAbstractStrokeRasterizer::setLineWidth);
    c.addProperty(QStringLiteral("lateralOffset"), &KPLAbstractStrokeRasterizer::lateralOffset,
                  &KPLAbstractStrokeRasterizer::setLateralOffset);
    c.addProperty(QStringLiteral("lineCapStyle"), &KPLAbstractStrokeRasterizer::lineCapStyle,
                  &KPLAbstractStrokeRasterizer::setLineCapStyle);
    c.addProperty(QStringLiteral("lineJoinStyle"), &KPLAbstractStrokeRasterizer::lineJoinStyle,
                  &KPLAbstractStrokeRasterizer::setLineJoinStyle);
    c.addProperty(QStringLiteral("miterLimit"), &KPLAbstractStrokeRasterizer::miterLimit,
                  &KPLAbstractStrokeRasterizer::setMiterLimit);
    c.addProperty(QStringLiteral("flatness"), &KPLAbstractStrokeRasterizer::flatness,
                  &KPLAbstractStrokeRasterizer::setFlatness);
    c.addProperty(QStringLiteral("trimLength"), &KPLAbstractStrokeRasterizer::trimLength,
                  &KPLAbstractStrokeRasterizer::setTrimLength);
    c.addProperty(QStringLiteral("colorStyle"), &KPLAbstractStrokeRasterizer::colorStyle,
                  &KPLAbstractStrokeRasterizer::setColorStyle);
    c.addProperty(QStringLiteral("shadow"), &KPLAbstractStrokeRasterizer::shadow,
                  &KPLAbstractStrokeRasterizer::setShadow);
    c.addProperty(QStringLiteral("gradationColorDrawingStyle"),
                  &KPLAbstractStrokeRasterizer::gradationColorDrawingStyle,
                  &KPLAbstractStrokeRasterizer::setGradationColorDrawingStyle);
    // The dash travels as a general object pointer, so it needs accessors of its own. An object of
    // another class becomes null in the cast and so removes the dash.
    platform::PropertyAccessor dash;
    dash.get = [](const platform::Object &o) {
        return QVariant::fromValue<platform::ObjectPtr>(
            static_cast<const KPLAbstractStrokeRasterizer &>(o).dash());
    };
    dash.set = [](platform::Object &o, const QVariant &v) {
        static_cast<KPLAbstractStrokeRasterizer &>(o).setDash(
            std::dynamic_pointer_cast<VRNStrokeDash>(v.value<platform::ObjectPtr>()));
    };
    c.addProperty(QStringLiteral("dash"), std::move(dash));
})

KPLRasterizerStyleProviders &KPLRasterizerStyleProviders::shared()
{
    // The document's styles: the colour manager's current colour, new line
    // end and gradation drawing styles.
    static KPLRasterizerStyleProviders providers{
        [](const KPLObjectPtr &document) -> platform::ObjectPtr {
            // Without a manager the answer is null, which initWithLineWidth logs and accepts.
            const auto manager = KPLColorManagerForDocument(document);
            return manager ? manager->currentStyleForLinkOperation() : nullptr;
        },
        [](const KPLObjectPtr &document) -> platform::ObjectPtr {
            return KPLObject::createForDocument<KPLLineEndStyle>(document);
        },
        [](const KPLObjectPtr &document) -> platform::ObjectPtr {
            return KPLObject::createForDocument<KPLGradationColorDrawingStyle>(document);
        }};
    // One instance, made on the first call and handed out by reference: a provider replaced
    // through it holds for strokes made afterwards.
    return providers;
}

void KPLAbstractStrokeRasterizer::init()
{
    PLATFORM_ASSERT(false, QStringLiteral("do not invoke -init. Designated initializer is "
                                          "-initWithLineWidth:forDocument:"));
}

void KPLAbstractStrokeRasterizer::initForDocument(const KPLObjectPtr &document)
{
    initWithLineWidth(2, document);
}

void KPLAbstractStrokeRasterizer::initWithLineWidth(double lineWidth, const KPLObjectPtr &document)
{
    // The base version is named explicitly because this class's own init() asserts.
    KPLRasterizer::init();
    const KPLRasterizerStyleProviders &providers = KPLRasterizerStyleProviders::shared();
    platform::ObjectPtr color =
        providers.currentColor ? providers.currentColor(document) : platform::ObjectPtr();
    // A missing colour does not stop the set-up: the stroke exists, but isValid() stays false
    // while colorStyle() is null.
    if (color)
        linkObject(color, KPLStrokeRasterizerLinkColor);
    else
        platform::log(QStringLiteral("Cannot abstract stroke rasterizer. No color found."));
    // A provider may be empty or may return null; either way the stroke is left without this link.
    if (providers.newGradationDrawingStyle)
        if (platform::ObjectPtr style = providers.newGradationDrawingStyle(document))
            linkObject(style, KPLStrokeRasterizerLinkGradationDrawingStyle);
    // The fields are set directly, so building a stroke announces no changes for them.
    m_lineWidth = lineWidth;
    m_lateralOffset = 0;
    m_lineCap = 0;
    m_lineJoin = 0;
    m_miterLimit = 10;
    m_flatness = 1;
    m_trimLength = 0;
}

void KPLAbstractStrokeRasterizer::setLineWidth(double width)
{
    // The assignment runs as a closure inside announce, under the name the property is registered
    // with. Renaming one means renaming the other, and the entry in observableKeyPaths() too.
    announce(QStringLiteral("lineWidth"), [&] { m_lineWidth = width; });
}

void KPLAbstractStrokeRasterizer::setLateralOffset(double offset)
{
    announce(QStringLiteral("lateralOffset"), [&] { m_lateralOffset = offset; });
}

void KPLAbstractStrokeRasterizer::setLineCapStyle(unsigned cap)
{
    // The number is stored as given and limited to 0...2 only where it is used: 5 stays 5 here,
    // draws as 2, and is also 2 after being archived and read back.
    announce(QStringLiteral("lineCapStyle"), [&] { m_lineCap = cap; });
}

void KPLAbstractStrokeRasterizer::setLineJoinStyle(unsigned join)
{
    announce(QStringLiteral("lineJoinStyle"), [&] { m_lineJoin = join; });
}

void KPLAbstractStrokeRasterizer::setMiterLimit(double limit)
{
    announce(QStringLiteral("miterLimit"), [&] { m_miterLimit = limit; });
}

void KPLAbstractStrokeRasterizer::setFlatness(double flatness)
{
    announce(QStringLiteral("flatness"), [&] { m_flatness = flatness; });
}

double KPLAbstractStrokeRasterizer::trimLength() const
{
    std::lock_guard lock(objectLock());
    return m_trimLength;
}

void KPLAbstractStrokeRasterizer::setTrimLength(double length)
{
    PLATFORM_ASSERT(length >= 0, QStringLiteral("trim length must be zero or positive"));
    // The lock is taken inside the closure, so this method holds it for the assignment alone and
    // not while announce does the rest of its work.
    announce(QStringLiteral("trimLength"), [&] {
        std::lock_guard lock(objectLock());
        m_trimLength = length;
    });
}

VRNStrokeDashPtr KPLAbstractStrokeRasterizer::dash() const
{
    // The pointer is copied under the lock, so the caller's dash stays alive even if another
    // thread sets a new one right after.
    std::lock_guard lock(objectLock());
    return m_dash;
}

void KPLAbstractStrokeRasterizer::setDash(const VRNStrokeDashPtr &dash)
{
    announce(QStringLiteral("dash"), [&] {
        std::lock_guard lock(objectLock());
        // The object itself is shared with the caller, unlike in initWithCoder and copyWithZone,
        // which take a copy.
        m_dash = dash;
    });
}

void KPLAbstractStrokeRasterizer::setColorStyle(const platform::ObjectPtr &color)
{
    // The colour lives in a link, not in a field, which is why the archiving and copying code
    // below does not mention it; the same goes for the shadow and the gradation drawing style.
    announce(QStringLiteral("colorStyle"), [&] { setLink(KPLStrokeRasterizerLinkColor, color); });
}

void KPLAbstractStrokeRasterizer::setGradationColorDrawingStyle(const platform::ObjectPtr &style)
{
    announce(QStringLiteral("gradationColorDrawingStyle"),
             [&] { setLink(KPLStrokeRasterizerLinkGradationDrawingStyle, style); });
}

void KPLAbstractStrokeRasterizer::setShadow(const platform::ObjectPtr &shadow)
{
    announce(QStringLiteral("shadow"), [&] { setLink(KPLStrokeRasterizerLinkShadow, shadow); });
}

void KPLAbstractStrokeRasterizer::setAutoDash()
{
    // Worked out once from the present width: a width of 2 gives the pattern 6, 6. A later
    // setLineWidth does not work it out again.
    setDash(VRNStrokeDash::dashWithPattern({m_lineWidth * 3, m_lineWidth * 3}));
}

void KPLAbstractStrokeRasterizer::applyAttributesToPath(platform::BezierPath &path) const
{
    // Sets everything but the dash, which stays as the path already has it; applyDash deals with
    // that separately.
    path.setLineWidth(m_lineWidth);
    path.setLineCapStyle(platform::LineCapStyle(std::min(m_lineCap, 2u)));
    path.setLineJoinStyle(platform::LineJoinStyle(std::min(m_lineJoin, 2u)));
    path.setMiterLimit(m_miterLimit);
    path.setFlatness(m_flatness);
}

void KPLAbstractStrokeRasterizer::applyDash(const VRNStrokeDashPtr &dash,
                                            platform::BezierPath &path)
{
    // Null has to clear the pattern actively, or a path that already carried a dash would keep it.
    if (dash)
        dash->applyToPath(path);
    else
        path.setLineDash({}, 0);
}

double KPLAbstractStrokeRasterizer::allowanceIgnoringMiterLimit(bool) const
{
    // An offset to either side needs the same room, so the sign is dropped. The shadow can only
    // raise the figure: an offset of -3 and a shadow space of 5 give 5, a shadow space of 2 gives
    // 3. Without a shadow both casts below yield null and the offset alone counts.
    double allowance = std::abs(m_lateralOffset);
    const platform::ObjectPtr shadowStyle = shadow();
    if (auto *source = dynamic_cast<const KPLRasterizerShadowStyleSource *>(shadowStyle.get()))
        allowance = std::max(allowance, source->extraSpace());
    else if (auto *style = dynamic_cast<const KPLShadow *>(shadowStyle.get()))
        allowance = std::max(allowance, style->extraSpace());
    return allowance;
}

void KPLAbstractStrokeRasterizer::renderPath(const platform::BezierPath &path,
                                             KPLRenderingContext &context)
{
    // Only this entry looks at enabled(); the overload with a mode draws whatever the setting.
    if (enabled())
        renderPath(path, DrawingMode::Stroke, context);
}

void KPLAbstractStrokeRasterizer::renderPath(const platform::BezierPath &original, DrawingMode mode,
                                             KPLRenderingContext &context)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc)
        return;
    // Held for the whole call, because the raw pointers taken from it below would dangle if the
    // link changed during drawing and this were the last reference.
    const platform::ObjectPtr color = colorStyle();
    auto *source = platform::cachedCast<const KPLRasterizerColorSource>(color.get());
    // Only a colour of exactly the gradation class draws as a gradation.
    auto *gradation = color && &color->objectClass() == &KPLGradationColor::staticClass()
                          ? static_cast<KPLGradationColor *>(color.get())
                          : nullptr;
    const bool drawsGradation = gradation || (source && source->isGradationColor());
    const double trim = trimLength();
    // An override colour wins over a gradation as well, so the stroke then comes out in that one
    // colour.
    if (context.overrideColor() || !drawsGradation) {
        // The colour source found above answers without a second look-up.
        const platform::Color plain = context.overrideColor() ? *context.overrideColor()
                                      : source                ? source->rasterizerColor()
                                                              : KPLRasterizing::colorOf(color);
        auto draw = [&](const platform::BezierPath &path) {
            // In the colour, without changing the context's own colours.
            if (mode == DrawingMode::Fill)
                gc->fillPathInColor(path, plain);
            else
                gc->strokePathInColor(path, plain);
        };
        // With no trim and no offset the geometry is the caller's own, so the copy made by
        // workingPath can be spared. The negated test matches the trim > 0 there: whatever is not
        // above zero, NaN included, counts as no trim.
        if (!(trim > 0) && m_lateralOffset == 0) {
            if (mode == DrawingMode::Fill) {
                // A fill takes nothing of the stroke's attributes.
                gc->fillPathInColor(original, plain);
                return;
            }
            if (!gc->isDrawingToScreen()) {
                // Output (print, export) takes the caller's path as it is,
                // with this stroke's attributes set on the context, as a
                // stroke in a colour sets them: no copy of the path.
                gc->saveGState();
                gc->setFillAndStrokeColor(plain);
                gc->setLineWidth(m_lineWidth);
                gc->setLineCap(platform::LineCapStyle(std::min(m_lineCap, 2u)));
                gc->setLineJoin(platform::LineJoinStyle(std::min(m_lineJoin, 2u)));
                gc->setMiterLimit(m_miterLimit);
                // The dash comes from the path, not from m_dash, which this method does not read:
                // a dash shows only if it was put on the path beforehand.
                gc->setLineDash(original.lineDashPhase(), original.lineDashPattern());
                gc->beginPath();
                gc->addPath(original);
                gc->strokePath();
                gc->restoreGState();
                return;
            }
            // The common stroke on screen: the caller's path with this
            // stroke's attributes, built in a path kept per thread whose
            // storage is reused from one stroke to the next.
            thread_local platform::BezierPath attributed;
            // Assigning replaces the previous stroke's geometry and attributes together, so
            // nothing of it carries over.
            attributed = original;
            applyAttributesToPath(attributed);
            draw(attributed);
            return;
        }
        draw(workingPath(original, trim));
        return;
    }
    const platform::BezierPath path = workingPath(original, trim);
    gc->saveGState();
    // The gradation is laid over the area of the stroke and clipped to the
    // marks the stroke makes, so it stays a vector shading in PDF.
    const platform::Rect area =
        KPLRasterizing::unite(VRNAppKit::strokedPathBounds(path), path.controlPointBounds());
    // A fill clips to the path itself, a stroke to the outline of its line, since a clip takes an
    // area and not a line.
    std::optional<platform::BezierPath> marks;
    if (mode == DrawingMode::Fill)
        marks = path;
    else
        marks = VRNAppKit::strokedPath(path);
    // Without an outline nothing is drawn, as the gradation would otherwise cover the whole
    // rectangle; the graphics state is still restored.
    if (marks) {
        // A stroke's outline can overlap itself where the path crosses or turns sharply; the
        // even-odd rule would leave holes there. A filled path keeps its own rule.
        if (mode != DrawingMode::Fill)
            marks->setWindingRule(platform::WindingRule::NonZero);
        gc->clipToPath(*marks);
        // When gradation is null, source cannot be: drawsGradation was true, and then only source
        // can have made it so.
        if (gradation)
            gradation->drawGradationColorInRect(area,
                                                dynamic_cast<const KPLGradationColorDrawingStyle *>(
                                                    gradationColorDrawingStyle().get()));
        else
            source->drawGradationInRect(*gc, area, gradationColorDrawingStyle());
    }
    gc->restoreGState();
}

platform::BezierPath KPLAbstractStrokeRasterizer::workingPath(const platform::BezierPath &original,
                                                              double trim) const
{
    // Always a copy: the caller's path stays as it is.
    platform::BezierPath path =
        trim > 0 ? VRNAppKit::bezierPathByTrimmingFromBothEnds(original, trim) : original;
    // The trimmed path may lack the original's attributes, so they are put back. Trimming comes
    // before the offset, so the trim length is measured along the original path and not along the
    // shifted one, whose length differs on curves.
    path.copyAttributesFrom(original);
    if (m_lateralOffset != 0) {
        // The join has to be on the path before it is shifted, so that the offset is made from a
        // path with this stroke's join and not the caller's.
        path.setLineJoinStyle(platform::LineJoinStyle(std::min(m_lineJoin, 2u)));
        platform::BezierPath offset = VRNAppKit::bezierPathWithOffset(path, m_lateralOffset);
        offset.copyAttributesFrom(path);
        path = offset;
    }
    // Comes last so that this stroke's width, cap, join, miter limit and flatness replace those
    // copied from the original.
    applyAttributesToPath(path);
    return path;
}

bool KPLAbstractStrokeRasterizer::isValid() const
{
    std::lock_guard lock(objectLock());
    return colorStyle() != nullptr;
}

platform::Rect
KPLAbstractStrokeRasterizer::strokedBoundsOfPath(const platform::BezierPath &path) const
{
    // Working on the thread's own path leaves the caller's path without this stroke's attributes.
    platform::BezierPath &measured = measuredPath();
    measured = path;
    return strokedBoundsOfMeasuredPath();
}

platform::BezierPath &KPLAbstractStrokeRasterizer::measuredPath()
{
    // Measured in a path kept per thread: assigning into it reuses its
    // storage, where a fresh copy would allocate for every measurement.
    thread_local platform::BezierPath measured;
    // The reference is the same for every stroke on this thread, so its contents last only until
    // the next measurement here.
    return measured;
}

platform::Rect KPLAbstractStrokeRasterizer::strokedBoundsOfMeasuredPath() const
{
    // Expects the path to have been put into measuredPath() on this same thread just before;
    // otherwise it measures whatever was left there.
    platform::BezierPath &measured = measuredPath();
    applyAttributesToPath(measured);
    return VRNAppKit::strokedPathBounds(measured);
}

platform::Rect KPLAbstractStrokeRasterizer::boundsOversize(KPLRepresentation *representation,
                                                           const platform::Rect &proposal,
                                                           bool ignoringMitreLimit)
{
    // The shape and the shadow style are asked with this object's lock
    // released: objects share their locks in a small pool, and another
    // object's lock taken while holding this one's could wait on a thread
    // that holds that pool lock and waits for this one's.
    KPLRasterizerShape *shape = validShape(representation);
    // A disabled stroke makes no marks and one without a shape has nothing to measure, so neither
    // asks for extra room.
    if (!enabled() || !shape)
        return proposal;
    // Measured with this stroke's width, so half the line width always counts.
    shape->assignRasterizerTransformedPath(measuredPath());
    platform::Rect stroked;
    {
        // The lock covers the reading of the stroke's fields. Nothing between filling the path and
        // this point may measure another path on this thread, or its bounds would be returned
        // instead.
        std::lock_guard lock(objectLock());
        stroked = strokedBoundsOfMeasuredPath();
    }
    const double allowance = allowanceIgnoringMiterLimit(ignoringMitreLimit);
    // The proposal is united in, and the allowance is not negative, so the result does not shrink
    // below what was proposed.
    return KPLRasterizing::grow(KPLRasterizing::unite(stroked, proposal), allowance, allowance);
}

bool KPLAbstractStrokeRasterizer::shouldReplaceStyle(const platform::ObjectPtr &oldStyle,
                                                     const platform::ObjectPtr &newStyle) const
{
    // Styles are compared by identity. Null is ruled out first because it would equal an absent
    // colour or shadow and count as a match. The new style must be of the matching kind, so a
    // colour cannot take the place of a shadow.
    if (oldStyle && oldStyle == colorStyle() &&
        isKindOfClassNamed(newStyle.get(), QStringLiteral("KPLColor")))
        return true;
    if (oldStyle && oldStyle == shadow() &&
        isKindOfClassNamed(newStyle.get(), QStringLiteral("KPLShadow")))
        return true;
    return false;
}

void KPLAbstractStrokeRasterizer::replaceStyle(const platform::ObjectPtr &oldStyle,
                                               const platform::ObjectPtr &newStyle)
{
    if (!oldStyle)
        return;
    // The kind of the new style is not checked here; shouldReplaceStyle answers that. Going
    // through the setters makes the change announced.
    if (oldStyle == colorStyle())
        setColorStyle(newStyle);
    if (oldStyle == shadow())
        setShadow(newStyle);
}

QSet<QString> KPLAbstractStrokeRasterizer::observableKeyPaths() const
{
    // Each name added here is one that a setter above passes to announce; with a different
    // spelling observers would wait for a change that is never announced.
    return Super::observableKeyPaths()
           << QStringLiteral("dash") << QStringLiteral("colorStyle") << QStringLiteral("lineWidth")
           << QStringLiteral("shadow") << QStringLiteral("lineCapStyle")
           << QStringLiteral("lineJoinStyle") << QStringLiteral("lateralOffset")
           << QStringLiteral("miterLimit") << QStringLiteral("trimLength");
}

void KPLAbstractStrokeRasterizer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    // These keys are the file format and differ in places from the property names ("linewidth",
    // "trimlength"). initWithCoder reads the same spellings, so a change on one side loses the
    // value.
    coder.encodeInt64(m_lineCap, QStringLiteral("capstyle"));
    coder.encodeInt64(m_lineJoin, QStringLiteral("joinstyle"));
    coder.encodeDouble(m_miterLimit, QStringLiteral("miterLimit"));
    coder.encodeDouble(m_lineWidth, QStringLiteral("linewidth"));
    coder.encodeDouble(m_lateralOffset, QStringLiteral("lateralOffset"));
    coder.encodeDouble(trimLength(), QStringLiteral("trimlength"));
    coder.encodeDouble(m_flatness, QStringLiteral("flatness"));
    // The key is left out when there is no dash, and the reader tests for it before decoding.
    if (VRNStrokeDashPtr d = dash())
        coder.encodeObject(d, QStringLiteral("dash"));
}

bool KPLAbstractStrokeRasterizer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    // Clamped as 64 bits before narrowing: -1 becomes 0 and 7 becomes 2, while 4294967297 narrowed
    // first would wrap round to 1 and pass as valid.
    m_lineCap = unsigned(std::clamp<qint64>(coder.decodeInt64(QStringLiteral("capstyle")), 0, 2));
    m_lineJoin = unsigned(std::clamp<qint64>(coder.decodeInt64(QStringLiteral("joinstyle")), 0, 2));
    m_miterLimit = coder.decodeDouble(QStringLiteral("miterLimit"));
    // A limit of zero is read as 10, the value a new stroke starts with.
    if (m_miterLimit == 0)
        m_miterLimit = 10;
    m_lineWidth = coder.decodeDouble(QStringLiteral("linewidth"));
    m_lateralOffset = coder.decodeDouble(QStringLiteral("lateralOffset"));
    // A damaged negative trim is read as none rather than failing an assertion.
    m_trimLength = std::max(0.0, coder.decodeDouble(QStringLiteral("trimlength")));
    m_flatness = coder.decodeDouble(QStringLiteral("flatness"));
    // An object that does not decode as a dash leaves m_dash unset. A good one is copied, so the
    // stroke does not share the decoder's object.
    if (coder.containsValueForKey(QStringLiteral("dash")))
        if (auto d = coder.decodeObjectOfClass<VRNStrokeDash>(QStringLiteral("dash")))
            m_dash = d->copy();
    // The values are read without single checks; a failure noted by the coder on the way is
    // reported once, here.
    return !coder.hasFailed();
}

platform::ObjectPtr KPLAbstractStrokeRasterizer::copyWithZone(void *zone,
                                                              QORReferenceTable &refTable,
                                                              QORCopySpec copySpec,
                                                              QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // When the result is this same object there is nothing to carry over, and the fields already
    // hold their values.
    if (result.get() != this) {
        auto *copy = static_cast<KPLAbstractStrokeRasterizer *>(result.get());
        copy->m_lineWidth = m_lineWidth;
        copy->m_lineCap = m_lineCap;
        copy->m_lineJoin = m_lineJoin;
        copy->m_lateralOffset = m_lateralOffset;
        copy->m_flatness = m_flatness;
        // Trim and dash are read through their locking getters. The fields of the copy are written
        // directly, so no change is announced for it.
        copy->m_trimLength = trimLength();
        copy->m_miterLimit = m_miterLimit;
        // The copy gets a dash object of its own, so changing one stroke's dash in place does not
        // alter the other's.
        if (VRNStrokeDashPtr d = dash())
            copy->m_dash = d->copy();
    }
    return result;
}
