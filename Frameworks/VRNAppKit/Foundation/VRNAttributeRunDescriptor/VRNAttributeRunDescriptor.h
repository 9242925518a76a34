#pragma once

#include "Geometry/Size.h"
#include "Graphics/Color.h"
#include "Runtime/Object.h"
#include "Runtime/Range.h"
#include "Text/AttributedString.h"
#include "Text/Font.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextShadow.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class VRNFontDescriptor;

// Hints that name the part of a compound attribute that changed; their values
// are short words, not their own names.
extern const QString VRNFontSubAttributeName;                   // "Font"
extern const QString VRNFontSizeSubAttributeName;               // "Size"
extern const QString VRNStrokeTypeSubAttributeName;             // "Type"
extern const QString VRNStrokeWidthSubAttributeName;            // "Width"
extern const QString VRNShadowStateSubAttributeName;            // "State"
extern const QString VRNShadowOffsetSubAttributeName;           // "Offset"
extern const QString VRNShadowBlurRadiusSubAttributeName;       // "BlurRadius"
extern const QString VRNShadowColorSubAttributeName;            // "Color"
extern const QString VRNSuperscriptStateSubAttributeName;       // "Superscript"
extern const QString VRNSubscriptStateSubAttributeName;         // "Subscript"
extern const QString VRNAlignmentSubAttributeName;              // "Alignment"
extern const QString VRNFirstLineHeadIndentSubAttributeName;    // "FirstLineHeadIndent"
extern const QString VRNHeadIndentSubAttributeName;             // "HeadIndent"
extern const QString VRNTailIndentSubAttributeName;             // "TailIndent"
extern const QString VRNLineSpacingSubAttributeName;            // "LineSpacing"
extern const QString VRNParagraphSpacingBeforeSubAttributeName; // "ParagraphSpacingBefore"
extern const QString VRNParagraphSpacingSubAttributeName;       // "ParagraphSpacing"
extern const QString VRNLineHeightSubAttributeName;             // "LineHeight"
extern const QString VRNBaseWritingDirectionSubAttributeName;   // "BaseWritingDirection"
extern const QString VRNTabStopsSubAttributeName;               // "TabStops"

// Line height types of a paragraph style, from its minimum and maximum.
enum VRNLineHeightType : int {
    VRNLineHeightAutomatic = 0, // both 0
    VRNLineHeightExact = 1,     // maximum not 0 and equal to the minimum
    VRNLineHeightAtLeast = 2,   // otherwise
};

// The attributes of one attribute run of a text as plain, bindable
// properties: each attribute, or each part of a compound one (the font's
// size, the shadow's offset, the paragraph style's head indent), is a
// key-value-observable property with a plain value. The descriptor edits its
// own copy of the run's attributes and announces every change through one
// hook, didChangePropertyValueForName(), which subclasses use to apply the
// change to the text. It never rereads the text.
//
// Absent values read as the text system's defaults (no font: an invalid
// Font; no colour: an invalid Color, except the foreground colour, black).
// Setting an invalid colour removes the attribute. Kerning, baseline offset,
// stroke width, expansion and obliqueness are stored as single-precision
// numbers, underline, strikethrough and superscript as integers.
//
// Thread-safe: every property holds the descriptor's lock while it reads or
// replaces attributes; the hook and change notices are sent after the lock is
// released.
class VRNAttributeRunDescriptor : public platform::Object
{
    PLATFORM_OBJECT(VRNAttributeRunDescriptor, platform::Object)

    void initWithAttributes(const platform::AttributeDictionary &attributes,
                            const platform::Range &range,
                            const platform::AttributedStringPtr &attributedString);

    // Hooks.
    // Used when the shadow is switched on: blur radius 1.5, offset (2, -2),
    // no colour.
    virtual platform::TextShadow defaultShadow() const;
    virtual platform::ParagraphStyle defaultParagraphStyle() const;
    // Called after each change with the platform attribute's name and, for a
    // part of a compound attribute, a hint (empty for none). Does nothing here.
    virtual void didChangePropertyValueForName(const QString &attributeName, const QString &hint);
    // The line height a new exact or at-least line height starts from: the
    // font's line height when there is a layout manager, else 14 points.
    virtual double defaultLineHeightForFont(const platform::Font &font) const;

    // The attributes, without calling the hook.
    platform::AttributeDictionary attributes() const;
    void setAttributes(const platform::AttributeDictionary &attributes);
    QVariant attributeForKey(const QString &key) const;
    void setAttribute(const QVariant &value, const QString &key);
    void removeAttributeForKey(const QString &key);

    platform::Range range() const;
    platform::AttributedStringPtr attributedString() const;
    virtual void setAttributedString(const platform::AttributedStringPtr &string);
    // The text's layout manager, used only for the default line height.
    platform::ObjectPtr layoutManager() const;
    virtual void setLayoutManager(const platform::ObjectPtr &layoutManager);

    // Character attributes.
    platform::Font font() const;
    void setFont(const platform::Font &font); // a valid font is required
    double fontPointSize() const;
    void setFontPointSize(double size);
    std::shared_ptr<VRNFontDescriptor> fontDescriptor() const { return nullptr; }
    void setFontDescriptor(const std::shared_ptr<VRNFontDescriptor> &descriptor);
    double kerning() const;
    void setKerning(double kerning);
    bool hasUnderline() const;
    void setHasUnderline(bool underline);
    int underlineStyle() const;
    void setUnderlineStyle(int style);
    platform::Color underlineColor() const;
    void setUnderlineColor(const platform::Color &color);
    bool strikethrough() const;
    void setStrikethrough(bool strikethrough);
    int strikethroughStyle() const;
    void setStrikethroughStyle(int style);
    platform::Color strikethroughColor() const;
    void setStrikethroughColor(const platform::Color &color);
    platform::Color foregroundColor() const;
    void setForegroundColor(const platform::Color &color);
    platform::Color backgroundColor() const;
    void setBackgroundColor(const platform::Color &color);
    bool strokes() const;
    void setStrokes(bool strokes);
    double strokeWidth() const;
    void setStrokeWidth(double width);
    // -1 stroke and fill (negative width), 1 stroke only (positive), 0 none.
    int strokeType() const;
    void setStrokeType(int type);
    platform::Color strokeColor() const;
    void setStrokeColor(const platform::Color &color);
    bool hasShadow() const;
    void setHasShadow(bool shadow);
    double shadowXOffset() const;
    void setShadowXOffset(double offset);
    double shadowYOffset() const; // downwards: the offset's height negated
    void setShadowYOffset(double offset);
    double shadowBlurRadius() const;
    void setShadowBlurRadius(double radius);
    platform::Color shadowColor() const;
    void setShadowColor(const platform::Color &color); // invalid: no shadow
    bool superscript() const;
    void setSuperscript(bool superscript);
    bool subscript() const;
    void setSubscript(bool subscript);
    double baselineOffset() const;
    void setBaselineOffset(double offset);
    bool expanded() const;
    void setExpanded(bool expanded);
    double expansionFactor() const;
    void setExpansionFactor(double factor);
    bool obliqued() const;
    void setObliqued(bool obliqued);
    double obliqueness() const; // degrees
    void setObliqueness(double degrees);

    // Paragraph attributes. Without a paragraph style the getters answer 0
    // (tab stops: none) and the setters change nothing and call no hook.
    std::optional<platform::ParagraphStyle> paragraphStyle() const;
    void setParagraphStyle(const std::optional<platform::ParagraphStyle> &style); // required
    int paragraphAlignment() const;
    void setParagraphAlignment(int alignment);
    double firstLineHeadIndent() const;
    void setFirstLineHeadIndent(double indent);
    double headIndent() const;
    void setHeadIndent(double indent);
    double tailIndent() const; // from the trailing edge: the stored value negated
    void setTailIndent(double indent);
    double lineSpacing() const;
    void setLineSpacing(double spacing);
    double paragraphSpacingBefore() const;
    void setParagraphSpacingBefore(double spacing);
    double paragraphSpacing() const;
    void setParagraphSpacing(double spacing);
    int lineHeightType() const;
    void setLineHeightType(int type);
    double minimumLineHeight() const;
    void setMinimumLineHeight(double height);
    double maximumLineHeight() const;
    void setMaximumLineHeight(double height);
    double lineHeightMultiple() const;
    void setLineHeightMultiple(double multiple);
    int baseWritingDirection() const;
    void setBaseWritingDirection(int direction);
    QList<platform::TextTab> tabStops() const;
    void setTabStops(const QList<platform::TextTab> &stops); // sorted by location
    bool canEditLineHeight() const;
    bool canEditMaximumLineHeight() const;

private:
    // Runs change under the lock between the change notices of key; reports
    // to the hook afterwards when change answers true.
    void edit(const QString &key, const QString &attributeName, const QString &hint,
              const std::function<bool()> &change);
    void editParagraph(const QString &key, const QString &hint,
                       const std::function<void(platform::ParagraphStyle &)> &change);
    QVariant value(const QString &attributeName) const;
    void setColor(const QString &key, const QString &attributeName, const platform::Color &color);
    platform::Color color(const QString &attributeName) const;
    std::optional<platform::TextShadow> shadow() const;
    void editShadow(const QString &key, const QString &hint,
                    const std::function<void(platform::TextShadow &)> &change);

    mutable std::recursive_mutex m_mutex;
    platform::AttributeDictionary m_attributes;
    platform::AttributedStringPtr m_attributedString;
    platform::ObjectPtr m_layoutManager;
    platform::Range m_range;
};

using VRNAttributeRunDescriptorPtr = std::shared_ptr<VRNAttributeRunDescriptor>;

namespace VRNAppKit {
// One new descriptor per attribute run of string within range, in text order.
QList<VRNAttributeRunDescriptorPtr>
attributeRunDescriptorsForRange(const platform::AttributedStringPtr &string,
                                const platform::Range &range);
// The descriptors of each range, in the list's order.
QList<VRNAttributeRunDescriptorPtr>
attributeRunDescriptorsForRanges(const platform::AttributedStringPtr &string,
                                 const QList<platform::Range> &ranges);
} // namespace VRNAppKit
