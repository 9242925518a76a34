#pragma once

#include "AttributedString.h"
#include "Font.h"
#include "GapArray.h"
#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "GlyphGenerator.h"
#include "GlyphStorage.h"
#include "Graphics/Color.h"
#include "Graphics/GlyphRun.h"
#include "Runtime/Object.h"
#include "Runtime/Range.h"
#include "SharedVector.h"
#include "TextContainer.h"

#include <atomic>
#include <bit>
#include <limits>
#include <memory>
#include <vector>

struct hb_font_t;
class QTimer;

namespace platform {

class GraphicsContext;
class TextAttachmentCell;
class TextStorage;
class Typesetter;
class Window;
template <typename Work> class StartedAhead;

// A glyph that shows nothing and takes no room.
inline constexpr quint32 NullGlyph = 0;

// Turns a text storage's characters into glyphs (HarfBuzz, per run of font,
// direction and script, with fontconfig fallback for characters the font
// lacks) and lays them out into its text containers in order (through its
// typesetter). Glyphs are kept in the order of the characters they show;
// their locations give the visual order.
//
// Everything is computed lazily: glyphs when a glyph question is first asked,
// layout up to what a question needs. An edit of the storage regenerates the
// glyphs of the edited paragraphs only; the glyphs after them are kept, and so
// are their lines: layout is redone from the first line of the edited
// paragraphs until a paragraph starts where it started before (same glyph,
// container and height), and the lines kept from there on are taken over as
// they were. With background layout on, the rest of a long text is laid out
// in short slices on the event loop.
//
// Geometry is in container coordinates (top left origin, y down, points).
// A glyph's location is relative to its line fragment rectangle's origin,
// its y being the baseline.
//
// Layout managers of one storage share their work: one that has nothing
// laid out yet takes over the glyphs (and the layout, when its containers
// lay out alike, see TextContainer::laysOutLike) of another of the same
// kind and settings on the same thread instead of making them again, first
// having that one lay out as far as it is asked to. So the views of one text
// (screen, print, export, thumbnails) lay it out once; each goes on by
// itself from there (edits, background layout). Glyphs replaced after
// layout (page numbers, which depend on the view) are never lent. Taking
// over copies nothing: the glyph, character and line arrays are shared
// until one of the managers changes one, which then gets its own copy of
// that array (see SharedVector) while the others keep theirs as it was.
//
// The storage owns its layout managers; a layout manager owns its containers
// and its typesetter.
class LayoutManager : public Object, public GlyphStorage
{
    PLATFORM_OBJECT(LayoutManager, Object)
    LayoutManager();
    ~LayoutManager() override;
    void init() override;

    TextStorage *textStorage() const { return m_storage; }
    // Called by TextStorage::addLayoutManager / removeLayoutManager.
    void setTextStorage(TextStorage *storage);

    // --- containers
    const std::vector<TextContainerPtr> &textContainers() const { return m_containers; }
    // Counts the insertions and removals of containers: a caller that found
    // the containers in some order can tell by it that they are as it left
    // them.
    quint64 textContainerChanges() const { return m_containerChanges; }
    void addTextContainer(const TextContainerPtr &container);
    virtual void insertTextContainer(const TextContainerPtr &container, qint64 index);
    virtual void removeTextContainerAtIndex(qint64 index);
    // A container's size, padding or holes changed: layout from it on is redone.
    void textContainerChangedGeometry(TextContainer *container);

    const std::shared_ptr<Typesetter> &typesetter() const { return m_typesetter; }
    void setTypesetter(std::shared_ptr<Typesetter> typesetter);

    // --- settings
    // 0 to 1: lines filled less than this fraction ask for hyphenation (0:
    // never). A paragraph style's own factor, when positive, wins.
    float hyphenationFactor() const { return m_hyphenationFactor; }
    void setHyphenationFactor(float factor);
    bool showsInvisibleCharacters() const { return m_showsInvisibles; }
    void setShowsInvisibleCharacters(bool on);
    bool allowsNonContiguousLayout() const { return false; }
    bool backgroundLayoutEnabled() const { return m_backgroundLayout; }
    void setBackgroundLayoutEnabled(bool on);
    // The face used where the text names none (the default sans-serif face at
    // 12 points).
    static Font defaultFont();
    // Layout option bits: 1 show control glyphs, 2 show invisibles.
    unsigned layoutOptions() const override { return m_showsInvisibles ? 2u : 0u; }

    // --- glyph generation: the generator makes the glyphs through the glyph
    // storage methods below (the shared generator when none is set).
    GlyphGeneratorPtr glyphGenerator() const;
    void setGlyphGenerator(GlyphGeneratorPtr generator);
    // Taken only while the generator works for this layout manager.
    void insertGlyphs(const GeneratedGlyph *glyphs, qint64 length, qint64 glyphIndex,
                      qint64 characterIndex, const Font &font) override;
    void setIntAttribute(int attribute, int value, qint64 glyphIndex) override;
    AttributedString *attributedString() const override;

    // --- invalidation (called by the storage; callable directly)
    // An edit makes the glyphs of the edited paragraphs anew, and lays out
    // again until the line breaks settle (the lines after them are taken
    // over as they were) or, when they do not, until the container after
    // the edited one is done; the rest follows on idle turns. The views of
    // the containers whose lines changed are told (see
    // textContainersDidChangeLayout).
    virtual void textStorageEdited(TextStorage &storage, unsigned mask, const Range &range,
                                   qint64 changeInLength);
    virtual void invalidateGlyphsForCharacterRange(const Range &range, qint64 changeInLength,
                                                   Range *actualCharacterRange = nullptr);
    virtual void invalidateLayoutForCharacterRange(const Range &range,
                                                   Range *actualCharacterRange = nullptr);
    virtual void invalidateDisplayForCharacterRange(const Range &range) { Q_UNUSED(range) }

    // Starts shaping the storage's long text ahead of its first layout
    // (GlyphGenerator::shapeAhead), into arrays reserved for the glyphs of
    // the layout manager that first makes them all, which the shaping
    // threads get ready as they go. Let go with the answer when not taken.
    static std::shared_ptr<void> makeGlyphsAhead(const TextStorage &storage);

    // --- glyphs
    // Whether the text's glyphs are made (asking for any makes them all).
    bool hasGlyphs() const { return m_glyphsValid; }
    qint64 numberOfGlyphs();
    quint32 glyphAtIndex(qint64 glyphIndex);
    bool isValidGlyphIndex(qint64 glyphIndex);
    qint64 characterIndexForGlyphAtIndex(qint64 glyphIndex);
    // The glyph showing the character (the first of several; for a character
    // inside a ligature, the ligature).
    qint64 glyphIndexForCharacterAtIndex(qint64 characterIndex);
    Range glyphRangeForCharacterRange(const Range &characterRange,
                                      Range *actualCharacterRange = nullptr);
    Range characterRangeForGlyphRange(const Range &glyphRange, Range *actualGlyphRange = nullptr);
    // The face and size of the glyph, and its advance in points.
    Font fontForGlyphAtIndex(qint64 glyphIndex);
    double advanceForGlyphAtIndex(qint64 glyphIndex);
    // Bidi embedding level (even: left to right).
    int bidiLevelForGlyphAtIndex(qint64 glyphIndex);
    // Replaces glyph ids after layout (page numbers and the like); null glyphs
    // take no room. The layout of the lines holding them is redone.
    void substituteGlyphs(const Range &glyphRange, const QList<quint32> &glyphs);

    // --- layout
    // Lays out until the glyph, character or container is laid out.
    void ensureLayoutForGlyphRange(const Range &glyphRange);
    void ensureLayoutForCharacterRange(const Range &characterRange);
    void ensureLayoutForTextContainer(TextContainer *container);
    // Everything up to the end of the text, or until the containers are full.
    void ensureLayoutForAll();
    // The first character not laid out yet (the length when all is).
    qint64 firstUnlaidCharacterIndex() const;
    qint64 firstUnlaidGlyphIndex() const;

    TextContainer *textContainerForGlyphAtIndex(qint64 glyphIndex,
                                                Range *effectiveGlyphRange = nullptr);
    Rect lineFragmentRectForGlyphAtIndex(qint64 glyphIndex, Range *effectiveGlyphRange = nullptr);
    Rect lineFragmentUsedRectForGlyphAtIndex(qint64 glyphIndex,
                                             Range *effectiveGlyphRange = nullptr);
    Point locationForGlyphAtIndex(qint64 glyphIndex);
    // Where the glyph is drawn: its origin in container coordinates, with the
    // shaper's offset, the baseline offset and superscript applied.
    Point drawingOriginForGlyphAtIndex(qint64 glyphIndex);
    // The distance from the bottom of the glyph's line fragment (without line
    // spacing) up to its baseline, in points.
    double baselineOffsetForGlyphAtIndex(qint64 glyphIndex);
    // The indexes [first, second] of the containers whose laid-out lines
    // show characters of the range (first > second when none), without
    // laying out more.
    std::pair<qint32, qint32>
    textContainerIndexesForLaidOutCharacterRange(const Range &characterRange);
    // Glyph ranges of each container's text, and the union of used rects.
    Range glyphRangeForTextContainer(TextContainer *container);
    Rect usedRectForTextContainer(TextContainer *container);
    // The glyphs whose line fragments meet rect in container.
    Range glyphRangeForBoundingRect(const Rect &rect, TextContainer *container);
    Rect boundingRectForGlyphRange(const Range &glyphRange, TextContainer *container);
    // Rectangles covering a character range's glyphs, one or more per line
    // (bidi text may split a line), for selection highlighting.
    QList<Rect> selectionRectsForCharacterRange(const Range &characterRange,
                                                TextContainer *container);
    // The glyph nearest to point, and the fraction of its advance before point.
    qint64 glyphIndexForPoint(const Point &point, TextContainer *container,
                              double *fraction = nullptr);
    // The insertion point for point: a character index (0 to the length).
    qint64 characterIndexForInsertionAtPoint(const Point &point, TextContainer *container);

    // The line for the caret after a final paragraph separator (or in empty
    // text): empty when not needed.
    Rect extraLineFragmentRect();
    Rect extraLineFragmentUsedRect();
    TextContainer *extraLineFragmentTextContainer();
    // Whether the extra line lies in the container; lays out only up to the
    // container (the extra line follows all text, so a container that layout
    // has left behind does not hold it).
    bool holdsExtraLineFragment(TextContainer *container);

    // Whether the keyboard is with this text in the window: a text view of
    // one of its containers is the window's first responder. The views of
    // one text show its selection as active while any of them has it.
    virtual bool layoutManagerOwnsFirstResponderInWindow(const Window &window) const;

    // --- drawing, into any graphics context (screen or PDF). origin is the
    // container's top left corner in the context's user space (which has y
    // up); container y goes down from there.
    virtual void drawBackgroundForGlyphRange(const Range &glyphRange, const Point &origin,
                                             GraphicsContext &context);
    virtual void drawGlyphsForGlyphRange(const Range &glyphRange, const Point &origin,
                                         GraphicsContext &context);
    // The hooks drawing goes through.
    // One run of glyphs of one face, size and colour; positions already in
    // the context's space.
    virtual void showGlyphRun(GraphicsContext &context, const GlyphRun &run,
                              const AttributeDictionary &attributes);
    // Underline / strikethrough for glyphs of one line and style; baseline and
    // x span given in the context's space.
    virtual void drawUnderlineForGlyphRange(GraphicsContext &context, const Range &glyphRange,
                                            int underlineStyle, const Color &color,
                                            double baselineY, double startX, double endX,
                                            const Font &font);
    virtual void drawStrikethroughForGlyphRange(GraphicsContext &context, const Range &glyphRange,
                                                int strikethroughStyle, const Color &color,
                                                double baselineY, double startX, double endX,
                                                const Font &font);
    // Draws an attachment's cell in its frame (context space).
    virtual void showAttachmentCell(GraphicsContext &context, TextAttachmentCell *cell,
                                    const Rect &frame, qint64 characterIndex);

    // Tells the views of the containers whose lines changed since the last
    // call (lines laid out anew in their place, dropped, or laid out into a
    // container shown empty) that they must be redrawn: each container's
    // text view gets textContainerDidChangeLayout. Called after an edit's
    // layout and after each slice of background layout; layout done at
    // other times (a view laying its container out to draw it) is told on
    // the next turn of the event loop.
    virtual void textContainersDidChangeLayout();

    // --- layout drawn on other threads while this thread lays out further
    // The thread that lays a text out may let other threads draw what it has
    // laid out while it goes on (an export draws pages while it lays out the
    // text of later pages). It opens the layout manager to them first
    // (openToSettledReaders, before any of them reads it). A thread inside a
    // SettledReadingScope then reads only the opened manager's settled
    // layout: the lines before the paragraph being laid out, which only an
    // edit changes. It lays out nothing and changes nothing of the manager;
    // what lies beyond the settled layout it sees as not laid out yet.
    // Meanwhile the laying-out thread writes only what readers do not read,
    // and before it moves or frees an array they may be reading (lines
    // outgrowing their room, a ligature split at a line end, lines kept
    // aside) it waits until no reader reads and holds new ones back until it
    // is done. The text is not edited while the manager is open.
    void openToSettledReaders();
    // Once no thread reads it any more.
    void closeToSettledReaders();
    bool isOpenToSettledReaders() const { return m_openToReaders.load(std::memory_order_relaxed); }
    // Whether the container's lines are settled: the paragraph being laid
    // out begins after it, or the text is laid out to its end.
    bool isLayoutSettledForTextContainer(TextContainer *container);
    // Lays out until the container's lines are settled.
    void settleLayoutForTextContainer(TextContainer *container);
    // On a thread that reads opened layout managers laid out by another
    // thread, around what it reads (one page drawn). Scopes nest.
    class SettledReadingScope
    {
    public:
        SettledReadingScope();
        ~SettledReadingScope();
        // Where a reader holds nothing of a layout manager's arrays (between
        // the lines it draws): lets a laying-out thread that waits to move
        // them go first, rather than wait for the end of the scope.
        static void makeWayForMovingArrays();
        SettledReadingScope(const SettledReadingScope &) = delete;
        SettledReadingScope &operator=(const SettledReadingScope &) = delete;
    };

    // Called once per laid-out line fragment by the typesetter.
    virtual void setLineFragment(const Rect &rect, const Range &glyphRange, const Rect &usedRect,
                                 TextContainer *container, double baseline);

protected:
    friend class Typesetter;

    // Per glyph, in character order: a generated glyph without the
    // shaper's offsets (see GlyphOffset), with its face and place.
    struct GlyphEntry
    {
        quint32 glyph = 0;
        qint32 character = 0; // the first character it shows
        float advance = 0;    // points
        quint8 level = 0;     // bidi level (even: left to right)
        quint8 flags = 0;     // GlyphFlag bits
        // Index into m_fonts.
        quint16 font : 15 = 0;
        // Put in place of the generated glyph after layout (a page number):
        // it shows other text than the characters it stands on.
        quint16 substituted : 1 = 0;
        float x = 0; // location in the line fragment (set by layout)
        float y = 0;

        // Made whole at once (not field by field into a cleared entry):
        // appending a long text's glyphs writes each entry once.
        static GlyphEntry from(const GeneratedGlyph &generated, quint16 font)
        {
            return {generated.glyph,
                    generated.character,
                    generated.advance,
                    generated.level,
                    generated.flags,
                    quint16(font & 0x7fff),
                    0,
                    0,
                    0};
        }
    };
    // The shaper's offsets of a glyph (points, y up). Nearly every glyph of
    // Latin text has none, so they are kept apart from the glyphs: a text
    // whose glyphs all have none holds no offsets at all, and one that has
    // some holds one per glyph, in step with the glyphs.
    struct GlyphOffset
    {
        float x = 0;
        float y = 0;

        // Whether it is other than what a text without offsets reads (+0,
        // bit for bit: a -0 is kept as the shaper gave it).
        bool isSet() const { return (std::bit_cast<quint32>(x) | std::bit_cast<quint32>(y)) != 0; }
    };
    struct GlyphsAhead;
    static std::unique_ptr<GlyphsAhead> takeGlyphsAhead(const TextStorage *storage, qint64 length);
    static StartedAhead<GlyphsAhead> &glyphsAhead();
    // What the glyph generator makes for some paragraphs: the glyphs, and
    // their offsets (none until one of them has one, then one per glyph).
    struct GeneratedGlyphs
    {
        GapArray<GlyphEntry>::Vector glyphs;
        GapArray<GlyphOffset>::Vector offsets;
        bool withOffsets = false;
    };
    using enum GlyphFlag;
    struct FontEntry
    {
        Font font;
        hb_font_t *hb = nullptr;
        double scale = 0; // points per font unit
    };
    struct LineEntry
    {
        Rect rect;
        Rect used;
        qint64 firstGlyph = 0;
        qint64 glyphCount = 0;
        qint32 container = 0;
        float baseline = 0;
        float lineHeight = 0; // without line spacing
        // The hyphen shown after the last glyph (0: none).
        quint32 hyphenGlyph = 0;
        quint16 hyphenFont = 0;
        float hyphenX = 0;
        // Where the typesetter began the paragraph holding this line, so
        // layout can start over there.
        qint64 paragraphStart = 0;
        qint32 paragraphContainer = 0;
        double paragraphY = 0;
    };

    // What the layout had reached: where the typesetter goes on.
    struct LayoutEnd
    {
        qint64 nextGlyph = 0;
        qint32 nextContainer = 0;
        double nextY = 0;
        qint64 resumeParagraphStart = 0;
        qint32 resumeParagraphContainer = 0;
        double resumeParagraphY = 0;
        bool complete = false;
        Rect extraRect;
        Rect extraUsedRect;
        qint32 extraContainer = -1;
    };

    // The first character a glyph shows, and the first glyph of a character
    // (0 to the length; the length answers the number of glyphs).
    qint64 characterOfGlyph(qint64 glyphIndex) const
    {
        const qint64 stored = m_glyphs[glyphIndex].character;
        return m_glyphs.isAfterGap(glyphIndex) ? stored + m_glyphTextLength : stored;
    }
    qint64 glyphOfCharacter(qint64 characterIndex) const
    {
        const qint64 stored = m_characterToGlyph[characterIndex];
        return m_characterToGlyph.isAfterGap(characterIndex) ? stored + m_glyphs.size() : stored;
    }
    // The length of the text the glyphs were made for.
    qint64 glyphTextLength() const { return m_glyphTextLength; }
    // The shaper's offsets of a glyph.
    GlyphOffset glyphOffset(qint64 glyphIndex) const
    {
        return m_glyphOffsets.empty() ? GlyphOffset() : m_glyphOffsets[glyphIndex];
    }
    // The glyphs [firstGlyph, oldEndGlyph) of oldGlyphCount are being
    // replaced by count glyphs whose offsets are offsets (null: none of
    // them has one): the offsets follow, made when the first glyph with one
    // comes in. Called before the glyphs are replaced.
    void replaceGlyphOffsets(qint64 firstGlyph, qint64 oldEndGlyph, qint64 oldGlyphCount,
                             const GlyphOffset *offsets, qint64 count);

    quint16 fontIndex(const Font &font);
    void ensureGlyphs();
    // Has the glyph generator make the glyphs of paragraphs [start, end),
    // the first of them to be glyph firstGlyph, into out.
    void generateGlyphs(qint64 start, qint64 end, qint64 firstGlyph, GeneratedGlyphs &out);
    void layoutUntil(qint64 glyphIndex, qint64 containerIndex);
    // Drops all layout from the paragraph holding the glyph on.
    // Lines from keepFrom on (an index into the lines) are kept aside, to be
    // taken over again (m_keptLines from m_keptFirst on); they do not count
    // as changed.
    void discardLayoutFrom(qint64 glyphIndex, std::size_t keepFrom = SIZE_MAX);
    // The glyphs [firstGlyph, oldEndGlyph) were replaced and those after
    // them moved by glyphDelta: layout goes back to the paragraph holding
    // firstGlyph, and the lines after the replaced glyphs are kept aside to
    // be taken over once layout meets them again.
    void invalidateLayoutForReplacedGlyphs(qint64 firstGlyph, qint64 oldEndGlyph,
                                           qint64 glyphDelta);
    // Takes over the kept lines when layout has reached the start of the
    // first of them in the same place.
    bool adoptKeptLayout();
    LayoutEnd currentLayoutEnd() const;
    void restoreLayoutEnd(const LayoutEnd &end);
    qint64 lineIndexForGlyph(qint64 glyphIndex);
    // The index of the container in this layout manager (-1: not one of its).
    qint32 indexOfTextContainer(const TextContainer *container) const;
    // The lines [first, second) of the container at index, as laid out so
    // far (lines are in container order, as the typesetter fills them).
    std::pair<std::size_t, std::size_t> lineSpanOfContainer(qint32 index) const;
    // The lines [first, second) holding glyphs of the range, as laid out so
    // far (lines are in glyph order).
    std::pair<std::size_t, std::size_t> lineSpanOfGlyphRange(const Range &glyphRange) const;
    // The steps of drawGlyphsForGlyphRange, line by line.
    struct DrawnLine;
    // The glyphs [from, to) of one attribute run: in its colour and shadow,
    // face run by face run, then its underline and strikethrough.
    void drawAttributeRun(const DrawnLine &line, qint64 from, qint64 to,
                          const AttributeDictionary &attributes, GraphicsContext &context);
    // The glyphs of one face from from on within [from, to), and the
    // attachment cells among them; answers the end of the face run.
    qint64 drawFaceRun(const DrawnLine &line, qint64 from, qint64 to, double rise,
                       const AttributeDictionary &attributes, GraphicsContext &context);
    void drawLinesOfAttributeRun(const DrawnLine &line, qint64 from, qint64 to, double rise,
                                 const Color &color, const AttributeDictionary &attributes,
                                 GraphicsContext &context);
    void drawHyphenOfLine(const DrawnLine &line, GraphicsContext &context);
    void drawInvisibleMarksOfLine(const DrawnLine &line, bool endsWithParagraph,
                                  GraphicsContext &context);
    // A mark for an invisible character, in blue, in the font or a fallback
    // that has the mark; x is the mark's left side, or with centreIn > 0 the
    // left side of the width it is centred in.
    void drawInvisibleMark(GraphicsContext &context, Font font, char32_t mark, double x,
                           double baselineY, double centreIn);
    void scheduleBackgroundLayout();
    void layOutInBackground();
    // Notes lines [from, to) of lines, or a container, as changed.
    void noteChangedLines(const SharedVector<LineEntry> &lines, std::size_t from, std::size_t to);
    void noteChangedContainer(qint32 index);
    // Containers were inserted or removed at from: those from there on are
    // counted as changed.
    void containersMoved(qint32 from);
    // When layout has just reached the end of the text (laid out, or the
    // kept lines taken over): what is shown empty, and the extra line.
    void noteLayoutCompleted();
    // Drops the lines kept at an edit, as changed.
    void dropKeptLines();
    // Another layout manager of the storage whose glyphs (and with
    // withLayout its layout) hold for this one, the one furthest laid out;
    // null when there is none.
    LayoutManager *sharedLayoutSource(bool withLayout) const;
    // Takes over the source's glyphs, and with withLayout its layout (the
    // lines, where it stopped and the lines it kept at an edit).
    void takeOverLayoutOf(const LayoutManager &source, bool withLayout);
    void scheduleChangeNotification();

    // Whether this thread reads this manager's settled layout only (see
    // openToSettledReaders).
    bool readsSettledLayoutOnly() const;
    // The lines this thread may read: all of them, or the settled ones.
    std::size_t readableLineCount() const;
    bool readableLinesOutOfContainerOrder() const;
    // The lines before the paragraph being laid out.
    std::size_t settledLineCount() const;
    // Tells readers how far the layout is settled, once layout stops.
    void publishSettledLayout();
    // While it lives, no thread reads the settled layout of an opened
    // manager: the laying-out thread moves or frees arrays they read.
    // Nothing happens for a manager not opened, or on a reading thread.
    class ArraysMoving
    {
    public:
        explicit ArraysMoving(const LayoutManager &manager, bool moving = true);
        ~ArraysMoving();
        ArraysMoving(const ArraysMoving &) = delete;
        ArraysMoving &operator=(const ArraysMoving &) = delete;

    private:
        bool m_holding = false;
    };

    TextStorage *m_storage = nullptr;
    std::vector<TextContainerPtr> m_containers;
    quint64 m_containerChanges = 0;
    std::shared_ptr<Typesetter> m_typesetter;
    GlyphGeneratorPtr m_glyphGenerator;
    GeneratedGlyphs *m_generating = nullptr;
    qint64 m_generatingFirstGlyph = 0;
    float m_hyphenationFactor = 0;
    bool m_showsInvisibles = false;
    bool m_backgroundLayout = true;
    bool m_backgroundScheduled = false;
    std::unique_ptr<QTimer> m_backgroundTimer;
    bool m_changeNotificationScheduled = false;
    int m_layoutDepth = 0;
    // The containers whose lines changed, not told yet (in no order, maybe
    // more than once).
    std::vector<qint32> m_changedContainers;
    // The extra line as the containers' views were last told of it.
    qint32 m_toldExtraContainer = -1;
    Rect m_toldExtraRect;
    // Containers from this one on were shown empty when layout last reached
    // the end of the text: lines laid out into them change them.
    qint32 m_emptyFromContainer = std::numeric_limits<qint32>::max();

    bool m_glyphsValid = false;
    // Glyphs after the gap hold their character relative to the text's end
    // (m_glyphTextLength); the character map's entries after the gap hold
    // their glyph relative to the number of glyphs.
    GapArray<GlyphEntry> m_glyphs;
    // Empty when no glyph has offsets; else one per glyph (its own gap, as
    // offsets hold no positions).
    GapArray<GlyphOffset> m_glyphOffsets;
    GapArray<qint32> m_characterToGlyph; // length + 1 entries
    qint64 m_glyphTextLength = 0;
    std::vector<FontEntry> m_fonts;
    // Shared with the managers that took this layout over, or whose layout
    // this one took over, until one of them changes it.
    SharedVector<LineEntry> m_lines;
    // Set when a line went into a container before the one of the line
    // ahead of it (a typesetter placing lines out of order): container
    // questions then look at every line.
    bool m_linesOutOfContainerOrder = false;
    mutable std::vector<std::pair<const TextContainer *, qint32>> m_containerIndex;
    mutable bool m_containerIndexValid = false;
    bool m_layoutComplete = false; // all text laid out, or no room left
    // Where the typesetter goes on: the next glyph, container and y.
    qint64 m_nextGlyph = 0;
    qint32 m_nextContainer = 0;
    double m_nextY = 0;
    // The paragraph being laid out when layout stopped inside it.
    qint64 m_resumeParagraphStart = 0;
    qint32 m_resumeParagraphContainer = 0;
    double m_resumeParagraphY = 0;
    Rect m_extraRect;
    Rect m_extraUsedRect;
    qint32 m_extraContainer = -1;
    // The lines of the last layout after an edit, in today's glyph indexes,
    // from m_keptFirst on, and where that layout had got to after them.
    SharedVector<LineEntry> m_keptLines;
    std::size_t m_keptFirst = 0;
    // The kept lines are the last layout's own array: the lines before
    // m_keptFirst are stale, to be replaced by those laid out since.
    bool m_keptHoldStalePrefix = false;
    LayoutEnd m_keptEnd;

    // Open to threads that read the settled layout; what they read of it.
    std::atomic<bool> m_openToReaders{false};
    std::atomic<std::size_t> m_settledLines{0};
    std::atomic<qint64> m_settledGlyphEnd{0};
    std::atomic<bool> m_settledComplete{false};
    std::atomic<bool> m_settledOutOfContainerOrder{false};
};

using LayoutManagerPtr = std::shared_ptr<LayoutManager>;

} // namespace platform
