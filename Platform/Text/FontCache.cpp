/*
 * Opens font files with HarfBuzz on first use and answers glyph, coverage and fallback queries
 * from what it keeps. Lookups by file and face index go through one table under a mutex that is
 * held only for the table itself. The fallback search asks fontconfig for candidates and puts each
 * through the coverage check, which takes the same non-recursive mutex, so the search must not
 * hold it at that point.
 */
#include "FontCache.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <QFile>

namespace platform {

FontCache &FontCache::shared()
{
    static FontCache *cache = new FontCache; // lives for the process
    return *cache;
}

// Call with m_mutex held: the pointer returned points into m_entries, and a later insertion may
// move it. A file that cannot be used is stored with a null font, so it is not opened again.
FontCache::Entry *FontCache::entry(const QString &filePath, int faceIndex)
{
    const auto key = qMakePair(filePath, faceIndex);
    auto it = m_entries.find(key);
    if (it != m_entries.end())
        return it->font ? &*it : nullptr;
    Entry created;
    hb_blob_t *blob = hb_blob_create_from_file_or_fail(QFile::encodeName(filePath).constData());
    if (blob) {
        created.face = hb_face_create(blob, unsigned(faceIndex));
        // The face keeps its own reference to the blob.
        hb_blob_destroy(blob);
        // HarfBuzz makes a face even from data that is no font; such a face has no glyphs.
        if (hb_face_get_glyph_count(created.face) > 0) {
            created.unitsPerEm = int(hb_face_get_upem(created.face));
            created.font = hb_font_create(created.face);
            hb_font_set_scale(created.font, created.unitsPerEm, created.unitsPerEm);
            // The font is used by several threads after the lock is released, so it must not
            // change any more.
            hb_font_make_immutable(created.font);
        } else {
            hb_face_destroy(created.face);
            created.face = nullptr;
        }
    }
    it = m_entries.insert(key, created);
    return it->font ? &*it : nullptr;
}

hb_font_t *FontCache::hbFont(const QString &filePath, int faceIndex)
{
    std::lock_guard guard(m_mutex);
    Entry *e = entry(filePath, faceIndex);
    return e ? e->font : nullptr;
}

int FontCache::unitsPerEm(const Font &font)
{
    std::lock_guard guard(m_mutex);
    Entry *e = entry(font.filePath(), font.faceIndex());
    // An unreadable face answers 1000, which leaves callers a usable divisor.
    return e ? e->unitsPerEm : 1000;
}

bool FontCache::hasCharacter(const Font &font, char32_t character)
{
    hb_font_t *hb = hbFont(font);
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the font's missing-glyph shape, so it does not count as coverage.
    return hb && hb_font_get_nominal_glyph(hb, character, &glyph) && glyph != 0;
}

bool FontCache::needsNoGlyph(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFFFC ||
           c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF || c == 0x00AD ||
           (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::optional<Font> FontCache::fallbackFont(const Font &font, char32_t character)
{
    // Characters of one 128-character block usually share a fallback.
    const auto key =
        qMakePair(font.filePath() + QLatin1Char('#') + QString::number(font.faceIndex()),
                  quint32(character >> 7));
    std::optional<QPair<QString, int>> answer;
    bool known = false;
    {
        std::lock_guard guard(m_mutex);
        auto it = m_fallbacks.constFind(key);
        if (it != m_fallbacks.constEnd()) {
            answer = *it;
            known = true;
        }
    }
    if (known && answer) {
        auto fallback = Font::withFile(answer->first, answer->second, font.pointSize());
        if (fallback && hasCharacter(*fallback, character))
            return fallback;
        // The remembered face lacks this character though it had another of the block: search
        // again and replace the answer.
        known = false;
    }
    if (known)
        return std::nullopt;

    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8 *>(font.familyName().toUtf8().constData()));
    FcPatternAddString(pattern, FC_STYLE,
                       reinterpret_cast<const FcChar8 *>(font.styleName().toUtf8().constData()));
    FcCharSet *charset = FcCharSetCreate();
    FcCharSetAddChar(charset, character);
    FcPatternAddCharSet(pattern, FC_CHARSET, charset);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Sorted by closeness to the pattern, so the first face that passes both checks wins. FcFalse
    // keeps faces that add no new characters.
    FcFontSet *set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    std::optional<Font> found;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcCharSet *fontChars = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &fontChars) != FcResultMatch ||
            !FcCharSetHasChar(fontChars, character))
            continue;
        // The string belongs to the set, so it is read before the set is destroyed.
        FcChar8 *file = nullptr;
        int index = 0;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        auto candidate = Font::withFile(QString::fromUtf8(reinterpret_cast<const char *>(file)),
                                        index, font.pointSize());
        if (candidate && hasCharacter(*candidate, character))
            found = candidate;
    }
    if (set)
        FcFontSetDestroy(set);
    FcCharSetDestroy(charset);
    FcPatternDestroy(pattern);
    std::lock_guard guard(m_mutex);
    if (found)
        m_fallbacks.insert(key, qMakePair(found->filePath(), found->faceIndex()));
    else
        m_fallbacks.insert(key, std::nullopt);
    return found;
}

} // namespace platform
