#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyleManager.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyleRepresentation.h"
#include "DocumentModel/Rasterisation/KPLRasterizerSources.h"
#include "DocumentModel/VRNNaturalNumberFormatter/VRNNaturalNumberFormatter.h"

#include "Text/Font.h"

extern const QString KPLTextStyleAttributeName; // "KPLTextStyleAttributeName"
extern const QString KPLTextStyleDidChangeNotificationName;
extern const QString KPLTextStyleFontColorLinkName;          // "KPLTextStyleFontColor"
extern const QString KPLTextStyleBackgroundColorLinkName;    // "KPLTextStyleBackgroundColor"
extern const QString KPLTextStyleStrikethroughColorLinkName; // "KPLTextStyleStrikethroughColor"
extern const QString KPLTextStyleStrokeColorLinkName;        // "KPLTextStyleStrokeColor"
extern const QString KPLTextStyleUnderlineColorLinkName;     // "KPLTextStyleUnderlineColor"
extern const QString KPLTextStyleShadowLinkName;             // "KPLTextStyleShadow"
extern const QString KPLTextStyleNoFontException;            // "KPLTextStyleFontException"
extern const QString KPLTextStyleFootnoteNumberFormatter; // "KPLTextStyleFootnoteNumberFormatter"
extern const QString KPLTextStyleChapterNumberFormatter;  // "KPLTextStyleChapterNumberFormatter"

class KPLShadow;
class VRNFontDescriptor;
using VRNFontDescriptorPtr = std::shared_ptr<VRNFontDescriptor>;

// A named character style: font, colours, kerning, underline, strike-through,
// outline stroke, super- and subscript, baseline offset, expansion and
// obliqueness, kept as the text system's own attributes so that text takes
// them as they are. Every colour is a link to a document colour (types 0
// foreground, 1 background, 2 strike-through, 3 stroke, 4 underline) whose
// colour the matching attribute holds. Expansion is stored as the natural
// logarithm of the factor, obliqueness as the tangent of the slant.
// Edit flags of the class: 1 a number formatter changed, 2 a colour link or
// a linked colour changed.
// The rasterizers that set text (dimension lines, text along a path) read its
// text attributes as their text-style source.
class KPLTextStyle : public KPLGenericStyle,
                     public KPLGenericStyleUsageProtocol,
                     public KPLRasterizerTextStyleSource
{
    PLATFORM_OBJECT(KPLTextStyle, KPLGenericStyle)

    KPLTextStyle() = default;

    static constexpr int ColorTypeCount = 5;

    // Helvetica 12 (the closest installed face), the current colour of the
    // colour manager for every type but the background.
    void initForDocument(const KPLObjectPtr &document) override;
    // A free style from text attributes (a pasted run): the style of the
    // run's representation, or a new one, with the supported attributes,
    // its colours taken from the document's colour manager where it has
    // them and made otherwise.
    static std::shared_ptr<KPLTextStyle>
    textStyleWithAttributesFromDictionary(const QVariantMap &attributes,
                                          const KPLObjectPtr &document);

    QString attributeName() const override { return KPLTextStyleAttributeName; }
    static const QStringList &supportedTextAttributeNames();
    static void removeAllTextStyleAttributes(QVariantMap &attributes);
    QVariantMap textAttributes() const override;

    // ---- Font
    std::optional<platform::Font> font() const;
    // An invalid font throws KPLOBJInvalArgException.
    void setFont(const platform::Font &font);
    double fontPointSize() const;
    void setFontPointSize(double size);
    QString nameOfFont() const;
    // Keeps the point size (12 without a font). A null name throws
    // KPLOBJInvalArgException, an unknown one KPLTextStyleNoFontException.
    void setFontWithName(const QString &name);
    void setFontWithName(const QString &name, double size);
    // The font's face as the shared font manager lists it (null when the
    // font or its family is not listed); setting takes the descriptor's face
    // at the current point size, and does nothing without a current font.
    VRNFontDescriptorPtr fontDescriptor() const;
    void setFontDescriptor(const VRNFontDescriptorPtr &descriptor);
    // Family and face ("Helvetica Bold"; the regular face by its family).
    QString fontDisplayName() const;
    // A name for a style made from text: "<font> <size><unit>", the size in
    // the unit chosen for font sizes, with one decimal ("Helvetica 12.0pt").
    static QString styleNameForTextStyle(const KPLTextStyle &style);

    // ---- Decorations
    double kerning() const;
    void setKerning(double kerning);
    bool hasUnderline() const { return underlineStyle() != 0; }
    void setHasUnderline(bool on);
    qint64 underlineStyle() const;
    void setUnderlineStyle(qint64 style);
    bool strikethrough() const { return strikethroughStyle() != 0; }
    void setStrikethrough(bool on);
    qint64 strikethroughStyle() const;
    void setStrikethroughStyle(qint64 style);
    bool strokes() const { return storedStrokeWidth() != 0; }
    void setStrokes(bool on);
    double strokeWidth() const;
    void setStrokeWidth(double width);
    int strokeType() const;
    void setStrokeType(int type);
    bool subscript() const;
    void setSubscript(bool on);
    bool superscript() const;
    void setSuperscript(bool on);
    double baselineOffset() const;
    void setBaselineOffset(double offset);
    bool expanded() const { return storedExpansion() != 0; }
    void setExpanded(bool on);
    double expansionFactor() const;
    void setExpansionFactor(double factor);
    bool obliqued() const { return storedObliqueness() != 0; }
    void setObliqued(bool on);
    double obliqueness() const;
    void setObliqueness(double degrees);
    KPLGenericStylePtr shadowStyle() const { return subStyleForKey(KPLTextStyleShadowLinkName); }
    void setShadowStyle(const KPLGenericStylePtr &style);
    // The shadow attribute holds the linked shadow style's shadow; switching
    // it on links the current shadow style when none is linked.
    bool hasShadow() const;
    void setHasShadow(bool on);
    // The linked shadow style's values (0 or null without one). The setters
    // change that shadow style and, while the shadow is on, the shadow
    // attribute; without a shadow style they do nothing.
    double shadowXOffset() const;
    void setShadowXOffset(double offset);
    double shadowYOffset() const;
    void setShadowYOffset(double offset);
    double shadowBlurRadius() const;
    void setShadowBlurRadius(double radius);
    KPLColorPtr shadowColor() const;
    void setShadowColor(const KPLColorPtr &color);

    // ---- Colours
    static QString keyForColorType(int type);
    static int colorTypeForKey(const QString &key);
    static int colorTypeForAttributeName(const QString &name);
    KPLColorPtr colorForType(int type) const;
    void setColorForType(const KPLColorPtr &color, int type);
    KPLColorPtr foregroundColor() const { return colorForType(0); }
    void setForegroundColor(const KPLColorPtr &color) { setColorForType(color, 0); }
    KPLColorPtr backgroundColor() const { return colorForType(1); }
    void setBackgroundColor(const KPLColorPtr &color) { setColorForType(color, 1); }
    KPLColorPtr strikethroughColor() const { return colorForType(2); }
    void setStrikethroughColor(const KPLColorPtr &color) { setColorForType(color, 2); }
    KPLColorPtr strokeColor() const { return colorForType(3); }
    void setStrokeColor(const KPLColorPtr &color) { setColorForType(color, 3); }
    KPLColorPtr underlineColor() const { return colorForType(4); }
    void setUnderlineColor(const KPLColorPtr &color) { setColorForType(color, 4); }

    // Generated numbers: type 0 footnotes, type 1 chapters (null for other
    // types). Setting null throws KPLOBJInvalArgException; other types store
    // nothing.
    VRNNaturalNumberFormatterPtr numberFormatterForType(int type) const;
    void setNumberFormatterForType(const VRNNaturalNumberFormatterPtr &formatter, int type);

    qint64 headlineLevel() const { return m_headlineLevel; }
    void setHeadlineLevel(qint64 level) { m_headlineLevel = level; }
    bool isHeadlineStyle() const { return m_headlineLevel != 0; }

    bool matchesObject(const platform::Object *object) const override;
    int valueCompareWith(const KPLGenericStyle *style) const override;
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override
    {
        return allowSilentReplacement();
    }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;

    QString defaultModelChangeNotificationName() const override;
    QSet<QString> observableKeyPaths() const override;
    QString stringTableForClass(const platform::Class &cls) const override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

private:
    double storedStrokeWidth() const;
    double storedExpansion() const;
    double storedObliqueness() const;
    // Writes (or removes) the colour attribute of a type as the type's
    // condition says.
    void writeColorAttribute(int type);
    void changeAttribute(const QString &property, const std::function<void()> &change);
    void writeShadowAttribute();
    // The linked shadow style (null without one); changes of its values as
    // one edit of the property, rewriting the shadow attribute while on.
    KPLShadow *linkedShadow() const;
    void changeShadow(const QString &property, const std::function<void(KPLShadow &)> &change);
    void makeDefaultNumberFormatters();

    qint64 m_headlineLevel = 0;
    // Keyed by KPLTextStyleFootnoteNumberFormatter and
    // KPLTextStyleChapterNumberFormatter.
    QMap<QString, VRNNaturalNumberFormatterPtr> m_numberFormatters;
};
using KPLTextStylePtr = std::shared_ptr<KPLTextStyle>;
