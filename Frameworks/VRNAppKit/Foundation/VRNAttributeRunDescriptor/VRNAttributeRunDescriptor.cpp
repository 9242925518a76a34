/*
 * Presents the attributes of one run of an attributed string as typed, observable properties.
 * Getters read m_attributes through value() and fall back to a default when an attribute is
 * missing. Property setters go through edit(), which makes the change under m_mutex between a
 * will-change and a did-change notice, then reports it to didChangePropertyValueForName. Shadow
 * and paragraph parts pass through editShadow or editParagraph first, which change one member of a
 * stored value and put it back. Edits touch the descriptor's own dictionary, not the string. The
 * functions at the end make one descriptor per run.
 */
#include "VRNAttributeRunDescriptor.h"

#include "AppKit/Fonts/VRNFontDescriptor.h"

#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Text/TextAttributes.h"

#include <algorithm>
#include <cmath>

using platform::Color;
using platform::Font;
using platform::ParagraphStyle;
using platform::TextShadow;

// Hints that setters give edit() beside the attribute name, to tell which part of a compound
// attribute changed. Superscript and Subscript both go with the one superscript attribute, and
// LineHeight covers the type, minimum, maximum and multiple of a paragraph's line height.
const QString VRNFontSubAttributeName = QStringLiteral("Font");
const QString VRNFontSizeSubAttributeName = QStringLiteral("Size");
const QString VRNStrokeTypeSubAttributeName = QStringLiteral("Type");
const QString VRNStrokeWidthSubAttributeName = QStringLiteral("Width");
const QString VRNShadowStateSubAttributeName = QStringLiteral("State");
const QString VRNShadowOffsetSubAttributeName = QStringLiteral("Offset");
const QString VRNShadowBlurRadiusSubAttributeName = QStringLiteral("BlurRadius");
const QString VRNShadowColorSubAttributeName = QStringLiteral("Color");
const QString VRNSuperscriptStateSubAttributeName = QStringLiteral("Superscript");
const QString VRNSubscriptStateSubAttributeName = QStringLiteral("Subscript");
const QString VRNAlignmentSubAttributeName = QStringLiteral("Alignment");
const QString VRNFirstLineHeadIndentSubAttributeName = QStringLiteral("FirstLineHeadIndent");
const QString VRNHeadIndentSubAttributeName = QStringLiteral("HeadIndent");
const QString VRNTailIndentSubAttributeName = QStringLiteral("TailIndent");
const QString VRNLineSpacingSubAttributeName = QStringLiteral("LineSpacing");
const QString VRNParagraphSpacingBeforeSubAttributeName = QStringLiteral("ParagraphSpacingBefore");
const QString VRNParagraphSpacingSubAttributeName = QStringLiteral("ParagraphSpacing");
const QString VRNLineHeightSubAttributeName = QStringLiteral("LineHeight");
const QString VRNBaseWritingDirectionSubAttributeName = QStringLiteral("BaseWritingDirection");
const QString VRNTabStopsSubAttributeName = QStringLiteral("TabStops");

namespace {

using D = VRNAttributeRunDescriptor;

// These three are what gets stored when an effect is switched on without an amount. Expansion is
// kept as a natural logarithm, so this one reads back from expansionFactor() as 1.5.
constexpr float expandedValue = 0.40546509623527527f; // ln 1.5
// Obliqueness is kept as the tangent of the slant, so this reads back from obliqueness() as about
// 15 degrees.
constexpr float obliquedValue = 0.2679491937160492f;  // tan 15°
// The sign carries the stroke type: this reads back as type -1 with width 3.
constexpr float strokedValue = -3.0f;

// The type is not stored but worked out from the two limits. Minimum and maximum 0/0 is automatic,
// 14/14 is exact, and 14/0, 14/20 or 0/20 is at least. A maximum of 0 stands for no upper limit,
// which is why it cannot make an exact height.
int lineHeightTypeOf(const ParagraphStyle &style)
{
    if (style.minimumLineHeight == 0 && style.maximumLineHeight == 0)
        return VRNLineHeightAutomatic;
    if (style.maximumLineHeight != 0 && style.maximumLineHeight == style.minimumLineHeight)
        return VRNLineHeightExact;
    return VRNLineHeightAtLeast;
}

} // namespace

// Makes the properties reachable by name. edit() announces changes under these same names, so
// renaming a property here means renaming the key in its setter as well. The two canEdit
// properties have no setter and are read-only.
PLATFORM_DEFINE_CLASS(VRNAttributeRunDescriptor, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty("font", &D::font, &D::setFont);
    c.addProperty("fontPointSize", &D::fontPointSize, &D::setFontPointSize);
    c.addProperty("fontDescriptor", &D::fontDescriptor, &D::setFontDescriptor);
    c.addProperty("kerning", &D::kerning, &D::setKerning);
    c.addProperty("hasUnderline", &D::hasUnderline, &D::setHasUnderline);
    c.addProperty("underlineStyle", &D::underlineStyle, &D::setUnderlineStyle);
    c.addProperty("underlineColor", &D::underlineColor, &D::setUnderlineColor);
    c.addProperty("strikethrough", &D::strikethrough, &D::setStrikethrough);
    c.addProperty("strikethroughStyle", &D::strikethroughStyle, &D::setStrikethroughStyle);
    c.addProperty("strikethroughColor", &D::strikethroughColor, &D::setStrikethroughColor);
    c.addProperty("foregroundColor", &D::foregroundColor, &D::setForegroundColor);
    c.addProperty("backgroundColor", &D::backgroundColor, &D::setBackgroundColor);
    c.addProperty("strokes", &D::strokes, &D::setStrokes);
    c.addProperty("strokeWidth", &D::strokeWidth, &D::setStrokeWidth);
    c.addProperty("strokeType", &D::strokeType, &D::setStrokeType);
    c.addProperty("strokeColor", &D::strokeColor, &D::setStrokeColor);
    c.addProperty("hasShadow", &D::hasShadow, &D::setHasShadow);
    c.addProperty("shadowXOffset", &D::shadowXOffset, &D::setShadowXOffset);
    c.addProperty("shadowYOffset", &D::shadowYOffset, &D::setShadowYOffset);
    c.addProperty("shadowBlurRadius", &D::shadowBlurRadius, &D::setShadowBlurRadius);
    c.addProperty("shadowColor", &D::shadowColor, &D::setShadowColor);
    c.addProperty("superscript", &D::superscript, &D::setSuperscript);
    c.addProperty("subscript", &D::subscript, &D::setSubscript);
    c.addProperty("baselineOffset", &D::baselineOffset, &D::setBaselineOffset);
    c.addProperty("expanded", &D::expanded, &D::setExpanded);
    c.addProperty("expansionFactor", &D::expansionFactor, &D::setExpansionFactor);
    c.addProperty("obliqued", &D::obliqued, &D::setObliqued);
    c.addProperty("obliqueness", &D::obliqueness, &D::setObliqueness);
    // Written by hand because the property is optional: a run without a paragraph style reads as
    // an invalid QVariant.
    platform::PropertyAccessor paragraphStyle;
    paragraphStyle.get = [](const platform::Object &object) {
        const auto style = static_cast<const D &>(object).paragraphStyle();
        return style ? QVariant::fromValue(*style) : QVariant();
    };
    // A value that is not a paragraph style becomes nullopt, which the assertion in
    // setParagraphStyle refuses.
    paragraphStyle.set = [](platform::Object &object, const QVariant &value) {
        static_cast<D &>(object).setParagraphStyle(
            value.canConvert<ParagraphStyle>() ? std::optional(value.value<ParagraphStyle>())
                                               : std::nullopt);
    };
    c.addProperty("paragraphStyle", std::move(paragraphStyle));
    c.addProperty("paragraphAlignment", &D::paragraphAlignment, &D::setParagraphAlignment);
    c.addProperty("firstLineHeadIndent", &D::firstLineHeadIndent, &D::setFirstLineHeadIndent);
    c.addProperty("headIndent", &D::headIndent, &D::setHeadIndent);
    c.addProperty("tailIndent", &D::tailIndent, &D::setTailIndent);
    c.addProperty("lineSpacing", &D::lineSpacing, &D::setLineSpacing);
    c.addProperty("paragraphSpacingBefore", &D::paragraphSpacingBefore,
                  &D::setParagraphSpacingBefore);
    c.addProperty("paragraphSpacing", &D::paragraphSpacing, &D::setParagraphSpacing);
    c.addProperty("lineHeightType", &D::lineHeightType, &D::setLineHeightType);
    c.addProperty("minimumLineHeight", &D::minimumLineHeight, &D::setMinimumLineHeight);
    c.addProperty("maximumLineHeight", &D::maximumLineHeight, &D::setMaximumLineHeight);
    c.addProperty("lineHeightMultiple", &D::lineHeightMultiple, &D::setLineHeightMultiple);
    c.addProperty("baseWritingDirection", &D::baseWritingDirection, &D::setBaseWritingDirection);
    c.addProperty("tabStops", &D::tabStops, &D::setTabStops);
    c.addProperty("canEditLineHeight", &D::canEditLineHeight);
    c.addProperty("canEditMaximumLineHeight", &D::canEditMaximumLineHeight);

    // Both flags are read from the sign of one stored number, so setting either one can change the
    // other.
    c.addKeyPathsAffecting("superscript", {"subscript"});
    c.addKeyPathsAffecting("subscript", {"superscript"});
    // The type is derived from the two limits, and setting the type rewrites them, so the
    // dependency is declared in both directions here and below.
    c.addKeyPathsAffecting("lineHeightType", {"minimumLineHeight", "maximumLineHeight"});
    c.addKeyPathsAffecting("canEditLineHeight",
                           {"minimumLineHeight", "maximumLineHeight", "lineHeightType"});
    c.addKeyPathsAffecting("canEditMaximumLineHeight",
                           {"minimumLineHeight", "maximumLineHeight", "lineHeightType"});
    c.addKeyPathsAffecting("minimumLineHeight", {"lineHeightType"});
    c.addKeyPathsAffecting("maximumLineHeight", {"lineHeightType"});
})

void VRNAttributeRunDescriptor::initWithAttributes(const platform::AttributeDictionary &attributes,
                                                   const platform::Range &range,
                                                   const platform::AttributedStringPtr &string)
{
    std::lock_guard lock(m_mutex);
    m_attributes = attributes;
    m_range = range;
    m_attributedString = string;
    // Initialising drops the layout manager, so setLayoutManager has to come after this call.
    // Until then defaultLineHeightForFont answers 14 for every font.
    m_layoutManager.reset();
}

// The height is negative in storage; shadowYOffset flips the sign, so this shadow reads as 2
// across and 2 in y.
TextShadow VRNAttributeRunDescriptor::defaultShadow() const
{
    TextShadow shadow;
    shadow.shadowBlurRadius = 1.5;
    shadow.shadowOffset = platform::Size(2.0, -2.0);
    return shadow;
}

ParagraphStyle VRNAttributeRunDescriptor::defaultParagraphStyle() const
{
    return ParagraphStyle::defaultParagraphStyle();
}

// Does nothing here. edit() calls it last, after the lock is released and the did-change notice is
// sent, so the new value can already be read from it.
void VRNAttributeRunDescriptor::didChangePropertyValueForName(const QString &, const QString &) {}

// The layout manager is not asked for anything; its presence alone decides whether the font's own
// metrics are used. Without it, or with an invalid font, the height is 14.
double VRNAttributeRunDescriptor::defaultLineHeightForFont(const Font &font) const
{
    if (!layoutManager() || !font.isValid())
        return 14;
    return font.metrics().lineHeight;
}

platform::AttributeDictionary VRNAttributeRunDescriptor::attributes() const
{
    std::lock_guard lock(m_mutex);
    return m_attributes;
}

// Replaces the dictionary directly, as setAttribute and removeAttributeForKey do for one key. None
// of the three goes through edit(), so no change notices are sent and
// didChangePropertyValueForName is not called; use the typed setters when observers must hear.
void VRNAttributeRunDescriptor::setAttributes(const platform::AttributeDictionary &attributes)
{
    std::lock_guard lock(m_mutex);
    m_attributes = attributes;
}

QVariant VRNAttributeRunDescriptor::attributeForKey(const QString &key) const
{
    return value(key);
}

void VRNAttributeRunDescriptor::setAttribute(const QVariant &value, const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_attributes.insert(key, value);
}

void VRNAttributeRunDescriptor::removeAttributeForKey(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_attributes.remove(key);
}

platform::Range VRNAttributeRunDescriptor::range() const
{
    std::lock_guard lock(m_mutex);
    return m_range;
}

platform::AttributedStringPtr VRNAttributeRunDescriptor::attributedString() const
{
    std::lock_guard lock(m_mutex);
    return m_attributedString;
}

void VRNAttributeRunDescriptor::setAttributedString(const platform::AttributedStringPtr &string)
{
    std::lock_guard lock(m_mutex);
    m_attributedString = string;
}

platform::ObjectPtr VRNAttributeRunDescriptor::layoutManager() const
{
    std::lock_guard lock(m_mutex);
    return m_layoutManager;
}

void VRNAttributeRunDescriptor::setLayoutManager(const platform::ObjectPtr &layoutManager)
{
    std::lock_guard lock(m_mutex);
    m_layoutManager = layoutManager;
}

// The getters' common way in. The lock covers just the lookup, so two getter calls in a row may
// see different states if another thread edits in between. A missing attribute gives an invalid
// QVariant, which the numeric conversions turn into 0.
QVariant VRNAttributeRunDescriptor::value(const QString &attributeName) const
{
    std::lock_guard lock(m_mutex);
    return m_attributes.value(attributeName);
}

// Runs change with m_mutex held, which is why the callbacks work on m_attributes directly and the
// setters fetch what they need from other getters beforehand: value() takes the same mutex. Both
// notices are sent with the lock released, so observers can call the getters in response.
void VRNAttributeRunDescriptor::edit(const QString &key, const QString &attributeName,
                                     const QString &hint, const std::function<bool()> &change)
{
    willChangeValueForKey(key);
    bool report;
    {
        std::lock_guard lock(m_mutex);
        report = change();
    }
    // Sent even when change returns false, since each will-change notice needs its match; a false
    // result holds back just the report below.
    didChangeValueForKey(key);
    if (report)
        didChangePropertyValueForName(attributeName, hint);
}

// Fonts

Font VRNAttributeRunDescriptor::font() const
{
    return value(platform::FontAttributeName).value<Font>();
}

void VRNAttributeRunDescriptor::setFont(const Font &font)
{
    // An invalid font is refused; use removeAttributeForKey to take the font away.
    PLATFORM_PARAMETER_ASSERT(font.isValid());
    edit("font", platform::FontAttributeName, QString(), [&] {
        m_attributes.insert(platform::FontAttributeName, QVariant::fromValue(font));
        return true;
    });
}

double VRNAttributeRunDescriptor::fontPointSize() const
{
    const Font current = font();
    return current.isValid() ? current.pointSize() : 0;
}

// Resizes the run's present font. Both ways of failing, no font and no version at the asked size,
// are settled before edit(), so they leave the attribute alone and send no notices.
void VRNAttributeRunDescriptor::setFontPointSize(double size)
{
    const Font current = font();
    if (!current.isValid()) {
        platform::log(QStringLiteral(
            "Error: cannot change font. Run descriptor does not contain a font attribute!"));
        return;
    }
    const std::optional<Font> converted = current.withSize(size);
    if (!converted) {
        platform::log(QStringLiteral("Error: cannot convert font:%1 to size:%2")
                          .arg(current.postScriptName())
                          .arg(size, 0, 'f', 6));
        return;
    }
    edit("fontPointSize", platform::FontAttributeName, VRNFontSizeSubAttributeName, [&] {
        m_attributes.insert(platform::FontAttributeName, QVariant::fromValue(*converted));
        return true;
    });
}

// Changes the face but keeps the size: a run at 12 points gets the described font at 12 points.
// Going through setFont means observers hear a change of font, not of fontDescriptor. Without a
// valid current font, a descriptor or a matching face, nothing happens.
void VRNAttributeRunDescriptor::setFontDescriptor(
    const std::shared_ptr<VRNFontDescriptor> &descriptor)
{
    const Font current = font();
    if (!current.isValid() || !descriptor)
        return;
    if (const std::optional<Font> face = descriptor->fontOfSize(current.pointSize()))
        setFont(*face);
}

// Numbers and flags

double VRNAttributeRunDescriptor::kerning() const
{
    return value(platform::KernAttributeName).toDouble();
}

// Stored as a float, so a value such as 0.1 reads back slightly changed. A kerning of 0 is written
// as an explicit 0 and does not remove the attribute.
void VRNAttributeRunDescriptor::setKerning(double kerning)
{
    edit("kerning", platform::KernAttributeName, QString(), [&] {
        m_attributes.insert(platform::KernAttributeName, float(kerning));
        return true;
    });
}

bool VRNAttributeRunDescriptor::hasUnderline() const
{
    return value(platform::UnderlineStyleAttributeName).toInt() != 0;
}

// Switching on writes style 1 over whatever style was there, so a richer style has to be set
// afterwards through setUnderlineStyle. Switching off removes the attribute.
void VRNAttributeRunDescriptor::setHasUnderline(bool underline)
{
    edit("hasUnderline", platform::UnderlineStyleAttributeName, QString(), [&] {
        if (underline)
            m_attributes.insert(platform::UnderlineStyleAttributeName, 1);
        else
            m_attributes.remove(platform::UnderlineStyleAttributeName);
        return true;
    });
}

int VRNAttributeRunDescriptor::underlineStyle() const
{
    return value(platform::UnderlineStyleAttributeName).toInt();
}

// Style 0 stays in the dictionary as a value; hasUnderline() reads false for it just as for a
// missing attribute.
void VRNAttributeRunDescriptor::setUnderlineStyle(int style)
{
    edit("underlineStyle", platform::UnderlineStyleAttributeName, QString(), [&] {
        m_attributes.insert(platform::UnderlineStyleAttributeName, style);
        return true;
    });
}

Color VRNAttributeRunDescriptor::color(const QString &attributeName) const
{
    return value(attributeName).value<Color>();
}

// A colour without a colour space stands for no colour and removes the attribute. The underline,
// strikethrough, foreground, background and stroke colours are all set through here; the shadow
// colour is not, as it is part of the shadow.
void VRNAttributeRunDescriptor::setColor(const QString &key, const QString &attributeName,
                                         const Color &color)
{
    edit(key, attributeName, QString(), [&] {
        if (color.colorSpace())
            m_attributes.insert(attributeName, QVariant::fromValue(color));
        else
            m_attributes.remove(attributeName);
        return true;
    });
}

Color VRNAttributeRunDescriptor::underlineColor() const
{
    return color(platform::UnderlineColorAttributeName);
}

void VRNAttributeRunDescriptor::setUnderlineColor(const Color &color)
{
    setColor("underlineColor", platform::UnderlineColorAttributeName, color);
}

bool VRNAttributeRunDescriptor::strikethrough() const
{
    return value(platform::StrikethroughStyleAttributeName).toInt() != 0;
}

// Works as setHasUnderline does: on replaces any present style with 1, off removes the attribute.
void VRNAttributeRunDescriptor::setStrikethrough(bool strikethrough)
{
    edit("strikethrough", platform::StrikethroughStyleAttributeName, QString(), [&] {
        if (strikethrough)
            m_attributes.insert(platform::StrikethroughStyleAttributeName, 1);
        else
            m_attributes.remove(platform::StrikethroughStyleAttributeName);
        return true;
    });
}

int VRNAttributeRunDescriptor::strikethroughStyle() const
{
    return value(platform::StrikethroughStyleAttributeName).toInt();
}

void VRNAttributeRunDescriptor::setStrikethroughStyle(int style)
{
    edit("strikethroughStyle", platform::StrikethroughStyleAttributeName, QString(), [&] {
        m_attributes.insert(platform::StrikethroughStyleAttributeName, style);
        return true;
    });
}

Color VRNAttributeRunDescriptor::strikethroughColor() const
{
    return color(platform::StrikethroughColorAttributeName);
}

void VRNAttributeRunDescriptor::setStrikethroughColor(const Color &color)
{
    setColor("strikethroughColor", platform::StrikethroughColorAttributeName, color);
}

// Text without a stored colour reads as black. The other colour getters hand back a default Color
// instead, so a caller can tell there that none is set, but not here.
Color VRNAttributeRunDescriptor::foregroundColor() const
{
    const Color stored = color(platform::ForegroundColorAttributeName);
    return stored.colorSpace() ? stored : Color::black();
}

void VRNAttributeRunDescriptor::setForegroundColor(const Color &color)
{
    setColor("foregroundColor", platform::ForegroundColorAttributeName, color);
}

Color VRNAttributeRunDescriptor::backgroundColor() const
{
    return color(platform::BackgroundColorAttributeName);
}

void VRNAttributeRunDescriptor::setBackgroundColor(const Color &color)
{
    setColor("backgroundColor", platform::BackgroundColorAttributeName, color);
}

// Strokes

bool VRNAttributeRunDescriptor::strokes() const
{
    return value(platform::StrokeWidthAttributeName).toDouble() != 0;
}

// Switching on writes the standard width of -3, replacing any width and type already set.
void VRNAttributeRunDescriptor::setStrokes(bool strokes)
{
    edit("strokes", platform::StrokeWidthAttributeName, QString(), [&] {
        if (strokes)
            m_attributes.insert(platform::StrokeWidthAttributeName, strokedValue);
        else
            m_attributes.remove(platform::StrokeWidthAttributeName);
        return true;
    });
}

// The stored sign is the stroke type, so the width is its size alone: -3 reads as 3.
double VRNAttributeRunDescriptor::strokeWidth() const
{
    return std::abs(value(platform::StrokeWidthAttributeName).toDouble());
}

// Keeps the present type by giving the new width its sign: with -3 stored, a width of 4 is stored
// as -4. Without a stroke there is no sign to keep and the width is dropped, so setStrokes(true)
// has to come first. The type is read before edit() takes the lock.
void VRNAttributeRunDescriptor::setStrokeWidth(double width)
{
    const int type = strokeType();
    edit("strokeWidth", platform::StrokeWidthAttributeName, VRNStrokeWidthSubAttributeName, [&] {
        if (type == 1)
            m_attributes.insert(platform::StrokeWidthAttributeName, float(width));
        else if (type == -1)
            m_attributes.insert(platform::StrokeWidthAttributeName, float(-width));
        else
            m_attributes.remove(platform::StrokeWidthAttributeName);
        return true;
    });
}

int VRNAttributeRunDescriptor::strokeType() const
{
    const double width = value(platform::StrokeWidthAttributeName).toDouble();
    return width < 0 ? -1 : width > 0 ? 1 : 0;
}

// Keeps the width and changes its sign: -3 set to type 1 becomes 3. Type 0 removes the attribute
// and with it the width, so going back to another type does not restore it. Asking for the present
// type returns early and sends no notices.
void VRNAttributeRunDescriptor::setStrokeType(int type)
{
    if (type == strokeType())
        return;
    const float width = float(strokeWidth());
    edit("strokeType", platform::StrokeWidthAttributeName, VRNStrokeTypeSubAttributeName, [&] {
        if (type == -1)
            m_attributes.insert(platform::StrokeWidthAttributeName, -width);
        else if (type == 0)
            m_attributes.remove(platform::StrokeWidthAttributeName);
        else if (type == 1)
            m_attributes.insert(platform::StrokeWidthAttributeName, width);
        return true;
    });
}

Color VRNAttributeRunDescriptor::strokeColor() const
{
    return color(platform::StrokeColorAttributeName);
}

void VRNAttributeRunDescriptor::setStrokeColor(const Color &color)
{
    setColor("strokeColor", platform::StrokeColorAttributeName, color);
}

// Shadows

std::optional<TextShadow> VRNAttributeRunDescriptor::shadow() const
{
    // A missing attribute and one that holds something other than a shadow both count as no
    // shadow.
    const QVariant stored = value(platform::ShadowAttributeName);
    if (!stored.canConvert<TextShadow>())
        return std::nullopt;
    return stored.value<TextShadow>();
}

bool VRNAttributeRunDescriptor::hasShadow() const
{
    return shadow().has_value();
}

// Switching on writes the default shadow even when one is present, so custom offsets, blur and
// colour are replaced. Switching off discards them.
void VRNAttributeRunDescriptor::setHasShadow(bool hasShadow)
{
    const TextShadow standard = defaultShadow();
    edit("hasShadow", platform::ShadowAttributeName, VRNShadowStateSubAttributeName, [&] {
        if (hasShadow)
            m_attributes.insert(platform::ShadowAttributeName, QVariant::fromValue(standard));
        else
            m_attributes.remove(platform::ShadowAttributeName);
        return true;
    });
}

// Changes one member of the stored shadow and keeps the others. The test comes before edit(), so a
// run without a shadow sends no notices; setHasShadow(true) is needed first. The shadow is read
// again under the lock, so the change applies to the value stored at that moment rather than to
// the one tested.
void VRNAttributeRunDescriptor::editShadow(const QString &key, const QString &hint,
                                           const std::function<void(TextShadow &)> &change)
{
    // Parts of a shadow that is not there are not set.
    if (!shadow())
        return;
    edit(key, platform::ShadowAttributeName, hint, [&] {
        TextShadow copy = m_attributes.value(platform::ShadowAttributeName).value<TextShadow>();
        change(copy);
        m_attributes.insert(platform::ShadowAttributeName, QVariant::fromValue(copy));
        return true;
    });
}

double VRNAttributeRunDescriptor::shadowXOffset() const
{
    const auto current = shadow();
    return current ? current->shadowOffset.width : 0;
}

void VRNAttributeRunDescriptor::setShadowXOffset(double offset)
{
    editShadow("shadowXOffset", VRNShadowOffsetSubAttributeName,
               [&](TextShadow &s) { s.shadowOffset.width = offset; });
}

// Has the opposite sign to the stored height: -2 reads as 2, and setting 5 stores -5. The x offset
// is passed through unchanged.
double VRNAttributeRunDescriptor::shadowYOffset() const
{
    const auto current = shadow();
    return current ? -current->shadowOffset.height : 0;
}

void VRNAttributeRunDescriptor::setShadowYOffset(double offset)
{
    editShadow("shadowYOffset", VRNShadowOffsetSubAttributeName,
               [&](TextShadow &s) { s.shadowOffset.height = -offset; });
}

double VRNAttributeRunDescriptor::shadowBlurRadius() const
{
    const auto current = shadow();
    return current ? current->shadowBlurRadius : 0;
}

void VRNAttributeRunDescriptor::setShadowBlurRadius(double radius)
{
    editShadow("shadowBlurRadius", VRNShadowBlurRadiusSubAttributeName,
               [&](TextShadow &s) { s.shadowBlurRadius = radius; });
}

Color VRNAttributeRunDescriptor::shadowColor() const
{
    const auto current = shadow();
    return current ? current->shadowColor : Color();
}

void VRNAttributeRunDescriptor::setShadowColor(const Color &color)
{
    // A colour without a colour space removes the whole shadow, offsets and blur included, so
    // hasShadow() then reads false.
    if (!color.colorSpace()) {
        edit("shadowColor", platform::ShadowAttributeName, VRNShadowColorSubAttributeName, [&] {
            m_attributes.remove(platform::ShadowAttributeName);
            return true;
        });
        return;
    }
    editShadow("shadowColor", VRNShadowColorSubAttributeName,
               [&](TextShadow &s) { s.shadowColor = color; });
}

// Superscript, baseline, expansion, obliqueness

bool VRNAttributeRunDescriptor::superscript() const
{
    return value(platform::SuperscriptAttributeName).toInt() > 0;
}

// Superscript and subscript cannot both be on, since one number holds them: 1 is superscript, -1
// subscript, 0 neither. Passing false writes 0 and so also ends a subscript.
void VRNAttributeRunDescriptor::setSuperscript(bool superscript)
{
    edit("superscript", platform::SuperscriptAttributeName, VRNSuperscriptStateSubAttributeName,
         [&] {
             m_attributes.insert(platform::SuperscriptAttributeName, superscript ? 1 : 0);
             return true;
         });
}

bool VRNAttributeRunDescriptor::subscript() const
{
    return value(platform::SuperscriptAttributeName).toInt() < 0;
}

// Writes the same number as setSuperscript: turning subscript on replaces 1 with -1, and turning
// it off also ends a superscript.
void VRNAttributeRunDescriptor::setSubscript(bool subscript)
{
    edit("subscript", platform::SuperscriptAttributeName, VRNSubscriptStateSubAttributeName, [&] {
        m_attributes.insert(platform::SuperscriptAttributeName, subscript ? -1 : 0);
        return true;
    });
}

double VRNAttributeRunDescriptor::baselineOffset() const
{
    return value(platform::BaselineOffsetAttributeName).toDouble();
}

// Narrowed to float like the kerning, and an offset of 0 is stored rather than removed.
void VRNAttributeRunDescriptor::setBaselineOffset(double offset)
{
    edit("baselineOffset", platform::BaselineOffsetAttributeName, QString(), [&] {
        m_attributes.insert(platform::BaselineOffsetAttributeName, float(offset));
        return true;
    });
}

// Tests for the attribute, not its value: a factor of 1 is stored as 0 and still counts as
// expanded. obliqued() differs, reading a stored 0 as false.
bool VRNAttributeRunDescriptor::expanded() const
{
    return value(platform::ExpansionAttributeName).isValid();
}

void VRNAttributeRunDescriptor::setExpanded(bool expanded)
{
    edit("expanded", platform::ExpansionAttributeName, QString(), [&] {
        if (expanded)
            m_attributes.insert(platform::ExpansionAttributeName, expandedValue);
        else
            m_attributes.remove(platform::ExpansionAttributeName);
        return true;
    });
}

// The stored number is a natural logarithm. A missing attribute counts as 0, and exp(0) gives 1,
// the normal width.
double VRNAttributeRunDescriptor::expansionFactor() const
{
    return std::exp(value(platform::ExpansionAttributeName).toDouble());
}

void VRNAttributeRunDescriptor::setExpansionFactor(double factor)
{
    // Written as a negated test so that NaN is refused along with zero and negative factors;
    // infinity is caught by the second half. A refused factor leaves the attribute as it was and
    // sends no notices. An accepted factor of 2 is stored as about 0.693.
    if (!(factor > 0) || !std::isfinite(factor))
        return; // no logarithm
    edit("expansionFactor", platform::ExpansionAttributeName, QString(), [&] {
        m_attributes.insert(platform::ExpansionAttributeName, float(std::log(factor)));
        return true;
    });
}

bool VRNAttributeRunDescriptor::obliqued() const
{
    return value(platform::ObliquenessAttributeName).toDouble() != 0;
}

void VRNAttributeRunDescriptor::setObliqued(bool obliqued)
{
    edit("obliqued", platform::ObliquenessAttributeName, QString(), [&] {
        if (obliqued)
            m_attributes.insert(platform::ObliquenessAttributeName, obliquedValue);
        else
            m_attributes.remove(platform::ObliquenessAttributeName);
        return true;
    });
}

// Turns the stored tangent into degrees; the multiplier is 180 divided by pi. A stored value of 1
// reads as 45, and a missing attribute as 0.
double VRNAttributeRunDescriptor::obliqueness() const
{
    return std::atan(value(platform::ObliquenessAttributeName).toDouble()) * 57.29577951308232;
}

// The multiplier is pi divided by 180, for radians. A tangent repeats every 180 degrees, so an
// angle beyond 90 comes back folded: 135 is stored as about -1 and reads as -45. Keep the input
// between -90 and 90 for it to read back as given.
void VRNAttributeRunDescriptor::setObliqueness(double degrees)
{
    edit("obliqueness", platform::ObliquenessAttributeName, QString(), [&] {
        m_attributes.insert(platform::ObliquenessAttributeName,
                            float(std::tan(degrees * 0.017453292519943295)));
        return true;
    });
}

// Paragraphs

std::optional<ParagraphStyle> VRNAttributeRunDescriptor::paragraphStyle() const
{
    // The getters below turn a missing style into 0 or an empty list, so a caller that must tell
    // missing from zero has to ask here.
    const QVariant stored = value(platform::ParagraphStyleAttributeName);
    if (!stored.canConvert<ParagraphStyle>())
        return std::nullopt;
    return stored.value<ParagraphStyle>();
}

void VRNAttributeRunDescriptor::setParagraphStyle(const std::optional<ParagraphStyle> &style)
{
    const bool aParagraphStyle = style.has_value();
    // This setter cannot clear the style, as nullopt is refused; removeAttributeForKey can,
    // without notices.
    PLATFORM_PARAMETER_ASSERT(aParagraphStyle);
    edit("paragraphStyle", platform::ParagraphStyleAttributeName, QString(), [&] {
        m_attributes.insert(platform::ParagraphStyleAttributeName, QVariant::fromValue(*style));
        return true;
    });
}

// The common path of the paragraph setters: copies the stored style, lets change alter its part
// and puts the copy back, so the other members survive. A run without a paragraph style is left
// alone and no notices are sent, so setParagraphStyle has to come first. The callback gets the
// style as an argument and runs under the lock.
void VRNAttributeRunDescriptor::editParagraph(const QString &key, const QString &hint,
                                              const std::function<void(ParagraphStyle &)> &change)
{
    if (!paragraphStyle())
        return;
    edit(key, platform::ParagraphStyleAttributeName, hint, [&] {
        ParagraphStyle copy =
            m_attributes.value(platform::ParagraphStyleAttributeName).value<ParagraphStyle>();
        change(copy);
        m_attributes.insert(platform::ParagraphStyleAttributeName, QVariant::fromValue(copy));
        return true;
    });
}

int VRNAttributeRunDescriptor::paragraphAlignment() const
{
    const auto style = paragraphStyle();
    return style ? int(style->alignment) : 0;
}

void VRNAttributeRunDescriptor::setParagraphAlignment(int alignment)
{
    editParagraph("paragraphAlignment", VRNAlignmentSubAttributeName, [&](ParagraphStyle &s) {
        // Clamped before the cast so that the enum stays within 0 to 4: 7 becomes 4 and -2 becomes
        // 0.
        s.alignment = platform::TextAlignment(std::clamp(alignment, 0, 4));
    });
}

double VRNAttributeRunDescriptor::firstLineHeadIndent() const
{
    const auto style = paragraphStyle();
    return style ? style->firstLineHeadIndent : 0;
}

void VRNAttributeRunDescriptor::setFirstLineHeadIndent(double indent)
{
    editParagraph("firstLineHeadIndent", VRNFirstLineHeadIndentSubAttributeName,
                  [&](ParagraphStyle &s) { s.firstLineHeadIndent = indent; });
}

double VRNAttributeRunDescriptor::headIndent() const
{
    const auto style = paragraphStyle();
    return style ? style->headIndent : 0;
}

void VRNAttributeRunDescriptor::setHeadIndent(double indent)
{
    editParagraph("headIndent", VRNHeadIndentSubAttributeName,
                  [&](ParagraphStyle &s) { s.headIndent = indent; });
}

// Shown with the opposite sign to the stored one: -20 in the style reads as 20.
double VRNAttributeRunDescriptor::tailIndent() const
{
    const auto style = paragraphStyle();
    return style ? -style->tailIndent : 0;
}

void VRNAttributeRunDescriptor::setTailIndent(double indent)
{
    // Positive input alone is stored, negated: 20 becomes -20. Zero and negative input both store
    // 0, so a positive stored indent cannot be made from here.
    editParagraph("tailIndent", VRNTailIndentSubAttributeName,
                  [&](ParagraphStyle &s) { s.tailIndent = indent > 0 ? -indent : 0; });
}

double VRNAttributeRunDescriptor::lineSpacing() const
{
    const auto style = paragraphStyle();
    return style ? style->lineSpacing : 0;
}

void VRNAttributeRunDescriptor::setLineSpacing(double spacing)
{
    editParagraph("lineSpacing", VRNLineSpacingSubAttributeName,
                  [&](ParagraphStyle &s) { s.lineSpacing = spacing; });
}

double VRNAttributeRunDescriptor::paragraphSpacingBefore() const
{
    const auto style = paragraphStyle();
    return style ? style->paragraphSpacingBefore : 0;
}

void VRNAttributeRunDescriptor::setParagraphSpacingBefore(double spacing)
{
    editParagraph("paragraphSpacingBefore", VRNParagraphSpacingBeforeSubAttributeName,
                  [&](ParagraphStyle &s) { s.paragraphSpacingBefore = spacing; });
}

double VRNAttributeRunDescriptor::paragraphSpacing() const
{
    const auto style = paragraphStyle();
    return style ? style->paragraphSpacing : 0;
}

void VRNAttributeRunDescriptor::setParagraphSpacing(double spacing)
{
    editParagraph("paragraphSpacing", VRNParagraphSpacingSubAttributeName,
                  [&](ParagraphStyle &s) { s.paragraphSpacing = spacing; });
}

int VRNAttributeRunDescriptor::lineHeightType() const
{
    const auto style = paragraphStyle();
    return style ? lineHeightTypeOf(*style) : VRNLineHeightAutomatic;
}

// Turns a type into a pair of limits, as the style has no field for it. The standard height is
// fetched before editParagraph, because font() and layoutManager() take the lock under which the
// callback runs.
void VRNAttributeRunDescriptor::setLineHeightType(int type)
{
    const double standard = defaultLineHeightForFont(font());
    editParagraph("lineHeightType", VRNLineHeightSubAttributeName, [&](ParagraphStyle &s) {
        // The present minimum is kept when there is one, else the font's height steps in. With a
        // font height of 17, exact turns 0/0 into 17/17, and at least turns 17/17 into 17/0. A
        // style of 0/20 made exact also becomes 17/17, since the maximum is not consulted.
        const double current = s.minimumLineHeight != 0 ? s.minimumLineHeight : standard;
        if (type == VRNLineHeightExact) {
            s.minimumLineHeight = s.maximumLineHeight = current;
        } else if (type == VRNLineHeightAtLeast) {
            s.minimumLineHeight = current;
            // Drops any maximum that was set: 14/20 becomes 14/0. A type other than exact or at
            // least ends in the next branch and clears both limits.
            s.maximumLineHeight = 0;
        } else {
            s.minimumLineHeight = s.maximumLineHeight = 0;
        }
    });
}

double VRNAttributeRunDescriptor::minimumLineHeight() const
{
    const auto style = paragraphStyle();
    return style ? style->minimumLineHeight : 0;
}

void VRNAttributeRunDescriptor::setMinimumLineHeight(double height)
{
    editParagraph("minimumLineHeight", VRNLineHeightSubAttributeName, [&](ParagraphStyle &s) {
        // Asked before the minimum changes, because afterwards the two limits would differ and the
        // style would no longer read as exact. So 14/14 set to 18 becomes 18/18, while 14/20 set
        // to 18 becomes 18/20.
        const bool exact = lineHeightTypeOf(s) == VRNLineHeightExact;
        s.minimumLineHeight = height;
        if (exact)
            s.maximumLineHeight = height;
    });
}

double VRNAttributeRunDescriptor::maximumLineHeight() const
{
    const auto style = paragraphStyle();
    return style ? style->maximumLineHeight : 0;
}

void VRNAttributeRunDescriptor::setMaximumLineHeight(double height)
{
    editParagraph("maximumLineHeight", VRNLineHeightSubAttributeName, [&](ParagraphStyle &s) {
        // Also asked before the change. In an at-least style the minimum gives way to a lower
        // maximum: 14/20 set to 10 becomes 10/10, which from then on reads as exact. An exact
        // 14/14 set to 20 becomes 14/20 and reads as at least.
        const bool atLeast = lineHeightTypeOf(s) == VRNLineHeightAtLeast;
        s.maximumLineHeight = height;
        if (atLeast && height < s.minimumLineHeight)
            s.minimumLineHeight = height;
    });
}

double VRNAttributeRunDescriptor::lineHeightMultiple() const
{
    const auto style = paragraphStyle();
    return style ? style->lineHeightMultiple : 0;
}

// Shares the line height hint but has no effect on lineHeightType(), which looks at the minimum
// and maximum alone.
void VRNAttributeRunDescriptor::setLineHeightMultiple(double multiple)
{
    editParagraph("lineHeightMultiple", VRNLineHeightSubAttributeName,
                  [&](ParagraphStyle &s) { s.lineHeightMultiple = multiple; });
}

int VRNAttributeRunDescriptor::baseWritingDirection() const
{
    const auto style = paragraphStyle();
    return style ? int(style->baseWritingDirection) : 0;
}

void VRNAttributeRunDescriptor::setBaseWritingDirection(int direction)
{
    editParagraph(
        "baseWritingDirection", VRNBaseWritingDirectionSubAttributeName, [&](ParagraphStyle &s) {
            // Clamped before the cast to keep the enum within -1 to 1: 5 becomes 1.
            s.baseWritingDirection = platform::WritingDirection(std::clamp(direction, -1, 1));
        });
}

QList<platform::TextTab> VRNAttributeRunDescriptor::tabStops() const
{
    const auto style = paragraphStyle();
    return style ? style->tabStops : QList<platform::TextTab>();
}

// Keeps the stops in order of location, whatever order they come in: 72, 36 is stored as 36, 72.
// The sort is stable, so stops at the same location keep the order given, and none are dropped as
// duplicates.
void VRNAttributeRunDescriptor::setTabStops(const QList<platform::TextTab> &stops)
{
    editParagraph("tabStops", VRNTabStopsSubAttributeName, [&](ParagraphStyle &s) {
        s.tabStops = stops;
        std::stable_sort(s.tabStops.begin(), s.tabStops.end(),
                         [](const platform::TextTab &a, const platform::TextTab &b) {
                             return a.location < b.location;
                         });
    });
}

// Holds no state of its own: an automatic style has no limits to edit, so the type has to be
// changed first. A run without a paragraph style reads as automatic and gives false.
bool VRNAttributeRunDescriptor::canEditLineHeight() const
{
    return lineHeightType() != VRNLineHeightAutomatic;
}

// An exact style gives false because setMinimumLineHeight moves its maximum along with the
// minimum; the maximum is a separate choice just for at least.
bool VRNAttributeRunDescriptor::canEditMaximumLineHeight() const
{
    return lineHeightType() == VRNLineHeightAtLeast;
}

namespace VRNAppKit {

// Makes a descriptor for each run the string enumerates within the range, in the order visited. A
// null string or an empty range gives an empty list. The stop flag is left unused, so the
// enumeration is not cut short.
QList<VRNAttributeRunDescriptorPtr>
attributeRunDescriptorsForRange(const platform::AttributedStringPtr &string,
                                const platform::Range &range)
{
    QList<VRNAttributeRunDescriptorPtr> descriptors;
    if (!string || range.length <= 0)
        return descriptors;
    string->enumerateAttributes(
        range, 0,
        [&](const platform::AttributeDictionary &attributes, const platform::Range &run, bool *) {
            auto descriptor = platform::create<VRNAttributeRunDescriptor>();
            // Each descriptor keeps its own attributes and shares the string, so later edits to a
            // descriptor do not show in the others. No layout manager is set here, which leaves 14
            // as the standard line height until one is given.
            descriptor->initWithAttributes(attributes, run, string);
            descriptors.append(descriptor);
        });
    return descriptors;
}

QList<VRNAttributeRunDescriptorPtr>
attributeRunDescriptorsForRanges(const platform::AttributedStringPtr &string,
                                 const QList<platform::Range> &ranges)
{
    QList<VRNAttributeRunDescriptorPtr> descriptors;
    // Results follow the order of the ranges and are neither sorted nor merged: text covered by
    // two overlapping ranges gets a descriptor from each, and empty ranges add none.
    for (const platform::Range &range : ranges)
        descriptors += attributeRunDescriptorsForRange(string, range);
    return descriptors;
}

} // namespace VRNAppKit
