#pragma once

#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "ParagraphStyle.h"
#include "Runtime/Range.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <utility>
#include <vector>

namespace platform {

class AttributedString;
class LayoutManager;
class TextContainer;

// The glyph flag bit (beside the GlyphFlag bits) of glyphs shaped apart from
// their neighbours because a line ended inside the cluster, a ligature, they
// made together.
inline constexpr quint8 GlyphSplitCluster = 0x80;

// Breaks a layout manager's glyphs into line fragments and places them.
// Paragraph styles apply in full (alignment, indents, tab stops of all four
// kinds, line height multiple, minimum and maximum, line and paragraph
// spacing); lines break where ICU's line breaking allows, bidi lines are
// reordered by ICU's levels, and long words are hyphenated through the
// hyphenation hook when the hyphenation factor asks for it.
//
// Line fragments are asked of the current container with the sweep
// direction right and the movement down: its answer is used, and its
// remaining rectangle continues the same line beyond a hole. A zero answer
// moves on to the next container. A word that a piece of such a line holds
// neither whole nor hyphenated goes on to the next piece or line: only a
// whole line breaks a word that fits nowhere at a letter.
//
// Subclasses override the hooks; each names the moment it is called.
class Typesetter
{
public:
    Typesetter();
    virtual ~Typesetter();

    // Whether the break opportunities of the paragraphs ahead of the one
    // being laid out are found on a thread of their own while lines are
    // broken, for texts of at least minimumCharacters (0: the default,
    // 256 Ki); never on one core. For the whole process.
    static void setBreakingAhead(bool enabled, qint64 minimumCharacters = 0);

    // Lays out line fragments starting with the paragraph that holds the
    // first character of characterRange, until the range is laid out, or
    // maximumNumberOfLineFragments fragments are made (0: no limit), or the
    // containers are full. Answers the characters laid out.
    virtual Range layoutCharactersInRange(const Range &characterRange, LayoutManager *layoutManager,
                                          qint64 maximumNumberOfLineFragments);

    // --- hooks
    // Before each paragraph; point is where its first line is proposed
    // (container coordinates). The default lays the paragraph out.
    virtual void layoutParagraphAtPoint(Point *point);
    // Whether a line may end before the character (a break opportunity that
    // ICU gave). The default answers true.
    virtual bool shouldBreakLineByWordBeforeCharacterAtIndex(qint64 characterIndex);
    // Whether a hyphenated break before the character may be taken. The
    // default answers true.
    virtual bool shouldBreakLineByHyphenatingBeforeCharacterAtIndex(qint64 characterIndex);
    // The hyphenation break before index inside range, or Range::NotFound.
    // The default takes the word around index and asks the hyphenation
    // plug-in found by class name (limits 2, 2 and 4), in the language of
    // the text there, for its greatest position below index; without a
    // plug-in there is no break.
    virtual qint64 lineBreakByHyphenatingBeforeIndex(qint64 index, const Range &withinRange);
    // The language hyphenation uses for the character: the text's language
    // attribute there, else the user's locale (empty for the C locale: no
    // language, so no hyphenation).
    virtual QString localeIdentifierAtIndex(qint64 characterIndex);
    // Asks the container for a line fragment; the default asks the current
    // container as described above. lineSpacing and the paragraph spacings
    // are those of the line.
    virtual void getLineFragmentRect(Rect *lineFragmentRect, Rect *usedRect, Rect *remainingRect,
                                     qint64 startingGlyphIndex, const Rect &proposedRect,
                                     double lineSpacing, double paragraphSpacingBefore,
                                     double paragraphSpacingAfter);
    // After the glyphs of one line fragment are placed and before the
    // fragment is stored: glyph locations may still be changed.
    virtual void endLineWithGlyphRange(const Range &lineGlyphRange);
    // Places glyphs from startGlyph on: the first at location (fragment
    // coordinates), each next one after the previous one's advance, or after
    // advancements[i] when given.
    void setLocation(const Point &location, const std::vector<double> &advancements,
                     qint64 startGlyphIndex, qint64 glyphCount);

    // --- state while laying out
    LayoutManager *layoutManager() const { return m_layoutManager; }
    AttributedString *attributedString() const;
    TextContainer *currentTextContainer() const;
    const ParagraphStyle &currentParagraphStyle() const { return m_style; }
    Range paragraphCharacterRange() const { return m_paragraphCharacters; }
    Range paragraphGlyphRange() const { return m_paragraphGlyphs; }
    double lineFragmentPadding() const;
    double hyphenationFactor() const;

private:
    class BreaksAhead;
    struct LineMetrics;
    struct Paragraph;
    struct LevelRun;
    struct Line;
    // Lays out the current paragraph line by line from the layout manager's
    // next glyph, until it ends, the containers are full or
    // maximumFragments fragments are made.
    void layoutParagraph(qint64 maximumFragments);
    // The ascent, descent and leading of the faces and attachments of the
    // glyphs, and the height the paragraph style gives a line of them.
    LineMetrics naturalLineMetrics(qint64 fromGlyph, qint64 toGlyph) const;
    double styledLineHeight(const LineMetrics &metrics) const;
    // Finds the paragraph's next line: a fragment of the current container
    // (or of the next ones, or the piece beyond a hole) tall enough for the
    // glyphs that fit it, broken at a word or hyphenated. False when the
    // containers are full.
    bool fitLine(Paragraph &paragraph, Line &line);
    // Fits the glyphs from the line's start into the width available,
    // setting tab advances; answers the first glyph that does not fit, or
    // -1 when the line ends at a line break or the paragraph's end.
    qint64 fitGlyphs(Paragraph &paragraph, Line &line, double available, double fragmentStart);
    // Ends a line that overflows at the last break opportunity or a
    // hyphenation; false when the first word fits neither and goes on in
    // the next piece or line.
    bool breakLine(Paragraph &paragraph, Line &line, qint64 overflow, double available);
    // The line's runs in visual order, its width and its stretchable spaces.
    void orderLine(const Paragraph &paragraph, Line &line);
    // Sets the glyphs' locations for the alignment and justification.
    void placeLine(const Paragraph &paragraph, Line &line);
    // Stores the placed line as a line fragment of the layout manager.
    void storeLine(Line &line, qint64 firstGlyph);
    // m_breaks for the paragraph of text, found ahead when they were.
    void findParagraphBreaks(const QString &text);
    double tabStopAfter(double x, double *stopLocation, int *type) const;
    // A hyphenated line may end inside a cluster, a ligature of the letters
    // around the break: the cluster's glyphs are then replaced with those of
    // the letters before the break and of the letters after it, shaped apart
    // (GlyphSplitCluster). Only left-to-right clusters are split, and only
    // when the letters before the break take at most maximumFirstAdvance.
    // Answers whether it split; *glyphDelta is the change in the number of
    // glyphs. Called while the cluster's line is laid out: the lines laid out
    // so far end before the cluster and stay; the lines kept for later move
    // with the glyphs after it.
    bool splitGlyphClusterAtCharacter(qint64 characterIndex, double maximumFirstAdvance,
                                      qint64 *glyphDelta);
    // Shapes the split clusters among the glyphs of the characters as one
    // again, before they are laid out anew; answers the change in the number
    // of glyphs.
    qint64 joinSplitGlyphClusters(const Range &characterRange);
    // Puts in place of the glyphs [firstGlyph, endGlyph) the glyphs of each
    // piece of characters [first, second) shaped by itself, with the face,
    // level and attributes of the first; false (and no change) when the face
    // cannot shape them or the first piece takes more than
    // maximumFirstAdvance.
    bool reshapeGlyphs(qint64 firstGlyph, qint64 endGlyph,
                       const std::vector<std::pair<qint64, qint64>> &pieces, bool split,
                       double maximumFirstAdvance, qint64 *glyphDelta);

    LayoutManager *m_layoutManager = nullptr;
    ParagraphStyle m_style;
    Range m_paragraphCharacters;
    Range m_paragraphGlyphs;
    // Per paragraph character: whether a line may break before it.
    std::vector<quint8> m_breaks;
    // While a line is fitted: the width of its glyphs before each.
    std::vector<double> m_widthsBefore;
    std::unique_ptr<BreaksAhead> m_breaksAhead;
    // The end of the paragraph laid out last and how many paragraphs were
    // laid out one after the other up to it: breaks are found ahead only
    // while layout goes on through a long text.
    qint64 m_lastParagraphEnd = -1;
    int m_paragraphsInTurn = 0;
    qint64 m_fragmentsMade = 0;
    qint64 m_fragmentLimit = 0;
    bool m_stopped = false;
    // Set once a cluster has been split: paragraphs are then looked at for
    // split clusters before they are laid out anew.
    bool m_mayHoldSplitClusters = false;
};

} // namespace platform
