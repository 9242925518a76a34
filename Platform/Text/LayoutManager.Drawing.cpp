// Drawing of laid-out glyphs into a graphics context: backgrounds, glyph runs,
// underlines and strikethroughs, attachment cells and invisible characters.

#include "LayoutManager.h"
#include "FontCache.h"
#include "GlyphOutline.h"
#include "Graphics/GraphicsContext.h"
#include "TextAttachment.h"
#include "TextShadow.h"
#include "TextStorage.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A missing attribute, a value that is no colour and an invalid colour all give the fallback, so
// callers can use the result without a check.
Color colorOf(const AttributeDictionary &attributes, const QString &name, const Color &fallback)
{
    const auto it = attributes.constFind(name);
    if (it == attributes.constEnd() || !it->canConvert<Color>())
        return fallback;
    const Color color = it->value<Color>();
    return color.isValid() ? color : fallback;
}

const Color &black()
{
    static const Color color = Color::deviceGray(0);
    return color;
}

// The text a glyph put in place after layout shows: the character the font
// maps to it (the lowest, when several are), else nothing.
QString textShownByGlyph(hb_font_t *font, quint32 glyph)
{
    if (!font)
        return {};
    hb_set_t *characters = hb_set_create();
    // Gathers the characters of the whole face for a single glyph, which is costly; drawFaceRun()
    // asks for it just for substituted glyphs.
    hb_face_collect_unicodes(hb_font_get_face(font), characters);
    QString text;
    // Starting from this value, hb_set_next() gives the smallest member and then the others in
    // rising order, so the first match is the lowest character.
    hb_codepoint_t character = HB_SET_VALUE_INVALID;
    while (hb_set_next(characters, &character)) {
        hb_codepoint_t mapped = 0;
        if (hb_font_get_nominal_glyph(font, character, &mapped) && mapped == glyph) {
            // A character above U+FFFF becomes two UTF-16 units, so the text may be longer than
            // one QChar.
            const char32_t c = char32_t(character);
            text = QString::fromUcs4(&c, 1);
            break;
        }
    }
    hb_set_destroy(characters);
    return text;
}

// The end of the text gets a mark of its own.
constexpr char32_t EndOfTextMark = u'#';

// The mark shown for the character at index when invisibles are shown; 0
// when it has none.
char32_t invisibleMarkAt(const QString &text, qint64 index)
{
    const char16_t c = text.at(index).unicode();
    if (c == u' ')
        return 0x00B7;
    if (c == 0x00A0)
        return 0x00B0;
    if (c == u'\t')
        return 0x00BB;
    if (c == u'\r' || c == 0x2029 || (c == u'\n' && (index == 0 || text.at(index - 1) != u'\r')))
        return 0x00B6; // one for CR LF, on its CR
    if (c == 0x2028)
        return 0x21B5;
    return 0;
}

} // namespace

// Fills one rectangle for each stretch of a line that shares a background value. Layout is ensured
// first, since the line and glyph positions read below come from it.
void LayoutManager::drawBackgroundForGlyphRange(const Range &glyphRange, const Point &origin,
                                                GraphicsContext &context)
{
    if (!m_storage || glyphRange.length <= 0)
        return;
    ensureLayoutForGlyphRange(glyphRange);
    const auto [fromLine, toLine] = lineSpanOfGlyphRange(glyphRange);
    for (std::size_t lineIndex = fromLine; lineIndex < toLine; ++lineIndex) {
        // Comes before the reference into m_lines is taken, so no reference from the previous line
        // is held across the call.
        SettledReadingScope::makeWayForMovingArrays();
        const LineEntry &line = m_lines[lineIndex];
        // Cuts the line down to the range asked for: a line of glyphs [10, 20) and a range [15,
        // 25) leave [15, 20).
        const qint64 start = std::max(line.firstGlyph, glyphRange.location);
        const qint64 end = std::min(line.firstGlyph + line.glyphCount, glyphRange.max());
        if (start >= end)
            continue;
        qint64 g = start;
        while (g < end) {
            Range effective;
            const QVariant value =
                m_storage->attribute(BackgroundColorAttributeName, characterOfGlyph(g), &effective);
            // The attribute holds over a range of characters, so the run ends at the first glyph
            // whose character lies outside it.
            qint64 runEnd = g;
            while (runEnd < end && effective.contains(characterOfGlyph(runEnd)))
                ++runEnd;
            if (value.canConvert<Color>() && value.value<Color>().isValid()) {
                // The smallest and largest edges are sought because in right-to-left text the
                // first glyph need not be the leftmost. The starting values lie beyond real
                // coordinates, so the first glyph replaces both.
                double minX = 1e300, maxX = -1e300;
                for (qint64 k = g; k < runEnd; ++k) {
                    minX = std::min(minX, double(m_glyphs[k].x));
                    maxX = std::max(maxX, double(m_glyphs[k].x + m_glyphs[k].advance));
                }
                context.saveGState();
                context.setFillColor(value.value<Color>());
                const double x = origin.x + line.rect.minX() + minX;
                // Line rectangles grow downwards while the context's y grows upwards. With the
                // origin at 700, a line at 20 and a used height of 14, the fill reaches from 680
                // down to 666.
                const double top = origin.y - line.rect.minY();
                context.beginPath();
                context.moveTo(x, top);
                context.lineTo(x + (maxX - minX), top);
                context.lineTo(x + (maxX - minX), top - line.used.height());
                context.lineTo(x, top - line.used.height());
                context.closePath();
                context.fillPath();
                context.restoreGState();
            }
            // Moves on by at least one glyph, even when the effective range does not hold the
            // first character; otherwise the loop would not end.
            g = std::max(runEnd, g + 1);
        }
    }
}

// One line being drawn: its glyphs within the range drawn, and where its
// left side and baseline fall in the context.
struct LayoutManager::DrawnLine
{
    // Refers to an element of m_lines, as text refers to a string of drawGlyphsForGlyphRange(): a
    // DrawnLine must not outlive the loop pass that made it.
    const LineEntry &entry;
    qint64 start;
    // One past the last glyph drawn.
    qint64 end;
    double left;
    double baselineY;
    const QString &text;
};

// Draws line by line: first the runs of equal attributes, with their underlines and
// strikethroughs, then the line's hyphen, then the marks of invisible characters, which thus lie
// on top.
void LayoutManager::drawGlyphsForGlyphRange(const Range &glyphRange, const Point &origin,
                                            GraphicsContext &context)
{
    if (!m_storage || glyphRange.length <= 0)
        return;
    ensureLayoutForGlyphRange(glyphRange);
    const QString text = m_storage->string();
    // Decides where the end-of-text mark goes: on the extra line after a final paragraph end, else
    // behind the last glyph. A final line separator does not count as a paragraph end.
    const bool endsWithParagraph =
        !text.isEmpty() && (text.back() == u'\n' || text.back() == u'\r' ||
                            text.back() == QChar(ParagraphSeparatorCharacter));
    const auto [fromLine, toLine] = lineSpanOfGlyphRange(glyphRange);
    for (std::size_t lineIndex = fromLine; lineIndex < toLine; ++lineIndex) {
        SettledReadingScope::makeWayForMovingArrays();
        const LineEntry &entry = m_lines[lineIndex];
        // The baseline is measured down from the origin: an origin at 700, a line at 20 and a
        // baseline 11 below the line's top give 669.
        const DrawnLine line{entry,
                             std::max(entry.firstGlyph, glyphRange.location),
                             std::min(entry.firstGlyph + entry.glyphCount, glyphRange.max()),
                             origin.x + entry.rect.minX(),
                             origin.y - (entry.rect.minY() + entry.baseline),
                             text};
        if (line.start >= line.end)
            continue;
        qint64 g = line.start;
        while (g < line.end) {
            Range effective;
            const AttributeDictionary attributes =
                m_storage->attributesAtIndex(characterOfGlyph(g), &effective);
            qint64 runEnd = g;
            while (runEnd < line.end && effective.contains(characterOfGlyph(runEnd)))
                ++runEnd;
            runEnd = std::max(runEnd, g + 1);
            drawAttributeRun(line, g, runEnd, attributes, context);
            g = runEnd;
        }
        // The hyphen stands after the line's last glyph, so a range that stops earlier in the line
        // leaves it out.
        if (entry.hyphenGlyph != 0 && entry.firstGlyph + entry.glyphCount <= glyphRange.max())
            drawHyphenOfLine(line, context);
        // Marks for invisible characters, when the layout options ask for
        // them (a subclass may draw its own instead).
        if (layoutOptions() & 2u)
            drawInvisibleMarksOfLine(line, endsWithParagraph, context);
    }
    // After a final paragraph end the end-of-text mark stands on the extra
    // line.
    if ((layoutOptions() & 2u) && endsWithParagraph &&
        glyphRange.max() >= qint64(m_glyphs.size()) && !m_glyphs.empty() &&
        extraLineFragmentTextContainer()) {
        // The extra line has no glyphs of its own, so the font of the text's last glyph is used,
        // with the baseline one ascent below the line's top.
        const Font font = m_fonts[m_glyphs.back().font].font;
        const double ascent = font.metrics().ascender;
        drawInvisibleMark(context, font, EndOfTextMark, origin.x + m_extraUsedRect.minX(),
                          origin.y - (m_extraRect.minY() + ascent), 0);
    }
}

// Colour and shadow are set once for the run, inside a saved graphics state. Underline and
// strikethrough follow after it is restored, so the run's shadow does not apply to them.
void LayoutManager::drawAttributeRun(const DrawnLine &line, qint64 from, qint64 to,
                                     const AttributeDictionary &attributes,
                                     GraphicsContext &context)
{
    // A superscript step raises by a third of the point size of the run's first glyph: 1 at 12
    // points gives 4 up, -1 gives 4 down. The baseline offset is added to that.
    const double rise = attributes.value(BaselineOffsetAttributeName).toDouble() +
                        attributes.value(SuperscriptAttributeName).toInt() *
                            m_fonts[m_glyphs[from].font].font.pointSize() / 3.0;
    const Color color = colorOf(attributes, ForegroundColorAttributeName, black());
    const bool hasShadow = attributes.value(ShadowAttributeName).canConvert<TextShadow>();
    context.saveGState();
    if (hasShadow) {
        const TextShadow shadow = attributes.value(ShadowAttributeName).value<TextShadow>();
        context.setShadow(shadow.shadowOffset, shadow.shadowBlurRadius,
                          shadow.shadowColor.isValid() ? shadow.shadowColor
                                                       : Color::deviceGray(0, 1.0 / 3));
    }
    context.setFillColor(color);
    // drawFaceRun() returns the glyph to go on with. It takes in at least the glyph it starts
    // from, so the loop moves forward.
    for (qint64 k = from; k < to;)
        k = drawFaceRun(line, k, to, rise, attributes, context);
    context.restoreGState();
    drawLinesOfAttributeRun(line, from, to, rise, color, attributes, context);
}

// Gathers glyphs into one GlyphRun for as long as the font stays the same and they are alike in
// being substituted or not, then shows it. Attachment cells are drawn at once while gathering, and
// so before the run's glyphs. Returns the first glyph not taken.
qint64 LayoutManager::drawFaceRun(const DrawnLine &line, qint64 from, qint64 to, double rise,
                                  const AttributeDictionary &attributes, GraphicsContext &context)
{
    const quint16 font = m_glyphs[from].font;
    GlyphRun run;
    const FontEntry &entry = m_fonts[font];
    run.fontFile = entry.font.filePath();
    run.faceIndex = entry.font.faceIndex();
    run.fontSize = entry.font.pointSize();
    const qint64 firstCharacter = characterOfGlyph(from);
    qint64 lastCharacter = firstCharacter;
    // Glyphs put in place after layout (page numbers) show other text than
    // the characters they stand on: they make runs of their own, whose text
    // is what each glyph shows.
    const bool substituted = m_glyphs[from].substituted != 0;
    QString substitutedText;
    // Room for every glyph left in the attribute run, filled in place: the
    // lists would otherwise grow several times on each line.
    run.glyphs.resize(to - from);
    run.positions.resize(to - from);
    run.clusters.resize(to - from);
    quint32 *const glyphs = run.glyphs.data();
    Point *const positions = run.positions.data();
    int *const clusters = run.clusters.data();
    // Counts the glyphs really put in the lists; attachments and hidden glyphs are passed over, so
    // it can stay below the number visited.
    qsizetype shown = 0;
    qint64 j = from;
    for (; j < to && m_glyphs[j].font == font && (m_glyphs[j].substituted != 0) == substituted;
         ++j) {
        const GlyphEntry &glyph = m_glyphs[j];
        const qint64 character = characterOfGlyph(j);
        // Done before attachments and hidden glyphs are skipped, so that the run's text covers
        // their characters too.
        lastCharacter = std::max<qint64>(lastCharacter, character);
        if (glyph.flags & GlyphAttachment) {
            if (auto attachment = objectFromVariant<TextAttachment>(
                    m_storage->attribute(AttachmentAttributeName, character))) {
                TextAttachmentCell *cell = attachment->attachmentCell();
                const Size size = cell->cellSize();
                const Point offset = cell->cellBaselineOffset();
                // The frame's origin is the glyph's place on the raised baseline, moved by the
                // cell's own offset.
                const Rect frame(line.left + glyph.x + offset.x, line.baselineY + rise + offset.y,
                                 size.width, size.height);
                showAttachmentCell(context, cell, frame, character);
            }
            continue;
        }
        if (glyph.flags & GlyphHidden)
            continue;
        glyphs[shown] = glyph.glyph;
        const GlyphOffset offset = glyphOffset(j);
        positions[shown] = Point(line.left + glyph.x + offset.x, line.baselineY + rise + offset.y);
        if (substituted) {
            // The cluster is the length of the text before this glyph's own is added: two glyphs
            // showing one digit each get 0 and 1.
            clusters[shown++] = int(substitutedText.size());
            substitutedText += textShownByGlyph(entry.hb, glyph.glyph);
            continue;
        }
        // Counted from firstCharacter, where the run's text begins.
        clusters[shown++] = int(character - firstCharacter);
    }
    // With nothing but attachments and hidden glyphs there is no run to show, yet j has moved past
    // them for the caller.
    if (shown == 0)
        return j;
    // Cuts the lists down to the entries filled in. The pointers taken above are not used after
    // this.
    run.glyphs.resize(shown);
    run.positions.resize(shown);
    run.clusters.resize(shown);
    if (substituted) {
        run.text = substitutedText;
    } else {
        // The text of the last cluster runs up to the next glyph's.
        qint64 textEnd = j < qint64(m_glyphs.size()) ? characterOfGlyph(j) : line.text.size();
        // When the run stops inside a cluster, the next glyph shows the same character, and the
        // text would end before it; this keeps at least that character.
        textEnd = std::max(textEnd, lastCharacter + 1);
        run.text = line.text.mid(firstCharacter, textEnd - firstCharacter);
    }
    showGlyphRun(context, run, attributes);
    return j;
}

// Draws underline and strikethrough over the full width of the attribute run, not per face, so
// they do not break where a fallback font steps in. A decoration without a colour of its own takes
// the text's colour.
void LayoutManager::drawLinesOfAttributeRun(const DrawnLine &line, qint64 from, qint64 to,
                                            double rise, const Color &color,
                                            const AttributeDictionary &attributes,
                                            GraphicsContext &context)
{
    const int underline = attributes.value(UnderlineStyleAttributeName).toInt();
    const int strike = attributes.value(StrikethroughStyleAttributeName).toInt();
    if (underline == 0 && strike == 0)
        return;
    double minX = 1e300, maxX = -1e300;
    for (qint64 q = from; q < to; ++q) {
        // Line ends are left out of the width, so the decoration does not reach under them. A run
        // of nothing else leaves maxX below minX and draws nothing.
        if (m_glyphs[q].flags & GlyphLineBreak)
            continue;
        minX = std::min(minX, double(m_glyphs[q].x));
        maxX = std::max(maxX, double(m_glyphs[q].x + m_glyphs[q].advance));
    }
    if (maxX <= minX)
        return;
    // The first glyph's font sets thickness and height for the whole run, which keeps the line
    // straight across changes of face.
    const Font &font = m_fonts[m_glyphs[from].font].font;
    const double baselineY = line.baselineY + rise;
    if (underline != 0)
        drawUnderlineForGlyphRange(context, Range(from, to - from), underline,
                                   colorOf(attributes, UnderlineColorAttributeName, color),
                                   baselineY, line.left + minX, line.left + maxX, font);
    if (strike != 0)
        drawStrikethroughForGlyphRange(context, Range(from, to - from), strike,
                                       colorOf(attributes, StrikethroughColorAttributeName, color),
                                       baselineY, line.left + minX, line.left + maxX, font);
}

// The hyphen is not among the text's glyphs, so the run is built by hand from the line entry, with
// a text of its own, and takes the attributes of the line's last character.
void LayoutManager::drawHyphenOfLine(const DrawnLine &line, GraphicsContext &context)
{
    const LineEntry &entry = line.entry;
    const FontEntry &font = m_fonts[entry.hyphenFont];
    GlyphRun run;
    run.fontFile = font.font.filePath();
    run.faceIndex = font.font.faceIndex();
    run.fontSize = font.font.pointSize();
    run.glyphs = {entry.hyphenGlyph};
    run.positions = {Point(line.left + entry.hyphenX, line.baselineY)};
    run.text = QStringLiteral("-");
    run.clusters = {0};
    // The line must have a glyph here; the caller has already passed over lines with none in the
    // range.
    const qint64 lastCharacter = characterOfGlyph(entry.firstGlyph + entry.glyphCount - 1);
    const AttributeDictionary attributes = m_storage->attributesAtIndex(lastCharacter);
    context.saveGState();
    context.setFillColor(colorOf(attributes, ForegroundColorAttributeName, black()));
    showGlyphRun(context, run, attributes);
    context.restoreGState();
}

// Goes by glyph, not by character: a character without a glyph of its own gets no mark.
void LayoutManager::drawInvisibleMarksOfLine(const DrawnLine &line, bool endsWithParagraph,
                                             GraphicsContext &context)
{
    for (qint64 q = line.start; q < line.end; ++q) {
        const GlyphEntry &glyph = m_glyphs[q];
        const qint64 character = characterOfGlyph(q);
        const char32_t mark = invisibleMarkAt(line.text, character);
        if (!mark)
            continue;
        const char16_t c = line.text.at(character).unicode();
        // Spaces and tabs carry their mark in the middle of their advance; the marks of line and
        // paragraph ends begin at the glyph's left edge.
        const bool centred = c == u' ' || c == 0x00A0 || c == u'\t';
        drawInvisibleMark(context, m_fonts[glyph.font].font, mark, line.left + glyph.x,
                          line.baselineY, centred ? glyph.advance : 0);
    }
    // Without a final paragraph end there is no extra line to mark, so the end-of-text mark goes
    // at the right edge of the very last glyph.
    if (line.end == qint64(m_glyphs.size()) && !endsWithParagraph) {
        const GlyphEntry &last = m_glyphs[line.end - 1];
        drawInvisibleMark(context, m_fonts[last.font].font, EndOfTextMark,
                          line.left + last.x + last.advance, line.baselineY, 0);
    }
}

// The font is taken by value because a fallback may replace it here. When the font in the end has
// no glyph for the mark, nothing is drawn.
void LayoutManager::drawInvisibleMark(GraphicsContext &context, Font font, char32_t mark, double x,
                                      double baselineY, double centreIn)
{
    if (!FontCache::shared().hasCharacter(font, mark))
        if (auto fallback = FontCache::shared().fallbackFont(font, mark))
            font = *fallback;
    hb_font_t *hb = FontCache::shared().hbFont(font);
    hb_codepoint_t id = 0;
    if (!hb || !hb_font_get_nominal_glyph(hb, mark, &id))
        return;
    // Turns font units into points: an advance of 500 in a font of 1000 units per em is 6 at 12
    // points.
    const double markAdvance = hb_font_get_glyph_h_advance(hb, id) * font.pointSize() /
                               FontCache::shared().unitsPerEm(font);
    GlyphRun run;
    run.fontFile = font.filePath();
    run.faceIndex = font.faceIndex();
    run.fontSize = font.pointSize();
    run.glyphs = {id};
    // A centreIn of 0 means no centring. At x 100, with 10 to centre in and a mark 4 wide, the
    // mark starts at 103; a mark wider than the space sticks out equally on both sides.
    run.positions = {Point(centreIn > 0 ? x + (centreIn - markAdvance) / 2 : x, baselineY)};
    context.saveGState();
    context.setFillColor(Color::deviceRGB(0, 0, 1));
    // Empty attributes keep the text's stroke, expansion and slant away from the mark.
    showGlyphRun(context, run, {});
    context.restoreGState();
}

// The stroke width is a percentage of the font size: positive strokes the
// outlines alone (outlined text), negative fills and strokes them.
static void showStrokedGlyphRun(GraphicsContext &context, const GlyphRun &run,
                                const AttributeDictionary &attributes)
{
    // A missing attribute reads as 0, which draws the glyphs plainly filled.
    const double strokeWidth = attributes.value(StrokeWidthAttributeName).toDouble();
    if (strokeWidth == 0 || run.glyphs.isEmpty()) {
        context.drawGlyphRun(run);
        return;
    }
    // The fill comes first so that the stroke lies on top of it.
    if (strokeWidth < 0)
        context.drawGlyphRun(run);
    // The outlines need a Font, while the run carries just its file, face and size. If none can be
    // made the stroke is left out, though a fill already drawn stays.
    const auto font = Font::withFile(run.fontFile, run.faceIndex, run.fontSize);
    if (!font)
        return;
    context.saveGState();
    context.beginPath();
    // Outlines are made about {0, 0} and moved to their places; all go into one path, which is
    // stroked once.
    for (qsizetype i = 0; i < run.glyphs.size() && i < run.positions.size(); ++i)
        context.addPath(
            glyphOutline(*font, run.glyphs[i])
                .transformed(AffineTransform::translation(run.positions[i].x, run.positions[i].y)));
    const QVariant strokeColor = attributes.value(StrokeColorAttributeName);
    // Without a stroke colour the current fill colour serves, which the callers have set to the
    // text's colour.
    context.setStrokeColor(strokeColor.canConvert<Color>() ? strokeColor.value<Color>()
                                                           : context.fillColor());
    // A width of 3 or -3 at 20 points gives a line of 0.6 points; the sign has already chosen
    // whether to fill.
    context.setLineWidth(std::abs(strokeWidth) / 100.0 * run.fontSize);
    // Round joins keep the sharp corners of glyphs from growing long spikes, as mitred ones would.
    context.setLineJoin(LineJoinStyle::Round);
    context.strokePath();
    context.restoreGState();
}

// Runs without expansion or slant are shown whole. Others go glyph by glyph, since one transform
// for the whole run would also stretch and shear the positions, which layout has already settled.
void LayoutManager::showGlyphRun(GraphicsContext &context, const GlyphRun &run,
                                 const AttributeDictionary &attributes)
{
    // Expansion (the logarithm of the horizontal scale) and obliqueness (the
    // tangent of the slant) shape each glyph about its own origin.
    const double expansion = attributes.value(ExpansionAttributeName).toDouble();
    const double slant = attributes.value(ObliquenessAttributeName).toDouble();
    // The factor is the exponential: 0 gives 1, 0.1 about 1.105, and -0.1 about 0.905. A value
    // that is not finite counts as no expansion.
    const double factor = std::isfinite(expansion) ? std::exp(expansion) : 1.0;
    if ((expansion == 0 || factor == 1.0) && (slant == 0 || !std::isfinite(slant))) {
        showStrokedGlyphRun(context, run, attributes);
        return;
    }
    for (qsizetype i = 0; i < run.glyphs.size() && i < run.positions.size(); ++i) {
        // The copy keeps font and text as they are; the one cluster kept still points at this
        // glyph's place in that text.
        GlyphRun single = run;
        single.glyphs = {run.glyphs[i]};
        // The glyph sits at zero because the transform below carries its position.
        single.positions = {Point(0, 0)};
        single.clusters = {i < run.clusters.size() ? run.clusters[i] : 0};
        const Point at = run.positions[i];
        context.saveGState();
        // The slant moves points sideways in proportion to their height: at 0.2, a point 10 above
        // the baseline goes 2 to the right, while the baseline itself stays.
        context.concatCTM(
            AffineTransform(factor, 0, std::isfinite(slant) ? slant : 0, 1, at.x, at.y));
        showStrokedGlyphRun(context, single, attributes);
        context.restoreGState();
    }
}

namespace {

// Strokes a horizontal line centred on y. The low byte of style chooses the kind of line and the
// bits of 0x0700 the dash pattern; other bits have no effect here.
void strokeDecoration(GraphicsContext &context, int style, const Color &color, double y,
                      double startX, double endX, double thickness)
{
    const int lineStyle = style & 0xFF;
    const int pattern = style & 0x0700;
    // Doubled before the dashes are set, so the pattern grows with the line.
    if (lineStyle == UnderlineStyleThick)
        thickness *= 2;
    context.saveGState();
    context.setStrokeColor(color);
    context.setLineWidth(thickness);
    // Dash lengths alternate between drawn and left out, in multiples of the thickness: at
    // thickness 1, the dash pattern draws 4 and skips 2. A pattern matching none of these gives a
    // solid line.
    if (pattern == UnderlinePatternDot)
        context.setLineDash(0, {thickness, thickness * 2});
    else if (pattern == UnderlinePatternDash)
        context.setLineDash(0, {thickness * 4, thickness * 2});
    else if (pattern == UnderlinePatternDashDot)
        context.setLineDash(0, {thickness * 4, thickness * 2, thickness, thickness * 2});
    else if (pattern == UnderlinePatternDashDotDot)
        context.setLineDash(
            0, {thickness * 4, thickness * 2, thickness, thickness * 2, thickness, thickness * 2});
    auto line = [&](double at) {
        context.beginPath();
        context.moveTo(startX, at);
        context.lineTo(endX, at);
        context.strokePath();
    };
    // The second line's centre lies two thicknesses lower, which leaves a gap of one thickness
    // between the two. It always goes downwards, for strikethroughs as well.
    if (lineStyle == UnderlineStyleDouble) {
        line(y);
        line(y - thickness * 2);
    } else {
        line(y);
    }
    context.restoreGState();
}

} // namespace

void LayoutManager::drawUnderlineForGlyphRange(GraphicsContext &context, const Range &,
                                               int underlineStyle, const Color &color,
                                               double baselineY, double startX, double endX,
                                               const Font &font)
{
    const FontMetrics &metrics = font.metrics();
    const double thickness =
        metrics.underlineThickness > 0 ? metrics.underlineThickness : font.pointSize() / 14.0;
    const double position =
        metrics.underlinePosition != 0 ? metrics.underlinePosition : -font.pointSize() / 10.0;
    strokeDecoration(context, underlineStyle, color, baselineY + position, startX, endX, thickness);
}

// The line runs at half the x-height, or at a quarter of the point size when the font gives no
// x-height: 3 above the baseline at 12 points. Its thickness is that of the font's underline.
void LayoutManager::drawStrikethroughForGlyphRange(GraphicsContext &context, const Range &,
                                                   int strikethroughStyle, const Color &color,
                                                   double baselineY, double startX, double endX,
                                                   const Font &font)
{
    const FontMetrics &metrics = font.metrics();
    const double thickness =
        metrics.underlineThickness > 0 ? metrics.underlineThickness : font.pointSize() / 14.0;
    const double height = metrics.xHeight > 0 ? metrics.xHeight / 2 : font.pointSize() * 0.25;
    strokeDecoration(context, strikethroughStyle, color, baselineY + height, startX, endX,
                     thickness);
}

// The frame is in the context's coordinates, with the run's baseline shift already in it. Without
// a cell nothing is drawn.
void LayoutManager::showAttachmentCell(GraphicsContext &context, TextAttachmentCell *cell,
                                       const Rect &frame, qint64 characterIndex)
{
    if (cell)
        cell->drawWithFrame(context, frame, characterIndex);
}

} // namespace platform
