#pragma once

#include <QtGlobal>

namespace platform {

class AttributedString;
class Font;

// What a glyph generator makes for one glyph.
struct GeneratedGlyph
{
    quint32 glyph = 0;
    qint32 character = 0; // the first character it shows
    float advance = 0;    // points; tabs get theirs in layout
    float offsetX = 0;    // the shaper's offsets, points, y up
    float offsetY = 0;
    quint8 level = 0; // bidi level (even: left to right)
    quint8 flags = 0; // GlyphFlag bits
};

enum GlyphFlag : quint8 {
    GlyphControl = 0x01,    // tab, paragraph or line end, other control
    GlyphWhitespace = 0x02, // a space that lines may stretch or hang
    GlyphAttachment = 0x04,
    GlyphClusterStart = 0x08, // first glyph of its characters
    GlyphHidden = 0x10,       // not drawn
    GlyphTab = 0x20,
    GlyphLineBreak = 0x40, // forces a line end after it
};

// The attributes setIntAttribute() sets on a glyph.
enum GlyphAttribute : int {
    GlyphAttributeBidiLevel = 4, // the bidi level
    GlyphAttributeFlags = 5,     // the GlyphFlag bits
};

// Where a glyph generator puts the glyphs it makes: the layout manager, or
// anything that stands between the two. Glyph indexes count from the start
// of the whole text's glyphs.
class GlyphStorage
{
public:
    virtual ~GlyphStorage() = default;
    // length glyphs of one face from glyphIndex on; the first shows the
    // character at characterIndex.
    virtual void insertGlyphs(const GeneratedGlyph *glyphs, qint64 length, qint64 glyphIndex,
                              qint64 characterIndex, const Font &font) = 0;
    virtual void setIntAttribute(int attribute, int value, qint64 glyphIndex) = 0;
    // The text the glyphs are made for.
    virtual AttributedString *attributedString() const = 0;
    // Layout option bits: 1 show control glyphs, 2 show invisibles.
    virtual unsigned layoutOptions() const = 0;
};

} // namespace platform
