/*
 * Lets a line style hold one stroke style as a named sub-style and forwards colour, width and
 * drawing to it. Colour and width travel by key-value coding, whereas drawing and bounds need the
 * stroke style's real type. The manager keeps a current line style and recolours it for outlined
 * text. Decoding an older archive gathers the stroke values found there into a new stroke style
 * and links it under the same key that a new line style uses.
 */
#include "KPLLineStyle.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"

#include <cmath>

// These strings are the keys under which links are looked up after decoding, so changing one would
// leave the links of existing files unfound.
const QString KPLLineStyleLinkLineStrokeStyle = QStringLiteral("LineStrokeStyle");
const QString KPLLineStyleLinkLineColor = QStringLiteral("LineColor");
const QString KPLLineStyleLinkGradationColorDrawingStyle =
    QStringLiteral("KPLLineStyleLinkGradationColorDrawingStyle");
const QString KPLLineStyleLinkLineStartStyle = QStringLiteral("KPLLineStyleLinkLineStartStyle");
const QString KPLLineStyleLinkLineEndStyle = QStringLiteral("KPLLineStyleLinkLineEndStyle");

PLATFORM_DEFINE_CLASS(KPLLineStyle, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("lineWidth"), &KPLLineStyle::lineWidth,
                  &KPLLineStyle::setLineWidth);
    // The sub-style the dependent key paths below go through.
    c.addProperty(QStringLiteral("lineStrokeStyle"), &KPLLineStyle::lineStrokeStyle,
                  &KPLLineStyle::setLineStrokeStyle);
    // The width is stored in the sub-style. The dotted path covers both ways it can change: the
    // stroke style gets another width, or another stroke style takes its place.
    c.addKeyPathsAffecting(QStringLiteral("lineWidth"),
                           {QStringLiteral("lineStrokeStyle.lineWidth")});
    c.addKeyPathsAffecting(QStringLiteral("strokeColorStyle"),
                           {QStringLiteral("lineStrokeStyle.strokeColorStyle")});
})
PLATFORM_DEFINE_CLASS(KPLLineStyleManager, [](platform::Class &c) { c.setVersion(1); })

void KPLLineStyle::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    setName(localized(QStringLiteral("DefaultLineStyleName"), QStringLiteral("KPLStyle")));
    linkNewSubStyleOfClassNamed(QStringLiteral("KPLLineStrokeStyle"),
                                KPLLineStyleLinkLineStrokeStyle, document);
}

KPLGenericStylePtr KPLLineStyle::lineStrokeStyle() const
{
    return subStyleForKey(KPLLineStyleLinkLineStrokeStyle);
}

void KPLLineStyle::setLineStrokeStyle(const KPLGenericStylePtr &style)
{
    // Two names are passed because the link key and the observed property differ in their first
    // letter, LineStrokeStyle against lineStrokeStyle.
    replaceHeldSubStyle(style, KPLLineStyleLinkLineStrokeStyle, QStringLiteral("lineStrokeStyle"));
}

KPLColorPtr KPLLineStyle::strokeColorStyle() const
{
    const KPLGenericStylePtr stroke = lineStrokeStyle();
    if (!stroke)
        return nullptr;
    return platform::cachedPointerCast<KPLColor>(
        platform::objectFromVariant(stroke->valueForKey(QStringLiteral("strokeColorStyle"))));
}

void KPLLineStyle::setStrokeColorStyle(const KPLColorPtr &color)
{
    // Without a stroke style the colour is dropped; none is created to hold it.
    if (const KPLGenericStylePtr stroke = lineStrokeStyle())
        stroke->setValueForKey(platform::toVariant(color), QStringLiteral("strokeColorStyle"));
}

double KPLLineStyle::lineWidth() const
{
    const KPLGenericStylePtr stroke = lineStrokeStyle();
    return stroke ? stroke->valueForKey(QStringLiteral("lineWidth")).toDouble() : 0;
}

void KPLLineStyle::setLineWidth(double width)
{
    if (const KPLGenericStylePtr stroke = lineStrokeStyle())
        stroke->setValueForKey(width, QStringLiteral("lineWidth"));
}

void KPLLineStyle::renderPath(const platform::BezierPath &path, KPLRenderingContext &context)
{
    // Drawing is no key-value property, so the concrete type is needed here. A sub-style of
    // another class draws nothing.
    if (auto stroke = platform::cachedPointerCast<KPLLineStrokeStyle>(lineStrokeStyle()))
        stroke->renderPath(path, context);
}

platform::Rect KPLLineStyle::boundsOversize(KPLRepresentation *representation,
                                            const platform::Rect &proposal, bool ignoringMitreLimit)
{
    // The local pointer keeps the stroke style alive during the call, which receives a plain
    // pointer and may receive null.
    auto stroke = platform::cachedPointerCast<KPLLineStrokeStyle>(lineStrokeStyle());
    return KPLRasterizerGroupStyle::boundsOversizeWhenShown(
        stroke.get(), KPLRepresentationOutlineVisible, representation, proposal,
        ignoringMitreLimit);
}

bool KPLLineStyle::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLGenericStyle>(object);
    // Creator and identifier are not compared here, unlike in the line stroke style.
    return other && matchesAttributesAndSubstyles(*other);
}

QSet<QString> KPLLineStyle::observableKeyPaths() const
{
    QSet<QString> paths = KPLGenericStyle::observableKeyPaths();
    // Added to the inherited paths, not put in their place, so the base class goes on observing
    // what it needs.
    paths << QStringLiteral("lineStrokeStyle");
    return paths;
}

void KPLLineStyle::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                          const platform::KeyValueChange &change, void *context)
{
    // A change that belongs to the held stroke style is dealt with here and stops; the rest goes
    // on to the base class, so no message is handled twice.
    if (!heldSubStyleDidChange(change, context, staticClass()))
        KPLGenericStyle::observeValueForKeyPath(keyPath, object, change, context);
}

QString KPLLineStyle::stringTableForClass(const platform::Class &cls) const
{
    return &cls == &staticClass() ? QStringLiteral("KPLLineStyle")
                                  : KPLGenericStyle::stringTableForClass(cls);
}

void KPLLineStyleManager::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyleManager::initForDocument(document);
    auto style = createForDocument<KPLLineStyle>(document);
    // Standard colour 1 is the black that lineStyleForTextAttributes also falls back to; colour 0
    // is the transparent one.
    style->setStrokeColorStyle(KPLColorManagerForDocument(document)->standardColor(1));
    setCurrentStyle(style);
}

QString KPLLineStyleManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("LineStyleTypeName"), QStringLiteral("KPLStyle"));
}

KPLLineStylePtr KPLLineStyleManager::lineStyleForTextAttributes(const QVariantMap &attributes)
{
    auto style = platform::cachedPointerCast<KPLLineStyle>(currentStyleForLinkOperation());
    if (!style)
        return nullptr;
    const auto colors = KPLColorManagerForDocument(styleDocument());
    // Set before the width is looked at, so that the early return below hands back a transparent
    // stroke and not a colour left from earlier use.
    style->setStrokeColorStyle(colors->standardColor(0));
    const QVariant strokeWidth = attributes.value(platform::StrokeWidthAttributeName);
    if (!strokeWidth.isValid())
        return style;
    KPLColorPtr color;
    // Order decides: the stroke colour wins over the foreground colour. A value that is no colour,
    // or an invalid one, does not end the search but lets the next key be tried.
    for (const QString &key :
         {platform::StrokeColorAttributeName, platform::ForegroundColorAttributeName}) {
        const QVariant value = attributes.value(key);
        if (value.canConvert<platform::Color>() && value.value<platform::Color>().isValid()) {
            color = colors->colorWithNSColor(value.value<platform::Color>());
            break;
        }
    }
    style->setStrokeColorStyle(color ? color : colors->standardColor(1));
    // Stands in for the font size when the attributes hold no font.
    double pointSize = 12;
    const QVariant font = attributes.value(platform::FontAttributeName);
    if (font.canConvert<platform::Font>())
        pointSize = font.value<platform::Font>().pointSize();
    // The width is a percentage of the font size. A negative one, which in text attributes asks
    // for fill as well as stroke, counts by its size: -3 at 24 points gives 3 * 24 / 100 = 0.72.
    style->setLineWidth(std::fabs(strokeWidth.toDouble()) * pointSize / 100.0);
    return style;
}

namespace {

// The dash of an older line style: its lengths under "dashFormatArray" (no
// dash when absent or empty), "dashPhase" and "dashFactor". Lengths that are
// no numbers fail the archive; beyond eight, the first eight are kept.
VRNStrokeDashPtr decodeOlderDash(platform::KeyedUnarchiver &coder)
{
    const QString key = QStringLiteral("dashFormatArray");
    if (!coder.containsValueForKey(key))
        return nullptr;
    const QVariantList lengths = coder.decodeArray(key);
    if (lengths.isEmpty())
        return nullptr;
    double pattern[VRNStrokeDash::kMaximumCount] = {};
    int count = 0;
    // The loop runs on past the maximum so that later entries are still checked. Ten numbers leave
    // count at eight, while text in ninth place fails the archive.
    for (const QVariant &length : lengths) {
        bool number = false;
        const double value = length.toDouble(&number);
        if (!number) {
            coder.failWithReason(
                QStringLiteral("The line style's dash holds a length that is no number."));
            // Null also means no dash, so the caller learns of the error from hasFailed and not
            // from this result.
            return nullptr;
        }
        if (count < VRNStrokeDash::kMaximumCount)
            pattern[count++] = value;
    }
    VRNStrokeDashPtr dash = VRNStrokeDash::dashWithPattern(pattern, count);
    // Phase and factor are set only when stored, so a missing key leaves the value the new dash
    // came with. The phase can skip its notification because nobody observes the dash yet.
    if (coder.containsValueForKey(QStringLiteral("dashPhase")))
        dash->setPhaseWithoutNotifying(coder.decodeDouble(QStringLiteral("dashPhase")));
    if (coder.containsValueForKey(QStringLiteral("dashFactor")))
        dash->setDashFactor(coder.decodeDouble(QStringLiteral("dashFactor")));
    return dash;
}

} // namespace

bool KPLLineStyle::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // The base class has to decode first, as the links looked up below come from it.
    if (!KPLGenericStyle::initWithCoder(coder))
        return false;
    // An archive that already has a stroke style needs no conversion.
    if (linkedObjectForKey(KPLLineStyleLinkLineStrokeStyle))
        return true;
    const KPLGenericStylePtr stroke =
        createStyleOfClassNamed(QStringLiteral("KPLLineStrokeStyle"), nullptr);
    if (!stroke)
        return true; // kept as read; converted where the stroke styles are loaded
    // Pairs each older link with the stroke style property that takes over its object.
    const struct
    {
        const QString &link;
        const char *property;
    } links[] = {{KPLLineStyleLinkLineColor, "strokeColorStyle"},
                 {KPLLineStyleLinkGradationColorDrawingStyle, "strokeGradationColorDrawingStyle"},
                 {KPLLineStyleLinkLineStartStyle, "lineStartStyle"},
                 {KPLLineStyleLinkLineEndStyle, "lineEndStyle"}};
    for (const auto &link : links) {
        if (const platform::ObjectPtr value = linkedObjectForKey(link.link))
            stroke->setValueForKey(platform::toVariant(value), QString::fromLatin1(link.property));
    }
    // Pairs archive keys with properties; only joinStyle goes by another name, lineJoinStyle. The
    // flag marks cap and join, which are read as integers and narrowed to the unsigned type their
    // setters take.
    const struct
    {
        const char *key;
        const char *property;
        bool integer;
    } values[] = {{"lineWidth", "lineWidth", false},
                  {"lineCapStyle", "lineCapStyle", true},
                  {"joinStyle", "lineJoinStyle", true},
                  {"miterLimit", "miterLimit", false},
                  {"flatness", "flatness", false}};
    for (const auto &value : values) {
        const QString key = QString::fromLatin1(value.key);
        // A missing key keeps the new stroke style's own value.
        if (!coder.containsValueForKey(key))
            continue;
        const QVariant read = value.integer ? QVariant(uint(coder.decodeInt64(key)))
                                            : QVariant(coder.decodeDouble(key));
        stroke->setValueForKey(read, QString::fromLatin1(value.property));
    }
    if (const VRNStrokeDashPtr dash = decodeOlderDash(coder))
        if (auto typed = platform::cachedPointerCast<KPLLineStrokeStyle>(stroke))
            typed->setDash(dash);
    // Read and not used.
    coder.decodeInt32(QStringLiteral("usedDefaultDashStyle"));
    // Checked before the links are touched, so an archive that failed in a number or in the dash
    // ends here with its older links still in place.
    if (coder.hasFailed())
        return false;
    linkObject(stroke, KPLLineStyleLinkLineStrokeStyle);
    // The older links go last, once the stroke style that took over their objects is linked. Each
    // is tested first, since an archive need not hold all four.
    for (const auto &link : links) {
        if (linkedObjectForKey(link.link))
            unlinkObjectForKey(link.link);
    }
    return true;
}
