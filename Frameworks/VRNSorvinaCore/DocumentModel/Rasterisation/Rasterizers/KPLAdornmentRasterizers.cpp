/*
 * Draws two kinds of adornment along a frame's path: a line of text laid out on the path, and a
 * motif repeated along it at an interval. Drawing starts in renderPath; the text class builds
 * styled text and hands it to the text-on-path helper with a layout cache it keeps, while the
 * motif class builds one view tree and is called back through placeObjectAtPoint for the
 * placements. Setters make their change inside announce under the property's name, and the text
 * setters then invalidate the cached layout. boundsOversize estimates the extra room from the same
 * settings that drawing uses. Archiving and copying carry each class's own values and leave the
 * rest to the superclass.
 */
#include "KPLAdornmentRasterizers.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModel/Rasterisation/KPLRasterizerText.h"

#include "AppKitExtensions/BezierPathMeasurement.h"
#include "AppKitExtensions/BezierPathPlacement.h"
#include "AppKitExtensions/TextOnPath.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/Exception.h"

#include <cmath>
#include <numbers>

PLATFORM_DEFINE_CLASS(KPLAbstractAdornmentRasterizer, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Maps the number for Reversed to Reversed and every other number to AlongPath, so an unknown
// number from an archive or from key-value access falls back to the plain direction instead of
// becoming an invalid enum value.
KPLPathTextLayoutMode pathTextLayoutModeFromNumber(qint64 number)
{
    return number == qint64(KPLPathTextLayoutMode::Reversed) ? KPLPathTextLayoutMode::Reversed
                                                             : KPLPathTextLayoutMode::AlongPath;
}

} // namespace

// The names registered here are the ones the setters announce and observableKeyPaths lists, so a
// renamed property has to change in all three places.
PLATFORM_DEFINE_CLASS(KPLPathTextRasterizer, [](platform::Class &c) {
    using R = KPLPathTextRasterizer;
    c.addProperty(QStringLiteral("textString"), &R::textString, &R::setTextString);
    c.addProperty(QStringLiteral("placeOption"), &R::placeOption, &R::setPlaceOption);
    c.addProperty(QStringLiteral("alignment"), &R::alignment, &R::setAlignment);
    // Key-value access keeps the stored number.
    platform::PropertyAccessor layoutMode;
    layoutMode.get = [](const platform::Object &object) {
        return QVariant(qint64(static_cast<const R &>(object).layoutMode()));
    };
    // Goes through the number mapping and then the normal setter, so a change by key is announced
    // and invalidates the layout just like a direct call.
    layoutMode.set = [](platform::Object &object, const QVariant &value) {
        static_cast<R &>(object).setLayoutMode(pathTextLayoutModeFromNumber(value.toLongLong()));
    };
    c.addProperty(QStringLiteral("layoutMode"), std::move(layoutMode));
    c.addProperty(QStringLiteral("baselineOffset"), &R::baselineOffset, &R::setBaselineOffset);
    c.addProperty(QStringLiteral("textStyle"), &R::textStyle, &R::setTextStyle);
})

PLATFORM_DEFINE_CLASS(KPLPathDecoratorRasterizer, [](platform::Class &c) {
    using R = KPLPathDecoratorRasterizer;
    c.addProperty(QStringLiteral("scale"), &R::scale, &R::setScale);
    c.addProperty(QStringLiteral("interval"), &R::interval, &R::setInterval);
    c.addProperty(QStringLiteral("leaderDistance"), &R::leaderDistance, &R::setLeaderDistance);
    c.addProperty(QStringLiteral("leadInLength"), &R::leadInLength, &R::setLeadInLength);
    c.addProperty(QStringLiteral("leadOutLength"), &R::leadOutLength, &R::setLeadOutLength);
    c.addProperty(QStringLiteral("leadInAndOutLengthProportion"), &R::leadInAndOutLengthProportion,
                  &R::setLeadInAndOutLengthProportion);
    c.addProperty(QStringLiteral("lateralOffset"), &R::lateralOffset, &R::setLateralOffset);
    c.addProperty(QStringLiteral("wobblyness"), &R::wobblyness, &R::setWobblyness);
    c.addProperty(QStringLiteral("scaleRandomness"), &R::scaleRandomness, &R::setScaleRandomness);
    c.addProperty(QStringLiteral("lateralOffsetAlternates"), &R::lateralOffsetAlternates,
                  &R::setLateralOffsetAlternates);
    c.addProperty(QStringLiteral("normalToPath"), &R::normalToPath, &R::setNormalToPath);
    c.addProperty(QStringLiteral("decorationObject"), &R::decorationObject,
                  &R::setDecorationObject);
})

// ---- Adornment base

void KPLAbstractAdornmentRasterizer::init()
{
    PLATFORM_ASSERT(false, QStringLiteral("do not invoke -init. Designated initializer is "
                                          "-initForDocument:"));
}

void KPLAbstractAdornmentRasterizer::initForDocument(const KPLObjectPtr &)
{
    // Calls KPLRasterizer::init by its qualified name, which bypasses this class's own init and
    // its assertion. The document is not used at this level.
    KPLRasterizer::init();
}

// ---- Path text

namespace {
double s_defaultMaximumVerticalOffset = 16;
// Stands in for the real text in textForPath when no usable text style is linked, so the missing
// style shows up in the drawing.
const QString noTextStyle = QStringLiteral("no text style!");
} // namespace

double KPLPathTextRasterizer::defaultMaximumVerticalOffset()
{
    return s_defaultMaximumVerticalOffset;
}

void KPLPathTextRasterizer::setDefaultMaximumVerticalOffset(double offset)
{
    s_defaultMaximumVerticalOffset = offset;
}

void KPLPathTextRasterizer::initForDocument(const KPLObjectPtr &document)
{
    Super::initForDocument(document);
    // A layout kept from before would belong to other settings, so the cache is emptied along with
    // the reset. The text itself is not touched here; as long as it is null and a text style is
    // linked, nothing is drawn.
    m_layoutCache.clear();
    m_placeOption = 0;
    m_alignment = 2;
    m_layoutMode = KPLPathTextLayoutMode::AlongPath;
    m_baselineOffset = 0;
}

void KPLPathTextRasterizer::setTextString(const QString &text)
{
    // The text is replaced inside announce and the cached layout is invalidated after it, so the
    // next drawing lays out the new string. The other setters of this class follow the same two
    // steps, and a new property that affects the layout needs both as well.
    announce(QStringLiteral("textString"), [&] { m_text = text; });
    invalidateCache();
}
void KPLPathTextRasterizer::setTextStyle(const platform::ObjectPtr &style)
{
    announce(QStringLiteral("textStyle"),
             [&] { setLink(KPLPathTextRasterizerLinkPathTextTextStyle, style); });
    invalidateCache();
}
void KPLPathTextRasterizer::setPlaceOption(unsigned option)
{
    announce(QStringLiteral("placeOption"), [&] { m_placeOption = option; });
    invalidateCache();
}
void KPLPathTextRasterizer::setAlignment(unsigned alignment)
{
    announce(QStringLiteral("alignment"), [&] { m_alignment = alignment; });
    invalidateCache();
}
void KPLPathTextRasterizer::setLayoutMode(KPLPathTextLayoutMode mode)
{
    announce(QStringLiteral("layoutMode"), [&] { m_layoutMode = mode; });
    invalidateCache();
}
void KPLPathTextRasterizer::setBaselineOffset(double offset)
{
    announce(QStringLiteral("baselineOffset"), [&] { m_baselineOffset = offset; });
    invalidateCache();
}

std::shared_ptr<platform::TextStorage>
KPLPathTextRasterizer::textForPath(const platform::BezierPath &, KPLRenderingContext *) const
{
    // Builds the text afresh on each call from the style's attributes and the alignment; this
    // implementation ignores both the path and the context, which is why boundsOversize can pass
    // an empty path and no context. The result can be null, and it can also be an empty storage,
    // so callers have to check for both.
    auto *style = dynamic_cast<const KPLRasterizerTextStyleSource *>(textStyle().get());
    // Tested before the text, so without a usable style the placeholder comes back even when the
    // text is null.
    if (!style)
        return platform::create<platform::TextStorage>(noTextStyle);
    // Only a null string gives no storage. An empty but non-null string goes on and gives a
    // storage of length 0, which renderPath and boundsOversize skip.
    if (m_text.isNull())
        return nullptr;
    return platform::create<platform::TextStorage>(
        m_text, KPLRasterizing::attributesWithAlignment(style->textAttributes(), int(m_alignment)));
}

double KPLPathTextRasterizer::widthOfTextForPath(const platform::BezierPath &path,
                                                 KPLRenderingContext *context) const
{
    auto text = textForPath(path, context);
    // A null text counts as width 0. Without a usable text style this is the width of the
    // placeholder.
    return text ? KPLRasterizing::sizeOfAttributedString(*text).width : 0;
}

double KPLPathTextRasterizer::baselineOffsetForFont(const platform::Font &font) const
{
    // The baseline offset is a proportion of a font measure, not a distance. With an x-height of 5
    // and an offset of 0.5, option 1 gives -(5 / 2) * 1.5 = -3.75. With a cap height of 7 and an
    // offset of 0, option 2 gives -7. For any other option an offset of 0 leaves the text at 0,
    // and an offset of -1 cancels options 1 and 2.
    const platform::FontMetrics &m = font.metrics();
    switch (m_placeOption) {
    case 1:
        return -(m.xHeight / 2) * (1 + m_baselineOffset);
    case 2:
        return -m.capHeight * (1 + m_baselineOffset);
    default:
        return (m.ascender + m.descender) * m_baselineOffset;
    }
}

bool KPLPathTextRasterizer::shouldReplaceStyle(const platform::ObjectPtr &oldStyle,
                                               const platform::ObjectPtr &newStyle) const
{
    // The null test comes first because without a linked style a null old style would otherwise
    // count as a match. Styles are compared by identity, not by content.
    return oldStyle && oldStyle == textStyle() &&
           isKindOfClassNamed(newStyle.get(), QStringLiteral("KPLTextStyle"));
}

void KPLPathTextRasterizer::replaceStyle(const platform::ObjectPtr &oldStyle,
                                         const platform::ObjectPtr &newStyle)
{
    // Checks only that the old style is the linked one; the class of the new style is tested in
    // shouldReplaceStyle alone.
    if (oldStyle && oldStyle == textStyle())
        setTextStyle(newStyle);
}

void KPLPathTextRasterizer::renderPath(const platform::BezierPath &original,
                                       KPLRenderingContext &context)
{
    if (!enabled())
        return;
    // Reversing works on a separate path, so the caller's path stays as it is. The text then
    // starts at the original's far end.
    const platform::BezierPath path = m_layoutMode == KPLPathTextLayoutMode::Reversed
                                          ? original.bezierPathByReversingPath()
                                          : original;
    auto text = textForPath(path, &context);
    if (!text || text->length() == 0)
        return;
    // The font at the start of the text decides the baseline for the whole line, also when the
    // text mixes fonts.
    const double y = baselineOffsetForFont(KPLRasterizing::fontAtStart(*text));
    // Remembers whether the last drawing had room for all the text. The early returns above leave
    // the earlier answer standing. The cache is passed by address so that the helper can keep its
    // layout there between drawings.
    m_allTextFitted = VRNAppKit::drawTextOnPath(path, *text, y, nullptr, &m_layoutCache);
}

platform::Rect KPLPathTextRasterizer::boundsOversize(KPLRepresentation *,
                                                     const platform::Rect &proposal, bool)
{
    if (!enabled())
        return proposal;
    // The path plays no part in textForPath, so an empty one serves here, where no path is at
    // hand.
    auto text = textForPath(platform::BezierPath(), nullptr);
    if (!text || text->length() == 0)
        return proposal;
    // The height is measured on a fixed sample with the first character's attributes, so the
    // allowance depends on the style and not on the wording or length of the text.
    const platform::AttributeDictionary attributes = text->attributesAtIndex(0, nullptr);
    const double y = baselineOffsetForFont(KPLRasterizing::fontAtStart(*text));
    const double height = KPLRasterizing::sizeOfAttributedString(
                              platform::AttributedString(QStringLiteral("Dummy Text"), attributes))
                              .height;
    // Covers the shift of the baseline plus one line of text, whichever side of the path the text
    // lies on. With y = -3.75 and a line height of 14, the proposal is grown by 17.75 in both
    // directions.
    const double allowance = std::abs(y) + height;
    return KPLRasterizing::unite(proposal, KPLRasterizing::grow(proposal, allowance, allowance));
}

QSet<QString> KPLPathTextRasterizer::observableKeyPaths() const
{
    // These are the names the setters above announce; a setting missing from this list would
    // change without observers of these paths being told.
    return Super::observableKeyPaths()
           << QStringLiteral("placeOption") << QStringLiteral("layoutMode")
           << QStringLiteral("baselineOffset") << QStringLiteral("textStyle")
           << QStringLiteral("textString") << QStringLiteral("alignment");
}

void KPLPathTextRasterizer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    // The key strings below are the stored format, and initWithCoder must read the same ones. The
    // text style is not written here.
    Super::encodeWithCoder(coder);
    coder.encodeInt64(m_placeOption, QStringLiteral("KPLPathTextRasterizer.placeOption"));
    coder.encodeInt64(m_alignment, QStringLiteral("KPLPathTextRasterizer.alignment"));
    coder.encodeInt64(qint64(m_layoutMode), QStringLiteral("KPLPathTextRasterizer.layoutMode"));
    // A null text is left out rather than written as an empty string, so that reading can tell the
    // two apart.
    if (!m_text.isNull())
        coder.encodeString(m_text, QStringLiteral("KPLPathTextRasterizer.textString"));
    coder.encodeDouble(m_baselineOffset, QStringLiteral("KPLPathTextRasterizer.baselineOffset"));
}

bool KPLPathTextRasterizer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    // The fields are set directly, without the setters and their announcements, so the cached
    // layout has to be cleared by hand.
    m_layoutCache.clear();
    m_placeOption =
        unsigned(coder.decodeInt64(QStringLiteral("KPLPathTextRasterizer.placeOption")));
    m_alignment = unsigned(coder.decodeInt64(QStringLiteral("KPLPathTextRasterizer.alignment")));
    m_layoutMode = pathTextLayoutModeFromNumber(
        coder.decodeInt64(QStringLiteral("KPLPathTextRasterizer.layoutMode")));
    // Read as a plain value and checked for its type: a missing key or a value that is not a
    // string becomes a null text instead of being converted.
    const QVariant text = coder.decodeValue(QStringLiteral("KPLPathTextRasterizer.textString"));
    m_text = text.userType() == QMetaType::QString ? text.toString() : QString();
    m_baselineOffset = coder.decodeDouble(QStringLiteral("KPLPathTextRasterizer.baselineOffset"));
    // Asked after the last read, so a failure in any of the reads above rejects the whole object.
    return !coder.hasFailed();
}

platform::ObjectPtr KPLPathTextRasterizer::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                        QORCopySpec copySpec,
                                                        QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The superclass may answer this very object instead of a new one, and then there is nothing
    // to carry over. The layout cache is not copied, since the copy can lay out its own text.
    if (result.get() != this) {
        auto *copy = static_cast<KPLPathTextRasterizer *>(result.get());
        copy->m_placeOption = m_placeOption;
        copy->m_alignment = m_alignment;
        copy->m_text = m_text;
        copy->m_layoutMode = m_layoutMode;
        copy->m_baselineOffset = m_baselineOffset;
    }
    return result;
}

// ---- Path decorator

void KPLPathDecoratorRasterizer::init()
{
    Super::init();
    m_scale = 1;
    m_interval = 50;
    m_normalToPath = true;
}

void KPLPathDecoratorRasterizer::setScale(double scale)
{
    // Zero would collapse the motif and a negative scale would mirror it; the condition also
    // rejects NaN. initWithCoder bypasses this setter and therefore has its own check.
    PLATFORM_ASSERT(scale > 0, QStringLiteral("scale cannot be zero or negative"));
    announce(QStringLiteral("scale"), [&] { m_scale = scale; });
}
void KPLPathDecoratorRasterizer::setInterval(double interval)
{
    announce(QStringLiteral("interval"), [&] { m_interval = interval; });
}
void KPLPathDecoratorRasterizer::setLeaderDistance(double distance)
{
    announce(QStringLiteral("leaderDistance"), [&] { m_leader = distance; });
}
void KPLPathDecoratorRasterizer::setLeadInLength(double length)
{
    announce(QStringLiteral("leadInLength"), [&] { m_leadIn = length; });
}
void KPLPathDecoratorRasterizer::setLeadOutLength(double length)
{
    announce(QStringLiteral("leadOutLength"), [&] { m_leadOut = length; });
}
void KPLPathDecoratorRasterizer::setLeadInAndOutLengthProportion(double proportion)
{
    announce(QStringLiteral("leadInAndOutLengthProportion"), [&] { m_proportion = proportion; });
    // With a proportion of 0, renderPath no longer derives the two lengths from the path, so the
    // values left by the last drawing have to be cleared here or the ramps would stay.
    if (proportion <= 0) {
        setLeadInLength(0);
        setLeadOutLength(0);
    }
}
void KPLPathDecoratorRasterizer::setLateralOffset(double offset)
{
    announce(QStringLiteral("lateralOffset"), [&] { m_lateralOffset = offset; });
}
void KPLPathDecoratorRasterizer::setWobblyness(double value)
{
    announce(QStringLiteral("wobblyness"), [&] { m_wobblyness = value; });
}
void KPLPathDecoratorRasterizer::setScaleRandomness(double value)
{
    announce(QStringLiteral("scaleRandomness"), [&] { m_scaleRandomness = value; });
}
void KPLPathDecoratorRasterizer::setLateralOffsetAlternates(bool alternates)
{
    announce(QStringLiteral("lateralOffsetAlternates"), [&] { m_alternates = alternates; });
}
void KPLPathDecoratorRasterizer::setNormalToPath(bool normal)
{
    announce(QStringLiteral("normalToPath"), [&] { m_normalToPath = normal; });
}
void KPLPathDecoratorRasterizer::setDecorationObject(const platform::ObjectPtr &motif)
{
    announce(QStringLiteral("decorationObject"),
             [&] { setLink(KPLPathDecoratorRasterizerLinkDecorationObject, motif); });
}

float KPLPathDecoratorRasterizer::rampFunction(float x)
{
    // Half a cosine wave that rises slowly, then faster, then slowly again: 0.25 gives about
    // 0.146, 0.5 gives 0.5 and 0.75 gives about 0.854. Only the fractional part of x counts, so 1
    // gives 0 just as 0 does.
    const float f = std::fmod(x, 1.0f);
    return 0.5f * (1.0f - std::cos(std::numbers::pi_v<float> * f));
}

namespace {
// The view tree of the motif while one drawing runs.
struct DecoratorDrawing
{
    // Built once per renderPath call and shared by all placements of that call.
    std::shared_ptr<KPXAbstractView> tree;
};
} // namespace

QVariant KPLPathDecoratorRasterizer::placeObjectAtPoint(const platform::Point &point,
                                                        const platform::BezierPath &path,
                                                        double position, double slope,
                                                        const QVariant &userInfo)
{
    // The user info holds the address of the DecoratorDrawing on renderPath's stack, so it is
    // valid only while that call is running. Without a view tree the placement is counted but
    // nothing is drawn.
    auto *drawing = static_cast<DecoratorDrawing *>(userInfo.value<void *>());
    if (!drawing || !drawing->tree) {
        ++m_placementCount;
        return {};
    }
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    PLATFORM_ASSERT(gc, QStringLiteral("no context for drawing path decorator motif"));
    // The tree draws through its own transform (a frame's outline runs from
    // (0, 0) to its size, its transform places it), so the centre of its
    // extent is taken where the tree actually draws it.
    const platform::Point c =
        drawing->tree->transform().transformPoint(drawing->tree->boundsOversize().center());
    double k = 1;
    // Tells a size that came from a ramp apart from the plain size of 1, because only a ramped
    // placement may be dropped below.
    bool ramped = false;
    const double pathLength = path.isEmpty() ? 0 : VRNAppKit::length(path);
    // Positions are distances along the path. With a lead-in of 40, position 10 gives 0.25 and so
    // a factor of about 0.146. On a path of 200 with a lead-out of 40, position 170 gives 1 - 10 /
    // 40 = 0.75 and a factor of about 0.854. The lead-in is tested first, so it wins where the two
    // overlap on a short path.
    if (m_leadIn != 0 && position <= m_leadIn) {
        k = rampFunction(float(position / m_leadIn));
        ramped = true;
    } else if (m_leadOut != 0 && position >= pathLength - m_leadOut) {
        k = rampFunction(float(1 - (position - (pathLength - m_leadOut)) / m_leadOut));
        ramped = true;
    }
    // A motif of size zero would make the transform impossible to invert, so it is skipped. The
    // return comes before the count goes up, so a skipped motif does not use up a turn in the
    // alternation.
    if (ramped && k <= 0)
        return {};
    double angle = slope;
    // Odd placements get half a turn when alternating. That turns the normal as well, so the
    // lateral offset falls on the other side of the path.
    if ((m_placementCount & 1) && m_alternates)
        angle += std::numbers::pi;
    // The offset runs at a right angle to the path. With slope 0 and an offset of 10 it is (0,
    // 10); an alternating odd placement gets (0, -10).
    const float normal = float(angle + std::numbers::pi / 2);
    const platform::Point offset(m_lateralOffset * std::cos(normal),
                                 m_lateralOffset * std::sin(normal));
    gc->saveGState();
    // Each call acts on coordinates before the ones above it, so the motif is first centred on the
    // origin, then rotated, then scaled, then moved to its place. The lateral offset is part of
    // that last move and is therefore not scaled.
    gc->translateCTM(point.x + offset.x, point.y + offset.y);
    gc->scaleCTM(m_scale * k, m_scale * k);
    if (m_normalToPath)
        gc->rotateCTM(angle);
    gc->translateCTM(-c.x, -c.y);
    drawing->tree->displayWithFlags(0x30000000);
    gc->restoreGState();
    ++m_placementCount;
    return {};
}

void KPLPathDecoratorRasterizer::renderPath(const platform::BezierPath &original,
                                            KPLRenderingContext &)
{
    auto motif = std::dynamic_pointer_cast<KPLRepresentation>(decorationObject());
    if (!enabled() || !motif)
        return;
    // One tree serves the whole path, so the motif is not rebuilt for every placement. No document
    // view is involved.
    DecoratorDrawing drawing{motif->createViewTreeForDocumentView(nullptr)};
    platform::BezierPath path = original;
    // The leader is cut off first, so the lengths below and the positions given to
    // placeObjectAtPoint are measured on what is left.
    if (m_leader > 0)
        path = VRNAppKit::bezierPathByTrimmingFromLength(path, m_leader);
    // A non-zero proportion overrides lengths set by hand at each drawing. With 200 left after
    // trimming and a proportion of 0.2, lead-in and lead-out both become 40. Going through the
    // setters announces the new values.
    if (m_proportion != 0) {
        const double length = path.isEmpty() ? 0 : VRNAppKit::length(path);
        setLeadInLength(m_proportion * length);
        setLeadOutLength(m_proportion * length);
    }
    // An interval of zero or less cannot advance along the path, and a path of fewer than two
    // elements has no segment to place anything on.
    if (m_interval <= 0 || path.elementCount() < 2)
        return;
    // The address of the local drawing travels as a plain pointer in the variant. This relies on
    // all placements being made before the call returns.
    VRNAppKit::placeObjectsOnPathAtInterval(path, m_interval, this,
                                            QVariant::fromValue(static_cast<void *>(&drawing)));
}

platform::Rect KPLPathDecoratorRasterizer::boundsOversize(KPLRepresentation *,
                                                          const platform::Rect &proposal, bool)
{
    auto motif = std::dynamic_pointer_cast<KPLRepresentation>(decorationObject());
    if (!enabled() || !motif)
        return proposal;
    const platform::Rect b = motif->boundsOversize();
    // The motif is taken as a square of its longer side, and half that square's diagonal reaches
    // its corners at any rotation. A motif of 30 by 40 at scale 0.5 gives m = 20 and d of about
    // 28.28; with a lateral offset of -5 the allowance is about 5 + 14.14 = 19.14. The ramps only
    // shrink a motif, so they need no extra room.
    const float m = float(m_scale * std::max(b.width(), b.height()));
    const float d = std::sqrt(m * m + m * m);
    const double allowance = std::abs(m_lateralOffset) + d / 2;
    return KPLRasterizing::unite(proposal, KPLRasterizing::grow(proposal, allowance, allowance));
}

QSet<QString> KPLPathDecoratorRasterizer::observableKeyPaths() const
{
    return Super::observableKeyPaths()
           << QStringLiteral("scale") << QStringLiteral("scaleRandomness")
           << QStringLiteral("interval") << QStringLiteral("leaderDistance")
           << QStringLiteral("lateralOffset") << QStringLiteral("lateralOffsetAlternates")
           << QStringLiteral("wobblyness") << QStringLiteral("normalToPath")
           << QStringLiteral("leadInLength") << QStringLiteral("leadOutLength")
           << QStringLiteral("leadInAndOutLengthProportion") << QStringLiteral("decorationObject");
}

void KPLPathDecoratorRasterizer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    // These keys differ from the property names and are the stored format. The motif is not
    // written here.
    coder.encodeDouble(m_scale, QStringLiteral("m_scale"));
    coder.encodeDouble(m_interval, QStringLiteral("m_interval"));
    coder.encodeDouble(m_leader, QStringLiteral("m_leader"));
    coder.encodeDouble(m_leadIn, QStringLiteral("m_leadInLength"));
    coder.encodeDouble(m_leadOut, QStringLiteral("m_leadOutLength"));
    coder.encodeDouble(m_proportion, QStringLiteral("m_liloProportion"));
    coder.encodeDouble(m_lateralOffset, QStringLiteral("mLateralOffset"));
    coder.encodeDouble(m_wobblyness, QStringLiteral("mWobblyness"));
    coder.encodeDouble(m_scaleRandomness, QStringLiteral("mScaleRandomness"));
    coder.encodeBool(m_alternates, QStringLiteral("mAlternateLateralOffsets"));
    coder.encodeBool(m_normalToPath, QStringLiteral("m_normalToPath"));
    coder.encodeInt64(qint64(m_placementCount), QStringLiteral("mPlacementCount"));
}

bool KPLPathDecoratorRasterizer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    m_scale = coder.decodeDouble(QStringLiteral("m_scale"));
    // Written as a negated comparison so that NaN is caught as well as zero and negative values.
    if (!(m_scale > 0)) // a damaged scale would collapse every motif
        m_scale = 1;
    m_interval = coder.decodeDouble(QStringLiteral("m_interval"));
    m_leader = coder.decodeDouble(QStringLiteral("m_leader"));
    m_leadIn = coder.decodeDouble(QStringLiteral("m_leadInLength"));
    m_leadOut = coder.decodeDouble(QStringLiteral("m_leadOutLength"));
    m_proportion = coder.decodeDouble(QStringLiteral("m_liloProportion"));
    m_lateralOffset = coder.decodeDouble(QStringLiteral("mLateralOffset"));
    m_wobblyness = coder.decodeDouble(QStringLiteral("mWobblyness"));
    m_scaleRandomness = coder.decodeDouble(QStringLiteral("mScaleRandomness"));
    m_alternates = coder.decodeBool(QStringLiteral("mAlternateLateralOffsets"));
    m_normalToPath = coder.decodeBool(QStringLiteral("m_normalToPath"));
    // Stored as a signed number and turned back into the unsigned count. Its lowest bit decides
    // which side the next alternating motif takes.
    m_placementCount = quint64(coder.decodeInt64(QStringLiteral("mPlacementCount")));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLPathDecoratorRasterizer::copyWithZone(void *zone,
                                                             QORReferenceTable &refTable,
                                                             QORCopySpec copySpec,
                                                             QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    if (result.get() != this) {
        auto *copy = static_cast<KPLPathDecoratorRasterizer *>(result.get());
        copy->m_scale = m_scale;
        copy->m_interval = m_interval;
        copy->m_leader = m_leader;
        copy->m_leadIn = m_leadIn;
        copy->m_leadOut = m_leadOut;
        copy->m_proportion = m_proportion;
        copy->m_lateralOffset = m_lateralOffset;
        copy->m_wobblyness = m_wobblyness;
        copy->m_scaleRandomness = m_scaleRandomness;
        copy->m_alternates = m_alternates;
        copy->m_normalToPath = m_normalToPath;
        // The count goes along too, so the copy continues the alternation at the same turn. The
        // motif is not copied here.
        copy->m_placementCount = m_placementCount;
    }
    return result;
}
