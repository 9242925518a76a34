#include "GlyphGenerator.h"

#include "AttributedString.h"
#include "FontCache.h"
#include "GlyphStorage.h"
#include "LayoutManager.h"
#include "ParagraphStyle.h"
#include "TextAttachment.h"
#include "TextAttributes.h"

#include <hb.h>
#include <unicode/ubidi.h>

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(GlyphGenerator, [](Class &) {})

namespace {

bool isControlCharacter(char16_t c)
{
    return c < 0x20 || c == 0x2028 || c == 0x2029 || (c >= 0x7F && c < 0xA0);
}

bool isLineBreakCharacter(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x0B || c == 0x0C;
}

// Whether a paragraph needs the bidi algorithm: any right-to-left letter or
// explicit direction control.
bool needsBidi(const QChar *text, qint64 length)
{
    for (qint64 i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x0590)
            continue;
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
            (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x200E && c <= 0x200F) ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
            QChar::isHighSurrogate(c))
            return true;
    }
    return false;
}

} // namespace

GlyphGenerator::GlyphGenerator() = default;
GlyphGenerator::~GlyphGenerator() = default;

std::shared_ptr<GlyphGenerator> GlyphGenerator::sharedGlyphGenerator()
{
    static const std::shared_ptr<GlyphGenerator> shared = create<GlyphGenerator>();
    return shared;
}

namespace {

// A glyph made, with the index of its face.
struct Shaped : GeneratedGlyph
{
    quint16 font = 0;
};

struct ShapeRequest
{
    const QChar *paragraph = nullptr;
    qint64 paragraphStart = 0; // absolute index of paragraph[0]
    qint64 paragraphLength = 0;
    qint64 start = 0; // absolute
    qint64 end = 0;
    bool rightToLeft = false;
    bool kerning = true;
    int ligatures = 1;
};

} // namespace

void GlyphGenerator::generateGlyphsForGlyphStorage(GlyphStorage &storage,
                                                   qint64 desiredNumberOfCharacters,
                                                   qint64 *glyphIndex, qint64 *characterIndex)
{
    AttributedString *string = storage.attributedString();
    if (!string || !glyphIndex || !characterIndex)
        return;
    const QString text = string->string();
    const qint64 start = std::clamp<qint64>(*characterIndex, 0, text.size());
    const qint64 end = std::clamp<qint64>(start + desiredNumberOfCharacters, start, text.size());
    const Font fallbackDefault = LayoutManager::defaultFont();
    // The faces met, with their HarfBuzz fonts.
    struct Face
    {
        Font font;
        hb_font_t *hb = nullptr;
        double scale = 0; // points per font unit
    };
    std::vector<Face> faces;
    auto faceIndex = [&faces](const Font &font) {
        for (std::size_t i = 0; i < faces.size(); ++i)
            if (faces[i].font == font)
                return quint16(i);
        faces.push_back({font, FontCache::shared().hbFont(font),
                         font.pointSize() / std::max(1, FontCache::shared().unitsPerEm(font))});
        return quint16(faces.size() - 1);
    };
    std::vector<Shaped> out;
    std::vector<GeneratedGlyph> run;
    hb_buffer_t *buffer = hb_buffer_create();
    std::vector<UBiDiLevel> levels;

    auto shape = [&](const ShapeRequest &request, quint16 font, float kern,
                     std::vector<Shaped> &into) {
        const Face &entry = faces[font];
        if (!entry.hb) {
            for (qint64 c = request.start; c < request.end; ++c) {
                Shaped glyph;
                glyph.character = qint32(c);
                glyph.font = font;
                glyph.flags = GlyphClusterStart;
                into.push_back(glyph);
            }
            return;
        }
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(request.paragraph),
                            int(request.paragraphLength),
                            unsigned(request.start - request.paragraphStart),
                            int(request.end - request.start));
        hb_buffer_set_direction(buffer, request.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_feature_t features[4];
        unsigned featureCount = 0;
        if (!request.kerning)
            features[featureCount++] = {HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u};
        if (request.ligatures == 0) {
            features[featureCount++] = {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u};
            features[featureCount++] = {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u};
        } else if (request.ligatures == 2) {
            features[featureCount++] = {HB_TAG('d', 'l', 'i', 'g'), 1, 0, ~0u};
        }
        hb_shape(entry.hb, buffer, features, featureCount);
        unsigned count = 0;
        hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
        hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        const std::size_t first = into.size();
        for (unsigned k = 0; k < count; ++k) {
            const unsigned i = request.rightToLeft ? count - 1 - k : k;
            Shaped glyph;
            glyph.glyph = infos[i].codepoint;
            glyph.character = qint32(request.paragraphStart + infos[i].cluster);
            glyph.advance = float(positions[i].x_advance * entry.scale) + kern;
            glyph.offsetX = float(positions[i].x_offset * entry.scale);
            glyph.offsetY = float(positions[i].y_offset * entry.scale);
            glyph.font = font;
            glyph.level = request.rightToLeft ? 1 : 0;
            if (into.size() == first || into.back().character != glyph.character)
                glyph.flags |= GlyphClusterStart;
            const char16_t c = text.at(glyph.character).unicode();
            if (c == u' ' || c == 0x3000)
                glyph.flags |= GlyphWhitespace;
            into.push_back(glyph);
        }
    };

    qint64 paragraphStart = start;
    while (paragraphStart < end) {
        const Range paragraph = string->paragraphRangeForRange(Range(paragraphStart, 0));
        const qint64 paragraphEnd = std::max(paragraph.max(), paragraphStart + 1);
        const QChar *chars = text.constData() + paragraph.location;
        const qint64 paragraphLength = paragraphEnd - paragraph.location;

        // Direction.
        const QVariant styleValue =
            string->attribute(ParagraphStyleAttributeName, paragraph.location);
        const ParagraphStyle style = styleValue.canConvert<ParagraphStyle>()
                                         ? styleValue.value<ParagraphStyle>()
                                         : ParagraphStyle::defaultParagraphStyle();
        UBiDiLevel baseLevel = style.baseWritingDirection == WritingDirection::RightToLeft ? 1 : 0;
        levels.assign(std::size_t(paragraphLength), baseLevel);
        if (needsBidi(chars, paragraphLength) ||
            style.baseWritingDirection == WritingDirection::RightToLeft) {
            UErrorCode status = U_ZERO_ERROR;
            UBiDi *bidi = ubidi_openSized(int32_t(paragraphLength), 0, &status);
            const UBiDiLevel requested = style.baseWritingDirection == WritingDirection::Natural
                                             ? UBIDI_DEFAULT_LTR
                                             : baseLevel;
            ubidi_setPara(bidi, reinterpret_cast<const UChar *>(chars), int32_t(paragraphLength),
                          requested, nullptr, &status);
            if (U_SUCCESS(status)) {
                const UBiDiLevel *computed = ubidi_getLevels(bidi, &status);
                if (U_SUCCESS(status) && computed)
                    std::copy(computed, computed + paragraphLength, levels.begin());
            }
            ubidi_close(bidi);
        }

        qint64 position = paragraph.location;
        while (position < paragraphEnd) {
            Range effective;
            const AttributeDictionary attributes = string->attributesAtIndex(position, &effective);
            const qint64 runEnd = std::min(effective.max(), paragraphEnd);
            const QVariant fontValue = attributes.value(FontAttributeName);
            Font font = fontValue.canConvert<Font>() ? fontValue.value<Font>() : Font();
            if (!font.isValid())
                font = fallbackDefault;
            const quint16 fontId = faceIndex(font);
            const float kern = float(attributes.value(KernAttributeName).toDouble());
            const bool kerning = !attributes.contains(KernAttributeName) || kern != 0;
            const int ligatures = attributes.contains(LigatureAttributeName)
                                      ? attributes.value(LigatureAttributeName).toInt()
                                      : 1;
            qint64 segment = position;
            while (segment < runEnd) {
                const char16_t c = text.at(segment).unicode();
                if (isControlCharacter(c) || c == AttachmentCharacter) {
                    Shaped glyph;
                    glyph.character = qint32(segment);
                    glyph.font = fontId;
                    glyph.level = levels[std::size_t(segment - paragraph.location)];
                    glyph.flags = GlyphClusterStart | GlyphHidden;
                    if (c == AttachmentCharacter) {
                        glyph.flags = GlyphClusterStart | GlyphAttachment | GlyphHidden;
                        if (auto attachment = objectFromVariant<TextAttachment>(
                                attributes.value(AttachmentAttributeName)))
                            glyph.advance = float(attachment->attachmentCell()->cellSize().width);
                    } else {
                        glyph.flags |= GlyphControl;
                        if (c == u'\t')
                            glyph.flags |= GlyphTab | GlyphWhitespace;
                        if (isLineBreakCharacter(c))
                            glyph.flags |= GlyphLineBreak;
                    }
                    out.push_back(glyph);
                    ++segment;
                    continue;
                }
                // A piece of one level without controls.
                const UBiDiLevel level = levels[std::size_t(segment - paragraph.location)];
                qint64 pieceEnd = segment + 1;
                while (pieceEnd < runEnd) {
                    const char16_t d = text.at(pieceEnd).unicode();
                    if (isControlCharacter(d) || d == AttachmentCharacter ||
                        levels[std::size_t(pieceEnd - paragraph.location)] != level)
                        break;
                    ++pieceEnd;
                }
                ShapeRequest request{chars,    paragraph.location, paragraphLength, segment,
                                     pieceEnd, (level & 1) != 0,   kerning,         ligatures};
                const std::size_t first = out.size();
                shape(request, fontId, kern, out);
                // Characters the face lacks: shape them again with a fallback.
                for (std::size_t g = first; g < out.size(); ++g) {
                    if (out[g].glyph != 0 ||
                        FontCache::needsNoGlyph(text.at(out[g].character).unicode()))
                        continue;
                    std::size_t last = g + 1;
                    while (last < out.size() && out[last].glyph == 0)
                        ++last;
                    const qint64 from = out[g].character;
                    const qint64 to = last < out.size() ? out[last].character : pieceEnd;
                    char32_t missing = text.at(from).unicode();
                    if (QChar::isHighSurrogate(missing) && from + 1 < text.size())
                        missing = QChar::surrogateToUcs4(text.at(from), text.at(from + 1));
                    const auto fallback = FontCache::shared().fallbackFont(font, missing);
                    if (!fallback || to <= from) {
                        g = last - 1;
                        continue;
                    }
                    std::vector<Shaped> replacement;
                    ShapeRequest again = request;
                    again.start = from;
                    again.end = to;
                    shape(again, faceIndex(*fallback), kern, replacement);
                    for (Shaped &glyph : replacement)
                        glyph.level = level;
                    out.erase(out.begin() + std::ptrdiff_t(g), out.begin() + std::ptrdiff_t(last));
                    out.insert(out.begin() + std::ptrdiff_t(g), replacement.begin(),
                               replacement.end());
                    g += replacement.size() - 1;
                }
                for (std::size_t g = first; g < out.size(); ++g)
                    out[g].level = levels[std::size_t(out[g].character - paragraph.location)];
                // Expanded text (the attribute is the logarithm of the
                // horizontal scale) takes as much more room as it is wider.
                if (const double expansion = attributes.value(ExpansionAttributeName).toDouble();
                    expansion != 0 && std::isfinite(expansion)) {
                    const float factor = float(std::exp(expansion));
                    for (std::size_t g = first; g < out.size(); ++g) {
                        out[g].advance *= factor;
                        out[g].offsetX *= factor;
                    }
                }
                segment = pieceEnd;
            }
            position = runEnd;
        }
        // The paragraph's glyphs go to the storage, a run of one face at a time.
        for (std::size_t from = 0; from < out.size();) {
            std::size_t to = from + 1;
            while (to < out.size() && out[to].font == out[from].font)
                ++to;
            run.assign(out.begin() + std::ptrdiff_t(from), out.begin() + std::ptrdiff_t(to));
            storage.insertGlyphs(run.data(), qint64(run.size()), *glyphIndex, out[from].character,
                                 faces[out[from].font].font);
            *glyphIndex += qint64(run.size());
            from = to;
        }
        out.clear();
        paragraphStart = paragraphEnd;
    }
    *characterIndex = paragraphStart;
    hb_buffer_destroy(buffer);
}

} // namespace platform
