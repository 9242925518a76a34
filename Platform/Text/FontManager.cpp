/*
 * Lists the installed faces through fontconfig and turns its weight, slant, width and spacing
 * values into the weights and trait bits of this interface. Both queries build a pattern, hand it
 * to list(), which consumes it, and read the properties of the faces that come back. Nothing is
 * cached, so each call asks fontconfig anew.
 */
#include "FontManager.h"

#include <fontconfig/fontconfig.h>

#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform::FontManager {

namespace {

struct FontSetDeleter
{
    void operator()(FcFontSet *set) const { FcFontSetDestroy(set); }
};
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// The first value of the property, copied out of the pattern, which owns the original; empty when
// there is none.
QString stringValue(FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

// A property that is missing or not a number gives the fallback.
int intValue(FcPattern *pattern, const char *object, int fallback)
{
    int value = fallback;
    if (FcPatternGetInteger(pattern, object, 0, &value) != FcResultMatch)
        return fallback;
    return value;
}

// Lists the installed faces matching the pattern (which this takes over).
FontSetPtr list(FcPattern *pattern)
{
    // The faces returned carry only the properties named here; one read elsewhere but not listed
    // would silently come back as its fallback.
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_WEIGHT,
                                            FC_SLANT, FC_WIDTH, FC_SPACING, nullptr);
    FontSetPtr set(FcFontList(nullptr, pattern, objects));
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return set;
}

// weight is on the 0-15 scale, not fontconfig's. Oblique faces count as italic too.
std::uint32_t traitsOf(FcPattern *pattern, int weight)
{
    std::uint32_t traits = 0;
    if (intValue(pattern, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN)
        traits |= ItalicFontMask;
    // 8 is what demibold maps to, so demibold faces already carry the bold bit.
    if (weight >= 8)
        traits |= BoldFontMask;
    const int width = intValue(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    // A condensed face (75) gets both bits, a semicondensed one (87) only the condensed bit, a
    // normal one (100) neither.
    if (width < FC_WIDTH_SEMICONDENSED)
        traits |= CondensedFontMask | NarrowFontMask;
    else if (width < FC_WIDTH_NORMAL)
        traits |= CondensedFontMask;
    else if (width > FC_WIDTH_NORMAL)
        traits |= ExpandedFontMask;
    if (intValue(pattern, FC_SPACING, FC_PROPORTIONAL) >= FC_MONO)
        traits |= FixedPitchFontMask;
    return traits;
}

} // namespace

int weightFromFontconfig(int fcWeight)
{
    struct Step
    {
        int fcWeight;
        int weight;
    };
    // The largest step not above the fontconfig weight wins.
    static constexpr Step steps[] = {
        {FC_WEIGHT_THIN, 2},        {FC_WEIGHT_EXTRALIGHT, 3}, {FC_WEIGHT_LIGHT, 4},
        {FC_WEIGHT_BOOK, 5},        {FC_WEIGHT_MEDIUM, 6},     {FC_WEIGHT_DEMIBOLD, 8},
        {FC_WEIGHT_BOLD, 9},        {FC_WEIGHT_EXTRABOLD, 10}, {FC_WEIGHT_BLACK, 11},
        {FC_WEIGHT_EXTRABLACK, 12},
    };
    // The steps must stay in ascending order, since the last one reached wins: regular (80) lies
    // between book (75) and medium (100) and gives 5. Anything below the first step gives 2.
    int result = steps[0].weight;
    for (const Step &step : steps)
        if (fcWeight >= step.fcWeight)
            result = step.weight;
    return result;
}

QStringList availableFontFamilies()
{
    // An empty pattern matches every installed face.
    FontSetPtr set = list(FcPatternCreate());
    QStringList names;
    QSet<QString> seen;
    for (int i = 0; set && i < set->nfont; ++i) {
        const QString name = stringValue(set->fonts[i], FC_FAMILY);
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

QList<FontMember> availableMembersOfFontFamily(const QString &familyName)
{
    if (familyName.isEmpty())
        return {};
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8 *>(familyName.toUtf8().constData()));
    FontSetPtr set = list(pattern);

    // FontMember has no width of its own, so it is kept alongside for the sort.
    struct Entry
    {
        FontMember member;
        int width = FC_WIDTH_NORMAL;
    };
    QList<Entry> entries;
    QSet<QString> seen;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern *font = set->fonts[i];
        // A face lists every family name it answers to; it belongs to the
        // family of its first name only.
        if (stringValue(font, FC_FAMILY) != familyName)
            continue;
        Entry entry;
        entry.member.postScriptName = stringValue(font, FC_POSTSCRIPT_NAME);
        // A face without a PostScript name is left out; of several with the same name, the first
        // listed stays.
        if (entry.member.postScriptName.isEmpty() || seen.contains(entry.member.postScriptName))
            continue;
        seen.insert(entry.member.postScriptName);
        entry.member.styleName = stringValue(font, FC_STYLE);
        // A face that states no weight counts as regular, which gives 5.
        entry.member.weight = weightFromFontconfig(intValue(font, FC_WEIGHT, FC_WEIGHT_REGULAR));
        entry.member.traits = traitsOf(font, entry.member.weight);
        entry.width = intValue(font, FC_WIDTH, FC_WIDTH_NORMAL);
        entries.append(entry);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.member.weight != b.member.weight)
            return a.member.weight < b.member.weight;
        // Distance from normal counts, not direction: semicondensed (87) and semiexpanded (113)
        // are both 13 away and tie, leaving slant and then style name to order them, while
        // condensed (75) is 25 away and comes later.
        const int offA = std::abs(a.width - FC_WIDTH_NORMAL);
        const int offB = std::abs(b.width - FC_WIDTH_NORMAL);
        if (offA != offB)
            return offA < offB;
        const bool italicA = a.member.traits & ItalicFontMask;
        const bool italicB = b.member.traits & ItalicFontMask;
        if (italicA != italicB)
            return !italicA;
        return a.member.styleName < b.member.styleName;
    });
    QList<FontMember> members;
    members.reserve(entries.size());
    for (const Entry &entry : entries)
        members.append(entry.member);
    return members;
}

} // namespace platform::FontManager
