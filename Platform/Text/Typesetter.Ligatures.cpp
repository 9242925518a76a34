/*
 * Replaces glyphs the layout manager already holds by shaping their characters again: a ligature
 * or other cluster can be parted at a character inside it, and parted clusters can be joined
 * later. Both ways go through reshapeGlyphs, which shapes with HarfBuzz into local arrays and
 * changes the layout manager only once the result is usable. Glyphs made by parting carry
 * GlyphSplitCluster, by which joining finds them; while m_mayHoldSplitClusters is unset, joining
 * returns at once. The glyph count may change, so a caller must move its own indices beyond the
 * replaced glyphs by the difference reported.
 */
#include "Typesetter.h"

#include "LayoutManager.h"
#include "TextAttributes.h"
#include "TextStorage.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace platform {

// The pieces are half-open character ranges that must adjoin in ascending order and together cover
// the characters of the glyphs from firstGlyph up to endGlyph. On false the layout manager is
// unchanged and *glyphDelta is 0.
bool Typesetter::reshapeGlyphs(qint64 firstGlyph, qint64 endGlyph,
                               const std::vector<std::pair<qint64, qint64>> &pieces, bool split,
                               double maximumFirstAdvance, qint64 *glyphDelta)
{
    *glyphDelta = 0;
    LayoutManager &lm = *m_layoutManager;
    TextStorage *storage = lm.textStorage();
    if (!storage || pieces.empty())
        return false;
    const quint16 face = lm.m_glyphs[firstGlyph].font;
    const quint8 level = lm.m_glyphs[firstGlyph].level;
    const LayoutManager::FontEntry &font = lm.m_fonts[face];
    if (!font.hb)
        return false;
    const qint64 from = pieces.front().first;
    // The settings are read once, at the first character, and serve every piece. Without a kern
    // attribute the font's own kerning stays on; an explicit 0 turns it off; another value leaves
    // it on and is added to each glyph's advance.
    const AttributeDictionary attributes = storage->attributesAtIndex(from, nullptr);
    const float kern = float(attributes.value(KernAttributeName).toDouble());
    const bool kerning = !attributes.contains(KernAttributeName) || kern != 0;
    const int ligatures = attributes.contains(LigatureAttributeName)
                              ? attributes.value(LigatureAttributeName).toInt()
                              : 1;
    const double expansion = attributes.value(ExpansionAttributeName).toDouble();
    const float widen =
        expansion != 0 && std::isfinite(expansion) ? float(std::exp(expansion)) : 1.0f;
    hb_feature_t features[4];
    unsigned featureCount = 0;
    if (!kerning)
        features[featureCount++] = {HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u};
    // 0 turns off standard and contextual ligatures, 2 adds the discretionary ones, and other
    // values, the default 1 among them, keep the shaper's defaults.
    if (ligatures == 0) {
        features[featureCount++] = {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u};
        features[featureCount++] = {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u};
    } else if (ligatures == 2) {
        features[featureCount++] = {HB_TAG('d', 'l', 'i', 'g'), 1, 0, ~0u};
    }

    // Each piece shaped by itself, with the text around as context, as the
    // glyph generator shapes a run.
    const QString text = storage->string();
    std::vector<LayoutManager::GlyphEntry> fresh;
    std::vector<LayoutManager::GlyphOffset> offsets;
    bool anyOffset = false;
    hb_buffer_t *buffer = hb_buffer_create();
    bool shaped = true;
    for (std::size_t p = 0; p < pieces.size() && shaped; ++p) {
        hb_buffer_clear_contents(buffer);
        // Given the whole text, HarfBuzz reports clusters as indices into that text, so they can
        // be stored as character indices without adding the piece's start.
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()),
                            int(text.size()), unsigned(pieces[p].first),
                            int(pieces[p].second - pieces[p].first));
        // Clearing the buffer dropped its direction, so it is set again for each piece, and before
        // the guess, which fills in only what is still unset.
        hb_buffer_set_direction(buffer, (level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_shape(font.hb, buffer, features, featureCount);
        unsigned count = 0;
        const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        const std::size_t first = fresh.size();
        double advance = 0;
        for (unsigned k = 0; k < count; ++k) {
            // HarfBuzz returns right-to-left glyphs in visual order. Reading them from the end
            // keeps the characters ascending, which the character map below relies on.
            const unsigned i = (level & 1) ? count - 1 - k : k;
            LayoutManager::GlyphEntry glyph;
            glyph.glyph = infos[i].codepoint;
            glyph.character = qint32(infos[i].cluster);
            // Kerning is added after widening and so is not scaled: an advance of 10 with
            // expansion 0.1 (factor about 1.105) and kern 1 gives about 12.05.
            glyph.advance = float(positions[i].x_advance * font.scale) * widen + kern;
            const LayoutManager::GlyphOffset offset{float(positions[i].x_offset * font.scale) *
                                                        widen,
                                                    float(positions[i].y_offset * font.scale)};
            glyph.level = level;
            glyph.font = face;
            glyph.flags = split ? GlyphSplitCluster : 0;
            if (fresh.size() == first || fresh.back().character != glyph.character)
                glyph.flags |= LayoutManager::GlyphClusterStart;
            // A glyph the face lacks is no better than the glyphs as they were.
            shaped = shaped && glyph.glyph != 0;
            advance += glyph.advance;
            fresh.push_back(glyph);
            offsets.push_back(offset);
            anyOffset = anyOffset || offset.isSet();
        }
        // Only the first piece has a width limit. This test comes before any change to the layout
        // manager, so a piece that is too wide costs nothing but the shaping.
        if (p == 0 && advance > maximumFirstAdvance)
            shaped = false;
    }
    hb_buffer_destroy(buffer);
    if (!shaped || fresh.empty())
        return false;

    // The glyphs and the character map take the new glyphs, as an edit's
    // regeneration puts them in (see LayoutManager::invalidateGlyphs...).
    const qint64 to = pieces.back().second;
    const qint64 textLength = lm.m_glyphTextLength;
    const qint64 oldGlyphCount = lm.m_glyphs.size();
    // The arrays move: readers of the settled layout wait meanwhile.
    const LayoutManager::ArraysMoving moving(lm);
    lm.replaceGlyphOffsets(firstGlyph, endGlyph, oldGlyphCount,
                           anyOffset ? offsets.data() : nullptr, qint64(fresh.size()));
    lm.m_glyphs.replace(
        firstGlyph, endGlyph - firstGlyph, fresh.data(), qint64(fresh.size()),
        [textLength](LayoutManager::GlyphEntry &glyph) { glyph.character += qint32(textLength); },
        [textLength](LayoutManager::GlyphEntry &glyph) { glyph.character -= qint32(textLength); });
    // A character without a glyph of its own maps to the last glyph that begins before it. If
    // characters 10 to 12 get glyphs beginning at 10 and 11, and firstGlyph is 5, the map holds 5,
    // 6, 6.
    std::vector<qint32> map(std::size_t(to - from));
    qint64 g = 0;
    for (qint64 c = 0; c < qint64(map.size()); ++c) {
        while (g + 1 < qint64(fresh.size()) && fresh[g + 1].character <= from + c)
            ++g;
        map[std::size_t(c)] = qint32(firstGlyph + g);
    }
    // The count from before the replacement is used here, because the map's existing entries were
    // stored against it.
    lm.m_characterToGlyph.replace(
        from, to - from, map.data(), qint64(map.size()),
        [oldGlyphCount](qint32 &glyph) { glyph += qint32(oldGlyphCount); },
        [oldGlyphCount](qint32 &glyph) { glyph -= qint32(oldGlyphCount); });

    // What lies after the replaced glyphs moves with them: the lines kept for
    // later and where their layout ended. The lines laid out so far end
    // before the replaced glyphs.
    const qint64 delta = qint64(fresh.size()) - (endGlyph - firstGlyph);
    *glyphDelta = delta;
    if (delta == 0)
        return true;
    // Indices before endGlyph stay. If glyph 5 becomes two glyphs, endGlyph is 6 and delta 1: a
    // kept line starting at glyph 20 moves to 21, while its paragraph start at 2 is unchanged.
    auto shift = [&](qint64 &glyph) {
        if (glyph >= endGlyph)
            glyph += delta;
    };
    if (lm.m_keptFirst < lm.m_keptLines.size()) {
        std::vector<LayoutManager::LineEntry> &kept = lm.m_keptLines.edit();
        for (auto line = kept.begin() + std::ptrdiff_t(lm.m_keptFirst); line != kept.end();
             ++line) {
            shift(line->firstGlyph);
            shift(line->paragraphStart);
        }
    }
    shift(lm.m_keptEnd.nextGlyph);
    shift(lm.m_keptEnd.resumeParagraphStart);
    shift(lm.m_nextGlyph);
    shift(lm.m_resumeParagraphStart);
    return true;
}

// Shapes the characters before and from characterIndex apart. For a ligature over characters 10 to
// 12 and index 11, the pieces are 10 to 11 and 11 to 13, ends excluded. False, with the glyphs
// unchanged, when there is no cluster to part there, it cannot be reshaped, or its first part is
// wider than maximumFirstAdvance.
bool Typesetter::splitGlyphClusterAtCharacter(qint64 characterIndex, double maximumFirstAdvance,
                                              qint64 *glyphDelta)
{
    *glyphDelta = 0;
    LayoutManager &lm = *m_layoutManager;
    if (characterIndex <= 0 || characterIndex >= lm.m_glyphTextLength)
        return false;
    // The glyphs [firstGlyph, endGlyph) of the characters [from, to).
    const qint64 firstGlyph = lm.glyphOfCharacter(characterIndex);
    const qint64 from = lm.characterOfGlyph(firstGlyph);
    if (from >= characterIndex || (lm.m_glyphs[firstGlyph].level & 1))
        return false; // the cluster begins there, or runs right to left
    const qint64 glyphCount = lm.m_glyphs.size();
    qint64 endGlyph = firstGlyph + 1;
    // A cluster may have several glyphs; all those of the same character must be replaced
    // together.
    while (endGlyph < glyphCount && lm.characterOfGlyph(endGlyph) == from)
        ++endGlyph;
    const qint64 to = endGlyph < glyphCount ? lm.characterOfGlyph(endGlyph) : lm.m_glyphTextLength;
    for (qint64 g = firstGlyph; g < endGlyph; ++g)
        if (lm.m_glyphs[g].font != lm.m_glyphs[firstGlyph].font ||
            (lm.m_glyphs[g].flags & (LayoutManager::GlyphControl | LayoutManager::GlyphAttachment |
                                     LayoutManager::GlyphHidden)))
            return false;
    if (!reshapeGlyphs(firstGlyph, endGlyph, {{from, characterIndex}, {characterIndex, to}}, true,
                       maximumFirstAdvance, glyphDelta))
        return false;
    m_mayHoldSplitClusters = true;
    return true;
}

// Returns the change in the glyph count, negative when joining leaves fewer glyphs. Glyphs outside
// the range are not looked at, so m_mayHoldSplitClusters stays set.
qint64 Typesetter::joinSplitGlyphClusters(const Range &characterRange)
{
    LayoutManager &lm = *m_layoutManager;
    if (!m_mayHoldSplitClusters || characterRange.length <= 0 ||
        characterRange.max() > lm.m_glyphTextLength)
        return 0;
    qint64 total = 0;
    qint64 g = lm.glyphOfCharacter(characterRange.location);
    qint64 end = lm.glyphOfCharacter(characterRange.max());
    while (g < end) {
        // The glyphs up to the next split one, through one pointer where the
        // gap does not part them.
        if (lm.m_glyphs.isAfterGap(g) == lm.m_glyphs.isAfterGap(end - 1)) {
            // This pointer must not outlive the block: reshapeGlyphs below replaces entries in the
            // array it points into.
            const auto *const glyphs = &lm.m_glyphs[g];
            const qint64 count = end - g;
            qint64 i = 0;
            // Four glyphs to a step while none of them is split: nearly
            // every paragraph holds none.
            while (i + 4 <= count && !((glyphs[i].flags | glyphs[i + 1].flags |
                                        glyphs[i + 2].flags | glyphs[i + 3].flags) &
                                       GlyphSplitCluster))
                i += 4;
            while (i < count && !(glyphs[i].flags & GlyphSplitCluster))
                ++i;
            g += i;
            if (g >= end)
                break;
        } else if (!(lm.m_glyphs[g].flags & GlyphSplitCluster)) {
            ++g;
            continue;
        }
        // Neighbouring split glyphs are taken as one run and shaped as a single piece, so that
        // letters on both sides of a former split can form a ligature again.
        qint64 runEnd = g + 1;
        while (runEnd < end && (lm.m_glyphs[runEnd].flags & GlyphSplitCluster))
            ++runEnd;
        const qint64 from = lm.characterOfGlyph(g);
        const qint64 to =
            runEnd < lm.m_glyphs.size() ? lm.characterOfGlyph(runEnd) : lm.m_glyphTextLength;
        // Stays 0 when reshaping fails, so the steps below still hold. Clearing the flags then
        // keeps later calls from trying the same run again.
        qint64 delta = 0;
        if (!reshapeGlyphs(g, runEnd, {{from, to}}, false, std::numeric_limits<double>::max(),
                           &delta)) {
            // The face cannot shape them again: they stay as they are.
            for (qint64 k = g; k < runEnd; ++k)
                lm.m_glyphs.mutableAt(k).flags &= quint8(~GlyphSplitCluster);
        }
        total += delta;
        end += delta;
        // Goes on just after the new glyphs. If glyphs 5 and 6 join into one, runEnd is 7 and
        // delta -1, so the scan resumes at 6 and end drops by one as well.
        g = runEnd + delta;
    }
    return total;
}

} // namespace platform
