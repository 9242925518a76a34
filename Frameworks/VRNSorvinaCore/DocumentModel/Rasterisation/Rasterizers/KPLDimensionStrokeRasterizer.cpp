/*
 * Builds a dimension line as one outline that holds the trimmed line, its heads and the glyphs of
 * the measured length. arrowPathFromOriginalPath does this: it gets the text from
 * dimensionTextForPath, cuts a gap if the options ask for one, and appends the glyphs.
 * boundsOversize asks for a text in the same way to enlarge the area claimed. The text is joined
 * from formattedValue, unitTextForPath and toleranceTextForPath. Archiving, copying and style
 * replacement run the superclass first and then deal with what this class adds.
 */
#include "KPLDimensionStrokeRasterizer.h"

#include "DocumentModel/Rasterisation/KPLRasterizerText.h"

#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "AppKitExtensions/BezierPathConstruction.h"
#include "AppKitExtensions/BezierPathMeasurement.h"
#include "AppKitExtensions/TextOnPath.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <cmath>

// Registers the properties by name with their getters and setters. The same strings are the keys
// passed to announce and listed in observableKeyPaths, so a renamed property has to change in all
// three places.
PLATFORM_DEFINE_CLASS(KPLDimensionStrokeRasterizer, [](platform::Class &c) {
    using R = KPLDimensionStrokeRasterizer;
    c.addProperty(QStringLiteral("dimensionOptions"), &R::dimensionOptions,
                  &R::setDimensionOptions);
    c.addProperty(QStringLiteral("dimensionType"), &R::dimensionType, &R::setDimensionType);
    c.addProperty(QStringLiteral("showDimensionTolerance"), &R::showDimensionTolerance,
                  &R::setShowDimensionTolerance);
    c.addProperty(QStringLiteral("positiveTolerance"), &R::positiveTolerance,
                  &R::setPositiveTolerance);
    c.addProperty(QStringLiteral("negativeTolerance"), &R::negativeTolerance,
                  &R::setNegativeTolerance);
    c.addProperty(QStringLiteral("unitType"), &R::unitType, &R::setUnitType);
    c.addProperty(QStringLiteral("showUnitType"), &R::showUnitType, &R::setShowUnitType);
    c.addProperty(QStringLiteral("dimensionFormat"), &R::dimensionFormat, &R::setDimensionFormat);
    c.addProperty(QStringLiteral("toleranceFormat"), &R::toleranceFormat, &R::setToleranceFormat);
    c.addProperty(QStringLiteral("dimensionTextStyle"), &R::dimensionTextStyle,
                  &R::setDimensionTextStyle);
})

namespace {
// Shown in place of the measurement while no usable text style is linked. It is made without
// attributes.
const QString noTextStyle = QStringLiteral("no text style!");
}

// Sets the same defaults as the member initialisers in the class, so the two have to be changed
// together. Options 0 is NoText: a new line shows no text until a placement is set.
void KPLDimensionStrokeRasterizer::initWithLineWidth(double lineWidth, const KPLObjectPtr &document)
{
    Super::initWithLineWidth(lineWidth, document);
    m_options = 0;
    m_type = 0;
    m_showTolerance = false;
    m_dimensionFormat = QStringLiteral("");
    m_toleranceFormat = QStringLiteral("");
    m_positiveTolerance = 0.05;
    m_negativeTolerance = 0.05;
    m_unitType = -1;
    m_showUnitType = false;
}

// Like the setters after it, this stores the value as it comes, with no range or equality test.
// The assignment is made inside the function given to announce, which ties the change to its key.
void KPLDimensionStrokeRasterizer::setDimensionOptions(unsigned options)
{
    announce(QStringLiteral("dimensionOptions"), [&] { m_options = options; });
}
void KPLDimensionStrokeRasterizer::setDimensionType(unsigned type)
{
    announce(QStringLiteral("dimensionType"), [&] { m_type = type; });
}
void KPLDimensionStrokeRasterizer::setShowDimensionTolerance(bool show)
{
    announce(QStringLiteral("showDimensionTolerance"), [&] { m_showTolerance = show; });
}
void KPLDimensionStrokeRasterizer::setDimensionFormat(const QString &format)
{
    announce(QStringLiteral("dimensionFormat"), [&] { m_dimensionFormat = format; });
}
void KPLDimensionStrokeRasterizer::setToleranceFormat(const QString &format)
{
    announce(QStringLiteral("toleranceFormat"), [&] { m_toleranceFormat = format; });
}
void KPLDimensionStrokeRasterizer::setPositiveTolerance(double tolerance)
{
    announce(QStringLiteral("positiveTolerance"), [&] { m_positiveTolerance = tolerance; });
}
void KPLDimensionStrokeRasterizer::setNegativeTolerance(double tolerance)
{
    announce(QStringLiteral("negativeTolerance"), [&] { m_negativeTolerance = tolerance; });
}
void KPLDimensionStrokeRasterizer::setUnitType(qint64 unit)
{
    announce(QStringLiteral("unitType"), [&] { m_unitType = unit; });
}
void KPLDimensionStrokeRasterizer::setShowUnitType(bool show)
{
    announce(QStringLiteral("showUnitType"), [&] { m_showUnitType = show; });
}
// The style is held as a link, under the key that dimensionTextStyle() reads, and not as a field.
// This is why the coding and copying methods below do not list it.
void KPLDimensionStrokeRasterizer::setDimensionTextStyle(const platform::ObjectPtr &style)
{
    announce(QStringLiteral("dimensionTextStyle"),
             [&] { setLink(KPLDimensionStrokeRasterizerLinkDimensionTextStyle, style); });
}

// Any negative unit type, not just -1, selects the application's line unit, which is asked for on
// each call and not stored here.
quint64 KPLDimensionStrokeRasterizer::effectiveUnit() const
{
    if (m_unitType >= 0)
        return quint64(m_unitType);
    return VRNMeasurementUnitSource::unitForAppUnitType(VRNAppLineUnit);
}

platform::AttributeDictionary KPLDimensionStrokeRasterizer::textAttributes() const
{
    // The cast gives null both for an unset link and for an object that is no text style source.
    // The attributes then start from an empty dictionary.
    auto *style = dynamic_cast<const KPLRasterizerTextStyleSource *>(dimensionTextStyle().get());
    return KPLRasterizing::attributesWithAlignment(
        style ? style->textAttributes() : platform::AttributeDictionary(), 2);
}

// The type changes only the sign around the number, not what is measured: 12.5 becomes "12.50"
// when plain, "R12.50" as a radius and "12.50°" in degrees. A type outside the enum is shown
// plain.
QString KPLDimensionStrokeRasterizer::formattedValue(double value) const
{
    QString number;
    // NaN needs its own test, because it compares unequal to 0 and would reach the number format.
    // Exactly 0 gives "0", while a small value such as 0.001 gives "0.00".
    if (std::isnan(value))
        number = QStringLiteral("-");
    else if (value == 0)
        number = QStringLiteral("0");
    else
        number = QString::asprintf("%.2f", value);
    switch (m_type) {
    case Diameter:
        return QString(QChar(0x2300)) + number;
    case Radius:
        return QStringLiteral("R") + number;
    case Degrees:
        return number + QString(QChar(0x00B0));
    default:
        return number;
    }
}

// Neither the path nor the context is read, so callers may pass an empty path and a null context.
QString KPLDimensionStrokeRasterizer::unitTextForPath(const platform::BezierPath &,
                                                      KPLRenderingContext *) const
{
    return m_showUnitType ? VRNUnitShortcutName(effectiveUnit()) : QString();
}

QString KPLDimensionStrokeRasterizer::toleranceTextForPath(const platform::BezierPath &,
                                                           KPLRenderingContext *) const
{
    if (!m_showTolerance)
        return QStringLiteral("");
    // The comparison is exact and comes before rounding: 0.05 and 0.05 give " ±0.05", 0.1 and 0.05
    // give " +0.10, -0.05". The minus sign is part of the format, so the negative tolerance is
    // held as a positive amount. The leading space sets the tolerance off from the number or unit
    // before it.
    if (m_positiveTolerance == m_negativeTolerance)
        return QString::asprintf(" \u00B1%.2f", m_positiveTolerance);
    return QString::asprintf(" +%.2f, -%.2f", m_positiveTolerance, m_negativeTolerance);
}

std::shared_ptr<platform::AttributedString>
KPLDimensionStrokeRasterizer::dimensionTextForPath(const platform::BezierPath &path,
                                                   KPLRenderingContext *context) const
{
    // Null means no text at all, and callers test for it. A line without a style still gets a
    // text, the placeholder.
    if (m_options == NoText)
        return nullptr;
    if (!dynamic_cast<const KPLRasterizerTextStyleSource *>(dimensionTextStyle().get()))
        return std::make_shared<platform::AttributedString>(noTextStyle);
    // The length is measured in points and converted to the chosen unit before it is formatted. An
    // empty path counts as 0 without being measured.
    const double points = path.isEmpty() ? 0 : VRNAppKit::length(path);
    const double value = VRNConvertFloatUnit(VRNUnitPointType, effectiveUnit(), points);
    // The order is number, unit, tolerance: a radius of 12.5 with the default tolerances reads
    // "R12.50", then the unit's short name, then " ±0.05". Parts that are switched off add an
    // empty string.
    QString text = formattedValue(value);
    text += unitTextForPath(path, context);
    text += toleranceTextForPath(path, context);
    return std::make_shared<platform::AttributedString>(text, textAttributes());
}

double KPLDimensionStrokeRasterizer::widthOfDimensionTextForPath(const platform::BezierPath &path,
                                                                 KPLRenderingContext *context) const
{
    auto text = dimensionTextForPath(path, context);
    return text ? KPLRasterizing::sizeOfAttributedString(*text).width : 0;
}

std::optional<platform::BezierPath>
KPLDimensionStrokeRasterizer::arrowPathFromOriginalPath(const platform::BezierPath &path,
                                                        KPLRenderingContext *context)
{
    // If trimming for the heads leaves no line, there is no outline and so no text either.
    std::optional<platform::BezierPath> line = trimmedForLineEnds(path);
    if (!line)
        return std::nullopt;
    // Copied before the gap is cut, because the text is laid along the whole line. The cut line
    // has no middle piece for it to sit on.
    const platform::BezierPath baseline = *line;
    // Measured on the original path, not on the trimmed line, so the heads do not shorten the
    // number shown.
    auto text = dimensionTextForPath(path, context);
    if (m_options == InGap && text) {
        // The gap is the text's width plus a fifth of it, but at least 8 more: a width of 30 gives
        // 38, a width of 100 gives 120. The two rules meet at a width of 40.
        const double w = KPLRasterizing::sizeOfAttributedString(*text).width;
        line = VRNAppKit::bezierPathByTrimmingFromCentre(*line, w + std::max(8.0, w / 5));
    }
    platform::BezierPath outline = outlineWithHeads(*line, path);
    if (m_options != NoText && text && text->length() > 0) {
        const double h = KPLRasterizing::fontAtStart(*text).metrics().capHeight;
        // Distance of the text's baseline from the line, positive on the Above side. With a cap
        // height of 10 and a line width of 2, text in the gap gets -5, which centres its capitals
        // on the line. Text below gets -13, so the capitals end at -3, which is 2 clear of the
        // stroke's edge at -1. Text above gets 3, again 2 clear. Any option value other than InGap
        // and Below is placed above.
        double yOffset;
        if (m_options == InGap)
            yOffset = -0.5 * h;
        else if (m_options == Below)
            yOffset = -0.5 * lineWidth() - h - 2;
        else
            yOffset = 0.5 * lineWidth() + 2;
        platform::BezierPath glyphs = VRNAppKit::bezierPathWithTextOnPath(baseline, *text, yOffset);
        // A path with fewer than two elements has at most a starting point, so there is nothing to
        // add.
        if (glyphs.elementCount() >= 2)
            outline.appendPath(glyphs);
    }
    return outline;
}

platform::Rect KPLDimensionStrokeRasterizer::boundsOversize(KPLRepresentation *representation,
                                                            const platform::Rect &proposal,
                                                            bool ignoringMitreLimit)
{
    if (!enabled())
        return proposal;
    const platform::Rect oversize =
        Super::boundsOversize(representation, proposal, ignoringMitreLimit);
    // The null context is allowed because none of the methods that build the text reads it.
    auto text = dimensionTextForPath(platform::BezierPath(), nullptr);
    if (!text)
        return oversize;
    const double w = KPLRasterizing::sizeOfAttributedString(*text).width;
    const double h = KPLRasterizing::fontAtStart(*text).metrics().capHeight;
    return KPLRasterizing::grow(oversize, w, h);
}

void KPLDimensionStrokeRasterizer::replaceStyle(const platform::ObjectPtr &oldStyle,
                                                const platform::ObjectPtr &newStyle)
{
    Super::replaceStyle(oldStyle, newStyle);
    // A null old style has to be ruled out first: it would equal an unset link and give the new
    // style to a line that has none. The setter is used so that the change is announced.
    if (oldStyle && oldStyle == dimensionTextStyle())
        setDimensionTextStyle(newStyle);
}

QSet<QString> KPLDimensionStrokeRasterizer::observableKeyPaths() const
{
    return Super::observableKeyPaths()
           << QStringLiteral("dimensionTextStyle") << QStringLiteral("dimensionOptions")
           << QStringLiteral("dimensionType") << QStringLiteral("showDimensionTolerance")
           << QStringLiteral("dimensionFormat") << QStringLiteral("toleranceFormat")
           << QStringLiteral("positiveTolerance") << QStringLiteral("negativeTolerance")
           << QStringLiteral("unitType") << QStringLiteral("showUnitType");
}

// The keys have to match those in initWithCoder exactly. Narrowing to float changes a tolerance
// slightly, 0.05 coming back as about 0.0500000007, but two equal tolerances stay equal and keep
// the "±" form.
void KPLDimensionStrokeRasterizer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    const QString p = QStringLiteral("KPLDimensionStrokeRasterizer.");
    coder.encodeInt64(m_options, p + QStringLiteral("dimensionOptions"));
    coder.encodeInt64(m_type, p + QStringLiteral("dimensionType"));
    coder.encodeBool(m_showTolerance, p + QStringLiteral("showDimensionTolerance"));
    coder.encodeString(m_dimensionFormat, p + QStringLiteral("dimensionFormat"));
    coder.encodeString(m_toleranceFormat, p + QStringLiteral("toleranceFormat"));
    coder.encodeFloat(float(m_positiveTolerance), p + QStringLiteral("positiveTolerance"));
    coder.encodeFloat(float(m_negativeTolerance), p + QStringLiteral("negativeTolerance"));
    coder.encodeInt64(m_unitType, p + QStringLiteral("unitType"));
    coder.encodeBool(m_showUnitType, p + QStringLiteral("showUnitType"));
}

// Fields are written directly and not through the setters, so decoding announces nothing. Read
// errors are collected and reported once at the end, when the fields have already been
// overwritten.
bool KPLDimensionStrokeRasterizer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    const QString p = QStringLiteral("KPLDimensionStrokeRasterizer.");
    m_options = unsigned(coder.decodeInt64(p + QStringLiteral("dimensionOptions")));
    m_type = unsigned(coder.decodeInt64(p + QStringLiteral("dimensionType")));
    m_showTolerance = coder.decodeBool(p + QStringLiteral("showDimensionTolerance"));
    m_dimensionFormat = coder.decodeString(p + QStringLiteral("dimensionFormat"));
    m_toleranceFormat = coder.decodeString(p + QStringLiteral("toleranceFormat"));
    m_positiveTolerance = coder.decodeFloat(p + QStringLiteral("positiveTolerance"));
    m_negativeTolerance = coder.decodeFloat(p + QStringLiteral("negativeTolerance"));
    m_unitType = coder.decodeInt64(p + QStringLiteral("unitType"));
    m_showUnitType = coder.decodeBool(p + QStringLiteral("showUnitType"));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLDimensionStrokeRasterizer::copyWithZone(void *zone,
                                                               QORReferenceTable &refTable,
                                                               QORCopySpec copySpec,
                                                               QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The superclass can hand back this object itself, which needs no copying. Otherwise the cast
    // relies on the result being of this same class.
    if (result.get() != this) {
        auto *copy = static_cast<KPLDimensionStrokeRasterizer *>(result.get());
        copy->m_options = m_options;
        copy->m_type = m_type;
        copy->m_showTolerance = m_showTolerance;
        copy->m_dimensionFormat = m_dimensionFormat;
        copy->m_toleranceFormat = m_toleranceFormat;
        copy->m_positiveTolerance = m_positiveTolerance;
        copy->m_negativeTolerance = m_negativeTolerance;
        copy->m_unitType = m_unitType;
        copy->m_showUnitType = m_showUnitType;
    }
    return result;
}
