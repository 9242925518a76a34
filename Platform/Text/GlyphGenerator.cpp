#include "GlyphGenerator.h"

#include "AttributedString.h"
#include "FontCache.h"
#include "GlyphRoom.h"
#include "GlyphStorage.h"
#include "LayoutManager.h"
#include "ParagraphStyle.h"
#include "Runtime/StartedAhead.h"
#include "TextAttachment.h"
#include "TextAttributes.h"
#include "TextStorage.h"

#include <hb.h>
#include <unicode/ubidi.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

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

// A face met, with its HarfBuzz font.
struct Face
{
    Font font;
    hb_font_t *hb = nullptr;
    double scale = 0; // points per font unit
};

// Shapes the paragraphs of a text one at a time into glyphs of the faces it
// meets. One per thread: it holds a HarfBuzz buffer of its own; the text,
// the font cache and HarfBuzz's fonts are only read.
class ParagraphShaper
{
public:
    // Without lookups, the shaper refuses a paragraph that needs a fallback
    // face or holds an attachment: the fallback cache answers by the order
    // it was asked in, and an attachment's cell reads its image when first
    // measured. Both are left to the thread that inserts the glyphs, in
    // text order.
    ParagraphShaper(const AttributedString &string, const Font &defaultFont, bool mayLookUp)
        : m_string(string), m_text(string.string()), m_defaultFont(defaultFont),
          m_mayLookUp(mayLookUp), m_buffer(hb_buffer_create())
    {
    }
    ~ParagraphShaper() { hb_buffer_destroy(m_buffer); }
    ParagraphShaper(const ParagraphShaper &) = delete;
    ParagraphShaper &operator=(const ParagraphShaper &) = delete;

    const QString &text() const { return m_text; }

    // Appends the glyphs of the paragraph at paragraphStart to glyphs and
    // returns where the next paragraph begins; -1 when the paragraph needs
    // a lookup this shaper may not make (what it appended is then partial).
    qint64 shapeParagraph(qint64 paragraphStart);

    std::vector<Shaped> glyphs;
    std::vector<Face> faces;

private:
    quint16 faceIndex(const Font &font);
    void shape(const ShapeRequest &request, quint16 font, float kern, std::vector<Shaped> &into);

    const AttributedString &m_string;
    const QString m_text;
    const Font m_defaultFont;
    const bool m_mayLookUp;
    hb_buffer_t *m_buffer;
    std::vector<UBiDiLevel> m_levels;
};

quint16 ParagraphShaper::faceIndex(const Font &font)
{
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].font == font)
            return quint16(i);
    faces.push_back({font, FontCache::shared().hbFont(font),
                     font.pointSize() / std::max(1, FontCache::shared().unitsPerEm(font))});
    return quint16(faces.size() - 1);
}

void ParagraphShaper::shape(const ShapeRequest &request, quint16 font, float kern,
                            std::vector<Shaped> &into)
{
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
    hb_buffer_t *buffer = m_buffer;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(
        buffer, reinterpret_cast<const uint16_t *>(request.paragraph), int(request.paragraphLength),
        unsigned(request.start - request.paragraphStart), int(request.end - request.start));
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
        const char16_t c = m_text.at(glyph.character).unicode();
        if (c == u' ' || c == 0x3000)
            glyph.flags |= GlyphWhitespace;
        into.push_back(glyph);
    }
}

qint64 ParagraphShaper::shapeParagraph(qint64 paragraphStart)
{
    const QString &text = m_text;
    std::vector<Shaped> &out = glyphs;
    std::vector<UBiDiLevel> &levels = m_levels;
    const Range paragraph = m_string.paragraphRangeForRange(Range(paragraphStart, 0));
    const qint64 paragraphEnd = std::max(paragraph.max(), paragraphStart + 1);
    const QChar *chars = text.constData() + paragraph.location;
    const qint64 paragraphLength = paragraphEnd - paragraph.location;

    // Direction.
    const QVariant styleValue = m_string.attribute(ParagraphStyleAttributeName, paragraph.location);
    const ParagraphStyle style = styleValue.canConvert<ParagraphStyle>()
                                     ? styleValue.value<ParagraphStyle>()
                                     : ParagraphStyle::defaultParagraphStyle();
    UBiDiLevel baseLevel = style.baseWritingDirection == WritingDirection::RightToLeft ? 1 : 0;
    levels.assign(std::size_t(paragraphLength), baseLevel);
    if (needsBidi(chars, paragraphLength) ||
        style.baseWritingDirection == WritingDirection::RightToLeft) {
        UErrorCode status = U_ZERO_ERROR;
        UBiDi *bidi = ubidi_openSized(int32_t(paragraphLength), 0, &status);
        const UBiDiLevel requested =
            style.baseWritingDirection == WritingDirection::Natural ? UBIDI_DEFAULT_LTR : baseLevel;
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
        const AttributeDictionary attributes = m_string.attributesAtIndex(position, &effective);
        const qint64 runEnd = std::min(effective.max(), paragraphEnd);
        const QVariant fontValue = attributes.value(FontAttributeName);
        Font font = fontValue.canConvert<Font>() ? fontValue.value<Font>() : Font();
        if (!font.isValid())
            font = m_defaultFont;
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
                    if (!m_mayLookUp)
                        return -1;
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
                if (!m_mayLookUp)
                    return -1;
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
                out.insert(out.begin() + std::ptrdiff_t(g), replacement.begin(), replacement.end());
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
    return paragraphEnd;
}

// Hands the glyphs of one paragraph to the storage, a run of one face at a
// time.
void insertParagraphGlyphs(GlyphStorage &storage, const Shaped *glyphs, std::size_t count,
                           const std::vector<Face> &faces, std::vector<GeneratedGlyph> &run,
                           qint64 *glyphIndex)
{
    for (std::size_t from = 0; from < count;) {
        std::size_t to = from + 1;
        while (to < count && glyphs[to].font == glyphs[from].font)
            ++to;
        run.assign(glyphs + from, glyphs + to);
        storage.insertGlyphs(run.data(), qint64(run.size()), *glyphIndex, glyphs[from].character,
                             faces[glyphs[from].font].font);
        *glyphIndex += qint64(run.size());
        from = to;
    }
}

// Paragraphs of about this many characters are shaped together on one
// thread.
constexpr qint64 ChunkCharacters = 16 * 1024;

std::atomic<int> shapingThreadCount{0};
std::atomic<qint64> shapingMinimumCharacters{256 * 1024};

// Threads that shape a long text: up to four where as many cores are free to
// this process (the calling thread among them).
int shapingThreads()
{
    const int set = shapingThreadCount.load();
    if (set > 0)
        return set;
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

// Paragraphs of a long text shaped on several threads, ahead of the thread
// that inserts them into the storage in text order. The text is cut into
// chunks of whole paragraphs; each thread takes the next chunk not taken;
// the inserting thread takes chunks too while the one it waits for is not
// ready. A chunk refused (a fallback face or an attachment is needed) is
// shaped again by the inserting thread when its turn comes, as one thread
// would shape it, so the glyphs are those of one thread whatever the order
// the chunks were shaped in.
//
// The inserting thread is the one that bounds the work: the storage's new
// room for the glyphs is cleared by the kernel as it is first touched, which
// costs more than the inserting. So once a shaping thread knows where the
// glyphs of chunks shaped land (every chunk before them shaped), it gets
// that room ready (GlyphRoom), and the inserting thread finds it touched.
// The glyphs' room is got ready ahead of that: the inserting thread takes a
// chunk as soon as its place is known, so room got ready only then is
// touched by both threads at once, and the kernel clears a huge page for
// whichever comes first. The glyphs of chunks shaped further on land after
// the known ones and those of the chunks between, so the known glyphs and
// theirs together are room the text's glyphs certainly fill.
class ParallelShaping
{
public:
    // Shaping ahead, the room is not known yet (see attachRoom): the
    // threads that shaped every chunk wait for it.
    ParallelShaping(const AttributedString &string, const Font &defaultFont, qint64 start,
                    qint64 end, qint64 firstGlyph, int threads, bool ahead = false)
        : m_room(ahead ? nullptr : GlyphRoom::current()), m_string(string),
          m_defaultFont(defaultFont), m_end(end), m_waitsForRoom(ahead), m_knownGlyph(firstGlyph),
          m_knownCharacter(start), m_preparedGlyph(firstGlyph), m_preparedCharacter(start)
    {
        // Chunk ends are paragraph starts that shaping paragraph after
        // paragraph from start passes through.
        qint64 from = start;
        while (from < end) {
            qint64 to = end;
            if (from + ChunkCharacters < end) {
                const Range paragraph =
                    string.paragraphRangeForRange(Range(from + ChunkCharacters, 0));
                to = paragraph.location > from ? paragraph.location : paragraph.max();
                to = std::clamp(to, from + 1, end);
            }
            m_chunks.emplace_back(from, to);
            from = to;
        }
        const int helpers = std::min<int>(threads, int(m_chunks.size())) - 1;
        for (int i = 0; i < helpers; ++i) {
            try {
                m_threads.emplace_back([this] {
                    ParagraphShaper shaper(m_string, m_defaultFont, false);
                    while (takeAndShape(shaper, true)) {
                    }
                    prepareTheRest();
                });
            } catch (const std::system_error &) {
                break; // the threads there are (the calling one at least) shape it all
            }
        }
    }

    ~ParallelShaping()
    {
        m_next.store(m_chunks.size());
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // The room the glyphs of shaping started ahead are inserted into, the
    // first of them at firstGlyph: what the threads shaped so far gets its
    // place, and its room is got ready from now on.
    void attachRoom(const GlyphRoom *room, qint64 firstGlyph)
    {
        {
            const std::lock_guard lock(m_mutex);
            // Given when the shaping started: its threads got it ready.
            if (room && room == m_room)
                return;
            m_room = room;
            m_knownGlyph = m_preparedGlyph = firstGlyph;
            m_waitsForRoom = false;
        }
        m_changed.notify_all();
    }

    // Inserts the glyphs of every chunk in text order; returns where the
    // paragraphs end. Chunks the threads refused are shaped here from text,
    // which holds the same characters and attributes as the text shaped.
    qint64 insertInto(GlyphStorage &storage, qint64 *glyphIndex, const AttributedString &text)
    {
        ParagraphShaper helping(m_string, m_defaultFont, false);
        std::unique_ptr<ParagraphShaper> serial;
        std::vector<GeneratedGlyph> run;
        qint64 position = m_chunks.empty() ? 0 : m_chunks.front().start;
        for (std::size_t index = 0; index < m_chunks.size(); ++index) {
            Chunk &chunk = m_chunks[index];
            waitFor(chunk, helping);
            if (!chunk.refused && chunk.start == position) {
                std::size_t from = 0;
                for (const std::size_t to : chunk.paragraphEnds) {
                    insertParagraphGlyphs(storage, chunk.glyphs.data() + from, to - from,
                                          chunk.faces, run, glyphIndex);
                    from = to;
                }
                position = chunk.reached;
                // Its buffer goes to the next chunk shaped, whose glyphs
                // then land in memory touched already.
                chunk.glyphs.clear();
                const std::lock_guard lock(m_mutex);
                m_spareGlyphs.push_back(std::move(chunk.glyphs));
            } else {
                if (!serial)
                    serial = std::make_unique<ParagraphShaper>(text, m_defaultFont, true);
                while (position < chunk.end) {
                    position = serial->shapeParagraph(position);
                    insertParagraphGlyphs(storage, serial->glyphs.data(), serial->glyphs.size(),
                                          serial->faces, run, glyphIndex);
                    serial->glyphs.clear();
                }
                // The glyphs of a chunk shaped here are counted only now:
                // the places after it become known.
                const std::lock_guard lock(m_mutex);
                if (m_known <= index) {
                    if (!chunk.refused)
                        m_shapedBeyondKnown -= qint64(chunk.glyphCount);
                    m_known = index + 1;
                    m_knownGlyph = *glyphIndex;
                    m_preparedGlyph = std::max(m_preparedGlyph, m_knownGlyph);
                    m_knownCharacter = m_preparedCharacter = position;
                }
            }
            std::vector<Shaped>().swap(chunk.glyphs);
        }
        return position;
    }

private:
    struct Chunk
    {
        Chunk(qint64 from, qint64 to) : start(from), end(to) {}
        const qint64 start;
        const qint64 end;
        // Under m_mutex until done is set, fixed after.
        std::vector<Shaped> glyphs;
        std::vector<std::size_t> paragraphEnds; // in glyphs
        std::vector<Face> faces;
        std::size_t glyphCount = 0; // kept when the glyphs are let go
        qint64 reached = 0;         // where its last paragraph ends
        bool refused = false;
        bool done = false;
    };

    // Shapes the next chunk not taken yet; false when none is left.
    bool takeAndShape(ParagraphShaper &shaper, bool preparesRoom)
    {
        const std::size_t index = m_next.fetch_add(1);
        if (index >= m_chunks.size())
            return false;
        shapeChunk(m_chunks[index], shaper, preparesRoom);
        return true;
    }

    // Shapes the chunk and hands the glyphs over, unless another thread
    // handed its own over first (the same glyphs). A shaping thread then
    // has the room of the glyphs whose place became known got ready; the
    // inserting thread leaves that to them (it would only touch it sooner).
    void shapeChunk(Chunk &chunk, ParagraphShaper &shaper, bool preparesRoom)
    {
        shaper.glyphs.clear();
        shaper.faces.clear();
        if (shaper.glyphs.capacity() == 0) {
            // The buffer of a chunk inserted already, or one with room for
            // about a glyph per character, so that it is not grown (each
            // step a new block, first touched) on the way.
            {
                const std::lock_guard lock(m_mutex);
                if (!m_spareGlyphs.empty()) {
                    shaper.glyphs.swap(m_spareGlyphs.back());
                    m_spareGlyphs.pop_back();
                }
            }
            shaper.glyphs.reserve(std::size_t(chunk.end - chunk.start) + 256);
        }
        std::vector<std::size_t> paragraphEnds;
        qint64 position = chunk.start;
        bool refused = false;
        try {
            while (position >= 0 && position < chunk.end) {
                position = shaper.shapeParagraph(position);
                paragraphEnds.push_back(shaper.glyphs.size());
            }
            // The last paragraph may run on past the end asked for.
            refused = position != chunk.end && !(chunk.end == m_end && position > m_end);
        } catch (...) {
            // Shaped again where it is inserted, which meets the fault again.
            refused = true;
        }
        qint64 glyph = 0, glyphCount = 0, character = 0, characterCount = 0;
        // A chunk the inserting thread shaped meanwhile keeps its glyphs;
        // the room of chunks shaped before is still got ready here, since
        // this may be the last shaping thread to get through.
        bool handedOver = false;
        const GlyphRoom *room = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            if (!chunk.done) {
                if (!refused) {
                    chunk.glyphCount = shaper.glyphs.size();
                    m_shapedBeyondKnown += qint64(chunk.glyphCount);
                    chunk.glyphs.swap(shaper.glyphs);
                    chunk.faces.swap(shaper.faces);
                    chunk.paragraphEnds.swap(paragraphEnds);
                    chunk.reached = position;
                }
                chunk.refused = refused;
                chunk.done = true;
                ++m_doneCount;
                handedOver = true;
            }
            if (preparesRoom)
                room = takeRoomToPrepare(&glyph, &glyphCount, &character, &characterCount);
        }
        if (handedOver)
            m_changed.notify_all();
        if (room && (glyphCount > 0 || characterCount > 0))
            room->prepare(glyph, glyphCount, character, characterCount);
    }

    // A shaping thread that found no chunk left waits until every chunk is
    // shaped and gets the room of those the inserting thread shaped last
    // ready: no other shaping thread may come after it to do so.
    // Shaping ahead, it waits for the room as well; the room of the whole
    // text is then known at once, and the threads that wait get it ready a
    // piece at a time each, in text order, ahead of the inserting thread
    // (one thread alone was overtaken by it).
    void prepareTheRest()
    {
        for (bool first = true;; first = false) {
            qint64 glyph = 0, glyphCount = 0, character = 0, characterCount = 0;
            const GlyphRoom *room = nullptr;
            {
                std::unique_lock lock(m_mutex);
                if (!m_room && !m_waitsForRoom)
                    return;
                if (first)
                    m_changed.wait(lock, [this] {
                        return m_stopping || (m_doneCount == m_chunks.size() && !m_waitsForRoom);
                    });
                if (m_stopping)
                    return;
                room = takeRoomToPrepare(&glyph, &glyphCount, &character, &characterCount,
                                         RoomPieceBytes);
            }
            if (!room || (glyphCount == 0 && characterCount == 0))
                return;
            room->prepare(glyph, glyphCount, character, characterCount);
        }
    }

    // What a thread getting the room ready once the shaping is over takes at
    // a time, of the glyphs' room and of the map's: a huge page.
    static constexpr qint64 RoomPieceBytes = qint64(2) << 20;

    // The room whose place became known since it was last taken, for the
    // calling thread to get ready (under m_mutex); answers the room, null
    // when there is none to get ready.
    // With a piece size, at most that many bytes of each.
    const GlyphRoom *takeRoomToPrepare(qint64 *glyph, qint64 *glyphCount, qint64 *character,
                                       qint64 *characterCount, qint64 pieceBytes = 0)
    {
        if (!m_room)
            return nullptr;
        advanceKnownPlaces();
        const qint64 glyphEnd = m_knownGlyph + m_shapedBeyondKnown;
        *glyph = m_preparedGlyph;
        *glyphCount = std::max<qint64>(glyphEnd - m_preparedGlyph, 0);
        *character = m_preparedCharacter;
        *characterCount = m_knownCharacter - m_preparedCharacter;
        if (pieceBytes > 0) {
            *glyphCount =
                std::min(*glyphCount, std::max<qint64>(pieceBytes / m_room->glyphBytes(), 1));
            *characterCount =
                std::min(*characterCount, std::max<qint64>(pieceBytes / m_room->mapBytes(), 1));
        }
        m_preparedGlyph = std::max(m_preparedGlyph, *glyph + *glyphCount);
        m_preparedCharacter = *character + *characterCount;
        return m_room;
    }

    // Moves past the chunks shaped in turn from the first whose place is not
    // known yet (under m_mutex). A refused chunk's glyphs are counted only
    // when inserted, so the places after it stay unknown.
    void advanceKnownPlaces()
    {
        while (m_known < m_chunks.size() && m_chunks[m_known].done && !m_chunks[m_known].refused) {
            m_knownGlyph += qint64(m_chunks[m_known].glyphCount);
            m_shapedBeyondKnown -= qint64(m_chunks[m_known].glyphCount);
            m_knownCharacter = m_chunks[m_known].reached;
            ++m_known;
        }
    }

    // Waits for the chunk while shaping chunks not taken yet. When none is
    // left and the chunk is still not ready after about the time it takes
    // to shape (the thread shaping it may wait for a core), this thread
    // shapes it too, and the first glyphs handed over are kept.
    void waitFor(Chunk &chunk, ParagraphShaper &helping)
    {
        for (;;) {
            {
                const std::lock_guard lock(m_mutex);
                if (chunk.done)
                    return;
            }
            if (!takeAndShape(helping, false))
                break;
        }
        {
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, std::chrono::milliseconds(2),
                                   [&chunk] { return chunk.done; }))
                return;
        }
        shapeChunk(chunk, helping, false);
    }

    // Under m_mutex: the room the glyphs are inserted into, when the
    // inserting thread's storage reserved one.
    const GlyphRoom *m_room;
    const AttributedString &m_string;
    const Font m_defaultFont;
    const qint64 m_end;
    // Under m_mutex: shaping started ahead whose room is not attached yet.
    bool m_waitsForRoom;
    std::deque<Chunk> m_chunks;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Under m_mutex: the glyph buffers of chunks inserted, for chunks to be
    // shaped.
    std::vector<std::vector<Shaped>> m_spareGlyphs;
    // Under m_mutex: the chunks from the first whose glyphs' place is known
    // (m_known of them), where the glyphs and characters after those lie,
    // and how far their room was got ready.
    std::size_t m_known = 0;
    // Under m_mutex: how many chunks are shaped (refused ones too), and
    // whether the shaping is over, whatever is left.
    std::size_t m_doneCount = 0;
    bool m_stopping = false;
    qint64 m_knownGlyph;
    // Under m_mutex: the glyphs of the chunks shaped (not refused) after the
    // first m_known.
    qint64 m_shapedBeyondKnown = 0;
    qint64 m_knownCharacter;
    qint64 m_preparedGlyph;
    qint64 m_preparedCharacter;
    std::vector<std::thread> m_threads;
};

// The characters and attribute runs of a storage as its reads answered them
// when shaping ahead began: the threads read these while the storage may be
// read or changed on its own thread (a changed storage's shaping is then not
// taken over). The runs are kept as the storage answered them, neighbours
// with equal attributes not joined, since shaping is cut where a run ends.
class TextAsRead : public AttributedString
{
public:
    explicit TextAsRead(const AttributedString &text)
    {
        m_string = text.string();
        const qint64 length = m_string.size();
        for (qint64 at = 0; at < length;) {
            Range effective;
            AttributeDictionary attributes = text.attributesAtIndex(at, &effective);
            const qint64 end = std::clamp(effective.max(), at + 1, length);
            m_runs.push_back({at, end - at, std::move(attributes)});
            at = end;
        }
    }
};

// A long text's shaping started ahead of its first layout, until a
// generation of the whole text takes it over or whoever started it lets it
// go.
struct ShapingAhead
{
    std::weak_ptr<const Object> storage;
    quint64 editCount = 0;
    std::shared_ptr<TextAsRead> text;
    std::unique_ptr<ParallelShaping> shaping;

    // Whether the storage still holds the text shaped.
    bool holdsTheTextOf(const TextStorage &current) const
    {
        return storage.lock().get() == &current && current.editCount() == editCount &&
               current.length() == text->length() &&
               current.string().constData() == text->string().constData();
    }
};

// Never freed, so that shaping left to the exit is not stopped while the
// process takes its statics apart.
StartedAhead<ShapingAhead> &shapingsAhead()
{
    static auto *const shapings = new StartedAhead<ShapingAhead>;
    return *shapings;
}

// Takes the shaping started ahead for the storage out of the list: null
// when there is none. One shaping ahead whose storage holds another text
// since is taken out too (the caller lets it go).
std::unique_ptr<ShapingAhead> takeShapingAhead(const AttributedString &string)
{
    return shapingsAhead().take(
        [&string](const ShapingAhead &ahead) { return ahead.storage.lock().get() == &string; });
}

} // namespace

std::shared_ptr<void> GlyphGenerator::shapeAhead(const TextStorage &storage, const GlyphRoom *room)
{
    const int threads = shapingThreads();
    const qint64 length = storage.length();
    if (threads < 2 || length < shapingMinimumCharacters.load())
        return nullptr;
    for (const auto &manager : storage.layoutManagers())
        if (manager->hasGlyphs())
            return nullptr;
    auto ahead = std::make_unique<ShapingAhead>();
    ahead->storage = storage.weak_from_this();
    ahead->editCount = storage.editCount();
    ahead->text = create<TextAsRead>(storage);
    ahead->shaping = std::make_unique<ParallelShaping>(*ahead->text, LayoutManager::defaultFont(),
                                                       0, length, 0, threads, true);
    if (room)
        ahead->shaping->attachRoom(room, 0);
    return shapingsAhead().keep(std::move(ahead));
}

void GlyphGenerator::setShapingThreads(int count, qint64 minimumCharacters)
{
    shapingThreadCount.store(std::max(0, count));
    shapingMinimumCharacters.store(minimumCharacters > 0 ? minimumCharacters : 256 * 1024);
}

void GlyphGenerator::generateGlyphsForGlyphStorage(GlyphStorage &storage,
                                                   qint64 desiredNumberOfCharacters,
                                                   qint64 *glyphIndex, qint64 *characterIndex)
{
    AttributedString *string = storage.attributedString();
    if (!string || !glyphIndex || !characterIndex)
        return;
    const qint64 textLength = string->length();
    const qint64 start = std::clamp<qint64>(*characterIndex, 0, textLength);
    const qint64 end = std::clamp<qint64>(start + desiredNumberOfCharacters, start, textLength);
    const Font defaultFont = LayoutManager::defaultFont();

    // The whole text, shaped ahead while the storage did not change: what
    // was shaped is inserted, the rest shaped on the way.
    if (const auto *textStorage = dynamic_cast<const TextStorage *>(string);
        textStorage && start == 0 && end == textLength) {
        if (std::unique_ptr<ShapingAhead> ahead = takeShapingAhead(*string);
            ahead && ahead->holdsTheTextOf(*textStorage)) {
            ahead->shaping->attachRoom(GlyphRoom::current(), *glyphIndex);
            *characterIndex = ahead->shaping->insertInto(storage, glyphIndex, *string);
            return;
        }
    }

    // A long text from a paragraph start on several threads; the rest here.
    const int threads = shapingThreads();
    if (threads > 1 && end - start >= shapingMinimumCharacters.load() &&
        string->paragraphRangeForRange(Range(start, 0)).location == start) {
        ParallelShaping shaping(*string, defaultFont, start, end, *glyphIndex, threads);
        *characterIndex = shaping.insertInto(storage, glyphIndex, *string);
        return;
    }
    ParagraphShaper shaper(*string, defaultFont, true);
    std::vector<GeneratedGlyph> run;
    qint64 paragraphStart = start;
    while (paragraphStart < end) {
        paragraphStart = shaper.shapeParagraph(paragraphStart);
        insertParagraphGlyphs(storage, shaper.glyphs.data(), shaper.glyphs.size(), shaper.faces,
                              run, glyphIndex);
        shaper.glyphs.clear();
    }
    *characterIndex = paragraphStart;
}

} // namespace platform
