#include "Typesetter.h"

#include "FontCache.h"
#include "Hyphenation.h"
#include "LayoutManager.h"
#include "TextAttachment.h"
#include "TextAttributes.h"
#include "TextStorage.h"

#include <QLocale>
#include <QThread>

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

namespace platform {

namespace {

icu::BreakIterator *lineIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    return iterator.get();
}

// Where a line may break in a paragraph's text: breaks[i] is set when a
// line may end before character i (0 to the length).
void findBreakOpportunities(QStringView text, std::vector<quint8> &breaks)
{
    const qint64 length = text.size();
    breaks.assign(std::size_t(length + 1), 0);
    icu::BreakIterator *it = lineIterator();
    if (!it)
        return;
    // Set on the characters where they are: a text given as a string would
    // be copied first.
    UErrorCode status = U_ZERO_ERROR;
    UText *utext = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()),
                                    int64_t(length), &status);
    if (U_FAILURE(status))
        return;
    it->setText(utext, status); // keeps a shallow clone
    utext_close(utext);
    if (U_FAILURE(status))
        return;
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
        if (b > 0 && b <= length)
            breaks[std::size_t(b)] = 1;
}

// The paragraph that starts at from: up to and with its end (CR LF as one).
Range paragraphFrom(const QString &text, qint64 from)
{
    const qint64 total = text.size();
    const QChar *data = text.constData();
    qint64 end = from;
    while (end < total && data[end] != QLatin1Char('\n') && data[end] != QLatin1Char('\r') &&
           data[end].unicode() != ParagraphSeparatorCharacter)
        ++end;
    if (end < total) {
        if (data[end] == QLatin1Char('\r') && end + 1 < total && data[end + 1] == QLatin1Char('\n'))
            ++end;
        ++end;
    }
    return Range(from, end - from);
}

// Counts the calls of Typesetter::setLocation() on the thread: the hooks
// move glyphs through it.
thread_local quint64 locationsSet = 0;

std::atomic<bool> breakingAheadEnabled{true};
std::atomic<qint64> breakingAheadMinimum{256 * 1024};

bool firstStrongIsRightToLeft(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const UCharDirection direction = u_charDirection(UChar32(c));
        if (direction == U_LEFT_TO_RIGHT)
            return false;
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
            return true;
    }
    return false;
}

} // namespace

struct Typesetter::LineMetrics
{
    double ascent = 0;
    double descent = 0;
    double leading = 0;
};

// The break opportunities of the paragraphs of a text from one on, found on
// a thread of its own a little ahead of the thread that breaks the lines
// and handed over in text order. The thread reads its own copy of the text:
// the storage's string is copied on its next change while the copy lives,
// so the text read here never changes, and the breaks of a paragraph are
// handed over only while the storage still holds that same text.
class Typesetter::BreaksAhead
{
public:
    BreaksAhead(QString text, qint64 from) : m_text(std::move(text)), m_next(from)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~BreaksAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    BreaksAhead(const BreaksAhead &) = delete;
    BreaksAhead &operator=(const BreaksAhead &) = delete;

    // Whether the text is the one read here, unchanged since.
    bool isFor(const QString &text) const
    {
        return text.constData() == m_text.constData() && text.size() == m_text.size();
    }
    // Swaps the paragraph's break opportunities into breaks when they are
    // found already. Those of earlier paragraphs are dropped; when the
    // paragraph is not reached yet, the thread goes on after it.
    bool take(const Range &paragraph, std::vector<quint8> &breaks)
    {
        std::lock_guard lock(m_mutex);
        while (!m_found.empty() && m_found.front().paragraph.location < paragraph.location)
            drop();
        if (!m_found.empty() && m_found.front().paragraph == paragraph) {
            breaks.swap(m_found.front().breaks);
            drop();
            return true;
        }
        if (m_found.empty() && m_next <= paragraph.location) {
            m_next = paragraph.max();
            m_wake.notify_all();
        }
        return false;
    }

private:
    struct Found
    {
        Range paragraph;
        std::vector<quint8> breaks;
    };
    // How far ahead the thread goes (characters found and not taken).
    static constexpr qint64 Ahead = 64 * 1024;

    void drop()
    {
        m_foundCharacters -= m_found.front().paragraph.length;
        m_spare.push_back(std::move(m_found.front().breaks));
        m_found.pop_front();
        m_wake.notify_all();
    }

    void run()
    {
        std::vector<quint8> breaks;
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] {
                return m_stop || (m_foundCharacters < Ahead && m_next < m_text.size());
            });
            if (m_stop)
                return;
            const Range paragraph = paragraphFrom(m_text, m_next);
            // A paragraph longer than the reach is left to the laying-out
            // thread: letting the thread go waits for the paragraph it
            // looks at.
            if (paragraph.length > Ahead) {
                m_next = paragraph.max();
                continue;
            }
            if (!m_spare.empty()) {
                breaks.swap(m_spare.back());
                m_spare.pop_back();
            }
            lock.unlock();
            findBreakOpportunities(
                QStringView(m_text.constData() + paragraph.location, paragraph.length), breaks);
            lock.lock();
            // The thread was sent further on meanwhile: these are not wanted.
            if (m_next != paragraph.location)
                continue;
            m_next = paragraph.max();
            m_foundCharacters += paragraph.length;
            m_found.push_back({paragraph, std::move(breaks)});
            breaks.clear();
        }
    }

    const QString m_text;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Found> m_found;
    qint64 m_foundCharacters = 0;
    // The start of the next paragraph to find.
    qint64 m_next = 0;
    bool m_stop = false;
    // Arrays of paragraphs taken or dropped, to be filled again.
    std::vector<std::vector<quint8>> m_spare;
    std::thread m_thread;
};

void Typesetter::setBreakingAhead(bool enabled, qint64 minimumCharacters)
{
    breakingAheadEnabled.store(enabled);
    breakingAheadMinimum.store(minimumCharacters > 0 ? minimumCharacters : 256 * 1024);
}

Typesetter::Typesetter() = default;
Typesetter::~Typesetter() = default;

AttributedString *Typesetter::attributedString() const
{
    return m_layoutManager ? m_layoutManager->textStorage() : nullptr;
}

TextContainer *Typesetter::currentTextContainer() const
{
    if (!m_layoutManager)
        return nullptr;
    const qint32 index = m_layoutManager->m_nextContainer;
    return index >= 0 && index < qint32(m_layoutManager->m_containers.size())
               ? m_layoutManager->m_containers[index].get()
               : nullptr;
}

double Typesetter::lineFragmentPadding() const
{
    TextContainer *container = currentTextContainer();
    return container ? container->lineFragmentPadding() : 0;
}

double Typesetter::hyphenationFactor() const
{
    if (m_style.hyphenationFactor > 0)
        return m_style.hyphenationFactor;
    return m_layoutManager ? m_layoutManager->hyphenationFactor() : 0;
}

Range Typesetter::layoutCharactersInRange(const Range &characterRange, LayoutManager *layoutManager,
                                          qint64 maximumNumberOfLineFragments)
{
    m_layoutManager = layoutManager;
    LayoutManager &lm = *layoutManager;
    lm.ensureGlyphs();
    const qint64 startCharacter = lm.firstUnlaidCharacterIndex();
    m_fragmentsMade = 0;
    m_fragmentLimit = maximumNumberOfLineFragments;
    m_stopped = false;
    TextStorage *storage = lm.textStorage();
    if (!storage)
        return Range(startCharacter, 0);
    const qint64 glyphCount = qint64(lm.m_glyphs.size());
    while (!lm.m_layoutComplete && !m_stopped) {
        if (lm.m_nextGlyph >= glyphCount) {
            // The end of the text: the extra line fragment when the text is
            // empty or ends with a paragraph end.
            const QString text = storage->string();
            const bool needsExtra =
                text.isEmpty() ||
                (text.back() == QLatin1Char('\n') || text.back() == QLatin1Char('\r') ||
                 text.back().unicode() == ParagraphSeparatorCharacter);
            if (needsExtra) {
                const QVariant styleValue =
                    text.isEmpty()
                        ? QVariant()
                        : storage->attribute(ParagraphStyleAttributeName, text.size() - 1);
                m_style = styleValue.canConvert<ParagraphStyle>()
                              ? styleValue.value<ParagraphStyle>()
                              : ParagraphStyle::defaultParagraphStyle();
                QVariant fontValue = text.isEmpty()
                                         ? QVariant()
                                         : storage->attribute(FontAttributeName, text.size() - 1);
                Font font = fontValue.canConvert<Font>() ? fontValue.value<Font>() : Font();
                if (!font.isValid())
                    font = LayoutManager::defaultFont();
                double height = std::max(font.metrics().lineHeight,
                                         font.metrics().ascender - font.metrics().descender);
                if (m_style.lineHeightMultiple > 0)
                    height *= m_style.lineHeightMultiple;
                if (m_style.minimumLineHeight > 0)
                    height = std::max(height, m_style.minimumLineHeight);
                if (m_style.maximumLineHeight > 0)
                    height = std::min(height, m_style.maximumLineHeight);
                double y = lm.m_nextY + (text.isEmpty() ? 0 : m_style.paragraphSpacingBefore);
                while (lm.m_nextContainer < qint32(lm.m_containers.size())) {
                    TextContainer *container = currentTextContainer();
                    const double W = container->containerSize().width;
                    Rect remaining;
                    const Rect rect = container->lineFragmentRectForProposedRect(
                        Rect(0, y, W, height), LineSweepDirection::Right,
                        LineMovementDirection::MovesDown, &remaining);
                    if (!rect.isEmpty()) {
                        lm.m_extraRect = rect;
                        const double indent = m_style.firstLineHeadIndent;
                        lm.m_extraUsedRect =
                            Rect(rect.minX() + container->lineFragmentPadding() + indent,
                                 rect.minY(), 1, rect.height());
                        lm.m_extraContainer = lm.m_nextContainer;
                        break;
                    }
                    ++lm.m_nextContainer;
                    y = 0;
                }
            }
            lm.m_layoutComplete = true;
            break;
        }
        if (lm.m_nextContainer >= qint32(lm.m_containers.size())) {
            lm.m_layoutComplete = true;
            break;
        }
        const qint64 character = lm.characterOfGlyph(lm.m_nextGlyph);
        m_paragraphCharacters = storage->paragraphRangeForRange(Range(character, 0));
        m_paragraphGlyphs = lm.glyphRangeForCharacterRange(m_paragraphCharacters);
        const QVariant styleValue =
            storage->attribute(ParagraphStyleAttributeName, m_paragraphCharacters.location);
        m_style = styleValue.canConvert<ParagraphStyle>() ? styleValue.value<ParagraphStyle>()
                                                          : ParagraphStyle::defaultParagraphStyle();
        Point point(0, lm.m_nextY);
        layoutParagraphAtPoint(&point);
        if (lm.firstUnlaidCharacterIndex() >= characterRange.max())
            break;
    }
    m_paragraphCharacters = Range();
    m_paragraphGlyphs = Range();
    // Nothing is left to look at ahead; the copy of the text is let go.
    if (lm.m_layoutComplete)
        m_breaksAhead.reset();
    const qint64 endCharacter = lm.firstUnlaidCharacterIndex();
    return Range(startCharacter, std::max<qint64>(0, endCharacter - startCharacter));
}

void Typesetter::layoutParagraphAtPoint(Point *point)
{
    layoutParagraph(m_fragmentLimit);
    if (point && m_layoutManager)
        point->y = m_layoutManager->m_nextY;
}

bool Typesetter::shouldBreakLineByWordBeforeCharacterAtIndex(qint64)
{
    return true;
}

bool Typesetter::shouldBreakLineByHyphenatingBeforeCharacterAtIndex(qint64)
{
    return true;
}

qint64 Typesetter::lineBreakByHyphenatingBeforeIndex(qint64 index, const Range &withinRange)
{
    HyphenatorPlugInInterface *hyphenator = hyphenatorPlugIn();
    AttributedString *text = attributedString();
    if (!hyphenator || !text)
        return Range::NotFound;
    const qint64 start = text->nextWordFromIndex(index, false);
    const qint64 end = text->nextWordFromIndex(start, true);
    if (end <= start || index <= start)
        return Range::NotFound;
    const QString word = text->string().mid(start, end - start);
    // A text without a language is not hyphenated in whichever language was
    // used last.
    const QString locale = localeIdentifierAtIndex(start);
    if (locale.isEmpty())
        hyphenator->setCurrentLocaleIdentifier(QString());
    const IndexSet positions = hyphenator->hyphenate(word, locale, 2, 2, 4);
    const qint64 d = positions.indexLessThan(index - start);
    if (d == Range::NotFound || d <= 0)
        return Range::NotFound;
    const qint64 answer = start + d;
    return withinRange.contains(answer) ? answer : Range::NotFound;
}

QString Typesetter::localeIdentifierAtIndex(qint64 characterIndex)
{
    AttributedString *text = attributedString();
    if (text && characterIndex >= 0 && characterIndex < text->length()) {
        const QString language = text->attribute(LanguageAttributeName, characterIndex).toString();
        if (!language.isEmpty())
            return language;
    }
    // The C locale names no language: the hyphenator keeps its current one.
    const QLocale user;
    return user.language() == QLocale::C ? QString() : user.name();
}

void Typesetter::getLineFragmentRect(Rect *lineFragmentRect, Rect *usedRect, Rect *remainingRect,
                                     qint64, const Rect &proposedRect, double, double, double)
{
    TextContainer *container = currentTextContainer();
    Rect remaining;
    const Rect rect = container ? container->lineFragmentRectForProposedRect(
                                      proposedRect, LineSweepDirection::Right,
                                      LineMovementDirection::MovesDown, &remaining)
                                : Rect();
    if (lineFragmentRect)
        *lineFragmentRect = rect;
    if (usedRect)
        *usedRect = rect;
    if (remainingRect)
        *remainingRect = remaining;
}

void Typesetter::endLineWithGlyphRange(const Range &) {}

void Typesetter::setLocation(const Point &location, const std::vector<double> &advancements,
                             qint64 startGlyphIndex, qint64 glyphCount)
{
    if (!m_layoutManager)
        return;
    auto &glyphs = m_layoutManager->m_glyphs;
    ++locationsSet;
    double x = location.x;
    for (qint64 i = 0; i < glyphCount; ++i) {
        const qint64 g = startGlyphIndex + i;
        if (g < 0 || g >= qint64(glyphs.size()))
            break;
        auto &glyph = glyphs.mutableAt(g);
        glyph.x = float(x);
        glyph.y = float(location.y);
        x += i < qint64(advancements.size()) ? advancements[i] : glyph.advance;
    }
}

void Typesetter::findParagraphBreaks(const QString &text)
{
    const Range paragraph = m_paragraphCharacters;
    if (m_breaksAhead && !m_breaksAhead->isFor(text))
        m_breaksAhead.reset(); // the text was edited: its copy is let go
    if (m_breaksAhead && m_breaksAhead->take(paragraph, m_breaks))
        return;
    findBreakOpportunities(QStringView(text.constData() + paragraph.location, paragraph.length),
                           m_breaks);
    // Layout going on from one paragraph to the next through a long text
    // has the paragraphs after this one looked at ahead (not one edited
    // paragraph after another: each edit would copy the text).
    if (paragraph.location == m_lastParagraphEnd)
        ++m_paragraphsInTurn;
    else if (paragraph.max() != m_lastParagraphEnd) // not the same one again, laid out on
        m_paragraphsInTurn = 0;
    m_lastParagraphEnd = paragraph.max();
    if (m_breaksAhead || m_paragraphsInTurn < 4 || paragraph.max() >= text.size() ||
        text.size() < breakingAheadMinimum.load() || !breakingAheadEnabled.load() ||
        QThread::idealThreadCount() < 2)
        return;
    try {
        m_breaksAhead = std::make_unique<BreaksAhead>(text, paragraph.max());
    } catch (const std::system_error &) {
        // No thread to be had: the breaks are found here.
    }
}

double Typesetter::tabStopAfter(double x, double *stopLocation, int *type) const
{
    for (const TextTab &tab : m_style.tabStops) {
        if (tab.location > x + 0.001) {
            *stopLocation = tab.location;
            *type = int(tab.type);
            return tab.location;
        }
    }
    const double interval = m_style.defaultTabInterval > 0 ? m_style.defaultTabInterval : 28.0;
    const double next = (std::floor(x / interval + 0.001) + 1) * interval;
    *stopLocation = next;
    *type = int(TextTabType::LeftTab);
    return next;
}

// What holds for the paragraph being laid out, and where its next line goes.
struct Typesetter::Paragraph
{
    explicit Paragraph(const QString &paragraphText) : text(paragraphText) {}

    const QString &text;
    qint64 start = 0;    // its first character
    qint64 glyphEnd = 0; // grows when a line ends inside a ligature
    bool baseRightToLeft = false;
    TextAlignment alignment = TextAlignment::Left;
    double hyphenationFactor = 0;
    // Clipping and truncating modes keep each paragraph on one line; character
    // wrapping breaks at any cluster.
    bool noWrapping = false;
    bool charWrapping = false;

    qint64 glyph = 0; // the first glyph of the next line
    double y = 0;
    Rect pending; // the rest of the current line beyond a hole
    int fragmentsOnLine = 0;
    // The hyphen of the face that hyphenated last and its width.
    struct
    {
        bool known = false;
        hb_font_t *hb = nullptr;
        double scale = 0;
        hb_codepoint_t glyph = 0;
        double width = 0;
    } hyphenOf;
};

// A run of glyphs of one bidi level, in visual order among a line's runs.
struct Typesetter::LevelRun
{
    qint64 start, end;
    int level;
};

// One line: fitted into a fragment of the current container, broken,
// ordered, then placed.
struct Typesetter::Line
{
    // The glyph flags of a space that justification stretches (a space,
    // not a tab).
    static constexpr quint8 spaceOrTab = LayoutManager::GlyphWhitespace | LayoutManager::GlyphTab;
    static constexpr quint8 space = LayoutManager::GlyphWhitespace;

    TextContainer *container = nullptr;
    double padding = 0;
    bool first = false; // the paragraph's first
    double leftBound = 0, rightBound = 0;
    // The metrics of the first glyph's face, which are those of the whole
    // line when every glyph on it is of that face and none is an attachment
    // (the line's glyphs are then not looked at again).
    LineMetrics firstGlyphMetrics;
    double height = 0;

    Rect lineRect, remaining;
    Rect fragment; // as stored, with the line spacing
    qint64 lineEnd = 0;
    qint64 trimmedEnd = 0; // before the whitespace that hangs
    bool hardBreak = false;
    double hyphenAdvance = 0;
    quint32 hyphenGlyph = 0;
    quint16 hyphenFont = 0;
    LineMetrics metrics;
    double leftInset = 0, rightInset = 0;

    // Of the last fit: the widths before the line's glyphs (see fitGlyphs)
    // and how many were found, whether they still hold (no cluster was split
    // since), the glyphs looked at, and the bidi levels of those glyphs (any
    // bit set), the spaces among them that justification stretches, whether
    // any is of another face than the first or an attachment (any bit set),
    // and the end of those looked at for faces.
    const double *widthsBefore = nullptr;
    qint64 widthCount = 0;
    bool widthsHold = false;
    qint64 lookedAtEnd = 0;
    quint32 levelsLookedAt = 0;
    qint64 spacesLookedAt = 0;
    quint32 otherFace = 0;
    qint64 facesLookedAtEnd = 0;

    // Ordered: the runs in visual order (one run, the whole line, needs no
    // array of its own), the width of the glyphs before the hanging
    // whitespace and the spaces among them that justification stretches.
    LevelRun wholeLine{0, 0, 0};
    std::vector<LevelRun> bidiRuns;
    const LevelRun *runs = nullptr;
    std::size_t runCount = 0;
    double contentWidth = 0;
    int stretchable = 0;

    // Placed.
    double baseline = 0;
    double startX = 0;
    double hyphenX = 0;
    // The extent of the glyphs before the hanging whitespace, found while
    // they are placed when they are placed in their own order.
    bool logicalOrder = true;
    double usedMin = 1e300, usedMax = -1e300;
};

Typesetter::LineMetrics Typesetter::naturalLineMetrics(qint64 from, qint64 to) const
{
    const LayoutManager &lm = *m_layoutManager;
    const auto &glyphs = lm.m_glyphs;
    LineMetrics metrics;
    quint16 lastFont = 0xFFFF;
    const bool contiguous = to > from && glyphs.isAfterGap(from) == glyphs.isAfterGap(to - 1);
    const auto *const first = contiguous ? &glyphs[from] : nullptr;
    for (qint64 k = from; k < to; ++k) {
        if (first) {
            // Past the glyphs that add nothing: of the face already looked
            // at, no attachment.
            while (k < to && first[k - from].font == lastFont &&
                   !(first[k - from].flags & LayoutManager::GlyphAttachment))
                ++k;
            if (k == to)
                break;
        }
        const auto &glyph = first ? first[k - from] : glyphs[k];
        if (glyph.font != lastFont) {
            lastFont = glyph.font;
            const FontMetrics &fm = lm.m_fonts[glyph.font].font.metrics();
            metrics.ascent = std::max(metrics.ascent, fm.ascender);
            metrics.descent = std::max(metrics.descent, -fm.descender);
            metrics.leading =
                std::max(metrics.leading, fm.lineHeight - (fm.ascender - fm.descender));
        }
        if (glyph.flags & LayoutManager::GlyphAttachment) {
            if (auto attachment = objectFromVariant<TextAttachment>(
                    lm.textStorage()->attribute(AttachmentAttributeName, lm.characterOfGlyph(k)))) {
                const Size size = attachment->attachmentCell()->cellSize();
                const Point offset = attachment->attachmentCell()->cellBaselineOffset();
                metrics.ascent = std::max(metrics.ascent, size.height + offset.y);
                metrics.descent = std::max(metrics.descent, -offset.y);
            }
        }
    }
    return metrics;
}

double Typesetter::styledLineHeight(const LineMetrics &metrics) const
{
    double height = metrics.ascent + metrics.descent + std::max(0.0, metrics.leading);
    if (m_style.lineHeightMultiple > 0)
        height *= m_style.lineHeightMultiple;
    if (m_style.minimumLineHeight > 0)
        height = std::max(height, m_style.minimumLineHeight);
    if (m_style.maximumLineHeight > 0)
        height = std::min(height, m_style.maximumLineHeight);
    return height;
}

void Typesetter::layoutParagraph(qint64 maximumFragments)
{
    LayoutManager &lm = *m_layoutManager;
    const QString text = lm.textStorage()->string();
    findParagraphBreaks(text);
    const QStringView paragraphText(text.constData() + m_paragraphCharacters.location,
                                    m_paragraphCharacters.length);
    Paragraph paragraph(text);
    paragraph.start = m_paragraphCharacters.location;
    paragraph.glyphEnd = m_paragraphGlyphs.max();
    paragraph.baseRightToLeft = m_style.baseWritingDirection == WritingDirection::RightToLeft ||
                                (m_style.baseWritingDirection == WritingDirection::Natural &&
                                 firstStrongIsRightToLeft(paragraphText));
    paragraph.alignment = m_style.alignment;
    if (paragraph.alignment == TextAlignment::Natural)
        paragraph.alignment =
            paragraph.baseRightToLeft ? TextAlignment::Right : TextAlignment::Left;
    paragraph.hyphenationFactor =
        m_style.lineBreakMode == LineBreakMode::ByWordWrapping ? hyphenationFactor() : 0;
    paragraph.noWrapping = m_style.lineBreakMode != LineBreakMode::ByWordWrapping &&
                           m_style.lineBreakMode != LineBreakMode::ByCharWrapping;
    paragraph.charWrapping = m_style.lineBreakMode == LineBreakMode::ByCharWrapping;

    paragraph.glyph = lm.m_nextGlyph;
    paragraph.y = lm.m_nextY;
    const bool resuming = lm.characterOfGlyph(paragraph.glyph) != paragraph.start;
    if (!resuming) {
        // Ligatures split at the line ends of an earlier layout are whole
        // again until a line ends inside them once more.
        const qint64 joined = joinSplitGlyphClusters(m_paragraphCharacters);
        m_paragraphGlyphs.length += joined;
        paragraph.glyphEnd += joined;
        lm.m_resumeParagraphStart = paragraph.glyph;
        lm.m_resumeParagraphContainer = lm.m_nextContainer;
        lm.m_resumeParagraphY = paragraph.y;
        if (paragraph.start > 0)
            paragraph.y += m_style.paragraphSpacingBefore;
    }

    while (paragraph.glyph < paragraph.glyphEnd) {
        if (lm.m_nextContainer >= qint32(lm.m_containers.size())) {
            lm.m_layoutComplete = true;
            lm.m_nextGlyph = paragraph.glyph;
            return;
        }
        Line line;
        if (!fitLine(paragraph, line))
            return; // the containers are full
        orderLine(paragraph, line);
        placeLine(paragraph, line);
        storeLine(line, paragraph.glyph);

        paragraph.glyph = line.lineEnd;
        if (!line.remaining.isEmpty() && paragraph.glyph < paragraph.glyphEnd && !line.hardBreak) {
            paragraph.pending = line.remaining;
            ++paragraph.fragmentsOnLine;
            paragraph.y = line.lineRect.minY();
        } else {
            paragraph.pending = Rect();
            paragraph.fragmentsOnLine = 0;
            paragraph.y = line.fragment.maxY();
        }
        if (maximumFragments > 0 && m_fragmentsMade >= maximumFragments &&
            paragraph.glyph < paragraph.glyphEnd) {
            lm.m_nextGlyph = paragraph.glyph;
            lm.m_nextY = paragraph.y;
            m_stopped = true;
            return;
        }
    }
    paragraph.y += m_style.paragraphSpacing;
    lm.m_nextGlyph = paragraph.glyphEnd;
    lm.m_nextY = paragraph.y;
    if (maximumFragments > 0 && m_fragmentsMade >= maximumFragments)
        m_stopped = true;
}

bool Typesetter::fitLine(Paragraph &paragraph, Line &line)
{
    LayoutManager &lm = *m_layoutManager;
    auto &glyphs = lm.m_glyphs;
    const qint64 g = paragraph.glyph;
    line.container = currentTextContainer();
    const double W = line.container->containerSize().width;
    const double H = line.container->containerSize().height;
    line.padding = line.container->lineFragmentPadding();
    line.first = lm.characterOfGlyph(g) == paragraph.start && paragraph.pending.isEmpty() &&
                 paragraph.fragmentsOnLine == 0;
    const double indent = line.first ? m_style.firstLineHeadIndent : m_style.headIndent;
    const double tailEdge = m_style.tailIndent > 0 ? m_style.tailIndent : W + m_style.tailIndent;
    line.leftBound = paragraph.baseRightToLeft ? W - tailEdge : indent;
    line.rightBound = paragraph.baseRightToLeft ? W - indent : tailEdge;
    if (line.rightBound <= line.leftBound)
        line.rightBound = line.leftBound + 1;

    // The height the first glyph's face asks for; corrected once the line's
    // glyphs are known.
    line.firstGlyphMetrics = naturalLineMetrics(g, g + 1);
    line.height = styledLineHeight(line.firstGlyphMetrics);
    line.lineEnd = g;
    line.trimmedEnd = g;
    line.lookedAtEnd = g;
    bool placed = false;
    for (int attempt = 0; attempt < 3 && !placed; ++attempt) {
        const Rect proposed = !paragraph.pending.isEmpty()
                                  ? Rect(paragraph.pending.minX(), paragraph.pending.minY(),
                                         paragraph.pending.width(), line.height)
                                  : Rect(0, paragraph.y, W, line.height);
        Rect used;
        getLineFragmentRect(&line.lineRect, &used, &line.remaining, g, proposed,
                            m_style.lineSpacing, line.first ? m_style.paragraphSpacingBefore : 0,
                            m_style.paragraphSpacing);
        const Rect &lineRect = line.lineRect;
        if (lineRect.isEmpty() || lineRect.width() < 1 || lineRect.height() < 1e-6) {
            if (!paragraph.pending.isEmpty()) {
                // Nothing more on this line: go to the next one.
                paragraph.pending = Rect();
                paragraph.y += line.height;
                paragraph.fragmentsOnLine = 0;
                attempt = -1;
                continue;
            }
            if (paragraph.y + line.height <= H && lineRect.isEmpty()) {
                // The band is closed by holes: try lower down.
                paragraph.y += 1;
                attempt = -1;
                continue;
            }
            ++lm.m_nextContainer;
            paragraph.y = 0;
            if (lm.m_nextContainer >= qint32(lm.m_containers.size())) {
                lm.m_layoutComplete = true;
                lm.m_nextGlyph = g;
                return false;
            }
            line.container = currentTextContainer();
            attempt = -1;
            continue;
        }
        // Indents narrow the fragment where it reaches into them.
        line.leftInset = std::max(0.0, line.leftBound - lineRect.minX());
        line.rightInset = std::max(0.0, lineRect.maxX() - line.rightBound);
        const double available =
            std::max(0.0, lineRect.width() - 2 * line.padding - line.leftInset - line.rightInset);
        const qint64 overflow =
            fitGlyphs(paragraph, line, available, lineRect.minX() + line.padding + line.leftInset);
        line.hyphenGlyph = 0;
        line.hyphenAdvance = 0;
        if (overflow >= 0 && !breakLine(paragraph, line, overflow, available)) {
            attempt = -1; // the word goes on in the next piece or line
            continue;
        }
        // Whitespace at the end hangs.
        line.trimmedEnd = line.lineEnd;
        while (line.trimmedEnd > g &&
               (glyphs[line.trimmedEnd - 1].flags &
                (LayoutManager::GlyphWhitespace | LayoutManager::GlyphLineBreak)) &&
               !(glyphs[line.trimmedEnd - 1].flags & LayoutManager::GlyphTab))
            --line.trimmedEnd;
        line.metrics =
            line.otherFace == 0 && line.lineEnd > g && line.lineEnd <= line.facesLookedAtEnd
                ? line.firstGlyphMetrics
                : naturalLineMetrics(g, line.lineEnd);
        const double needed = styledLineHeight(line.metrics);
        if (needed > line.height + 1e-6 && attempt < 2) {
            line.height = needed;
            continue;
        }
        placed = true;
    }
    return true;
}

qint64 Typesetter::fitGlyphs(Paragraph &paragraph, Line &line, double available,
                             double fragmentStart)
{
    // Fit glyphs (logical order), working out tab advances as they come.
    LayoutManager &lm = *m_layoutManager;
    auto &glyphs = lm.m_glyphs;
    const QString &text = paragraph.text;
    const qint64 g = paragraph.glyph;
    const qint64 glyphEnd = paragraph.glyphEnd;
    double x = 0;
    qint64 k = g;
    qint64 overflow = -1;
    bool hardBreak = false;
    // widthBefore[i]: the width of the line's glyphs before glyph g + i,
    // summed in the same order as the widths the breaks ask for below and
    // the line's width, which so need no sum of their own. Written in place
    // (room for the rest of the paragraph): growing the array glyph by glyph
    // cost more than the fitting.
    if (qint64(m_widthsBefore.size()) < glyphEnd - g + 1)
        m_widthsBefore.resize(std::size_t(glyphEnd - g + 1));
    double *const widthBefore = m_widthsBefore.data();
    qint64 widthCount = 0;
    // The paragraph's glyphs from g on through one pointer where the gap
    // does not part them (taken again after a tab's advance is set: that may
    // give the array a buffer of its own).
    const auto glyphsFromLineStart = [&] {
        return glyphs.isAfterGap(g) == glyphs.isAfterGap(glyphEnd - 1) ? &glyphs[g] : nullptr;
    };
    const auto *fitted = glyphsFromLineStart();
    // Whether a glyph looked at below is of another face than the first or
    // an attachment (any bit set), and the end of those looked at.
    const quint32 lineFace = (fitted ? fitted[0] : glyphs[g]).font;
    quint32 otherFace = 0;
    qint64 facesLookedAtEnd = g;
    quint32 levels = 0;
    qint64 spaces = 0; // that justification stretches
    const bool wrapping = !paragraph.noWrapping;
    const double fitLimit = available + 1e-6;
    if (fitted) {
        // The common glyphs through the one pointer, each looked at once: no
        // tab, no line break, and fitting (or not wrapping). Any other glyph
        // is left to the loop below, which looks at it again from the start,
        // as it does every glyph after it.
        for (; k < glyphEnd; ++k) {
            const auto &glyph = fitted[k - g];
            if (glyph.flags & (LayoutManager::GlyphTab | LayoutManager::GlyphLineBreak))
                break;
            const double next = x + glyph.advance;
            if (wrapping && next > fitLimit)
                break;
            widthBefore[k - g] = x;
            otherFace |=
                (quint32(glyph.font) ^ lineFace) | (glyph.flags & LayoutManager::GlyphAttachment);
            levels |= glyph.level;
            spaces += (glyph.flags & Line::spaceOrTab) == Line::space;
            x = next;
        }
        widthCount = k - g;
        facesLookedAtEnd = k;
    }
    for (; k < glyphEnd; ++k) {
        widthBefore[k - g] = x;
        widthCount = k - g + 1;
        if ((fitted ? fitted[k - g] : glyphs[k]).flags & LayoutManager::GlyphTab) {
            double stop = 0;
            int type = 0;
            tabStopAfter(fragmentStart + x, &stop, &type);
            double segment = 0; // text after the tab, up to the next tab or line end
            if (type != int(TextTabType::LeftTab)) {
                for (qint64 q = k + 1; q < glyphEnd; ++q) {
                    if (glyphs[q].flags & (LayoutManager::GlyphTab | LayoutManager::GlyphLineBreak))
                        break;
                    if (type == int(TextTabType::DecimalTab)) {
                        const QChar c = text.at(lm.characterOfGlyph(q));
                        if (c == QLatin1Char('.') || c == QLatin1Char(','))
                            break;
                    }
                    segment += glyphs[q].advance;
                }
            }
            double target = stop - fragmentStart;
            if (type == int(TextTabType::RightTab) || type == int(TextTabType::DecimalTab))
                target -= segment;
            else if (type == int(TextTabType::CenterTab))
                target -= segment / 2;
            glyphs.mutableAt(k).advance = float(std::max(0.0, target - x));
            fitted = glyphsFromLineStart();
        }
        const auto &glyph = fitted ? fitted[k - g] : glyphs[k];
        otherFace |=
            (quint32(glyph.font) ^ lineFace) | (glyph.flags & LayoutManager::GlyphAttachment);
        levels |= glyph.level;
        spaces += (glyph.flags & Line::spaceOrTab) == Line::space;
        facesLookedAtEnd = k + 1;
        if (glyph.flags & LayoutManager::GlyphLineBreak) {
            hardBreak = true;
            // CR LF is one paragraph end: the LF stays on the CR's line.
            const qint64 character = lm.characterOfGlyph(k);
            ++k;
            if (k < glyphEnd && text.at(character) == QLatin1Char('\r') &&
                lm.characterOfGlyph(k) == character + 1 &&
                text.at(character + 1) == QLatin1Char('\n'))
                ++k;
            break;
        }
        if (wrapping && x + glyph.advance > fitLimit &&
            !(glyph.flags & LayoutManager::GlyphWhitespace) &&
            (glyph.flags & LayoutManager::GlyphClusterStart) && k > g) {
            overflow = k;
            break;
        }
        x += glyph.advance;
        // A first glyph wider than the line still goes on it.
        if (wrapping && x > fitLimit && k == g && !(glyph.flags & LayoutManager::GlyphWhitespace)) {
            ++k;
            overflow = k < glyphEnd ? k : -1;
            break;
        }
    }
    if (!hardBreak && widthCount == k - g)
        widthBefore[widthCount++] = x; // after the last glyph placed
    line.widthsBefore = widthBefore;
    line.widthCount = widthCount;
    line.widthsHold = true;
    line.lookedAtEnd = facesLookedAtEnd;
    line.levelsLookedAt = levels;
    line.spacesLookedAt = spaces;
    line.otherFace = otherFace;
    line.facesLookedAtEnd = facesLookedAtEnd;
    line.hardBreak = hardBreak;
    line.lineEnd = k;
    return overflow;
}

bool Typesetter::breakLine(Paragraph &paragraph, Line &line, qint64 overflow, double available)
{
    LayoutManager &lm = *m_layoutManager;
    auto &glyphs = lm.m_glyphs;
    const qint64 g = paragraph.glyph;
    // The width of the glyphs from g to end (excluded).
    const auto widthTo = [&](qint64 end) {
        if (end <= g)
            return 0.0;
        if (end - g < line.widthCount)
            return line.widthsBefore[end - g];
        double width = 0;
        for (qint64 q = g; q < end; ++q)
            width += glyphs[q].advance;
        return width;
    };
    const qint64 lineStartChar = lm.characterOfGlyph(g);
    const qint64 overflowChar = lm.characterOfGlyph(overflow);
    // The last break opportunity at or before the overflow.
    qint64 breakChar = -1;
    for (qint64 c = overflowChar; c > lineStartChar && !paragraph.charWrapping; --c) {
        if (m_breaks[std::size_t(c - paragraph.start)] &&
            shouldBreakLineByWordBeforeCharacterAtIndex(c)) {
            breakChar = c;
            break;
        }
    }
    qint64 breakGlyph = breakChar >= 0 ? lm.glyphOfCharacter(breakChar) : -1;
    // Hyphenation of the word that overflows.
    if (paragraph.hyphenationFactor > 0) {
        // Without the space before the break.
        const double widthToBreak =
            breakGlyph > g ? widthTo((glyphs[breakGlyph - 1].flags & LayoutManager::GlyphWhitespace)
                                         ? breakGlyph - 1
                                         : breakGlyph)
                           : 0.0;
        if (available <= 0 || widthToBreak / available < paragraph.hyphenationFactor) {
            const qint64 wordStart = breakChar >= 0 ? breakChar : lineStartChar;
            qint64 wordEnd = overflowChar + 1;
            while (wordEnd - paragraph.start < m_paragraphCharacters.length &&
                   !m_breaks[std::size_t(wordEnd - paragraph.start)])
                ++wordEnd;
            const Range word(wordStart, wordEnd - wordStart);
            const quint16 font = glyphs[overflow].font;
            hb_font_t *hb = lm.m_fonts[font].hb;
            const double scale = lm.m_fonts[font].scale;
            auto &hyphenOf = paragraph.hyphenOf;
            if (!hyphenOf.known || hyphenOf.hb != hb || hyphenOf.scale != scale) {
                hb_codepoint_t glyph = 0;
                if (hb && hb_font_get_nominal_glyph(hb, 0x2010, &glyph) == 0)
                    hb_font_get_nominal_glyph(hb, '-', &glyph);
                hyphenOf = {true, hb, scale, glyph,
                            hb && glyph ? hb_font_get_glyph_h_advance(hb, glyph) * scale : 0};
            }
            const hb_codepoint_t hyphen = hyphenOf.glyph;
            const double hyphenWidth = hyphenOf.width;
            qint64 index = overflowChar + 1;
            while (true) {
                const qint64 h = lineBreakByHyphenatingBeforeIndex(index, word);
                if (h == Range::NotFound || h <= wordStart || h <= lineStartChar)
                    break;
                const qint64 hg = lm.glyphOfCharacter(h);
                const double width = widthTo(hg);
                if (lm.characterOfGlyph(hg) < h) {
                    // The break lies inside a ligature: its letters before
                    // the break end the line, those after it begin the next
                    // one.
                    qint64 delta = 0;
                    if (shouldBreakLineByHyphenatingBeforeCharacterAtIndex(h) &&
                        splitGlyphClusterAtCharacter(h, available + 1e-6 - width - hyphenWidth,
                                                     &delta)) {
                        paragraph.glyphEnd += delta;
                        line.otherFace = 1; // the glyphs moved: looked at again
                        line.widthsHold = false;
                        m_paragraphGlyphs.length += delta;
                        breakGlyph = lm.glyphOfCharacter(h);
                        line.hyphenGlyph = hyphen;
                        line.hyphenFont = font;
                        line.hyphenAdvance = hyphenWidth;
                        break;
                    }
                    index = h;
                    continue;
                }
                if (width + hyphenWidth <= available + 1e-6 &&
                    shouldBreakLineByHyphenatingBeforeCharacterAtIndex(h)) {
                    breakGlyph = hg;
                    line.hyphenGlyph = hyphen;
                    line.hyphenFont = font;
                    line.hyphenAdvance = hyphenWidth;
                    break;
                }
                index = h;
            }
        }
    }
    if (breakGlyph > g) {
        line.lineEnd = breakGlyph;
    } else if (!paragraph.charWrapping &&
               (!paragraph.pending.isEmpty() || !line.remaining.isEmpty())) {
        // A piece of a line beside a hole that the first word fits neither
        // whole nor hyphenated: the word goes on in the next piece or line,
        // it is never cut at a letter.
        if (!line.remaining.isEmpty()) {
            paragraph.pending = line.remaining;
            ++paragraph.fragmentsOnLine;
        } else {
            paragraph.pending = Rect();
            paragraph.y = std::max(paragraph.y, line.lineRect.minY()) + line.height;
            paragraph.fragmentsOnLine = 0;
        }
        return false;
    } else {
        // No opportunity on a whole line: break inside the word, at a
        // cluster.
        line.lineEnd = std::max(overflow, g + 1);
        line.hyphenGlyph = 0;
        line.hyphenAdvance = 0;
    }
    return true;
}

void Typesetter::orderLine(const Paragraph &paragraph, Line &line)
{
    // Visual order by bidi levels. The width of the glyphs before the
    // hanging whitespace, the spaces among them that justification stretches
    // and whether any of them runs right to left, in one pass; then the runs
    // of one level.
    const auto &glyphs = m_layoutManager->m_glyphs;
    const qint64 g = paragraph.glyph;
    const qint64 lineEnd = line.lineEnd;
    const qint64 trimmedEnd = line.trimmedEnd;
    const bool contiguous = lineEnd > g && glyphs.isAfterGap(g) == glyphs.isAfterGap(lineEnd - 1);
    const auto *const lineStart = contiguous ? &glyphs[g] : nullptr;
    int levels = 0;
    double contentWidth = 0;
    int stretchable = 0;
    if (line.widthsHold && trimmedEnd <= line.lookedAtEnd && trimmedEnd - g < line.widthCount &&
        line.levelsLookedAt == 0) {
        // The fit looked at these glyphs (all left to right), summed their
        // widths in this order and counted their spaces, less those of the
        // glyphs it looked at past them.
        contentWidth = line.widthsBefore[trimmedEnd - g];
        stretchable = int(line.spacesLookedAt);
        for (qint64 k = trimmedEnd; k < line.lookedAtEnd; ++k)
            stretchable -= (glyphs[k].flags & Line::spaceOrTab) == Line::space;
    } else {
        for (qint64 k = g; k < trimmedEnd; ++k) {
            const auto &glyph = lineStart ? lineStart[k - g] : glyphs[k];
            levels |= glyph.level;
            contentWidth += glyph.advance;
            if ((glyph.flags & (LayoutManager::GlyphWhitespace | LayoutManager::GlyphTab)) ==
                LayoutManager::GlyphWhitespace)
                ++stretchable;
        }
    }
    line.contentWidth = contentWidth;
    line.stretchable = stretchable;
    if (levels == 0 && !paragraph.baseRightToLeft) {
        line.wholeLine = {g, lineEnd, 0};
        line.runs = &line.wholeLine;
        line.runCount = lineEnd > g ? 1 : 0;
        return;
    }
    std::vector<LevelRun> &runs = line.bidiRuns;
    LevelRun run{g, g, -1};
    for (qint64 k = g; k < lineEnd; ++k) {
        const int level = k >= trimmedEnd ? (paragraph.baseRightToLeft ? 1 : 0)
                          : lineStart     ? lineStart[k - g].level
                                          : glyphs[k].level;
        if (level == run.level) {
            run.end = k + 1;
        } else {
            if (run.level >= 0)
                runs.push_back(run);
            run = {k, k + 1, level};
        }
    }
    if (run.level >= 0)
        runs.push_back(run);
    int highest = 0, lowestOdd = 255;
    for (const LevelRun &each : runs) {
        highest = std::max(highest, each.level);
        if (each.level & 1)
            lowestOdd = std::min(lowestOdd, each.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        std::size_t i = 0;
        while (i < runs.size()) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < runs.size() && runs[j].level >= level)
                ++j;
            std::reverse(runs.begin() + std::ptrdiff_t(i), runs.begin() + std::ptrdiff_t(j));
            i = j;
        }
    }
    line.runs = runs.data();
    line.runCount = runs.size();
}

void Typesetter::placeLine(const Paragraph &paragraph, Line &line)
{
    auto &glyphs = m_layoutManager->m_glyphs;
    const qint64 g = paragraph.glyph;
    const qint64 lineEnd = line.lineEnd;
    const qint64 trimmedEnd = line.trimmedEnd;
    const double available =
        std::max(0.0, line.lineRect.width() - 2 * line.padding - line.leftInset - line.rightInset);
    const double hyphenAdvance = line.hyphenAdvance;
    const double contentWidth = line.contentWidth + hyphenAdvance;
    const TextAlignment alignment = paragraph.alignment;
    const bool lastLine = lineEnd >= paragraph.glyphEnd || line.hardBreak;
    double extraPerSpace = 0;
    double startX = 0;
    const double slack = available - contentWidth;
    if (alignment == TextAlignment::Justified && !lastLine && line.stretchable > 0 && slack > 0)
        extraPerSpace = slack / line.stretchable;
    else if (alignment == TextAlignment::Right)
        startX = slack;
    else if (alignment == TextAlignment::Center)
        startX = slack / 2;
    if (alignment == TextAlignment::Justified && paragraph.baseRightToLeft &&
        (lastLine || line.stretchable == 0))
        startX = slack; // unjustified lines of right-to-left text sit at the right
    startX = std::max(0.0, startX);
    line.startX = startX;
    const LineMetrics &metrics = line.metrics;
    const double ascentShift = std::max(
        0.0, line.height - (metrics.ascent + metrics.descent + std::max(0.0, metrics.leading)));
    const double baseline = ascentShift + metrics.ascent;
    line.baseline = baseline;
    double x = line.padding + line.leftInset + startX;
    double hyphenX = 0;
    // The line's glyphs through one pointer where the gap does not part them
    // (it stands where the text was last edited).
    auto *const lineGlyphs = glyphs.mutableRange(g, lineEnd);
    const LevelRun *const lineRuns = line.runs;
    const std::size_t lineRunCount = line.runCount;
    const bool logicalOrder = lineRunCount == 0 || (lineRunCount == 1 && !(lineRuns[0].level & 1));
    line.logicalOrder = logicalOrder;
    double usedMin = 1e300, usedMax = -1e300;
    if (logicalOrder && lineRunCount == 1 && lineGlyphs) {
        // One run in logical order through one pointer: the glyphs before the
        // hanging whitespace, the hyphen, the whitespace.
        // The extent is kept in the glyphs' own precision: the least and
        // greatest of floats, widened once, are those of the same floats each
        // widened first.
        const float glyphY = float(baseline);
        const qint64 trimmedCount = trimmedEnd - g;
        float leftmost = std::numeric_limits<float>::infinity();
        float rightmost = -std::numeric_limits<float>::infinity();
        // Called with a constant: each call is inlined with its own test.
        const auto place = [&](const bool stretches) {
            for (qint64 i = 0; i < trimmedCount; ++i) {
                auto &glyph = lineGlyphs[i];
                const float glyphX = float(x);
                glyph.x = glyphX;
                glyph.y = glyphY;
                leftmost = std::min(leftmost, glyphX);
                rightmost = std::max(rightmost, glyphX + glyph.advance);
                x += glyph.advance;
                if (stretches && (glyph.flags & Line::spaceOrTab) == Line::space)
                    x += extraPerSpace;
            }
        };
        if (extraPerSpace != 0)
            place(true);
        else
            place(false);
        if (trimmedCount > 0) {
            // (No glyph's edge nearer than the start values: those stay.)
            if (leftmost != std::numeric_limits<float>::infinity())
                usedMin = double(leftmost);
            if (rightmost != -std::numeric_limits<float>::infinity())
                usedMax = double(rightmost);
            hyphenX = x;
            x += hyphenAdvance;
        }
        for (qint64 i = trimmedCount; i < lineEnd - g; ++i) {
            auto &glyph = lineGlyphs[i];
            glyph.x = float(x);
            glyph.y = glyphY;
            x += glyph.advance;
        }
    } else {
        for (const LevelRun &run : std::span(lineRuns, lineRunCount)) {
            const bool reversed = run.level & 1;
            for (qint64 i = 0; i < run.end - run.start; ++i) {
                const qint64 k = reversed ? run.end - 1 - i : run.start + i;
                auto &glyph = lineGlyphs ? lineGlyphs[k - g] : glyphs.mutableAt(k);
                // The hyphen follows the broken word in its own direction: to
                // the left of its last character in right-to-left text.
                if (k == trimmedEnd - 1 && reversed) {
                    hyphenX = x;
                    x += hyphenAdvance;
                }
                glyph.x = float(x);
                glyph.y = float(baseline);
                if (logicalOrder && k < trimmedEnd) {
                    usedMin = std::min(usedMin, double(glyph.x));
                    usedMax = std::max(usedMax, double(glyph.x + glyph.advance));
                }
                x += glyph.advance;
                if (k < trimmedEnd && (glyph.flags & LayoutManager::GlyphWhitespace) &&
                    !(glyph.flags & LayoutManager::GlyphTab))
                    x += extraPerSpace;
                if (k == trimmedEnd - 1 && !reversed) {
                    hyphenX = x;
                    x += hyphenAdvance;
                }
            }
        }
    }
    if (trimmedEnd == g)
        hyphenX = line.padding + line.leftInset + startX;
    line.hyphenX = hyphenX;
    line.usedMin = usedMin;
    line.usedMax = usedMax;
}

void Typesetter::storeLine(Line &line, qint64 g)
{
    LayoutManager &lm = *m_layoutManager;
    const auto &glyphs = lm.m_glyphs;
    const qint64 lineEnd = line.lineEnd;
    const quint64 locationChanges = locationsSet;
    endLineWithGlyphRange(Range(g, lineEnd - g));

    const Rect &lineRect = line.lineRect;
    line.fragment =
        Rect(lineRect.minX(), lineRect.minY(), lineRect.width(), line.height + m_style.lineSpacing);
    // Found again in logical order where the runs were placed in another or
    // the hook moved glyphs.
    double usedMin = line.usedMin, usedMax = line.usedMax;
    if (!line.logicalOrder || locationChanges != locationsSet) {
        usedMin = 1e300;
        usedMax = -1e300;
        for (qint64 k = g; k < line.trimmedEnd; ++k) {
            usedMin = std::min(usedMin, double(glyphs[k].x));
            usedMax = std::max(usedMax, double(glyphs[k].x + glyphs[k].advance));
        }
    }
    if (line.hyphenGlyph) {
        usedMin = std::min(usedMin, line.hyphenX);
        usedMax = std::max(usedMax, line.hyphenX + line.hyphenAdvance);
    }
    if (usedMin > usedMax)
        usedMin = usedMax = line.padding + line.leftInset + line.startX;
    const Rect usedRect(lineRect.minX() + usedMin, lineRect.minY(),
                        std::max(0.0, usedMax - usedMin), line.height + m_style.lineSpacing);
    lm.setLineFragment(line.fragment, Range(g, lineEnd - g), usedRect, line.container,
                       line.baseline);
    auto &stored = lm.m_lines.edit().back();
    stored.lineHeight = float(line.height);
    stored.hyphenGlyph = line.hyphenGlyph;
    stored.hyphenFont = line.hyphenFont;
    stored.hyphenX = float(line.hyphenX);
    stored.paragraphStart = lm.m_resumeParagraphStart;
    stored.paragraphContainer = lm.m_resumeParagraphContainer;
    stored.paragraphY = lm.m_resumeParagraphY;
    ++m_fragmentsMade;
}

} // namespace platform
