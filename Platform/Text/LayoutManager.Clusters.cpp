/*
 * Cuts a glyph cluster in two at a character inside it, and later makes such pieces whole again.
 * Both ways shape the characters concerned afresh with shapeCharactersApart() and put the result
 * in with replaceGlyphsAheadOfLayout(), which keeps the character map and the pending layout
 * positions in step. Glyphs of a cut cluster carry GlyphSplitCluster, by which
 * joinSplitGlyphClusters() finds them; m_mayHoldSplitClusters spares it the search while no
 * cluster was cut.
 */
#include "LayoutManager.h"

#include "TextAttributes.h"
#include "TextStorage.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

namespace platform {

// Shapes [from, to) as a run of its own, with the face and bidi level of the glyph now at from and
// the attributes of that one character. The manager's glyphs are not changed; an empty result
// means that the range cannot be shaped this way.
std::vector<LayoutManager::GlyphEntry> LayoutManager::shapeCharactersApart(qint64 from, qint64 to)
{
    std::vector<GlyphEntry> out;
    if (!m_storage || from < 0 || to <= from || to > m_glyphTextLength)
        return out;
    const qint64 first = glyphOfCharacter(from);
    const quint16 face = m_glyphs[first].font;
    const quint8 level = m_glyphs[first].level;
    const FontEntry &font = m_fonts[face];
    if (!font.hb)
        return out;
    const AttributeDictionary attributes = m_storage->attributesAtIndex(from, nullptr);
    const float kern = float(attributes.value(KernAttributeName).toDouble());
    // A kern attribute of 0 turns the font's kerning off; without the attribute, or with another
    // value, it stays on.
    const bool kerning = !attributes.contains(KernAttributeName) || kern != 0;
    const int ligatures = attributes.contains(LigatureAttributeName)
                              ? attributes.value(LigatureAttributeName).toInt()
                              : 1;
    double expansion = attributes.value(ExpansionAttributeName).toDouble();
    // The attribute is a logarithm: 0.1 widens by about 1.105. Zero and values that are not finite
    // leave the width alone.
    const float widen = expansion != 0 && std::isfinite(expansion) ? float(std::exp(expansion)) : 1;

    // Shaped with the text around as context, as the generator shapes it.
    const QString text = m_storage->string();
    hb_buffer_t *buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        unsigned(from), int(to - from));
    hb_buffer_set_direction(buffer, (level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Fills in the script and language, and leaves the direction alone because it is already set.
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
    hb_feature_t features[4];
    unsigned featureCount = 0;
    if (!kerning)
        features[featureCount++] = {HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u};
    if (ligatures == 0) {
        features[featureCount++] = {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u};
        features[featureCount++] = {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u};
    } else if (ligatures == 2) {
        features[featureCount++] = {HB_TAG('d', 'l', 'i', 'g'), 1, 0, ~0u};
    }
    hb_shape(font.hb, buffer, features, featureCount);
    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    out.reserve(count);
    for (unsigned k = 0; k < count; ++k) {
        // HarfBuzz gives right-to-left glyphs in visual order; reading them backwards (2, 1, 0 for
        // three) brings them into text order.
        const unsigned i = (level & 1) ? count - 1 - k : k;
        GlyphEntry glyph;
        glyph.glyph = infos[i].codepoint;
        // Clusters count from the start of the text handed over, which is the whole text, so no
        // offset is added.
        glyph.character = qint32(infos[i].cluster);
        // The kern is added after widening and is not scaled: an advance of 10 widened by 1.1 with
        // a kern of 2 gives 13.
        glyph.advance = float(positions[i].x_advance * font.scale) * widen + kern;
        glyph.offsetX = float(positions[i].x_offset * font.scale) * widen;
        glyph.offsetY = float(positions[i].y_offset * font.scale);
        glyph.level = level;
        glyph.font = face;
        glyph.flags = GlyphSplitCluster;
        if (out.empty() || out.back().character != glyph.character)
            glyph.flags |= GlyphClusterStart;
        out.push_back(glyph);
    }
    hb_buffer_destroy(buffer);
    // A glyph the face lacks is no better than the cluster as it was.
    for (const GlyphEntry &glyph : out)
        if (glyph.glyph == 0)
            return {};
    return out;
}

// Returns false with the glyphs untouched when the cluster cannot be cut, or when its first part
// is wider than maximumFirstAdvance. For one ligature glyph on characters 10 and 11, cut at 11,
// the parts are [10, 11) and [11, 12); two glyphs in its place make *glyphDelta 1.
bool LayoutManager::splitGlyphClusterAtCharacter(qint64 characterIndex,
                                                 double maximumFirstAdvance, qint64 *glyphDelta)
{
    *glyphDelta = 0;
    if (!m_glyphsValid || characterIndex <= 0 || characterIndex >= m_glyphTextLength)
        return false;
    // The glyphs [firstGlyph, endGlyph) of the characters [from, to).
    const qint64 firstGlyph = glyphOfCharacter(characterIndex);
    const qint64 from = characterOfGlyph(firstGlyph);
    if (from >= characterIndex)
        return false; // the cluster begins there: nothing to split
    if (m_glyphs[firstGlyph].level & 1)
        return false;
    const qint64 glyphCount = m_glyphs.size();
    qint64 endGlyph = firstGlyph + 1;
    while (endGlyph < glyphCount && characterOfGlyph(endGlyph) == from)
        ++endGlyph;
    const qint64 to = endGlyph < glyphCount ? characterOfGlyph(endGlyph) : m_glyphTextLength;
    // Either part is shaped with a single face, so a cluster of mixed faces stays whole, as does
    // one with control, attachment or hidden glyphs.
    for (qint64 g = firstGlyph; g < endGlyph; ++g)
        if (m_glyphs[g].font != m_glyphs[firstGlyph].font ||
            (m_glyphs[g].flags & (GlyphControl | GlyphAttachment | GlyphHidden)))
            return false;

    std::vector<GlyphEntry> fresh = shapeCharactersApart(from, characterIndex);
    if (fresh.empty())
        return false;
    double firstAdvance = 0;
    for (const GlyphEntry &glyph : fresh)
        firstAdvance += glyph.advance;
    if (firstAdvance > maximumFirstAdvance)
        return false;
    // Both parts must be shaped before anything is replaced, so that a failure here leaves the old
    // cluster standing.
    const std::vector<GlyphEntry> rest = shapeCharactersApart(characterIndex, to);
    if (rest.empty())
        return false;
    fresh.insert(fresh.end(), rest.begin(), rest.end());
    replaceGlyphsAheadOfLayout(firstGlyph, endGlyph, from, to, fresh);
    m_mayHoldSplitClusters = true;
    *glyphDelta = qint64(fresh.size()) - (endGlyph - firstGlyph);
    return true;
}

// Returns the change in the number of glyphs. Neighbouring flagged glyphs are taken as one run and
// shaped together, so a run may cover several cut clusters.
qint64 LayoutManager::joinSplitGlyphClusters(const Range &characterRange)
{
    if (!m_mayHoldSplitClusters || !m_glyphsValid || characterRange.length <= 0 ||
        characterRange.max() > m_glyphTextLength)
        return 0;
    qint64 delta = 0;
    qint64 g = glyphOfCharacter(characterRange.location);
    qint64 end = glyphOfCharacter(characterRange.max());
    while (g < end) {
        if (!(m_glyphs[g].flags & GlyphSplitCluster)) {
            ++g;
            continue;
        }
        qint64 runEnd = g + 1;
        while (runEnd < end && (m_glyphs[runEnd].flags & GlyphSplitCluster))
            ++runEnd;
        const qint64 from = characterOfGlyph(g);
        const qint64 to =
            runEnd < m_glyphs.size() ? characterOfGlyph(runEnd) : m_glyphTextLength;
        std::vector<GlyphEntry> joined = shapeCharactersApart(from, to);
        for (GlyphEntry &glyph : joined)
            glyph.flags &= quint8(~GlyphSplitCluster);
        if (joined.empty()) {
            // The face cannot shape them again: they stay as they are.
            for (qint64 k = g; k < runEnd; ++k)
                m_glyphs[k].flags &= quint8(~GlyphSplitCluster);
            g = runEnd;
            continue;
        }
        replaceGlyphsAheadOfLayout(g, runEnd, from, to, joined);
        const qint64 change = qint64(joined.size()) - (runEnd - g);
        delta += change;
        // The end is a glyph index and moves with the replacement. A run [5, 7) joined into one
        // glyph gives a change of -1, and the search goes on at 6.
        end += change;
        g = runEnd + change;
    }
    return delta;
}

// Replaces glyphs [firstGlyph, endGlyph) and the map entries of their characters. fresh must not
// be empty, and its characters must be indexes into the whole text in rising order. The entries of
// m_lines are not renumbered, so the glyphs must lie after those lines.
void LayoutManager::replaceGlyphsAheadOfLayout(qint64 firstGlyph, qint64 endGlyph,
                                               qint64 firstCharacter, qint64 endCharacter,
                                               const std::vector<GlyphEntry> &fresh)
{
    const qint64 textLength = m_glyphTextLength;
    // Taken before the replacement changes the size; the map's shifts below need the old count.
    const qint64 oldGlyphCount = m_glyphs.size();
    m_glyphs.replace(
        firstGlyph, endGlyph - firstGlyph, fresh.data(), qint64(fresh.size()),
        [textLength](GlyphEntry &glyph) { glyph.character += qint32(textLength); },
        [textLength](GlyphEntry &glyph) { glyph.character -= qint32(textLength); });
    std::vector<qint32> map(std::size_t(endCharacter - firstCharacter));
    qint64 g = 0;
    for (qint64 c = 0; c < qint64(map.size()); ++c) {
        // A character inside a ligature maps to the glyph that covers it: fresh glyphs at
        // characters 10 and 12 give 10 and 11 the first glyph, and 12 the second.
        while (g + 1 < qint64(fresh.size()) && fresh[g + 1].character <= firstCharacter + c)
            ++g;
        map[std::size_t(c)] = qint32(firstGlyph + g);
    }
    m_characterToGlyph.replace(
        firstCharacter, endCharacter - firstCharacter, map.data(), qint64(map.size()),
        [oldGlyphCount](qint32 &glyph) { glyph += qint32(oldGlyphCount); },
        [oldGlyphCount](qint32 &glyph) { glyph -= qint32(oldGlyphCount); });

    // What lies after the replaced glyphs moves with them.
    const qint64 delta = qint64(fresh.size()) - (endGlyph - firstGlyph);
    if (delta == 0)
        return;
    // Positions before the end of the replaced glyphs stay; those at or after it shift by the
    // change in count.
    auto move = [&](qint64 &glyph) {
        if (glyph >= endGlyph)
            glyph += delta;
    };
    // The bound keeps the iterator within the list when m_keptFirst lies beyond its end.
    for (auto line = m_keptLines.begin() + std::ptrdiff_t(std::min(m_keptFirst, m_keptLines.size()));
         line != m_keptLines.end(); ++line) {
        move(line->firstGlyph);
        move(line->paragraphStart);
    }
    move(m_keptEnd.nextGlyph);
    move(m_keptEnd.resumeParagraphStart);
    move(m_nextGlyph);
    move(m_resumeParagraphStart);
}

} // namespace platform
