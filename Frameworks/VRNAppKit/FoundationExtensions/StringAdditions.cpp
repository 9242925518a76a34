/*
 * Builds display texts for key equivalents and copied names, and draws plain strings. The drawing
 * functions funnel down: the font version gathers its arguments into attributes, and the attribute
 * version wraps the string and passes it to drawInRectangle.
 */
#include "StringAdditions.h"

#include "AttributedStringAdditions.h"
#include "Foundation/Bundle.h"
#include "Graphics/Color.h"
#include "Text/Font.h"

#include "Categories/StringExtensions.h"

namespace VRNAppKit {

QString stringForKeyEquivalent(const QString &keyEquivalent, quint64 modifierMask)
{
    // The table's order is the order of the output, whatever the bit order: shift and command with
    // S give ⌘⇧S.
    static const std::pair<quint64, char16_t> signs[] = {
        {KeyEquivalentCommandModifier, 0x2318},
        {KeyEquivalentOptionModifier, 0x2325},
        {KeyEquivalentControlModifier, 0x005E},
        {KeyEquivalentShiftModifier, 0x21E7},
    };
    QString result;
    for (const auto &[flag, sign] : signs)
        if (modifierMask & flag)
            result += QChar(sign);
    return result + keyEquivalent;
}

QString uniqueCopyStringWithString(const QString &name, const QStringList &names)
{
    const auto bundle = platform::Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
    // Without the framework's bundle the plain word "copy" is used.
    const QString copyWord =
        bundle ? bundle->localizedStringForKey(QStringLiteral("TheCopyString"), QString(),
                                               QStringLiteral("NSString+VRNAppKitExtensions"))
               : QStringLiteral("copy");
    // With the word "copy", "Report" becomes "Report copy", while a name that holds the word
    // anywhere is kept untrimmed. Copying "Report copy" thus adds no second word and leaves the
    // difference to uniqueStringWithString.
    const QString candidate =
        name.contains(copyWord) ? name : name.trimmed() + QStringLiteral(" %1").arg(copyWord);
    return QORFoundation::uniqueStringWithString(candidate, names);
}

void drawWithFontAttributes(const QString &string, const platform::AttributeDictionary &attributes,
                            int alignment, bool verticallyCenter, const platform::Rect &rect)
{
    drawInRectangle(platform::AttributedString(string, attributes), rect, alignment,
                    verticallyCenter);
}

void drawWithFont(const QString &string, const platform::Font *font, const platform::Color *color,
                  int alignment, bool verticallyCenter, const platform::Rect &rect)
{
    platform::AttributeDictionary attributes;
    // A null font or colour leaves its attribute out.
    if (font)
        attributes.insert(platform::FontAttributeName, QVariant::fromValue(*font));
    if (color)
        attributes.insert(platform::ForegroundColorAttributeName, QVariant::fromValue(*color));
    drawWithFontAttributes(string, attributes, alignment, verticallyCenter, rect);
}

} // namespace VRNAppKit
