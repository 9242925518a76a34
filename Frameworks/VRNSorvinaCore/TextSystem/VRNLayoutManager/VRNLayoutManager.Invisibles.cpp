/*
 * Draws visible marks for spaces, tabs, breaks and the end of the text beneath the glyphs being
 * drawn. For each character in the range, drawGlyphsForGlyphRange asks marksForCharacter for mark
 * indexes, and invisibleMarkPath turns these into outlines placed in container coordinates. The
 * outlines are gathered into one path, flipped into the context's coordinates and filled before
 * the base class draws the text. The mark indexes are positions in InvisibleMarkCharacters, which
 * ties the table, the switch and the glyph cache together.
 */
#include "VRNLayoutManager.h"

#include "Geometry/AffineTransform.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Text/FontCache.h"
#include "Text/GlyphOutline.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"

#include <hb.h>

#include <array>

using namespace platform;

namespace {

// The order matters, since marksForCharacter returns positions in this table: a tab returns 9,
// which is 0x00BB here. Add new marks at the end, and change the array sizes of the glyph cache
// along with this one.
constexpr std::array<char16_t, 15> InvisibleMarkCharacters = {
    0x00B7, 0x02C6, 0x2013, 0x2014, 0x007C, 0x0131, 0x02DC, 0x002E,
    0x0021, 0x00BB, 0x00B6, 0x21B5, 0x0023, 0x2051, 0x21E3,
};
// Position of 0x0023 in the table above.
constexpr int EndOfTextMarkIndex = 12;

// The face marks are drawn in, at 12 points.
Font invisibleMarkFont()
{
    // The family is searched for once; the size of 12 is just a starting point, as
    // invisibleMarkPath rescales the font to the text's size.
    static const Font font = [] {
        if (auto found = Font::matchingFamily(QStringLiteral("Lucida Grande"), 12))
            return *found;
        return LayoutManager::defaultFont();
    }();
    return font;
}

// A glyph id has meaning only within its own font, and marks may come from different fallback
// fonts, so the two are kept together.
struct InvisibleMarkGlyph
{
    Font font;
    quint32 glyph = 0;
};

// Each mark's glyph, in the mark face or the face fontconfig finds for it.
const std::array<InvisibleMarkGlyph, 15> &invisibleMarkGlyphs()
{
    static const std::array<InvisibleMarkGlyph, 15> glyphs = [] {
        std::array<InvisibleMarkGlyph, 15> result;
        for (std::size_t i = 0; i < InvisibleMarkCharacters.size(); ++i) {
            Font font = invisibleMarkFont();
            const char32_t c = InvisibleMarkCharacters[i];
            if (!FontCache::shared().hasCharacter(font, c))
                if (auto fallback = FontCache::shared().fallbackFont(font, c))
                    font = *fallback;
            // The id stays 0 when there is no HarfBuzz font or the font lacks the character, and
            // invisibleMarkPath skips such marks.
            hb_codepoint_t id = 0;
            if (hb_font_t *hb = FontCache::shared().hbFont(font))
                hb_font_get_nominal_glyph(hb, c, &id);
            result[i] = {font, id};
        }
        return result;
    }();
    return glyphs;
}

} // namespace

char16_t VRNLayoutManager::replacementCharacterForRepIndex(int index)
{
    return index >= 0 && index < int(InvisibleMarkCharacters.size())
               ? InvisibleMarkCharacters[std::size_t(index)]
               : 0;
}

// The id belongs to the font chosen for that mark, which may be a fallback. An index outside the
// table gives 0.
quint32 VRNLayoutManager::replacementGlyphForRepIndex(int index)
{
    return index >= 0 && index < int(InvisibleMarkCharacters.size())
               ? invisibleMarkGlyphs()[std::size_t(index)].glyph
               : 0;
}

// Several indexes in a result are drawn over each other: 0x00A0 gives {0, 1}, a middle dot with a
// circumflex. An empty list means the character gets no mark. drawnEnd is exclusive, and centred
// must not be null because it is always written.
QList<int> VRNLayoutManager::marksForCharacter(const QString &text, qint64 index, qint64 drawnEnd,
                                               bool *centred)
{
    *centred = true;
    // An index at the text's length stands for the end of the text. This has to come before the
    // switch, which reads the character at the index.
    if (index >= text.size()) {
        *centred = false;
        return {EndOfTextMarkIndex};
    }
    switch (text.at(index).unicode()) {
    case 0x0020:
        // A space followed by U+FEFF has its own mark, but only if that next character is also
        // being drawn. With drawnEnd 8, a space at 7 gets the plain dot.
        if (index + 1 < drawnEnd && index + 1 < text.size() &&
            text.at(index + 1).unicode() == 0xFEFF)
            return {13};
        return {0};
    case 0x00A0:
        return {0, 1};
    case 0x2002:
        return {0, 2};
    case 0x2003:
        return {0, 3};
    case 0x2005:
        return {0, 4};
    case 0x2006:
        return {0, 5};
    case 0x2007:
        return {0, 7};
    case 0x2008:
        return {0, 8};
    case 0x200B:
        return {0, 6};
    case 0x00AD:
        return {2};
    case 0x2011:
        return {1};
    case 0x0009:
        return {9};
    // All three end a paragraph and share mark 10, which starts at the character's position
    // instead of being centred on its advance.
    case 0x000A:
    case 0x000D:
    case 0x2029:
        *centred = false;
        return {10};
    case 0x2028:
        *centred = false;
        return {11};
    case 0x000C:
        *centred = false;
        return {14};
    default:
        return {};
    }
}

// The result is in container coordinates. characterIndex may equal the text's length, which places
// the marks after the last character.
BezierPath VRNLayoutManager::invisibleMarkPath(const QList<int> &marks, qint64 characterIndex,
                                               bool centred)
{
    BezierPath result;
    TextStorage *storage = textStorage();
    if (!storage || marks.isEmpty())
        return result;
    const qint64 length = storage->length();
    const Range glyphs = glyphRangeForCharacterRange(Range(characterIndex, 0));
    const qint64 g = glyphs.location;
    Point origin;
    double size = 12;
    double centre = 0;
    auto fontAt = [&](qint64 index) {
        const QVariant value = storage->attribute(FontAttributeName, index);
        return value.canConvert<Font>() ? value.value<Font>() : LayoutManager::defaultFont();
    };
    // Glyph locations are relative to their line fragment: a line at (10, 40) and a location of
    // (25, 12) give the origin (35, 52), and an advance of 8 puts the centre at 39.
    if (characterIndex < length && isValidGlyphIndex(g)) {
        const Rect line = lineFragmentRectForGlyphAtIndex(g);
        const Point location = locationForGlyphAtIndex(g);
        origin = Point(line.minX() + location.x, line.minY() + location.y);
        size = fontAt(characterIndex).pointSize();
        centre = origin.x + advanceForGlyphAtIndex(g) / 2;
    } else {
        // The end of the text: after the last glyph, or on the extra line.
        const Font font = length > 0 ? fontAt(length - 1) : LayoutManager::defaultFont();
        size = font.pointSize();
        // The extra line has no glyph to give a baseline, so it is worked out from the bottom of
        // the line and the descender: a bottom of 60 and a descender of -3 give 57.
        if (!extraLineFragmentRect().isEmpty()) {
            const Rect extra = extraLineFragmentRect();
            origin =
                Point(extraLineFragmentUsedRect().minX(), extra.maxY() + font.metrics().descender);
        } else if (numberOfGlyphs() > 0) {
            const qint64 last = numberOfGlyphs() - 1;
            const Rect line = lineFragmentRectForGlyphAtIndex(last);
            const Point location = locationForGlyphAtIndex(last);
            origin = Point(line.minX() + location.x + advanceForGlyphAtIndex(last),
                           line.minY() + location.y);
        }
        centre = origin.x;
    }
    for (int mark : marks) {
        if (mark < 0 || mark >= int(InvisibleMarkCharacters.size()))
            continue;
        const InvisibleMarkGlyph &markGlyph = invisibleMarkGlyphs()[std::size_t(mark)];
        const std::optional<Font> font = markGlyph.font.withSize(size);
        if (!font || !markGlyph.glyph)
            continue;
        BezierPath outline = glyphOutline(*font, markGlyph.glyph);
        if (outline.isEmpty())
            continue;
        const Rect bounds = outline.bounds();
        // Subtracting minX centres the ink and not the glyph's origin. With centre 39, minX 1 and
        // width 6, x is 35 and the ink runs from 36 to 42.
        const double x = centred ? centre - (bounds.width() / 2 + bounds.minX()) : origin.x;
        // Outlines are y up; container coordinates go down.
        AffineTransform transform;
        // The outline is flipped about its baseline and then moved, so a point 7 above the
        // baseline ends at origin.y - 7.
        transform.translate(x, origin.y);
        transform.scale(1, -1);
        outline.transformUsingAffineTransform(transform);
        result.appendPath(outline);
    }
    return result;
}

void VRNLayoutManager::drawGlyphsForGlyphRange(const Range &glyphRange, const Point &origin,
                                               GraphicsContext &context)
{
    if (glyphRange.length <= 0)
        return;
    // Marks are an editing aid: output that does not go to the screen, and text not being edited,
    // get none.
    if (showsInvisibleCharacters() && context.isDrawingToScreen() && m_textBeingEdited &&
        textStorage()) {
        const QString text = textStorage()->string();
        const Range characters = characterRangeForGlyphRange(glyphRange);
        BezierPath marks;
        auto add = [&](qint64 index) {
            bool centred = true;
            const QList<int> list = marksForCharacter(text, index, characters.max(), &centred);
            if (!list.isEmpty())
                marks.appendPath(invisibleMarkPath(list, index, centred));
        };
        for (qint64 c = characters.location; c < characters.max(); ++c)
            add(c);
        // The end mark belongs to no character, so it is added when the range reaches the last
        // glyph.
        if (glyphRange.max() >= numberOfGlyphs())
            add(text.size());
        if (!marks.isEmpty()) {
            // From container coordinates into the context's (y up, origin at
            // the container's top left).
            AffineTransform toContext;
            // With the origin at (100, 500), the container point (10, 20) becomes (110, 480).
            toContext.translate(origin.x, origin.y);
            toContext.scale(1, -1);
            marks.transformUsingAffineTransform(toContext);
            // Saving the state keeps the marks' blue from carrying over into the glyphs the base
            // class draws next.
            context.saveGState();
            context.setFillColor(Color::deviceRGB(0, 0, 1));
            context.fillPath(marks);
            context.restoreGState();
        }
    }
    Super::drawGlyphsForGlyphRange(glyphRange, origin, context);
}
