/*
 * Keeps character formatting as a dictionary of text attributes and presents the entries as typed
 * properties. Colours and the shadow are linked document objects, while the dictionary holds
 * drawable copies of them, rewritten by writeColorAttribute and writeShadowAttribute when a link,
 * a decoration or a linked object changes. Attribute setters run inside changeAttribute, which
 * announces the property and brackets the edit; the colour and formatter setters raise an edit
 * flag and finish with processEditingIfAllowed. observeValueForKeyPath carries changes of linked
 * objects back into the dictionary.
 */
#include "KPLTextStyle.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"

#include "DocumentModel/KPLShadow/KPLShadow.h"

#include "AppKit/Fonts/VRNFontDescriptor.h"
#include "AppKit/Fonts/VRNFontFamiliesContainer.h"
#include "AppKit/Fonts/VRNFontFamily.h"
#include "AppKit/Fonts/VRNFontManager.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "Categories/ObjectCopying.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Text/TextAttributes.h"
#include "Text/TextShadow.h"

#include <cmath>

const QString KPLTextStyleAttributeName = QStringLiteral("KPLTextStyleAttributeName");
const QString KPLTextStyleDidChangeNotificationName =
    QStringLiteral("KPLTextStyleDidChangeNotification");
const QString KPLTextStyleFontColorLinkName = QStringLiteral("KPLTextStyleFontColor");
const QString KPLTextStyleBackgroundColorLinkName = QStringLiteral("KPLTextStyleBackgroundColor");
const QString KPLTextStyleStrikethroughColorLinkName =
    QStringLiteral("KPLTextStyleStrikethroughColor");
const QString KPLTextStyleStrokeColorLinkName = QStringLiteral("KPLTextStyleStrokeColor");
const QString KPLTextStyleUnderlineColorLinkName = QStringLiteral("KPLTextStyleUnderlineColor");
const QString KPLTextStyleShadowLinkName = QStringLiteral("KPLTextStyleShadow");
const QString KPLTextStyleNoFontException = QStringLiteral("KPLTextStyleFontException");
// The two formatter names are also the keys under which encodeWithCoder writes the formatters.
// With other values, initWithCoder would miss the formatters of existing archives and fall back on
// the defaults.
const QString KPLTextStyleFootnoteNumberFormatter =
    QStringLiteral("KPLTextStyleFootnoteNumberFormatter");
const QString KPLTextStyleChapterNumberFormatter =
    QStringLiteral("KPLTextStyleChapterNumberFormatter");

// Properties registered with a getter alone, such as textAttributes, nameOfFont and
// fontDisplayName, can be read by name but not set.
PLATFORM_DEFINE_CLASS(KPLTextStyle, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("fontPointSize"), &KPLTextStyle::fontPointSize,
                  &KPLTextStyle::setFontPointSize);
    c.addProperty(QStringLiteral("kerning"), &KPLTextStyle::kerning, &KPLTextStyle::setKerning);
    c.addProperty(QStringLiteral("hasUnderline"), &KPLTextStyle::hasUnderline,
                  &KPLTextStyle::setHasUnderline);
    c.addProperty(QStringLiteral("strikethrough"), &KPLTextStyle::strikethrough,
                  &KPLTextStyle::setStrikethrough);
    c.addProperty(QStringLiteral("strokes"), &KPLTextStyle::strokes, &KPLTextStyle::setStrokes);
    c.addProperty(QStringLiteral("strokeWidth"), &KPLTextStyle::strokeWidth,
                  &KPLTextStyle::setStrokeWidth);
    c.addProperty(QStringLiteral("expanded"), &KPLTextStyle::expanded, &KPLTextStyle::setExpanded);
    c.addProperty(QStringLiteral("expansionFactor"), &KPLTextStyle::expansionFactor,
                  &KPLTextStyle::setExpansionFactor);
    c.addProperty(QStringLiteral("obliqued"), &KPLTextStyle::obliqued, &KPLTextStyle::setObliqued);
    c.addProperty(QStringLiteral("obliqueness"), &KPLTextStyle::obliqueness,
                  &KPLTextStyle::setObliqueness);
    c.addProperty(QStringLiteral("baselineOffset"), &KPLTextStyle::baselineOffset,
                  &KPLTextStyle::setBaselineOffset);
    c.addProperty(QStringLiteral("shadowXOffset"), &KPLTextStyle::shadowXOffset,
                  &KPLTextStyle::setShadowXOffset);
    c.addProperty(QStringLiteral("shadowYOffset"), &KPLTextStyle::shadowYOffset,
                  &KPLTextStyle::setShadowYOffset);
    c.addProperty(QStringLiteral("shadowBlurRadius"), &KPLTextStyle::shadowBlurRadius,
                  &KPLTextStyle::setShadowBlurRadius);
    c.addProperty(QStringLiteral("textAttributes"), &KPLTextStyle::textAttributes);
    // textAttributes is computed from attributes and has no setter that could announce it, so its
    // observers depend on this link.
    c.addKeyPathsAffecting(QStringLiteral("textAttributes"), {QStringLiteral("attributes")});
    // What inspectors set through property commands.
    c.addProperty(QStringLiteral("font"),
                  platform::PropertyAccessor{
                      [](const platform::Object &object) {
                          // A style without a usable font gives an invalid variant, not a default
                          // font.
                          const auto font = static_cast<const KPLTextStyle &>(object).font();
                          return font ? QVariant::fromValue(*font) : QVariant();
                      },
                      [](platform::Object &object, const QVariant &value) {
                          // A value that isn't a font is ignored. A font value that is invalid
                          // gets past this test and makes setFont raise.
                          if (value.canConvert<platform::Font>())
                              static_cast<KPLTextStyle &>(object).setFont(
                                  value.value<platform::Font>());
                      }});
    c.addProperty(QStringLiteral("fontDescriptor"), &KPLTextStyle::fontDescriptor,
                  &KPLTextStyle::setFontDescriptor);
    c.addProperty(QStringLiteral("nameOfFont"), &KPLTextStyle::nameOfFont);
    c.addProperty(QStringLiteral("fontDisplayName"), &KPLTextStyle::fontDisplayName);
    // All five are read from the single font attribute, so a change of the attributes may change
    // each of them.
    for (const char *key :
         {"font", "fontDescriptor", "nameOfFont", "fontDisplayName", "fontPointSize"})
        c.addKeyPathsAffecting(QString::fromLatin1(key), {QStringLiteral("attributes")});
    c.addProperty(QStringLiteral("underlineStyle"), &KPLTextStyle::underlineStyle,
                  &KPLTextStyle::setUnderlineStyle);
    c.addProperty(QStringLiteral("strikethroughStyle"), &KPLTextStyle::strikethroughStyle,
                  &KPLTextStyle::setStrikethroughStyle);
    c.addProperty(QStringLiteral("strokeType"), &KPLTextStyle::strokeType,
                  &KPLTextStyle::setStrokeType);
    c.addProperty(QStringLiteral("subscript"), &KPLTextStyle::subscript,
                  &KPLTextStyle::setSubscript);
    c.addProperty(QStringLiteral("superscript"), &KPLTextStyle::superscript,
                  &KPLTextStyle::setSuperscript);
    c.addProperty(QStringLiteral("hasShadow"), &KPLTextStyle::hasShadow,
                  &KPLTextStyle::setHasShadow);
    c.addProperty(QStringLiteral("shadowStyle"), &KPLTextStyle::shadowStyle,
                  &KPLTextStyle::setShadowStyle);
    c.addProperty(QStringLiteral("shadowColor"), &KPLTextStyle::shadowColor,
                  &KPLTextStyle::setShadowColor);
    // The colour types in order: foreground, background, strikethrough,
    // stroke, underline.
    const QStringList colourKeys =
        QStringLiteral("foregroundColor backgroundColor strikethroughColor "
                       "strokeColor underlineColor")
            .split(QLatin1Char(' '));
    // The loop index is the colour type, so the order of colourKeys has to agree with
    // colorAttribute and colorLinkKey. Type 4, for example, joins underlineColor to the underline
    // colour attribute and the underline link.
    for (int type = 0; type < KPLTextStyle::ColorTypeCount; ++type) {
        const QString key = colourKeys.at(type);
        c.addProperty(
            key, platform::PropertyAccessor{
                     [type](const platform::Object &object) {
                         // The lambdas outlive the loop, so type and key are captured by value.
                         return platform::toVariant(
                             static_cast<const KPLTextStyle &>(object).colorForType(type));
                     },
                     [type, key](platform::Object &object, const QVariant &value) {
                         auto &style = static_cast<KPLTextStyle &>(object);
                         // setColorForType doesn't announce a property name itself, so the
                         // accessor does it around the call. A variant that yields no colour
                         // clears the colour of this type.
                         style.willChangeValueForKey(key);
                         style.setColorForType(platform::objectFromVariant<KPLColor>(value), type);
                         style.didChangeValueForKey(key);
                     }});
    }
})
PLATFORM_DEFINE_CLASS(KPLTextStyleRepresentation, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLTextStyleManager, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Made on first use: the attribute names are globals of another library.
const QString &colorAttribute(int type)
{
    // An array at namespace scope could be filled before those globals are constructed and would
    // then hold empty names. The index isn't checked, so callers must keep it from 0 to
    // ColorTypeCount - 1.
    static const QString names[KPLTextStyle::ColorTypeCount] = {
        platform::ForegroundColorAttributeName, platform::BackgroundColorAttributeName,
        platform::StrikethroughColorAttributeName, platform::StrokeColorAttributeName,
        platform::UnderlineColorAttributeName};
    return names[type];
}

// Link key of a colour type, in the same order as colorAttribute. The index isn't checked here
// either; keyForColorType is the variant that accepts a type out of range.
const QString &colorLinkKey(int type)
{
    static const QString keys[KPLTextStyle::ColorTypeCount] = {
        KPLTextStyleFontColorLinkName, KPLTextStyleBackgroundColorLinkName,
        KPLTextStyleStrikethroughColorLinkName, KPLTextStyleStrokeColorLinkName,
        KPLTextStyleUnderlineColorLinkName};
    return keys[type];
}

constexpr int NotFound = -1; // no colour type

} // namespace

// This list decides what counts as text formatting. textAttributes filters by it,
// removeAllTextStyleAttributes strips by it and textStyleWithAttributesFromDictionary picks by it,
// so a name missing here is passed over by all three.
const QStringList &KPLTextStyle::supportedTextAttributeNames()
{
    static const QStringList names = {platform::BackgroundColorAttributeName,
                                      platform::FontAttributeName,
                                      platform::ForegroundColorAttributeName,
                                      platform::LigatureAttributeName,
                                      platform::SuperscriptAttributeName,
                                      platform::UnderlineStyleAttributeName,
                                      platform::StrokeWidthAttributeName,
                                      platform::StrokeColorAttributeName,
                                      platform::UnderlineColorAttributeName,
                                      platform::StrikethroughStyleAttributeName,
                                      platform::StrikethroughColorAttributeName,
                                      platform::ShadowAttributeName,
                                      platform::ObliquenessAttributeName,
                                      platform::ExpansionAttributeName,
                                      platform::KernAttributeName,
                                      platform::BaselineOffsetAttributeName};
    return names;
}

// Edits the caller's map in place. Keys outside the list stay, among them the style representation
// under KPLTextStyleAttributeName.
void KPLTextStyle::removeAllTextStyleAttributes(QVariantMap &attributes)
{
    for (const QString &name : supportedTextAttributeNames())
        attributes.remove(name);
}

QVariantMap KPLTextStyle::textAttributes() const
{
    QVariantMap result;
    // Held in a local so that constFind and cend refer to the same map. Names without an entry are
    // left out of the result instead of being added with an invalid value.
    const QVariantMap all = attributes();
    for (const QString &name : supportedTextAttributeNames()) {
        const auto it = all.constFind(name);
        if (it != all.cend())
            result.insert(name, it.value());
    }
    return result;
}

void KPLTextStyle::makeDefaultNumberFormatters()
{
    // Clearing first means that exactly the two default formatters remain, whatever the map held
    // before. initWithCoder relies on this before it puts archived formatters over them.
    m_numberFormatters.clear();
    m_numberFormatters.insert(KPLTextStyleFootnoteNumberFormatter,
                              VRNNaturalNumberFormatter::naturalNumberFormatter());
    m_numberFormatters.insert(KPLTextStyleChapterNumberFormatter,
                              VRNNaturalNumberFormatter::naturalNumberFormatterWithSeparator(
                                  QStringLiteral("."), QStringLiteral(""), QStringLiteral(".")));
}

void KPLTextStyle::initForDocument(const KPLObjectPtr &document)
{
    // The base class comes first because the links, the name and the attributes below are all
    // stored through it. The managers looked up afterwards may be missing, in which case their
    // links are left unset.
    KPLGenericStyle::initForDocument(document);
    makeDefaultNumberFormatters();
    m_headlineLevel = 0;
    const auto colors = KPLColorManagerForDocument(document);
    if (colors) {
        // Type 1, the background, is left out, so a new style gets no background link here. The
        // other four each take the colour manager's current colour, which is how one colour object
        // can come to serve several types.
        for (int type : {0, 2, 3, 4}) {
            if (auto color =
                    platform::cachedPointerCast<KPLColor>(colors->currentStyleForLinkOperation()))
                linkObject(color, colorLinkKey(type));
        }
    }
    KPLGenericStyleManagerPtr shadows =
        KPLStyleManagerOfDocument(document, QStringLiteral("shadowStyleManager"));
    // A document without its own shadow manager uses the default one. The class is looked up by
    // name and may not be registered, so shadows can still be null afterwards.
    if (!shadows) {
        if (const platform::Class *cls = platform::Class::named("KPLShadowStyleManager"))
            shadows = KPLGenericStyleManager::defaultStyleManagerOfClass(*cls);
    }
    if (shadows) {
        // This chooses the shadow without switching it on: hasShadow() goes by the shadow
        // attribute, which isn't written here.
        if (KPLGenericStylePtr shadow = shadows->currentStyleForLinkOperation())
            linkObject(shadow, KPLTextStyleShadowLinkName);
    }
    setName(localized(QStringLiteral("DefaultTextStyleName"), QStringLiteral("KPLStyle")));
    // The exact PostScript name is tried first, then a match by family. If neither gives a valid
    // font, no font attribute is set here; without one, fontPointSize() reads 0.
    std::optional<platform::Font> font =
        platform::Font::withPostScriptName(QStringLiteral("Helvetica"), 12);
    if (!font)
        font = platform::Font::matchingFamily(QStringLiteral("Helvetica"), 12);
    if (font && font->isValid())
        setAttribute(platform::FontAttributeName, QVariant::fromValue(*font));
    // The text colour needs no decoration to be switched on, so its attribute is written at once.
    // The linked strikethrough, stroke and underline colours wait until their decoration is turned
    // on.
    if (const KPLColorPtr foreground = colorForType(0))
        setAttribute(platform::ForegroundColorAttributeName,
                     QVariant::fromValue(foreground->colorValue().drawingColor()));
}

// Starts from a copy of the style that the dictionary refers to, or from a new style if there is
// none, and lays the supported attributes over it. Plain colour values are then turned into links
// to document colours. Working on a copy leaves the referenced style as it was.
std::shared_ptr<KPLTextStyle>
KPLTextStyle::textStyleWithAttributesFromDictionary(const QVariantMap &attributes,
                                                    const KPLObjectPtr &document)
{
    std::shared_ptr<KPLTextStyle> style;
    if (auto representation = platform::objectFromVariant<KPLGenericStyleRepresentation>(
            attributes.value(KPLTextStyleAttributeName))) {
        if (auto existing = platform::cachedPointerCast<KPLTextStyle>(representation->style()))
            style = platform::cachedPointerCast<KPLTextStyle>(
                QORFoundation::copyWithZone(existing, nullptr, 6));
    }
    if (!style)
        style = createForDocument<KPLTextStyle>(document);
    QVariantMap supported;
    for (const QString &name : supportedTextAttributeNames()) {
        // Absent names are skipped, so they can't overwrite values of the copied style with
        // invalid ones.
        if (attributes.contains(name))
            supported.insert(name, attributes.value(name));
    }
    style->addAttributesFromDictionary(supported);
    const auto colors = KPLColorManagerForDocument(document);
    // The manager is dereferenced below, so here it is required, whereas initForDocument can do
    // without one.
    PLATFORM_ASSERT(colors != nullptr, QStringLiteral("Color Manager Not Found!"));
    for (int type = 0; type < ColorTypeCount; ++type) {
        // Read from the style and not from the dictionary, so colours that came with the copied
        // style are linked again as well.
        const QVariant value = style->attribute(colorAttribute(type));
        if (!value.canConvert<platform::Color>())
            continue;
        const platform::Color color = value.value<platform::Color>();
        if (!color.isValid())
            continue;
        // A matching document colour is preferred to a new one, so the style is tied to the colour
        // the document already has. A new one is made only when the search finds nothing.
        KPLColorPtr documentColor = colors->findColorWithNSColor(color);
        if (!documentColor)
            documentColor = KPLColor::createColorWithNSColor(color, document);
        // Replaces the old link and writes the attribute again from the document colour. For
        // strikethrough, stroke and underline the attribute is rewritten only while the decoration
        // is on.
        style->setColorForType(documentColor, type);
    }
    // Set at the end, so it holds whatever type the starting style had.
    style->setStyleType(0);
    return style;
}

// ---- Font

std::optional<platform::Font> KPLTextStyle::font() const
{
    const QVariant value = attribute(platform::FontAttributeName);
    // Two cases end up as an empty result: no font stored under the name, and a stored font that
    // is invalid. Callers therefore need to test only the optional.
    if (!value.canConvert<platform::Font>())
        return std::nullopt;
    const platform::Font font = value.value<platform::Font>();
    return font.isValid() ? std::optional(font) : std::nullopt;
}

void KPLTextStyle::setFont(const platform::Font &font)
{
    // Checked before changeAttribute, so an invalid font raises without an edit having been
    // opened.
    if (!font.isValid())
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    changeAttribute(QStringLiteral("font"), [&] {
        setStyleAttribute(platform::FontAttributeName, QVariant::fromValue(font));
    });
}

double KPLTextStyle::fontPointSize() const
{
    const auto font = this->font();
    return font ? font->pointSize() : 0;
}

void KPLTextStyle::setFontPointSize(double size)
{
    const auto font = this->font();
    // Without a font there is nothing to resize and the call does nothing. The same holds when
    // withSize gives no font for the requested size.
    if (!font)
        return;
    if (const auto resized = font->withSize(size))
        setFont(*resized);
}

QString KPLTextStyle::nameOfFont() const
{
    const auto font = this->font();
    return font ? font->postScriptName() : QString();
}

void KPLTextStyle::setFontWithName(const QString &name)
{
    // Keeps the current size: a style at 18 points gets the new font at 18. Without a font
    // fontPointSize() gives 0, and 12 is used instead.
    const double size = fontPointSize();
    setFontWithName(name, size > 0 ? size : 12);
}

void KPLTextStyle::setFontWithName(const QString &name, double size)
{
    // Only a null name is an argument error. An empty name goes on to the lookup, and a name
    // without a valid font raises KPLTextStyleNoFontException with the name in its message.
    if (name.isNull())
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    const auto font = platform::Font::withPostScriptName(name, size);
    if (!font || !font->isValid())
        platform::raise(KPLTextStyleNoFontException,
                        QStringLiteral("Font exception: the font %1 doesn't exist").arg(name));
    setFont(*font);
}

// Finds the descriptor by position: the PostScript name gives the index of the family and of the
// face, and these lead to the descriptor. The result is null without a font, without a container
// or when no family holds the name.
VRNFontDescriptorPtr KPLTextStyle::fontDescriptor() const
{
    const auto font = this->font();
    const VRNFontFamiliesContainerPtr families =
        font ? VRNFontManager::sharedFontManager()->fontFamiliesContainer() : nullptr;
    if (!families)
        return nullptr;
    // Preset to NotFound, so a lookup that writes nothing reads as a miss.
    qint64 family = platform::Range::NotFound;
    qint64 face = platform::Range::NotFound;
    families->indexOfFontFamily(&family, &face, font->postScriptName());
    if (family == platform::Range::NotFound)
        return nullptr;
    const VRNFontFamilyPtr found = families->fontFamilyAtIndex(family);
    return found ? found->fontDescriptorAtIndex(face) : nullptr;
}

void KPLTextStyle::setFontDescriptor(const VRNFontDescriptorPtr &descriptor)
{
    // The descriptor supplies the typeface and the style keeps its size. Without a font the size
    // is 0 and the call does nothing, unlike setFontWithName, which falls back on 12 points.
    const double size = fontPointSize();
    if (!descriptor || size <= 0)
        return;
    if (const auto font = descriptor->fontOfSize(size)) {
        // Writes the attribute directly instead of calling setFont, so that the change is
        // announced as fontDescriptor and not as font.
        changeAttribute(QStringLiteral("fontDescriptor"), [&] {
            setStyleAttribute(platform::FontAttributeName, QVariant::fromValue(*font));
        });
    }
}

QString KPLTextStyle::fontDisplayName() const
{
    const auto font = this->font();
    if (!font)
        return QString();
    const QString face = font->styleName();
    // Plain faces are left unnamed: Helvetica with the face Regular gives "Helvetica", with the
    // face Bold "Helvetica Bold". The comparison is exact, so "regular" in lower case would be
    // shown.
    if (face.isEmpty() || face == QLatin1String("Regular") || face == QLatin1String("Roman"))
        return font->familyName();
    return font->familyName() + QLatin1Char(' ') + face;
}

QString KPLTextStyle::styleNameForTextStyle(const KPLTextStyle &style)
{
    const VRNUnitType unit = VRNMeasurementUnitSource::unitForAppUnitType(VRNAppFontUnit);
    // fontPointSize() is in points and is converted to the unit the application shows font sizes
    // in. With points as that unit, 12-point Helvetica gives "Helvetica 12.0" followed by the
    // unit's short name.
    const double size = VRNConvertFloatUnit(VRNUnitPointType, unit, style.fontPointSize());
    // The three values go into one arg call, so a percent sign with a digit in a font name isn't
    // taken for a placeholder.
    return QStringLiteral("%1 %2%3").arg(style.fontDisplayName(), QString::number(size, 'f', 1),
                                         VRNUnitShortcutName(unit));
}

// ---- Decorations

void KPLTextStyle::changeAttribute(const QString &property, const std::function<void()> &change)
{
    // The edit lies inside the announcement, so endEditing has run by the time observers hear of
    // the new value. Both notifications must use the same key. The change runs before this method
    // returns, which lets callers capture their locals by reference.
    willChangeValueForKey(property);
    beginEditing();
    change();
    endEditing();
    didChangeValueForKey(property);
}

double KPLTextStyle::kerning() const
{
    // A missing attribute converts to 0, so a style without kerning and one with kerning 0 read
    // alike.
    return attribute(platform::KernAttributeName).toDouble();
}

void KPLTextStyle::setKerning(double kerning)
{
    if (kerning == this->kerning())
        return;
    changeAttribute(QStringLiteral("kerning"), [&] {
        // The neutral value is stored as no attribute at all. A style whose kerning was set and
        // reset then has the same attributes as one never touched, which matters when styles are
        // matched by their attributes.
        if (kerning == 0)
            removeStyleAttribute(platform::KernAttributeName);
        else
            setStyleAttribute(platform::KernAttributeName, kerning);
    });
}

qint64 KPLTextStyle::underlineStyle() const
{
    return attribute(platform::UnderlineStyleAttributeName).toLongLong();
}

void KPLTextStyle::setHasUnderline(bool on)
{
    if (on == hasUnderline())
        return;
    changeAttribute(QStringLiteral("hasUnderline"), [&] {
        if (on) {
            // The order matters: writeColorAttribute(4) writes only while hasUnderline() is true,
            // so the underline style has to be in place before the colour.
            setStyleAttribute(platform::UnderlineStyleAttributeName, 1);
            writeColorAttribute(4);
        } else {
            // Only the attributes go. The linked underline colour stays, and switching the
            // underline on again brings it back.
            removeStyleAttribute(platform::UnderlineStyleAttributeName);
            removeStyleAttribute(platform::UnderlineColorAttributeName);
        }
    });
}

void KPLTextStyle::setUnderlineStyle(qint64 style)
{
    changeAttribute(QStringLiteral("underlineStyle"),
                    [&] { setStyleAttribute(platform::UnderlineStyleAttributeName, style); });
}

qint64 KPLTextStyle::strikethroughStyle() const
{
    return attribute(platform::StrikethroughStyleAttributeName).toLongLong();
}

void KPLTextStyle::setStrikethrough(bool on)
{
    if (on == strikethrough())
        return;
    changeAttribute(QStringLiteral("strikethrough"), [&] {
        if (on) {
            // Type 2 is the strikethrough colour, and it is written only once the strikethrough
            // itself is stored.
            setStyleAttribute(platform::StrikethroughStyleAttributeName, 1);
            writeColorAttribute(2);
        } else {
            removeStyleAttribute(platform::StrikethroughStyleAttributeName);
            removeStyleAttribute(platform::StrikethroughColorAttributeName);
        }
    });
}

void KPLTextStyle::setStrikethroughStyle(qint64 style)
{
    changeAttribute(QStringLiteral("strikethroughStyle"),
                    [&] { setStyleAttribute(platform::StrikethroughStyleAttributeName, style); });
}

// One signed number carries two properties: its size is the stroke width and its sign the stroke
// type. A stored -3 reads as width 3 and type -1; a missing attribute reads as 0 for both.
double KPLTextStyle::storedStrokeWidth() const
{
    return attribute(platform::StrokeWidthAttributeName).toDouble();
}

double KPLTextStyle::strokeWidth() const
{
    return std::fabs(storedStrokeWidth());
}

int KPLTextStyle::strokeType() const
{
    const double stored = storedStrokeWidth();
    return stored < 0 ? -1 : (stored > 0 ? 1 : 0);
}

void KPLTextStyle::setStrokes(bool on)
{
    if (on == strokes())
        return;
    changeAttribute(QStringLiteral("strokeWidth"), [&] {
        if (on) {
            // Strokes start with width 3 and type -1. The value is stored before the colour
            // because writeColorAttribute(3) asks strokes() first.
            setStyleAttribute(platform::StrokeWidthAttributeName, -3.0);
            writeColorAttribute(3);
        } else {
            removeStyleAttribute(platform::StrokeWidthAttributeName);
            removeStyleAttribute(platform::StrokeColorAttributeName);
        }
    });
}

void KPLTextStyle::setStrokeWidth(double width)
{
    if (width == strokeWidth())
        return;
    // The sign already stored is kept and only the size changes: type -1 with width 5 stores -5. A
    // style whose strokes are off has type 0 and doesn't keep the width, so turn strokes on first.
    const int type = strokeType();
    changeAttribute(QStringLiteral("strokeWidth"), [&] {
        if (type == 0)
            removeStyleAttribute(platform::StrokeWidthAttributeName);
        else
            setStyleAttribute(platform::StrokeWidthAttributeName, type * std::fabs(width));
    });
}

void KPLTextStyle::setStrokeType(int type)
{
    // Values other than -1, 0 and 1 are ignored, since the type is used as the sign below.
    if (type == strokeType() || (type != -1 && type != 0 && type != 1))
        return;
    // A stroke that is on keeps its width when the sign flips: 3 with type 1 becomes -3 with type
    // -1. Type 0 removes the attribute, and the width is lost with it.
    const double width = strokeWidth();
    changeAttribute(QStringLiteral("strokeWidth"), [&] {
        if (type == 0)
            removeStyleAttribute(platform::StrokeWidthAttributeName);
        else
            setStyleAttribute(platform::StrokeWidthAttributeName, type * width);
    });
}

bool KPLTextStyle::subscript() const
{
    // Subscript and superscript share one attribute, negative for the first and positive for the
    // second, so a style can't have both.
    return attribute(platform::SuperscriptAttributeName).toInt() < 0;
}

bool KPLTextStyle::superscript() const
{
    return attribute(platform::SuperscriptAttributeName).toInt() > 0;
}

void KPLTextStyle::setSubscript(bool on)
{
    // Besides saving work, this protects the other setting: switching subscript off on a
    // superscript style ends here, and the shared attribute isn't removed.
    if (on == subscript())
        return;
    changeAttribute(QStringLiteral("subscript"), [&] {
        if (on)
            setStyleAttribute(platform::SuperscriptAttributeName, -1);
        else
            removeStyleAttribute(platform::SuperscriptAttributeName);
    });
}

void KPLTextStyle::setSuperscript(bool on)
{
    if (on == superscript())
        return;
    changeAttribute(QStringLiteral("superscript"), [&] {
        // Overwrites a subscript, turning -1 into 1, so there is no need to switch it off first.
        if (on)
            setStyleAttribute(platform::SuperscriptAttributeName, 1);
        else
            removeStyleAttribute(platform::SuperscriptAttributeName);
    });
}

double KPLTextStyle::baselineOffset() const
{
    return attribute(platform::BaselineOffsetAttributeName).toDouble();
}

void KPLTextStyle::setBaselineOffset(double offset)
{
    if (offset == baselineOffset())
        return;
    changeAttribute(QStringLiteral("baselineOffset"), [&] {
        // The offset is cut to float precision before it is stored: 0.5 stays as it is, while 0.1
        // reads back as about 0.1000000015. An offset of 0 removes the attribute.
        if (offset == 0)
            removeStyleAttribute(platform::BaselineOffsetAttributeName);
        else
            setStyleAttribute(platform::BaselineOffsetAttributeName, double(float(offset)));
    });
}

// The attribute holds the natural logarithm of the stretch factor, so 0, or no attribute, means
// normal width.
double KPLTextStyle::storedExpansion() const
{
    return attribute(platform::ExpansionAttributeName).toDouble();
}

void KPLTextStyle::setExpanded(bool on)
{
    if (on == expanded())
        return;
    // Uses the factor setter for both directions: 1.5 for expanded text, and 1.0, which removes
    // the attribute. The change is therefore announced as expansionFactor.
    setExpansionFactor(on ? 1.5 : 1.0);
}

double KPLTextStyle::expansionFactor() const
{
    const double stored = storedExpansion();
    // Undoes the logarithm: a stored value of about 0.405 gives a factor of 1.5.
    return stored == 0 ? 1.0 : std::exp(stored);
}

void KPLTextStyle::setExpansionFactor(double factor)
{
    // Zero and negative factors have no logarithm and are ignored.
    if (factor == expansionFactor() || factor <= 0)
        return;
    changeAttribute(QStringLiteral("expansionFactor"), [&] {
        // The logarithm of 1 is 0, the same as no expansion, so the attribute is removed instead
        // of storing 0.
        if (factor == 1)
            removeStyleAttribute(platform::ExpansionAttributeName);
        else
            setStyleAttribute(platform::ExpansionAttributeName, std::log(factor));
    });
}

// The attribute holds the slant as a slope, the tangent of the angle, while the public property is
// in degrees.
double KPLTextStyle::storedObliqueness() const
{
    return attribute(platform::ObliquenessAttributeName).toDouble();
}

void KPLTextStyle::setObliqued(bool on)
{
    if (on == obliqued())
        return;
    // Fifteen degrees are stored as tan(15°), about 0.268. Zero removes the attribute.
    setObliqueness(on ? 15.0 : 0.0);
}

double KPLTextStyle::obliqueness() const
{
    const double stored = storedObliqueness();
    // Turns the slope back into degrees: 0.268 gives about 15.
    return stored == 0 ? 0.0 : std::atan(stored) * 180.0 / M_PI;
}

void KPLTextStyle::setObliqueness(double degrees)
{
    // Going through tangent and arc tangent can change the last digits, so an angle that was set
    // before may not compare exactly equal. The small tolerance treats it as unchanged.
    if (std::fabs(degrees - obliqueness()) < 1e-12)
        return;
    changeAttribute(QStringLiteral("obliqueness"), [&] {
        if (degrees == 0)
            removeStyleAttribute(platform::ObliquenessAttributeName);
        else
            setStyleAttribute(platform::ObliquenessAttributeName, std::tan(degrees * M_PI / 180.0));
    });
}

void KPLTextStyle::setShadowStyle(const KPLGenericStylePtr &style)
{
    if (!style)
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    // Choosing another shadow doesn't switch the shadow on. The attribute is rewritten only if one
    // is already shown, and after the link is set, because writeShadowAttribute reads the link.
    changeAttribute(QStringLiteral("shadowStyle"), [&] {
        setSubStyle(style, KPLTextStyleShadowLinkName);
        if (hasShadow())
            writeShadowAttribute();
    });
}

bool KPLTextStyle::hasShadow() const
{
    // Goes by the attribute and not by the link: a style may be linked to a shadow that isn't
    // shown.
    return attribute(platform::ShadowAttributeName).isValid();
}

// Copies the values of the linked shadow into the attribute. The attribute is a snapshot, so this
// has to run again after each change of the link or of the shadow. Without a linked KPLShadow it
// does nothing.
void KPLTextStyle::writeShadowAttribute()
{
    const KPLShadow *shadow = linkedShadow();
    if (!shadow)
        return;
    platform::TextShadow value;
    value.shadowOffset = {shadow->shadowOffsetX(), shadow->shadowOffsetY()};
    value.shadowBlurRadius = shadow->blurRadius();
    // A shadow without a colour leaves the default colour of TextShadow in place.
    if (const KPLColorPtr color = shadow->color())
        value.shadowColor = color->colorValue().drawingColor();
    setStyleAttribute(platform::ShadowAttributeName, QVariant::fromValue(value));
}

KPLShadow *KPLTextStyle::linkedShadow() const
{
    // The link is typed as a generic style, so a link to another kind of style gives null, as does
    // no link. The pointer carries no ownership; the link keeps the shadow alive.
    return platform::cachedCast<KPLShadow>(shadowStyle().get());
}

// Common path of the shadow setters. The change is made on the linked shadow object itself, not on
// a copy, so whatever else is linked to that shadow is affected too. Without a linked shadow the
// call does nothing.
void KPLTextStyle::changeShadow(const QString &property,
                                const std::function<void(KPLShadow &)> &change)
{
    // Holding the shared pointer keeps the shadow alive while the change runs, even if the link is
    // replaced meanwhile.
    const KPLGenericStylePtr style = shadowStyle();
    auto *shadow = platform::cachedCast<KPLShadow>(style.get());
    if (!shadow)
        return;
    changeAttribute(property, [&] {
        change(*shadow);
        // While the shadow is switched off, the new value stays in the linked object and reaches
        // the attribute when the shadow is switched on.
        if (hasShadow())
            writeShadowAttribute();
    });
}

// The shadow getters read the linked object and not the attribute, so they give its values even
// while the shadow is switched off. Without a linked shadow the numbers read 0.
double KPLTextStyle::shadowXOffset() const
{
    const KPLShadow *shadow = linkedShadow();
    return shadow ? shadow->shadowOffsetX() : 0;
}

void KPLTextStyle::setShadowXOffset(double offset)
{
    changeShadow(QStringLiteral("shadowXOffset"),
                 [&](KPLShadow &s) { s.setShadowOffsetX(offset); });
}

double KPLTextStyle::shadowYOffset() const
{
    const KPLShadow *shadow = linkedShadow();
    return shadow ? shadow->shadowOffsetY() : 0;
}

void KPLTextStyle::setShadowYOffset(double offset)
{
    changeShadow(QStringLiteral("shadowYOffset"),
                 [&](KPLShadow &s) { s.setShadowOffsetY(offset); });
}

double KPLTextStyle::shadowBlurRadius() const
{
    const KPLShadow *shadow = linkedShadow();
    return shadow ? shadow->blurRadius() : 0;
}

void KPLTextStyle::setShadowBlurRadius(double radius)
{
    changeShadow(QStringLiteral("shadowBlurRadius"),
                 [&](KPLShadow &s) { s.setBlurRadius(radius); });
}

KPLColorPtr KPLTextStyle::shadowColor() const
{
    const KPLShadow *shadow = linkedShadow();
    return shadow ? shadow->color() : nullptr;
}

void KPLTextStyle::setShadowColor(const KPLColorPtr &color)
{
    changeShadow(QStringLiteral("shadowColor"), [&](KPLShadow &s) { s.setColor(color); });
}

void KPLTextStyle::setHasShadow(bool on)
{
    if (on == hasShadow())
        return;
    changeAttribute(QStringLiteral("hasShadow"), [&] {
        if (!on) {
            // Removes the attribute and keeps the link, so switching on again shows the same
            // shadow.
            removeStyleAttribute(platform::ShadowAttributeName);
            // Leaves only the lambda; changeAttribute still ends the edit and announces the
            // change.
            return;
        }
        // writeShadowAttribute needs a linked shadow, so a missing link is filled first, from the
        // document's manager or else from the default one. An existing link is kept.
        if (!shadowStyle()) {
            KPLGenericStyleManagerPtr manager =
                KPLStyleManagerOfDocument(documentModel(), QStringLiteral("shadowStyleManager"));
            if (!manager)
                manager = KPLDefaultStyleManager<KPLShadowStyleManager>();
            PLATFORM_ASSERT(manager != nullptr, QStringLiteral("Style Manager Not Found!"));
            setSubStyle(manager->currentStyleForLinkOperation(), KPLTextStyleShadowLinkName);
        }
        writeShadowAttribute();
    });
}

// ---- Colours

QString KPLTextStyle::keyForColorType(int type)
{
    // Range check in front of colorLinkKey; a type out of range gives a null string.
    return type >= 0 && type < ColorTypeCount ? colorLinkKey(type) : QString();
}

int KPLTextStyle::colorTypeForKey(const QString &key)
{
    for (int type = 0; type < ColorTypeCount; ++type) {
        if (colorLinkKey(type) == key)
            return type;
    }
    // The result can be passed on unchecked: colorForType answers null for it and setColorForType
    // ignores it.
    return NotFound;
}

int KPLTextStyle::colorTypeForAttributeName(const QString &name)
{
    for (int type = 0; type < ColorTypeCount; ++type) {
        if (colorAttribute(type) == name)
            return type;
    }
    return NotFound;
}

KPLColorPtr KPLTextStyle::colorForType(int type) const
{
    // Null has several meanings here: a type out of range, no linked colour, or a linked object
    // that isn't a KPLColor.
    if (type < 0 || type >= ColorTypeCount)
        return nullptr;
    return platform::cachedPointerCast<KPLColor>(linkedObjectForKey(colorLinkKey(type)));
}

// Brings the attribute of one colour type in line with its link. Text and background colours are
// written at any time, the others only while their decoration is on, so a colour can be linked
// without showing up in the attributes. Code that switches a decoration on must store the
// decoration before calling this.
void KPLTextStyle::writeColorAttribute(int type)
{
    const KPLColorPtr color = colorForType(type);
    bool write = false;
    switch (type) {
    case 0:
        write = true;
        break;
    case 1:
        // No background colour: no background attribute.
        write = true;
        break;
    case 2:
        write = strikethrough();
        break;
    case 3:
        write = strokes();
        break;
    case 4:
        write = hasUnderline();
        break;
    default:
        return;
    }
    // A decoration that is off leaves the attribute alone; removing it is the job of
    // setHasUnderline, setStrikethrough and setStrokes.
    if (!write)
        return;
    // A written type without a linked colour loses its attribute, so no stale colour stays behind.
    if (color)
        setStyleAttribute(colorAttribute(type),
                          QVariant::fromValue(color->colorValue().drawingColor()));
    else
        removeStyleAttribute(colorAttribute(type));
}

// Replaces the link first and the attribute second, since writeColorAttribute reads the colour
// through the link. A null colour just removes the link. Property observers aren't told here; the
// registered accessors announce the name.
void KPLTextStyle::setColorForType(const KPLColorPtr &color, int type)
{
    if (type < 0 || type >= ColorTypeCount)
        return;
    addEditFlag(2, staticClass());
    const QString &key = colorLinkKey(type);
    // The old colour is unlinked before the new one takes its key.
    if (linkedObjectForKey(key))
        unlinkObjectForKey(key);
    if (color)
        linkObject(color, key);
    writeColorAttribute(type);
    processEditingIfAllowed();
}

// ---- Number formatters

namespace {
const QString &formatterKey(int type)
{
    // The empty string is static because the function returns a reference; a local one would be
    // gone on return. Type 0 is the footnote formatter, type 1 the chapter formatter.
    static const QString none;
    return type == 0   ? KPLTextStyleFootnoteNumberFormatter
           : type == 1 ? KPLTextStyleChapterNumberFormatter
                       : none;
}
} // namespace

VRNNaturalNumberFormatterPtr KPLTextStyle::numberFormatterForType(int type) const
{
    const QString &key = formatterKey(type);
    // Types other than 0 and 1 have no key and give null.
    return key.isEmpty() ? nullptr : m_numberFormatters.value(key);
}

void KPLTextStyle::setNumberFormatterForType(const VRNNaturalNumberFormatterPtr &formatter,
                                             int type)
{
    // Raised before anything changes, so a null can't take the place of a formatter.
    if (!formatter)
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    addEditFlag(1, staticClass());
    const QString &key = formatterKey(type);
    if (!key.isEmpty())
        m_numberFormatters.insert(key, formatter);
    processEditingIfAllowed();
}

// ---- Matching, replacement, change

bool KPLTextStyle::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLTextStyle>(object);
    // The single values are compared first and the attributes last. isMemberOf asks for this very
    // class, so an object of a subclass doesn't match. strokeWidth() drops the sign: -3 and 3 pass
    // that test, and the difference is left to the attribute comparison.
    return other && other->isMemberOf(staticClass()) && other->fontPointSize() == fontPointSize() &&
           other->strokeWidth() == strokeWidth() && other->m_headlineLevel == m_headlineLevel &&
           matchesAttributesAndSubstyles(*other);
}

int KPLTextStyle::valueCompareWith(const KPLGenericStyle *style) const
{
    PLATFORM_ASSERT(style != nullptr, QStringLiteral("aStyle != nil"));
    const auto *other = platform::cachedCast<const KPLTextStyle>(style);
    if (!other)
        return 0;
    // Orders by font name without regard to case, then by size: Courier 14 comes before Helvetica
    // 10, and Helvetica 10 before Helvetica 12. Zero means no order between the two, not equality,
    // since colours and decorations aren't looked at and a style of another class also gives 0.
    const int names = nameOfFont().compare(other->nameOfFont(), Qt::CaseInsensitive);
    if (names != 0)
        return names < 0 ? -1 : 1;
    const double a = fontPointSize();
    const double b = other->fontPointSize();
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool KPLTextStyle::shouldReplaceStyle(KPLGenericStyle *, KPLGenericStyle *replacement)
{
    // Looks at the replacement alone and accepts just colours, in line with replaceStyle, which
    // searches the colour links.
    return replacement && replacement->isMemberOf(KPLColor::staticClass());
}

void KPLTextStyle::replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement)
{
    for (int type = 0; type < ColorTypeCount; ++type) {
        if (colorForType(type).get() == style) {
            setColorForType(platform::cachedPointerCast<KPLColor>(replacement), type);
            return;
        }
    }
}

QString KPLTextStyle::defaultModelChangeNotificationName() const
{
    return KPLTextStyleDidChangeNotificationName;
}

QSet<QString> KPLTextStyle::observableKeyPaths() const
{
    // Starts from the base class's paths, so those stay observable alongside the text properties.
    QSet<QString> paths = KPLGenericStyle::observableKeyPaths();
    for (const char *key : {"font",
                            "fontPointSize",
                            "kerning",
                            "hasUnderline",
                            "underlineStyle",
                            "underlineColor",
                            "strikethrough",
                            "strikethroughStyle",
                            "strikethroughColor",
                            "foregroundColor",
                            "backgroundColor",
                            "strokes",
                            "strokeWidth",
                            "strokeType",
                            "strokeColor",
                            "hasShadow",
                            "shadowStyle",
                            "shadowXOffset",
                            "shadowYOffset",
                            "shadowBlurRadius",
                            "shadowColor",
                            "subscript",
                            "superscript",
                            "baselineOffset",
                            "expanded",
                            "expansionFactor",
                            "obliqued",
                            "obliqueness",
                            "headlineLevel"})
        paths << QString::fromLatin1(key);
    return paths;
}

QString KPLTextStyle::stringTableForClass(const platform::Class &cls) const
{
    // Classes are compared by address. Any other class is passed up, so that the base class can
    // answer for its own strings.
    return &cls == &staticClass() ? QStringLiteral("KPLTextStyle")
                                  : KPLGenericStyle::stringTableForClass(cls);
}

void KPLTextStyle::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                          const platform::KeyValueChange &change, void *context)
{
    // The context marks the observations this object set up itself; anything else belongs to the
    // base class and is handed on below.
    if (context == observationContext()) {
        // A prior notification comes before the change, when copying the object would only store
        // the old value again.
        if (change.isPrior)
            return;
        // This test has to come first. A colour is also a generic style, so the other branch would
        // take it and leave the colour attributes out of date.
        if (auto *color = platform::cachedCast<KPLColor>(object)) {
            // One document colour may stand for several types (text and
            // underline in one colour): every one of them follows it.
            for (int type = 0; type < ColorTypeCount; ++type) {
                // Compared by identity: an equal but separate colour object doesn't count.
                // writeColorAttribute still skips decorations that are off.
                if (colorForType(type).get() == color) {
                    addEditFlag(2, staticClass());
                    writeColorAttribute(type);
                }
            }
        } else if (platform::cachedCast<KPLGenericStyle>(object)) {
            // Flagged under the base class, since any linked style can get here. Of these only the
            // linked shadow has a copy in the attributes, and it needs refreshing only while the
            // shadow is shown.
            addEditFlag(1, KPLGenericStyle::staticClass());
            if (object == shadowStyle().get() && hasShadow())
                writeShadowAttribute();
        }
        processEditingIfAllowed();
        return;
    }
    KPLGenericStyle::observeValueForKeyPath(keyPath, object, change, context);
}

void KPLTextStyle::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    KPLGenericStyle::encodeWithCoder(coder);
    // Font size and stroke width are derived from the attributes and written as extra values;
    // initWithCoder below doesn't read them. The stroke width is written without its sign.
    coder.encodeDouble(fontPointSize(), QStringLiteral("fontHeight"));
    coder.encodeDouble(strokeWidth(), QStringLiteral("strokeWidth"));
    coder.encodeInt64(m_headlineLevel, QStringLiteral("headlineLevel"));
    QVariantMap formatters;
    // The formatters are wrapped as variants under the same names that initWithCoder looks up.
    for (auto it = m_numberFormatters.cbegin(); it != m_numberFormatters.cend(); ++it)
        formatters.insert(it.key(), platform::toVariant(it.value()));
    coder.encodeDictionary(formatters, QStringLiteral("numberFormatters"));
}

bool KPLTextStyle::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLGenericStyle::initWithCoder(coder))
        return false;
    m_headlineLevel = coder.decodeInt64(QStringLiteral("headlineLevel"));
    // Formatters that are missing or of another class are the defaults.
    makeDefaultNumberFormatters();
    const QVariantMap formatters = coder.decodeDictionary(QStringLiteral("numberFormatters"));
    // Goes through the known names and not through the archive's entries, so unknown names in the
    // archive are dropped.
    for (const QString &key :
         {KPLTextStyleFootnoteNumberFormatter, KPLTextStyleChapterNumberFormatter}) {
        if (auto formatter = platform::cachedPointerCast<VRNNaturalNumberFormatter>(
                platform::objectFromVariant(formatters.value(key))))
            m_numberFormatters.insert(key, formatter);
    }
    // Asked once at the end, so a failure in any of the reads above is reported. After false the
    // object may be partly filled and shouldn't be used.
    return !coder.hasFailed();
}

platform::ObjectPtr KPLTextStyle::copyWithZone(void *zone, QORReferenceTable &refTable,
                                               QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLGenericStyle::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The base class may return this object itself, and then there is nothing to copy. For a
    // reference spec the fields of this class are left out as well.
    if (result.get() != this && !isReferenceSpec(copySpec)) {
        auto *copy = static_cast<KPLTextStyle *>(result.get());
        copy->m_headlineLevel = m_headlineLevel;
        // Formatters are values: the copy shares them.
        copy->m_numberFormatters = m_numberFormatters;
    }
    return result;
}

std::shared_ptr<KPLTextStyleRepresentation>
KPLTextStyleRepresentation::representationWithStyle(const KPLGenericStylePtr &style,
                                                    KPLStyleRepresentationUser *user)
{
    // The constructor leaves the object unbound; initWithStyle joins it to the style and its user,
    // so it has to run before the representation is handed out.
    auto representation = std::make_shared<KPLTextStyleRepresentation>();
    representation->initWithStyle(style, user);
    return representation;
}

void KPLTextStyleManager::initForDocument(const KPLObjectPtr &document)
{
    // The base set-up comes first, since the new style is added to it. The manager thus has a
    // default text style from the start, and that style is the current one.
    KPLGenericStyleManager::initForDocument(document);
    auto style = createForDocument<KPLTextStyle>(document);
    addStyle(style);
    // Takes the plain pointer and means this very object, not one of equal value. It follows
    // addStyle, so the style made current is already in the manager.
    setCurrentStyleIdenticalTo(style.get());
}

QString KPLTextStyleManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("TextStyleTypeName"), QStringLiteral("KPLStyle"));
}
