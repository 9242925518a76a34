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
    hb_face_collect_unicodes(hb_font_get_face(font), characters);
    QString text;
    hb_codepoint_t character = HB_SET_VALUE_INVALID;
    while (hb_set_next(characters, &character)) {
        hb_codepoint_t mapped = 0;
        if (hb_font_get_nominal_glyph(font, character, &mapped) && mapped == glyph) {
            const char32_t c = char32_t(character);
            text = QString::fromUcs4(&c, 1);
            break;
        }
    }
    hb_set_destroy(characters);
    return text;
}

} // namespace

void LayoutManager::drawBackgroundForGlyphRange(const Range &glyphRange, const Point &origin,
                                                GraphicsContext &context)
{
    if (!m_storage || glyphRange.length <= 0)
        return;
    ensureLayoutForGlyphRange(glyphRange);
    const auto [fromLine, toLine] = lineSpanOfGlyphRange(glyphRange);
    for (std::size_t lineIndex = fromLine; lineIndex < toLine; ++lineIndex) {
        SettledReadingScope::makeWayForMovingArrays();
        const LineEntry &line = m_lines[lineIndex];
        const qint64 start = std::max(line.firstGlyph, glyphRange.location);
        const qint64 end = std::min(line.firstGlyph + line.glyphCount, glyphRange.max());
        if (start >= end)
            continue;
        qint64 g = start;
        while (g < end) {
            Range effective;
            const QVariant value =
                m_storage->attribute(BackgroundColorAttributeName, characterOfGlyph(g), &effective);
            qint64 runEnd = g;
            while (runEnd < end && effective.contains(characterOfGlyph(runEnd)))
                ++runEnd;
            if (value.canConvert<Color>() && value.value<Color>().isValid()) {
                double minX = 1e300, maxX = -1e300;
                for (qint64 k = g; k < runEnd; ++k) {
                    minX = std::min(minX, double(m_glyphs[k].x));
                    maxX = std::max(maxX, double(m_glyphs[k].x + m_glyphs[k].advance));
                }
                context.saveGState();
                context.setFillColor(value.value<Color>());
                const double x = origin.x + line.rect.minX() + minX;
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
            g = std::max(runEnd, g + 1);
        }
    }
}

void LayoutManager::drawGlyphsForGlyphRange(const Range &glyphRange, const Point &origin,
                                            GraphicsContext &context)
{
    if (!m_storage || glyphRange.length <= 0)
        return;
    ensureLayoutForGlyphRange(glyphRange);
    const QString text = m_storage->string();
    // Marks for invisible characters, in blue, in the font of the character
    // or a fallback that has the mark; x is the mark's left side.
    auto drawMark = [&](Font font, char32_t mark, double x, double baselineY, double centreIn) {
        if (!FontCache::shared().hasCharacter(font, mark))
            if (auto fallback = FontCache::shared().fallbackFont(font, mark))
                font = *fallback;
        hb_font_t *hb = FontCache::shared().hbFont(font);
        hb_codepoint_t id = 0;
        if (!hb || !hb_font_get_nominal_glyph(hb, mark, &id))
            return;
        const double markAdvance = hb_font_get_glyph_h_advance(hb, id) * font.pointSize() /
                                   FontCache::shared().unitsPerEm(font);
        GlyphRun run;
        run.fontFile = font.filePath();
        run.faceIndex = font.faceIndex();
        run.fontSize = font.pointSize();
        run.glyphs = {id};
        run.positions = {Point(centreIn > 0 ? x + (centreIn - markAdvance) / 2 : x, baselineY)};
        context.saveGState();
        context.setFillColor(Color::deviceRGB(0, 0, 1));
        showGlyphRun(context, run, {});
        context.restoreGState();
    };
    // The end of the text gets a mark of its own.
    constexpr char32_t endOfTextMark = u'#';
    const bool endsWithParagraph =
        !text.isEmpty() && (text.back() == u'\n' || text.back() == u'\r' ||
                            text.back() == QChar(ParagraphSeparatorCharacter));
    const auto [fromLine, toLine] = lineSpanOfGlyphRange(glyphRange);
    for (std::size_t lineIndex = fromLine; lineIndex < toLine; ++lineIndex) {
        SettledReadingScope::makeWayForMovingArrays();
        const LineEntry &line = m_lines[lineIndex];
        const qint64 start = std::max(line.firstGlyph, glyphRange.location);
        const qint64 end = std::min(line.firstGlyph + line.glyphCount, glyphRange.max());
        if (start >= end)
            continue;
        const double baselineY = origin.y - (line.rect.minY() + line.baseline);
        const double left = origin.x + line.rect.minX();
        qint64 g = start;
        while (g < end) {
            // One attribute run on this line.
            Range effective;
            const AttributeDictionary attributes =
                m_storage->attributesAtIndex(characterOfGlyph(g), &effective);
            qint64 runEnd = g;
            while (runEnd < end && effective.contains(characterOfGlyph(runEnd)))
                ++runEnd;
            runEnd = std::max(runEnd, g + 1);
            const double rise = attributes.value(BaselineOffsetAttributeName).toDouble() +
                                attributes.value(SuperscriptAttributeName).toInt() *
                                    m_fonts[m_glyphs[g].font].font.pointSize() / 3.0;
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
            // Runs of one face within it.
            qint64 k = g;
            while (k < runEnd) {
                const quint16 font = m_glyphs[k].font;
                GlyphRun run;
                const FontEntry &entry = m_fonts[font];
                run.fontFile = entry.font.filePath();
                run.faceIndex = entry.font.faceIndex();
                run.fontSize = entry.font.pointSize();
                const qint64 firstCharacter = characterOfGlyph(k);
                qint64 lastCharacter = firstCharacter;
                // Glyphs put in place after layout (page numbers) show other
                // text than the characters they stand on: they make runs of
                // their own, whose text is what each glyph shows.
                const bool substituted = m_glyphs[k].substituted != 0;
                QString substitutedText;
                // Room for every glyph left in the attribute run: the lists
                // would otherwise grow several times on each line.
                run.glyphs.reserve(runEnd - k);
                run.positions.reserve(runEnd - k);
                run.clusters.reserve(runEnd - k);
                qint64 j = k;
                for (; j < runEnd && m_glyphs[j].font == font &&
                       (m_glyphs[j].substituted != 0) == substituted;
                     ++j) {
                    const GlyphEntry &glyph = m_glyphs[j];
                    const qint64 character = characterOfGlyph(j);
                    lastCharacter = std::max<qint64>(lastCharacter, character);
                    if (glyph.flags & GlyphAttachment) {
                        if (auto attachment = objectFromVariant<TextAttachment>(
                                m_storage->attribute(AttachmentAttributeName, character))) {
                            TextAttachmentCell *cell = attachment->attachmentCell();
                            const Size size = cell->cellSize();
                            const Point offset = cell->cellBaselineOffset();
                            const Rect frame(left + glyph.x + offset.x, baselineY + rise + offset.y,
                                             size.width, size.height);
                            showAttachmentCell(context, cell, frame, character);
                        }
                        continue;
                    }
                    if (glyph.flags & GlyphHidden)
                        continue;
                    run.glyphs.append(glyph.glyph);
                    const GlyphOffset offset = glyphOffset(j);
                    run.positions.append(
                        Point(left + glyph.x + offset.x, baselineY + rise + offset.y));
                    if (substituted) {
                        run.clusters.append(int(substitutedText.size()));
                        substitutedText += textShownByGlyph(entry.hb, glyph.glyph);
                        continue;
                    }
                    run.clusters.append(int(character - firstCharacter));
                }
                if (substituted) {
                    if (!run.glyphs.isEmpty()) {
                        run.text = substitutedText;
                        showGlyphRun(context, run, attributes);
                    }
                } else if (!run.glyphs.isEmpty()) {
                    // The text of the last cluster runs up to the next glyph's.
                    qint64 textEnd =
                        j < qint64(m_glyphs.size()) ? characterOfGlyph(j) : text.size();
                    textEnd = std::max(textEnd, lastCharacter + 1);
                    run.text = text.mid(firstCharacter, textEnd - firstCharacter);
                    showGlyphRun(context, run, attributes);
                }
                k = j;
            }
            context.restoreGState();

            // Lines through or under the run.
            const int underline = attributes.value(UnderlineStyleAttributeName).toInt();
            const int strike = attributes.value(StrikethroughStyleAttributeName).toInt();
            if (underline != 0 || strike != 0) {
                double minX = 1e300, maxX = -1e300;
                for (qint64 q = g; q < runEnd; ++q) {
                    if (m_glyphs[q].flags & GlyphLineBreak)
                        continue;
                    minX = std::min(minX, double(m_glyphs[q].x));
                    maxX = std::max(maxX, double(m_glyphs[q].x + m_glyphs[q].advance));
                }
                const Font &font = m_fonts[m_glyphs[g].font].font;
                if (maxX > minX && underline != 0)
                    drawUnderlineForGlyphRange(
                        context, Range(g, runEnd - g), underline,
                        colorOf(attributes, UnderlineColorAttributeName, color), baselineY + rise,
                        left + minX, left + maxX, font);
                if (maxX > minX && strike != 0)
                    drawStrikethroughForGlyphRange(
                        context, Range(g, runEnd - g), strike,
                        colorOf(attributes, StrikethroughColorAttributeName, color),
                        baselineY + rise, left + minX, left + maxX, font);
            }
            g = runEnd;
        }
        // The hyphen of a hyphenated line.
        if (line.hyphenGlyph != 0 && line.firstGlyph + line.glyphCount <= glyphRange.max()) {
            const FontEntry &entry = m_fonts[line.hyphenFont];
            GlyphRun run;
            run.fontFile = entry.font.filePath();
            run.faceIndex = entry.font.faceIndex();
            run.fontSize = entry.font.pointSize();
            run.glyphs = {line.hyphenGlyph};
            run.positions = {Point(left + line.hyphenX, baselineY)};
            run.text = QStringLiteral("-");
            run.clusters = {0};
            const qint64 lastCharacter = characterOfGlyph(line.firstGlyph + line.glyphCount - 1);
            const AttributeDictionary attributes = m_storage->attributesAtIndex(lastCharacter);
            context.saveGState();
            context.setFillColor(colorOf(attributes, ForegroundColorAttributeName, black()));
            showGlyphRun(context, run, attributes);
            context.restoreGState();
        }
        // Marks for invisible characters, when the layout options ask for them
        // (a subclass may draw its own instead).
        if (layoutOptions() & 2u) {
            for (qint64 q = start; q < end; ++q) {
                const GlyphEntry &glyph = m_glyphs[q];
                const qint64 character = characterOfGlyph(q);
                const char16_t c = text.at(character).unicode();
                char32_t mark = 0;
                if (c == u' ')
                    mark = 0x00B7;
                else if (c == 0x00A0)
                    mark = 0x00B0;
                else if (c == u'\t')
                    mark = 0x00BB;
                else if (c == u'\r' || c == 0x2029 ||
                         (c == u'\n' && (character == 0 || text.at(character - 1) != u'\r')))
                    mark = 0x00B6; // one for CR LF, on its CR
                else if (c == 0x2028)
                    mark = 0x21B5;
                if (!mark)
                    continue;
                const bool centred = c == u' ' || c == 0x00A0 || c == u'\t';
                drawMark(m_fonts[glyph.font].font, mark, left + glyph.x, baselineY,
                         centred ? glyph.advance : 0);
            }
            if (end == qint64(m_glyphs.size()) && !endsWithParagraph) {
                const GlyphEntry &last = m_glyphs[end - 1];
                drawMark(m_fonts[last.font].font, endOfTextMark, left + last.x + last.advance,
                         baselineY, 0);
            }
        }
    }
    // After a final paragraph end the mark stands on the extra line.
    if ((layoutOptions() & 2u) && endsWithParagraph &&
        glyphRange.max() >= qint64(m_glyphs.size()) && !m_glyphs.empty() &&
        extraLineFragmentTextContainer()) {
        const Font font = m_fonts[m_glyphs.back().font].font;
        const double ascent = font.metrics().ascender;
        drawMark(font, endOfTextMark, origin.x + m_extraUsedRect.minX(),
                 origin.y - (m_extraRect.minY() + ascent), 0);
    }
}

// The stroke width is a percentage of the font size: positive strokes the
// outlines alone (outlined text), negative fills and strokes them.
static void showStrokedGlyphRun(GraphicsContext &context, const GlyphRun &run,
                                const AttributeDictionary &attributes)
{
    const double strokeWidth = attributes.value(StrokeWidthAttributeName).toDouble();
    if (strokeWidth == 0 || run.glyphs.isEmpty()) {
        context.drawGlyphRun(run);
        return;
    }
    if (strokeWidth < 0)
        context.drawGlyphRun(run);
    const auto font = Font::withFile(run.fontFile, run.faceIndex, run.fontSize);
    if (!font)
        return;
    context.saveGState();
    context.beginPath();
    for (qsizetype i = 0; i < run.glyphs.size() && i < run.positions.size(); ++i)
        context.addPath(
            glyphOutline(*font, run.glyphs[i])
                .transformed(AffineTransform::translation(run.positions[i].x, run.positions[i].y)));
    const QVariant strokeColor = attributes.value(StrokeColorAttributeName);
    context.setStrokeColor(strokeColor.canConvert<Color>() ? strokeColor.value<Color>()
                                                           : context.fillColor());
    context.setLineWidth(std::abs(strokeWidth) / 100.0 * run.fontSize);
    context.setLineJoin(LineJoinStyle::Round);
    context.strokePath();
    context.restoreGState();
}

void LayoutManager::showGlyphRun(GraphicsContext &context, const GlyphRun &run,
                                 const AttributeDictionary &attributes)
{
    // Expansion (the logarithm of the horizontal scale) and obliqueness (the
    // tangent of the slant) shape each glyph about its own origin.
    const double expansion = attributes.value(ExpansionAttributeName).toDouble();
    const double slant = attributes.value(ObliquenessAttributeName).toDouble();
    const double factor = std::isfinite(expansion) ? std::exp(expansion) : 1.0;
    if ((expansion == 0 || factor == 1.0) && (slant == 0 || !std::isfinite(slant))) {
        showStrokedGlyphRun(context, run, attributes);
        return;
    }
    for (qsizetype i = 0; i < run.glyphs.size() && i < run.positions.size(); ++i) {
        GlyphRun single = run;
        single.glyphs = {run.glyphs[i]};
        single.positions = {Point(0, 0)};
        single.clusters = {i < run.clusters.size() ? run.clusters[i] : 0};
        const Point at = run.positions[i];
        context.saveGState();
        context.concatCTM(
            AffineTransform(factor, 0, std::isfinite(slant) ? slant : 0, 1, at.x, at.y));
        showStrokedGlyphRun(context, single, attributes);
        context.restoreGState();
    }
}

namespace {

void strokeDecoration(GraphicsContext &context, int style, const Color &color, double y,
                      double startX, double endX, double thickness)
{
    const int lineStyle = style & 0xFF;
    const int pattern = style & 0x0700;
    if (lineStyle == UnderlineStyleThick)
        thickness *= 2;
    context.saveGState();
    context.setStrokeColor(color);
    context.setLineWidth(thickness);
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

void LayoutManager::showAttachmentCell(GraphicsContext &context, TextAttachmentCell *cell,
                                       const Rect &frame, qint64 characterIndex)
{
    if (cell)
        cell->drawWithFrame(context, frame, characterIndex);
}

} // namespace platform
