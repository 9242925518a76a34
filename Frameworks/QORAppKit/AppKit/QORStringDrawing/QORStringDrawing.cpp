/*
 * Shapes text into glyph runs with HarfBuzz, then measures and draws it as single lines. Measuring
 * and drawing both go through shapeLine and its per-thread cache, so a string measured for
 * centring is normally not shaped again when drawn.
 */
#include "QORStringDrawing.h"

#include "Geometry/AffineTransform.h"
#include "Graphics/GlyphRun.h"
#include "Graphics/GraphicsContext.h"

#include <hb.h>

#include <QFile>
#include <QHash>

#include <algorithm>

namespace qor {

namespace {

double lineHeight(const platform::Font &font)
{
    // The descender is negative below the baseline: 12 and -3 give a height of 15.
    return font.metrics().ascender - font.metrics().descender;
}

} // namespace

namespace {

ShapedLine shapeLineUncached(const QString &text, const platform::Font &font);

} // namespace

ShapedLine shapeLine(const QString &text, const platform::Font &font)
{
    if (text.isEmpty() || !font.isValid())
        return {};
    // Interface strings (labels, ruler numbers) come back at every paint:
    // each thread keeps the lines it shaped, up to a bound.
    constexpr qsizetype kCachedLines = 2048;
    thread_local QHash<QString, ShapedLine> cache;
    // The key names all that shaping depends on here. Zero characters keep the parts apart, and 17
    // digits tell any two point sizes apart.
    const QString key = font.filePath() + QChar(0) + QString::number(font.faceIndex()) + QChar(0) +
                        QString::number(font.pointSize(), 'g', 17) + QChar(0) + text;
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    ShapedLine line = shapeLineUncached(text, font);
    // The whole cache is emptied when full, so it never holds more than 2048 lines.
    if (cache.size() >= kCachedLines)
        cache.clear();
    cache.insert(key, line);
    return line;
}

namespace {

ShapedLine shapeLineUncached(const QString &text, const platform::Font &font)
{
    ShapedLine line;
    line.run.fontFile = font.filePath();
    line.run.faceIndex = font.faceIndex();
    line.run.fontSize = font.pointSize();
    line.run.text = text;
    hb_blob_t *blob = hb_blob_create_from_file(QFile::encodeName(font.filePath()).constData());
    hb_face_t *face = hb_face_create(blob, unsigned(font.faceIndex()));
    hb_font_t *hbFont = hb_font_create(face);
    // At least 1, since the unit below divides by it.
    const unsigned upem = std::max(1u, hb_face_get_upem(face));
    // Shaping in the font's own units keeps its integer positions exact; unit converts them. At 13
    // points and 1000 units per em, an advance of 500 becomes 6.5.
    hb_font_set_scale(hbFont, int(upem), int(upem));
    hb_buffer_t *buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        0, int(text.size()));
    // Sets script, direction and language from the text, as shaping needs a direction.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hbFont, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
    const double unit = font.pointSize() / upem;
    double x = 0;
    for (unsigned i = 0; i < count; ++i) {
        line.run.glyphs.append(infos[i].codepoint);
        // Offsets move just this glyph; the pen x moves on by the advance alone.
        line.run.positions.append(
            platform::Point(x + positions[i].x_offset * unit, positions[i].y_offset * unit));
        line.run.clusters.append(int(infos[i].cluster));
        x += positions[i].x_advance * unit;
    }
    line.width = x;
    // Freed after the loop, because infos and positions point into the buffer.
    hb_buffer_destroy(buffer);
    hb_font_destroy(hbFont);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return line;
}

} // namespace

platform::Font systemFontOfSize(double size)
{
    static QHash<double, platform::Font> cache;
    const auto it = cache.constFind(size);
    if (it != cache.constEnd())
        return *it;
    platform::Font font;
    if (auto found = platform::Font::matchingFamily(QStringLiteral("sans-serif"), size))
        font = *found;
    // A failed match is cached too, so the search is not repeated for that size.
    cache.insert(size, font);
    return font;
}

double systemFontSize()
{
    return 13;
}

double smallSystemFontSize()
{
    return 11;
}

double miniSystemFontSize()
{
    return 9;
}

platform::Size sizeOfString(const QString &text, const platform::Font &font)
{
    if (text.isEmpty() || !font.isValid())
        return {0, 0};
    return {shapeLine(text, font).width, lineHeight(font)};
}

void drawString(platform::GraphicsContext &context, const QString &text,
                const StringAttributes &attributes, const platform::Point &origin, bool flipped)
{
    const ShapedLine line = shapeLine(text, attributes.font);
    if (line.run.isEmpty())
        return;
    const double ascender = attributes.font.metrics().ascender;
    const double height = lineHeight(attributes.font);
    context.saveGState();
    context.setFillColor(attributes.color);
    // The origin is the corner of the line box with the smallest coordinates, and the baseline is
    // found from it. With ascender 12 and height 15 it lies 12 below the top in a flipped view,
    // where the scale turns the glyphs upright, and 3 above the bottom otherwise.
    if (flipped) {
        context.translateCTM(origin.x, origin.y + ascender);
        context.scaleCTM(1, -1);
    } else {
        context.translateCTM(origin.x, origin.y + height - ascender);
    }
    context.drawGlyphRun(line.run);
    context.restoreGState();
}

void drawStringCentered(platform::GraphicsContext &context, const QString &text,
                        const StringAttributes &attributes, const platform::Rect &rect,
                        bool flipped)
{
    // Text 40 wide in a rect from 0 to 100 starts at 50 - 20 = 30; wider text overhangs both sides
    // equally.
    const platform::Size size = sizeOfString(text, attributes.font);
    drawString(context, text, attributes,
               {rect.midX() - size.width / 2, rect.midY() - size.height / 2}, flipped);
}

} // namespace qor
