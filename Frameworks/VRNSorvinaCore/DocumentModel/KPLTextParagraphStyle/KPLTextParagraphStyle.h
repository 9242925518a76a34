/*
 * Wraps one platform::ParagraphStyle value as a document style, so that its properties can be
 * edited one by one, compared, copied and archived. Values flow through paragraphStyle() and
 * setParagraphStyle(), with modify() as the private helper for changing a single property of the
 * stored value. The linked text style isn't a member: it is kept in the generic style's substyle
 * links under KPLTextParagraphTextStyleLinkName. Edits are recorded as flags through addEditFlag
 * and handled in processEditing.
 */
#pragma once

#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleRepresentation.h"

#include "Text/ParagraphStyle.h"

#include <optional>

extern const QString KPLTextParagraphStyleAttributeName; // "KPLTextParagraphStyleAttributeName"
extern const QString KPLTextParagraphStyleDidChangeNotificationName;
extern const QString KPLTextParagraphTextStyleLinkName; // "KPLTextParagraphTextStyle"

// A named paragraph style: one paragraph style value of the text system
// (alignment, indents, spacing, line heights, writing direction, tab stops),
// the language of the paragraph's text and a linked text style. Line height
// types: 0 automatic (no bounds), 1 fixed (minimum = maximum), 2 minimum
// with an optional maximum. The tail indent is read and written as a
// positive distance from the trailing margin.
class KPLTextParagraphStyle : public KPLGenericStyle, public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(KPLTextParagraphStyle, KPLGenericStyle)

    KPLTextParagraphStyle() = default;

    // Per-property edit flags of the class.
    enum EditFlag : quint64 {
        // Each value is a separate bit, so several edits can be joined in one flags word.
        // addEditFlag takes the class along with the flags, so a bit has meaning only together
        // with its class and may be reused by another one.
        AlignmentFlag = 0x2,
        WritingDirectionFlag = 0x4,
        FirstLineHeadIndentFlag = 0x8,
        HeadIndentFlag = 0x10,
        LineHeightMultipleFlag = 0x20,
        LineSpacingFlag = 0x40,
        TailIndentFlag = 0x80,
        ParagraphSpacingFlag = 0x100,
        ParagraphSpacingBeforeFlag = 0x200,
        MaximumLineHeightFlag = 0x400,
        MinimumLineHeightFlag = 0x800,
        TabStopsFlag = 0x1000,
    };

    // The default constructor does no set-up of its own. A new style goes through initForDocument,
    // one read from an archive through initWithCoder.
    void initForDocument(const KPLObjectPtr &document) override;
    static std::shared_ptr<KPLTextParagraphStyle>
    textParagraphStyleWithAttributesFromDictionary(const QVariantMap &attributes,
                                                   const KPLObjectPtr &document);
    static QString styleNameForParagraphStyle(const platform::ParagraphStyle &style);

    QString attributeName() const override { return KPLTextParagraphStyleAttributeName; }
    static QStringList supportedTextAttributeNames();
    // Works on the caller's map in place.
    static void removeAllTextParagraphStyleAttributes(QVariantMap &attributes);

    // Empty when no value is stored, so test the result before reading from it.
    std::optional<platform::ParagraphStyle> paragraphStyle() const;
    void setParagraphStyle(const platform::ParagraphStyle &style);
    // Returned by value: changes to the result have to be handed back through setParagraphStyle to
    // reach this style.
    platform::ParagraphStyle mutableParagraphStyle() const;
    platform::ParagraphStyle oldNSParagraphStyle() const;

    int paragraphAlignment() const;
    void setParagraphAlignment(int alignment);
    double firstLineHeadIndent() const;
    void setFirstLineHeadIndent(double indent);
    double headIndent() const;
    void setHeadIndent(double indent);
    double tailIndent() const;
    void setTailIndent(double indent);
    double lineSpacing() const;
    void setLineSpacing(double spacing);
    double paragraphSpacingBefore() const;
    void setParagraphSpacingBefore(double spacing);
    double paragraphSpacing() const;
    void setParagraphSpacing(double spacing);
    double lineHeightMultiple() const;
    void setLineHeightMultiple(double multiple);
    int baseWritingDirection() const;
    void setBaseWritingDirection(int direction);
    double minimumLineHeight() const;
    void setMinimumLineHeight(double height);
    double maximumLineHeight() const;
    void setMaximumLineHeight(double height);
    int lineHeightType() const;
    void setLineHeightType(int type);
    // Type 0 has no bounds to edit, so only types 1 and 2 give true.
    bool canEditLineHeight() const { return lineHeightType() != 0; }
    // With type 1 the maximum equals the minimum and can't be set on its own, so a separate
    // maximum makes sense for type 2 alone.
    bool canEditMaximumLineHeight() const { return lineHeightType() == 2; }
    QList<platform::TextTab> tabStops() const;
    void setTabStops(const QList<platform::TextTab> &tabs);
    void addTabStop(const platform::TextTab &tab);
    void addTabWithType(platform::TextTabType type, double location);
    void removeTabStop(const platform::TextTab &tab);
    void removeAllTabStops();

    QString textLocaleString() const;
    void setTextLocaleString(const QString &locale) { m_textLocale = locale; }
    KPLGenericStylePtr textStyle() const
    {
        return subStyleForKey(KPLTextParagraphTextStyleLinkName);
    }
    void setTextStyle(const KPLGenericStylePtr &style)
    {
        setSubStyle(style, KPLTextParagraphTextStyleLinkName);
    }

    bool matchesObject(const platform::Object *object) const override;
    int valueCompareWith(const KPLGenericStyle *style) const override;
    // The style passed in is ignored: the answer depends on this style's own setting, whichever
    // style is to be replaced.
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override
    {
        return allowSilentReplacement();
    }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;

    void addEditFlag(quint64 flags, const platform::Class &cls) override;
    void processEditing() override;
    QString defaultModelChangeNotificationName() const override;
    QString stringTableForClass(const platform::Class &cls) const override;
    QString description() const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    // Specs 3 and 5 both become 4. Other specs pass through unchanged, so 6 stays 6.
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

private:
    // Changes one property of a copy of the stored value and stores it;
    // nothing without a stored value when required.
    void modify(const char *property, bool needsValue,
                const std::function<void(platform::ParagraphStyle &)> &change);

    QString m_textLocale;
    // Optional, so that having no earlier value stays distinct from an earlier value that equals
    // the default.
    std::optional<platform::ParagraphStyle> m_oldParagraphStyle;
};
using KPLTextParagraphStylePtr = std::shared_ptr<KPLTextParagraphStyle>;
