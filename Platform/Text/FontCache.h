#pragma once

#include "Font.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

struct hb_font_t;
struct hb_face_t;

namespace platform {

// HarfBuzz faces and fonts of the installed font files, opened once per
// process and kept: shaping, coverage and fallback queries all go through
// them. A hb_font here is at the face's units per em (no size); callers scale
// advances by size / unitsPerEm. Thread-safe.
class FontCache
{
public:
    static FontCache &shared();

    // Null when the file cannot be read as a font.
    hb_font_t *hbFont(const QString &filePath, int faceIndex);
    hb_font_t *hbFont(const Font &font) { return hbFont(font.filePath(), font.faceIndex()); }
    int unitsPerEm(const Font &font);

    bool hasCharacter(const Font &font, char32_t character);
    // An installed face that shows character, close to font (same family and
    // style where fontconfig finds one), at font's size; none when no face
    // has it. Answers are cached per (face, script block of the character).
    std::optional<Font> fallbackFont(const Font &font, char32_t character);

    // Characters that are laid out without a glyph of their own: controls,
    // line and paragraph separators, the attachment character, joiners.
    static bool needsNoGlyph(char32_t character);

private:
    FontCache() = default;

    struct Entry
    {
        hb_face_t *face = nullptr;
        hb_font_t *font = nullptr;
        int unitsPerEm = 1000;
    };
    Entry *entry(const QString &filePath, int faceIndex);

    std::mutex m_mutex;
    QHash<QPair<QString, int>, Entry> m_entries;
    QHash<QPair<QString, quint32>, std::optional<QPair<QString, int>>> m_fallbacks;
};

} // namespace platform
