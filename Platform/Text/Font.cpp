/*
 * Finds font files through fontconfig and reads their metrics through FreeType. Metrics are read
 * for a size of one point, kept in caches for the life of the process and multiplied for each size
 * asked for, so a face's file is not measured again for another size. A search by family ends in
 * the lookup by file, while the lookup by PostScript name has a cache of its own. Failed lookups
 * give an empty optional and are not cached.
 */
#include "Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <QFile>
#include <QHash>

#include <cmath>
#include <mutex>

namespace platform {

namespace {

// Takes the first value when a property has several. The text is copied, since the pattern owns
// the original and callers destroy the pattern afterwards.
QString stringValue(FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

bool isType1File(const QString &path)
{
    return path.endsWith(QLatin1String(".t1"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".pfb"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".pfa"), Qt::CaseInsensitive);
}

// Reads the metrics of a face at one point; false when FreeType cannot open
// the file.
bool readUnitMetrics(const QString &path, int index, FontMetrics &metrics)
{
    // One FreeType library serves all threads, and opening and closing faces on it must not
    // overlap, so the lock is held until the function returns.
    static std::mutex mutex;
    static FT_Library library = nullptr;
    std::lock_guard guard(mutex);
    // After a failed start the pointer is null again, so the next call makes a new attempt.
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, QFile::encodeName(path).constData(), index, &face) != 0)
        return false;
    // Faces without an em size, such as bitmap ones, would divide by zero; they are measured
    // against 1000 instead, while unitsPerEm keeps the face's own value. An ascender of 1536 in an
    // em of 2048 becomes 0.75.
    const double em = face->units_per_EM > 0 ? face->units_per_EM : 1000.0;
    metrics.unitsPerEm = face->units_per_EM;
    metrics.ascender = face->ascender / em;
    metrics.descender = face->descender / em;
    metrics.lineHeight = face->height / em;
    metrics.underlinePosition = face->underline_position / em;
    metrics.underlineThickness = face->underline_thickness / em;
    // The two heights exist in this table only from version 2 on.
    if (auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version >= 2) {
        metrics.capHeight = os2->sCapHeight / em;
        metrics.xHeight = os2->sxHeight / em;
    }
    // The angle is a 16.16 fixed-point number: -786432 stands for -12 degrees.
    if (auto *post = static_cast<TT_Postscript *>(FT_Get_Sfnt_Table(face, FT_SFNT_POST)))
        metrics.italicAngle = post->italicAngle / 65536.0;
    // Faces without those tables: measure the letters themselves.
    auto glyphTop = [&](FT_ULong character) {
        // Glyph 0 means that the face lacks the character; the height then stays 0. Loading
        // without scaling keeps the bearing in font units, which is what the division by em
        // expects.
        const FT_UInt glyph = FT_Get_Char_Index(face, character);
        if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            return 0.0;
        return face->glyph->metrics.horiBearingY / em;
    };
    // This also covers a table that is present but holds zero.
    if (metrics.capHeight <= 0)
        metrics.capHeight = glyphTop('H');
    if (metrics.xHeight <= 0)
        metrics.xHeight = glyphTop('x');
    // The tables read above belong to the face, so it is closed only after their last use.
    FT_Done_Face(face);
    return true;
}

// Only lengths grow with the size; the em size and the italic angle are left alone. The input must
// be one-point metrics: an ascender of 0.75 gives 9 at 12 points.
FontMetrics scaled(const FontMetrics &unit, double size)
{
    FontMetrics result = unit;
    result.ascender *= size;
    result.descender *= size;
    result.lineHeight *= size;
    result.capHeight *= size;
    result.xHeight *= size;
    result.underlinePosition *= size;
    result.underlineThickness *= size;
    return result;
}

bool isUsableSize(double size)
{
    return std::isfinite(size) && size > 0;
}

} // namespace

std::optional<Font> Font::withPostScriptName(const QString &postScriptName, double pointSize)
{
    if (postScriptName.isEmpty() || !isUsableSize(pointSize))
        return std::nullopt;
    // Faces found once are kept for the process; names not found are asked
    // again, so fonts installed meanwhile are found.
    static std::mutex cacheMutex;
    static QHash<QString, std::optional<Font>> cache;
    {
        std::lock_guard guard(cacheMutex);
        // Entries are stored only for faces that were found, so the optional inside is always
        // filled. The size it was stored with does not matter, as withSize starts from the
        // one-point metrics.
        const auto cached = cache.constFind(postScriptName);
        if (cached != cache.constEnd())
            return cached.value()->withSize(pointSize);
    }
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME,
                       reinterpret_cast<const FcChar8 *>(postScriptName.toUtf8().constData()));
    FcObjectSet *objects =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, nullptr);
    // Lists installed faces with this name and, unlike a font match, substitutes nothing: an
    // unknown name gives an empty set.
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    std::optional<Font> found;
    // Outline formats with complete metric tables are preferred over Type 1
    // copies of the same face.
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (int i = 0; set && i < set->nfont && !found; ++i) {
            FcPattern *candidate = set->fonts[i];
            // The name must agree exactly, case included, even if the listing was more lenient.
            if (stringValue(candidate, FC_POSTSCRIPT_NAME) != postScriptName)
                continue;
            const QString path = stringValue(candidate, FC_FILE);
            // The first pass skips Type 1 files and the second takes only those: given a .pfb and
            // an .otf, the .otf wins wherever it stands in the list.
            if (path.isEmpty() || isType1File(path) != (pass == 1))
                continue;
            int index = 0;
            FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
            Font font;
            // A file that cannot be read does not end the search; the next candidate is tried.
            if (!readUnitMetrics(path, index, font.m_unitMetrics))
                continue;
            font.m_familyName = stringValue(candidate, FC_FAMILY);
            font.m_styleName = stringValue(candidate, FC_STYLE);
            font.m_postScriptName = postScriptName;
            font.m_filePath = path;
            font.m_faceIndex = index;
            font.m_pointSize = pointSize;
            font.m_metrics = scaled(font.m_unitMetrics, pointSize);
            found = font;
        }
    }
    if (set)
        FcFontSetDestroy(set);
    if (found) {
        // The lock is not held during the search, so two threads may both look up a new name; the
        // later insertion merely replaces an equivalent entry.
        std::lock_guard guard(cacheMutex);
        cache.insert(postScriptName, found);
    }
    return found;
}

std::optional<Font> Font::withFile(const QString &filePath, int faceIndex, double pointSize)
{
    if (filePath.isEmpty() || !isUsableSize(pointSize))
        return std::nullopt;
    static std::mutex cacheMutex;
    static QHash<QPair<QString, int>, Font> cache;
    {
        std::lock_guard guard(cacheMutex);
        const auto cached = cache.constFind(qMakePair(filePath, faceIndex));
        if (cached != cache.constEnd())
            return cached.value().withSize(pointSize);
    }
    Font font;
    if (!readUnitMetrics(filePath, faceIndex, font.m_unitMetrics))
        return std::nullopt;
    // Fontconfig supplies only the names here. If it cannot read the file, they stay empty and the
    // font is still returned.
    FcPattern *pattern =
        FcFreeTypeQuery(reinterpret_cast<const FcChar8 *>(QFile::encodeName(filePath).constData()),
                        faceIndex, nullptr, nullptr);
    if (pattern) {
        font.m_familyName = stringValue(pattern, FC_FAMILY);
        font.m_styleName = stringValue(pattern, FC_STYLE);
        font.m_postScriptName = stringValue(pattern, FC_POSTSCRIPT_NAME);
        FcPatternDestroy(pattern);
    }
    font.m_filePath = filePath;
    font.m_faceIndex = faceIndex;
    // The cached entry is a font of one point, whose metrics are the unit metrics themselves.
    font.m_pointSize = 1;
    font.m_metrics = font.m_unitMetrics;
    {
        std::lock_guard guard(cacheMutex);
        cache.insert(qMakePair(filePath, faceIndex), font);
    }
    return font.withSize(pointSize);
}

std::optional<Font> Font::matchingFamily(const QString &familyName, double pointSize)
{
    if (familyName.isEmpty() || !isUsableSize(pointSize))
        return std::nullopt;
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8 *>(familyName.toUtf8().constData()));
    // Both substitutions must run before FcFontMatch, which expects a completed pattern. The match
    // is the nearest font, so its family may differ from the one asked for.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;
    // Read before the match is destroyed. An empty path is turned down by withFile.
    const QString path = stringValue(match, FC_FILE);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
    return withFile(path, index, pointSize);
}

std::optional<Font> Font::withSize(double pointSize) const
{
    if (!isUsableSize(pointSize))
        return std::nullopt;
    Font result = *this;
    result.m_pointSize = pointSize;
    // Scales from the one-point metrics, not the current ones, so repeated resizing adds up no
    // rounding errors.
    result.m_metrics = scaled(m_unitMetrics, pointSize);
    return result;
}

// Family, style and metrics are not compared. Sizes must be exactly equal, so 12 and 12.001 make
// different fonts.
bool Font::operator==(const Font &other) const
{
    return m_postScriptName == other.m_postScriptName && m_filePath == other.m_filePath &&
           m_faceIndex == other.m_faceIndex && m_pointSize == other.m_pointSize;
}

} // namespace platform
