/*
 * Converts paragraph styles and their tab stops to and from property lists, and supplies the
 * default style and stops. Reading goes field by field through readDouble and readEnum, which
 * leave a field alone when its key is missing, so the defaults of a fresh object show through. One
 * bad value rejects the whole object: the caller gets a default one and ok set to false, not a
 * half-read mixture.
 */
#include "ParagraphStyle.h"

#include <cmath>

namespace platform {

namespace {

// Returns false only for a value that is present but unusable; a missing key counts as success.
// The finiteness test is needed besides the sign test, because NaN < 0 is false and would pass it.
bool readDouble(const QVariantMap &plist, const char *key, double &field, bool nonNegative = false)
{
    const auto it = plist.constFind(QString::fromLatin1(key));
    if (it == plist.constEnd())
        return true;
    bool ok = false;
    const double value = it->toDouble(&ok);
    if (!ok || !std::isfinite(value) || (nonNegative && value < 0))
        return false;
    field = value;
    return true;
}

// The bounds have to match the enumerators of E, since the cast itself checks nothing. An
// enumerator added outside them would be written by toPropertyList and then refused here.
template <typename E>
bool readEnum(const QVariantMap &plist, const char *key, E &field, int minimum, int maximum)
{
    const auto it = plist.constFind(QString::fromLatin1(key));
    if (it == plist.constEnd())
        return true;
    bool ok = false;
    const int value = it->toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return false;
    field = E(value);
    return true;
}

} // namespace

QVariantMap TextTab::toPropertyList() const
{
    return {{QStringLiteral("type"), int(type)}, {QStringLiteral("location"), location}};
}

TextTab TextTab::fromPropertyList(const QVariantMap &plist, bool *ok)
{
    TextTab tab;
    const bool good =
        readEnum(plist, "type", tab.type, 0, 3) && readDouble(plist, "location", tab.location);
    if (ok)
        *ok = good;
    return good ? tab : TextTab();
}

// The stops lie at 28, 56 and so on up to 336 points.
QList<TextTab> ParagraphStyle::defaultTabStops()
{
    QList<TextTab> tabs;
    for (int i = 1; i <= 12; ++i)
        tabs.append(TextTab(TextTabType::LeftTab, 28.0 * i));
    return tabs;
}

const ParagraphStyle &ParagraphStyle::defaultParagraphStyle()
{
    static const ParagraphStyle style;
    return style;
}

// Enums are written as their numbers, so renumbering an enumerator changes the meaning of stored
// lists. The keys have to stay the same as those in fromPropertyList.
QVariantMap ParagraphStyle::toPropertyList() const
{
    QVariantList tabs;
    for (const TextTab &tab : tabStops)
        tabs.append(tab.toPropertyList());
    return {
        {QStringLiteral("alignment"), int(alignment)},
        {QStringLiteral("firstLineHeadIndent"), firstLineHeadIndent},
        {QStringLiteral("headIndent"), headIndent},
        {QStringLiteral("tailIndent"), tailIndent},
        {QStringLiteral("tabStops"), tabs},
        {QStringLiteral("defaultTabInterval"), defaultTabInterval},
        {QStringLiteral("lineBreakMode"), int(lineBreakMode)},
        {QStringLiteral("lineHeightMultiple"), lineHeightMultiple},
        {QStringLiteral("maximumLineHeight"), maximumLineHeight},
        {QStringLiteral("minimumLineHeight"), minimumLineHeight},
        {QStringLiteral("lineSpacing"), lineSpacing},
        {QStringLiteral("paragraphSpacing"), paragraphSpacing},
        {QStringLiteral("paragraphSpacingBefore"), paragraphSpacingBefore},
        {QStringLiteral("baseWritingDirection"), int(baseWritingDirection)},
        {QStringLiteral("hyphenationFactor"), double(hyphenationFactor)},
    };
}

ParagraphStyle ParagraphStyle::fromPropertyList(const QVariantMap &plist, bool *ok)
{
    ParagraphStyle style;
    // readDouble needs a double to write to while the field is a float, so the factor passes
    // through a local; it has to lie between 0 and 1.
    double hyphenation = 0;
    bool good = readEnum(plist, "alignment", style.alignment, 0, 4) &&
                readDouble(plist, "firstLineHeadIndent", style.firstLineHeadIndent) &&
                readDouble(plist, "headIndent", style.headIndent) &&
                readDouble(plist, "tailIndent", style.tailIndent) &&
                readDouble(plist, "defaultTabInterval", style.defaultTabInterval, true) &&
                readEnum(plist, "lineBreakMode", style.lineBreakMode, 0, 5) &&
                readDouble(plist, "lineHeightMultiple", style.lineHeightMultiple, true) &&
                readDouble(plist, "maximumLineHeight", style.maximumLineHeight, true) &&
                readDouble(plist, "minimumLineHeight", style.minimumLineHeight, true) &&
                readDouble(plist, "lineSpacing", style.lineSpacing) &&
                readDouble(plist, "paragraphSpacing", style.paragraphSpacing) &&
                readDouble(plist, "paragraphSpacingBefore", style.paragraphSpacingBefore) &&
                readEnum(plist, "baseWritingDirection", style.baseWritingDirection, -1, 1) &&
                readDouble(plist, "hyphenationFactor", hyphenation, true) && hyphenation <= 1;
    style.hyphenationFactor = float(hyphenation);
    const auto tabs = plist.constFind(QStringLiteral("tabStops"));
    if (good && tabs != plist.constEnd()) {
        if (tabs->typeId() != QMetaType::QVariantList) {
            good = false;
        } else {
            // A list that is present replaces the twelve default stops, so an empty one gives a
            // style without stops.
            style.tabStops.clear();
            for (const QVariant &entry : tabs->toList()) {
                bool tabOk = false;
                const TextTab tab = TextTab::fromPropertyList(entry.toMap(), &tabOk);
                // The type of the entry is checked separately because toMap() turns anything else
                // into an empty map, and an empty map reads as a valid default tab.
                good = good && tabOk && entry.typeId() == QMetaType::QVariantMap;
                style.tabStops.append(tab);
            }
        }
    }
    if (ok)
        *ok = good;
    return good ? style : ParagraphStyle();
}

} // namespace platform
