#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform {

// One face of a family as the font manager lists it.
struct FontMember
{
    QString postScriptName;
    QString styleName;
    int weight = 5;           // 0 to 15; 5 regular, 9 bold
    std::uint32_t traits = 0; // FontTraits bits
};

// Trait bits of a face.
enum FontTraits : std::uint32_t {
    ItalicFontMask = 0x1,
    BoldFontMask = 0x2,
    NarrowFontMask = 0x10,
    ExpandedFontMask = 0x20,
    CondensedFontMask = 0x40,
    FixedPitchFontMask = 0x400,
};

// The installed fonts as fontconfig knows them, grouped into families.
namespace FontManager {

// Names of the installed families, each once, in no particular order.
QStringList availableFontFamilies();

// The faces of a family, ordered by weight, then normal width before
// condensed or expanded, then upright before italic, then by style name;
// each PostScript name once. Empty for an unknown family.
QList<FontMember> availableMembersOfFontFamily(const QString &familyName);

// Maps a fontconfig weight (FC_WEIGHT_*) to the 0-15 scale.
int weightFromFontconfig(int fcWeight);

} // namespace FontManager

} // namespace platform
