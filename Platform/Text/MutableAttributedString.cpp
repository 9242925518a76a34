/*
 * Edits a string kept as text in m_string beside m_runs, an ordered list of runs that each hold a
 * location, a length and one attribute dictionary. Text changes end up in the plain-string
 * replaceCharactersInRange and attribute changes in setAttributes. Both cut the runs at the edges
 * of the range, swap what lies between and rejoin equal neighbours, so the runs keep covering the
 * text without gaps or overlaps. The fix methods work on top of these: they change attributes but
 * no characters, replacing fonts that lack a glyph, evening out paragraph styles and dropping
 * misplaced attachments.
 */
#include "MutableAttributedString.h"

#include "Font.h"
#include "FontCache.h"
#include "ParagraphStyle.h"
#include "Runtime/Exception.h"

#include <hb.h>

#include <algorithm>
#include <array>

namespace platform {

namespace {

// Which characters a face (from FontCache::hbFont) has a glyph for, as
// FontCache::hasCharacter answers, without looking the face up again (that
// hashes the font's file path) and asking the face once for each character
// of the first 256: a run of text asks the same few dozen over and over.
class FaceCharacters
{
public:
    // std::array leaves its elements uninitialised here, so the table has to be filled before
    // has() reads it.
    explicit FaceCharacters(hb_font_t *face) : m_face(face) { m_known.fill(Unknown); }

    bool has(char32_t character)
    {
        if (character >= m_known.size())
            return ask(character);
        // A reference, so the answer is stored in the table. Character 233 is asked once and then
        // remembered; 256 is past the table and is asked each time.
        qint8 &known = m_known[character];
        if (known == Unknown)
            known = ask(character) ? Yes : No;
        return known == Yes;
    }

private:
    // Unknown is kept apart from No so that a missing glyph is remembered too.
    enum : qint8 { Unknown, Yes, No };

    bool ask(char32_t character) const
    {
        hb_codepoint_t glyph = 0;
        // Glyph 0 is the font's "missing glyph" box, so it counts as absent even when the lookup
        // succeeds. With a null face the answer is no for each character.
        return m_face && hb_font_get_nominal_glyph(m_face, character, &glyph) && glyph != 0;
    }

    // Borrowed: no reference is taken or released, so the face must outlive this object.
    hb_font_t *m_face;
    std::array<qint8, 256> m_known;
};

} // namespace

PLATFORM_DEFINE_CLASS(MutableAttributedString, [](Class &) {})

MutableAttributedString::MutableAttributedString() = default;

MutableAttributedString::MutableAttributedString(const QString &string,
                                                 const AttributeDictionary &attributes)
    : AttributedString(string, attributes)
{
}

MutableAttributedString::MutableAttributedString(const AttributedString &other)
    : AttributedString(other)
{
}

MutableAttributedString::~MutableAttributedString() = default;

// Joins equal neighbours among runs first to last, including the run on either side. Callers pass
// the indexes they have just touched.
void MutableAttributedString::mergeRunsAround(std::size_t first, std::size_t last)
{
    if (m_runs.empty())
        return;
    std::size_t begin = first > 0 ? first - 1 : 0;
    std::size_t end = std::min(last + 1, m_runs.size() - 1);
    // Goes backwards because erasing run i shifts those after it, which have already been
    // compared. The left run keeps its location and takes over the length.
    for (std::size_t i = end; i > begin; --i) {
        if (i < m_runs.size() && m_runs[i - 1].attributes == m_runs[i].attributes) {
            m_runs[i - 1].length += m_runs[i].length;
            m_runs.erase(m_runs.begin() + std::ptrdiff_t(i));
        }
    }
}

void MutableAttributedString::replaceCharactersInRange(const Range &range, const QString &string)
{
    checkRange(range, "replaceCharactersInRange");
    const qint64 total = m_string.size();
    // New text takes the attributes of the first replaced character, else of the character before
    // the insertion point, else of the first run. They are copied now because the erase below may
    // destroy the run they come from. In an empty string they stay empty.
    AttributeDictionary inherited;
    if (range.length > 0)
        inherited = m_runs[runIndexAt(range.location)].attributes;
    else if (range.location > 0)
        inherited = m_runs[runIndexAt(range.location - 1)].attributes;
    else if (total > 0)
        inherited = m_runs.front().attributes;

    // The lower edge is split first: a later split at the upper edge adds a run behind it and
    // leaves this index valid. Replacing (2, 3) in a single run of 6 gives runs (0, 2), (2, 3),
    // (5, 1), with first 1 and last 2.
    const std::size_t first = splitRunAt(range.location);
    const std::size_t last = splitRunAt(range.max());
    m_runs.erase(m_runs.begin() + std::ptrdiff_t(first), m_runs.begin() + std::ptrdiff_t(last));
    // With 2 characters in place of 3, delta is -1 and the run at 5 moves to 4. This comes before
    // the insert, so the new run is not shifted.
    const qint64 delta = string.size() - range.length;
    for (std::size_t i = first; i < m_runs.size(); ++i)
        m_runs[i].location += delta;
    // A deletion inserts nothing, as a run of length zero would break the lookup by position.
    if (!string.isEmpty())
        m_runs.insert(m_runs.begin() + std::ptrdiff_t(first),
                      Run{range.location, string.size(), std::move(inherited)});
    m_string.replace(range.location, range.length, string);
    mergeRunsAround(first, first + 1);
}

void MutableAttributedString::setAttributes(const AttributeDictionary &attributes,
                                            const Range &range)
{
    checkRange(range, "setAttributes");
    // An empty range has no run to overwrite, and the erase below needs last to be greater than
    // first.
    if (range.length == 0)
        return;
    const std::size_t first = splitRunAt(range.location);
    const std::size_t last = splitRunAt(range.max());
    // One run of the range is kept as the slot that the next line overwrites.
    m_runs.erase(m_runs.begin() + std::ptrdiff_t(first) + 1, m_runs.begin() + std::ptrdiff_t(last));
    m_runs[first] = Run{range.location, range.length, attributes};
    mergeRunsAround(first, first);
}

void MutableAttributedString::replaceCharactersInRange(const Range &range,
                                                       const AttributedString &attributedString)
{
    // Read everything first: the argument may be this string.
    const QString text = attributedString.string();
    std::vector<std::pair<Range, AttributeDictionary>> runs;
    if (!text.isEmpty())
        attributedString.enumerateAttributes(
            Range(0, text.size()), AttributedStringEnumerationLongestEffectiveRangeNotRequired,
            [&](const AttributeDictionary &attributes, const Range &piece, bool *) {
                runs.emplace_back(piece, attributes);
            });
    // Checked before beginEditing, so that a range rejected here does not leave an editing group
    // open.
    checkRange(range, "replaceCharactersInRange");
    beginEditing();
    replaceCharactersInRange(range, text);
    // The plain replacement gave the new text inherited attributes; each source run now overwrites
    // them, moved from its place in the source to its place here.
    for (const auto &[piece, attributes] : runs)
        setAttributes(attributes, Range(range.location + piece.location, piece.length));
    endEditing();
}

void MutableAttributedString::insertAttributedString(const AttributedString &attributedString,
                                                     qint64 index)
{
    replaceCharactersInRange(Range(index, 0), attributedString);
}

void MutableAttributedString::appendAttributedString(const AttributedString &attributedString)
{
    replaceCharactersInRange(Range(length(), 0), attributedString);
}

void MutableAttributedString::deleteCharactersInRange(const Range &range)
{
    replaceCharactersInRange(range, QString());
}

void MutableAttributedString::setAttributedString(const AttributedString &attributedString)
{
    replaceCharactersInRange(Range(0, length()), attributedString);
}

void MutableAttributedString::addAttribute(const QString &name, const QVariant &value,
                                           const Range &range)
{
    addAttributes({{name, value}}, range);
}

// Walks the range run by run, since each run may hold different attributes to merge with. The
// position is looked up afresh each time because setAttributes can split and join runs, which
// would make a kept index stale.
void MutableAttributedString::addAttributes(const AttributeDictionary &attributes,
                                            const Range &range)
{
    checkRange(range, "addAttributes");
    qint64 position = range.location;
    while (position < range.max()) {
        Range effective;
        AttributeDictionary current = attributesAtIndex(position, &effective);
        // A run may reach outside the range. With runs (0, 4) and (4, 6) and the range (2, 5), the
        // pieces are (2, 2) and (4, 3).
        const Range piece = effective.intersection(Range(position, range.max() - position));
        bool changed = false;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            auto existing = current.find(it.key());
            if (existing == current.end() || *existing != it.value()) {
                current.insert(it.key(), it.value());
                changed = true;
            }
        }
        if (changed)
            setAttributes(current, piece);
        position = piece.max();
    }
}

void MutableAttributedString::removeAttribute(const QString &name, const Range &range)
{
    checkRange(range, "removeAttribute");
    qint64 position = range.location;
    while (position < range.max()) {
        Range effective;
        AttributeDictionary current = attributesAtIndex(position, &effective);
        const Range piece = effective.intersection(Range(position, range.max() - position));
        // Pieces that lack the attribute are left alone, which spares a split and a merge.
        if (current.remove(name) > 0)
            setAttributes(current, piece);
        position = piece.max();
    }
}

void MutableAttributedString::fixAttributesInRange(const Range &range)
{
    fixFontAttributeInRange(range);
    fixParagraphStyleAttributeInRange(range);
    fixAttachmentAttributeInRange(range);
}

void MutableAttributedString::fixFontAttributeInRange(const Range &range)
{
    checkRange(range, "fixFontAttributeInRange");
    const QString text = string();
    qint64 position = range.location;
    while (position < range.max()) {
        Range effective;
        const QVariant value = attribute(FontAttributeName, position, &effective);
        // Kept as a fixed bound: the addAttribute call below splits the run, but the text and its
        // positions do not change.
        const qint64 runEnd = std::min(effective.max(), range.max());
        if (!value.canConvert<Font>() || !value.value<Font>().isValid()) {
            position = runEnd;
            continue;
        }
        const Font font = value.value<Font>();
        // Looked up once per run: a long text of one font asks per character.
        FaceCharacters face(FontCache::shared().hbFont(font));
        qint64 index = position;
        while (index < runEnd) {
            char32_t c = text.at(index).unicode();
            qint64 width = 1;
            // Tests against the whole text, not runEnd, so a surrogate pair cut by the end of a
            // run is still read as one character.
            if (QChar::isHighSurrogate(c) && index + 1 < text.size() &&
                text.at(index + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
                width = 2;
            }
            if (FontCache::needsNoGlyph(c) || face.has(c)) {
                index += width;
                continue;
            }
            const std::optional<Font> fallback = FontCache::shared().fallbackFont(font, c);
            // No font offers this character, so it keeps the one it has.
            if (!fallback) {
                index += width;
                continue;
            }
            // Every following character the fallback shows and the font does
            // not joins the same run.
            FaceCharacters fallbackFace(FontCache::shared().hbFont(*fallback));
            qint64 end = index + width;
            while (end < runEnd) {
                char32_t d = text.at(end).unicode();
                qint64 w = 1;
                if (QChar::isHighSurrogate(d) && end + 1 < text.size() &&
                    text.at(end + 1).isLowSurrogate()) {
                    d = QChar::surrogateToUcs4(text.at(end), text.at(end + 1));
                    w = 2;
                }
                // Characters that need no glyph stay in the fallback run and do not break it up.
                // The run ends at a character the original font can show, or one the fallback
                // cannot.
                if (!FontCache::needsNoGlyph(d) && (face.has(d) || !fallbackFace.has(d)))
                    break;
                end += w;
            }
            addAttribute(FontAttributeName, QVariant::fromValue(*fallback),
                         Range(index, end - index));
            index = end;
        }
        position = runEnd;
    }
}

// Gives each paragraph touched by the range the style of its first character, so the change can
// reach outside the range.
void MutableAttributedString::fixParagraphStyleAttributeInRange(const Range &range)
{
    checkRange(range, "fixParagraphStyleAttributeInRange");
    const qint64 total = length();
    if (total == 0)
        return;
    qint64 position = paragraphRangeForRange(range).location;
    const qint64 end = std::min(total, range.max());
    // The body runs before the test, so an empty range still fixes the paragraph it lies in.
    do {
        const Range paragraph = paragraphRangeForRange(Range(position, 0));
        // Without this stop an empty paragraph would leave position where it is.
        if (paragraph.length == 0)
            break;
        const QVariant style = attribute(ParagraphStyleAttributeName, paragraph.location);
        Range uniform;
        attribute(ParagraphStyleAttributeName, paragraph.location, &uniform, paragraph);
        // The style stops short of the paragraph's end. In a paragraph (0, 6) styled over (0, 4),
        // uniform ends at 4, so the style is spread over all 6. If the first character has no
        // style, it is removed from the rest.
        if (uniform.max() < paragraph.max()) {
            if (style.isValid())
                addAttribute(ParagraphStyleAttributeName, style, paragraph);
            else
                removeAttribute(ParagraphStyleAttributeName, paragraph);
        }
        position = paragraph.max();
    } while (position < end);
}

void MutableAttributedString::fixAttachmentAttributeInRange(const Range &range)
{
    checkRange(range, "fixAttachmentAttributeInRange");
    const QString text = string();
    // Collected first and removed afterwards, because removing an attribute changes the runs that
    // the enumeration is walking. The collected positions stay valid since the text is not
    // altered.
    std::vector<Range> wrong;
    enumerateAttribute(AttachmentAttributeName, range, 0,
                       [&](const QVariant &value, const Range &piece, bool *) {
                           if (!value.isValid())
                               return;
                           for (qint64 i = piece.location; i < piece.max(); ++i)
                               if (text.at(i).unicode() != AttachmentCharacter)
                                   wrong.push_back(Range(i, 1));
                       });
    for (const Range &piece : wrong)
        removeAttribute(AttachmentAttributeName, piece);
}

} // namespace platform
