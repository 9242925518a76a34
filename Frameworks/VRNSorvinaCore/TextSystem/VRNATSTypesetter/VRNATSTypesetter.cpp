#include "VRNATSTypesetter.h"

#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"

#include "Runtime/Class.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Text/Hyphenation.h"
#include "Text/LayoutManager.h"
#include "Text/Orthography.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>

using namespace platform;

namespace {

// U+2008 PUNCTUATION SPACE: room for the hyphen a break would add.
constexpr char16_t HyphenRoomCharacter = 0x2008;

icu::BreakIterator *typesetterWordIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    return iterator.get();
}

// Word boundaries in a window of the text around an index: the start of the
// word at or before the index (searching backward) and the end of the word
// after a position (searching forward), as the platform's word boundaries
// give them. A boundary the window's edge cut off is reported as cut.
class BoundedWordScan
{
public:
    // text must outlive the scan: the window is read where it lies.
    BoundedWordScan(const QString &text, qint64 index, qint64 reach)
        : m_start(std::max<qint64>(0, index - reach)),
          m_end(std::min<qint64>(text.size(), index + reach)), m_textLength(text.size()),
          m_text(text.constData() + m_start, m_end - m_start)
    {
        icu::BreakIterator *iterator = typesetterWordIterator();
        if (!iterator)
            return;
        // Set on the characters without copying them (a string given to
        // the iterator is copied first).
        UErrorCode status = U_ZERO_ERROR;
        UText *utext = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(m_text.utf16()),
                                        int64_t(m_text.size()), &status);
        if (U_FAILURE(status))
            return;
        iterator->setText(utext, status); // keeps a shallow clone
        utext_close(utext);
        if (U_SUCCESS(status))
            m_iterator = iterator;
    }

    // The start of the word at or before index; cut when it may begin before
    // the window.
    qint64 wordStartBefore(qint64 index, bool *cut)
    {
        *cut = false;
        const int32_t local = int32_t(std::clamp<qint64>(index - m_start, 0, m_text.size()));
        if (!m_iterator || local <= 0) {
            *cut = m_start > 0;
            return m_start;
        }
        int32_t boundary = m_iterator->preceding(local);
        while (boundary != icu::BreakIterator::DONE && boundary > 0) {
            const int32_t next = m_iterator->following(boundary);
            if (next != icu::BreakIterator::DONE && m_iterator->getRuleStatus() != UBRK_WORD_NONE)
                return m_start + boundary;
            boundary = m_iterator->preceding(boundary);
        }
        *cut = m_start > 0;
        return m_start;
    }

    // The end of the next word after index; cut when the window ends first.
    qint64 wordEndAfter(qint64 index, bool *cut)
    {
        *cut = false;
        const int32_t local = int32_t(std::clamp<qint64>(index - m_start, 0, m_text.size()));
        if (m_iterator && local < m_text.size()) {
            int32_t boundary = m_iterator->following(local);
            while (boundary != icu::BreakIterator::DONE) {
                if (m_iterator->getRuleStatus() != UBRK_WORD_NONE) {
                    *cut = boundary == m_text.size() && m_end < m_textLength;
                    return m_start + boundary;
                }
                boundary = m_iterator->next();
            }
        }
        *cut = m_end < m_textLength;
        return m_end;
    }

private:
    qint64 m_start;
    qint64 m_end;
    qint64 m_textLength;
    QStringView m_text;
    icu::BreakIterator *m_iterator = nullptr;
};

// Letters of the Latin ranges up to U+00FF, which join one another into one
// word and are no mark or format character.
bool isPlainLetter(char16_t u)
{
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
           (u >= 0x00C0 && u <= 0x00FF && u != 0x00D7 && u != 0x00F7);
}

// The word around index when it is plain letters between characters that
// always part a word from letters: a space, a line end, a hyphen, a slash,
// a parenthesis or a double quote on either side; after it also a comma, a
// semicolon, an exclamation or question mark, or a full stop or an
// apostrophe that a space or the text's end follows (a letter after either
// would join the two words). Such a word is the one a window of reach
// characters around index finds, ICU's word boundaries lying on both ends
// and nowhere between; false for any other word and where either end is
// not inside the window, leaving the answer to the window.
bool plainWordAround(const QString &text, qint64 index, qint64 reach, qint64 *start, qint64 *end)
{
    const qint64 length = text.size();
    if (index <= 0 || index > length)
        return false;
    const char16_t *const chars = reinterpret_cast<const char16_t *>(text.utf16());
    const qint64 windowStart = std::max<qint64>(0, index - reach);
    const qint64 windowEnd = std::min<qint64>(length, index + reach);
    qint64 s = index;
    while (s > windowStart && isPlainLetter(chars[s - 1]))
        --s;
    if (s == index || s <= windowStart)
        return false;
    qint64 e = index;
    while (e < windowEnd && isPlainLetter(chars[e]))
        ++e;
    if (e == windowEnd && e < length)
        return false;
    const auto partsBoth = [](char16_t u) {
        return u == u' ' || u == u'\n' || u == u'-' || u == u'/' || u == u'(' || u == u')' ||
               u == u'"';
    };
    if (!partsBoth(chars[s - 1]))
        return false;
    if (e < length) {
        const char16_t after = chars[e];
        const bool partsAfter =
            partsBoth(after) || after == u',' || after == u';' || after == u'!' || after == u'?';
        const bool stopThenSpace =
            (after == u'.' || after == u'\'') &&
            (e + 1 == length || chars[e + 1] == u' ' || chars[e + 1] == u'\n');
        if (!partsAfter && !stopThenSpace)
            return false;
        // The character after the full stop or apostrophe must be in the
        // window too.
        if (stopThenSpace && e + 1 >= windowEnd && e + 1 < length)
            return false;
    }
    *start = s;
    *end = e;
    return true;
}

} // namespace

VRNATSTypesetter::VRNATSTypesetter()
{
    m_measuringStorage = create<TextStorage>();
    m_measuringLayoutManager = create<LayoutManager>();
    m_measuringLayoutManager->setBackgroundLayoutEnabled(false);
    auto container = create<TextContainer>(Size(10000, 10000));
    container->setLineFragmentPadding(0);
    m_measuringLayoutManager->addTextContainer(container);
    m_measuringStorage->addLayoutManager(m_measuringLayoutManager);
}

VRNATSTypesetter::~VRNATSTypesetter() = default;

qint64 VRNATSTypesetter::currentCharacterIndex() const
{
    if (m_currentGlyphIndex == Range::NotFound || !layoutManager())
        return Range::NotFound;
    return layoutManager()->characterIndexForGlyphAtIndex(m_currentGlyphIndex);
}

bool VRNATSTypesetter::doesCurrentWordFitIntoLineFragmentRect(const Rect &fragment)
{
    const qint64 index = currentCharacterIndex();
    return index != Range::NotFound &&
           doesWordAtCharacterIndexFitIntoLineFragmentRect(index, fragment);
}

bool VRNATSTypesetter::doesWordAtCharacterIndexFitIntoLineFragmentRect(qint64 index,
                                                                       const Rect &fragment)
{
    if (fragment.width() < 2.0 || fragment.height() < 2.0)
        return false;
    AttributedString *text = attributedString();
    if (!text || index < 0 || index >= text->length())
        return true;
    try {
        const QString string = text->string();
        // A word longer than the window is measured by its first part: if
        // even that fits, so much room holds the line's start.
        BoundedWordScan window(string, index, WordSearchReach);
        bool cut = false;
        const qint64 end = window.wordEndAfter(index, &cut);
        if (end <= index)
            return true;
        const Range word(index, end - index);
        const bool startsParagraph = paragraphCharacterRange().location == index;
        const QVariant styleValue = text->attribute(ParagraphStyleAttributeName, index);
        const ParagraphStyle style = styleValue.canConvert<ParagraphStyle>()
                                         ? styleValue.value<ParagraphStyle>()
                                         : ParagraphStyle::defaultParagraphStyle();
        const double indent = startsParagraph ? style.firstLineHeadIndent : style.headIndent;
        // A hyphenated part counts only where the line breaking will
        // hyphenate the word: a part the lines never break at is no fit.
        const bool hyphenates = hyphenationFactor() > 0 && currentParagraphStyle().lineBreakMode ==
                                                               LineBreakMode::ByWordWrapping;
        qint64 bound = end - 1;
        Range candidate = word;
        while (true) {
            if (fragment.width() >= measuredWidthOfCandidate(candidate, indent) + indent)
                return true;
            if (cut || !hyphenates)
                return false;
            bound = lineBreakByHyphenatingBeforeIndex(bound, word);
            if (bound == Range::NotFound || bound <= index)
                return false;
            candidate = Range(index, bound - index);
        }
    } catch (const Exception &exception) {
        log(QStringLiteral("Catched exception in %1 %2. Cannot check if word does fit in line "
                           "fragment rect.")
                .arg(QStringLiteral(__FILE__), exception.reason()));
        return false;
    }
}

double VRNATSTypesetter::measuredWidthOfCandidate(const Range &range, double indent)
{
    AttributedString *text = attributedString();
    if (!text || range.length <= 0)
        return 0;
    std::lock_guard lock(m_measuringLock);
    auto copy = text->attributedSubstringFromRange(range)->mutableCopy();
    const QVariant styleValue = copy->attribute(ParagraphStyleAttributeName, 0);
    ParagraphStyle style = ParagraphStyle::defaultParagraphStyle();
    if (styleValue.canConvert<ParagraphStyle>())
        style.tabStops = styleValue.value<ParagraphStyle>().tabStops;
    style.firstLineHeadIndent = indent;
    copy->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style),
                       Range(0, copy->length()));
    copy->replaceCharactersInRange(Range(copy->length(), 0), QString(QChar(HyphenRoomCharacter)));
    m_measuringStorage->setAttributedString(*copy);
    const double width = m_measuringLayoutManager->lineFragmentUsedRectForGlyphAtIndex(0).width();
    m_measuringStorage->replaceCharactersInRange(Range(0, m_measuringStorage->length()), QString());
    return width;
}

void VRNATSTypesetter::layoutParagraphAtPoint(Point *point)
{
    // Always told, even when the text names no language: the paragraph
    // laid out before must not lend it its own.
    m_cachingLocales = true;
    m_languageRun = Range();
    m_paragraphLocaleKnown = false;
    m_hyphenatedWord = Range(Range::NotFound, 0);
    // Found by name once a paragraph: a plug-in loaded meanwhile is used
    // from the next paragraph on.
    m_paragraphHyphenator = hyphenatorPlugIn();
    if (m_paragraphHyphenator)
        m_paragraphHyphenator->setCurrentLocaleIdentifier(
            localeIdentifierAtIndex(paragraphCharacterRange().location));
    try {
        Typesetter::layoutParagraphAtPoint(point);
    } catch (...) {
        m_cachingLocales = false;
        m_paragraphHyphenator = nullptr;
        m_hyphenatedWord = Range(Range::NotFound, 0);
        throw;
    }
    m_cachingLocales = false;
    m_paragraphHyphenator = nullptr;
    m_hyphenatedWord = Range(Range::NotFound, 0);
    endOpenLineFragmentCalculation();
}

bool VRNATSTypesetter::shouldBreakLineByWordBeforeCharacterAtIndex(qint64 characterIndex)
{
    AttributedString *text = attributedString();
    if (!text || characterIndex <= 0 || characterIndex > text->length())
        return true;
    if (text->string().at(characterIndex - 1).unicode() != AttachmentCharacter)
        return true;
    // A text field keeps its attachment character on the line of its text.
    const Class *field = Class::named(QStringLiteral("VRNTextFieldAttachment"));
    if (!field)
        return true;
    const ObjectPtr attachment =
        objectFromVariant(text->attribute(AttachmentAttributeName, characterIndex - 1));
    return !(attachment && attachment->isKindOf(*field));
}

QString VRNATSTypesetter::localeIdentifierAtIndex(qint64 characterIndex)
{
    AttributedString *text = attributedString();
    if (!text || characterIndex < 0 || characterIndex >= text->length())
        return paragraphLocaleIdentifierAtIndex(characterIndex);
    if (!m_cachingLocales || !m_languageRun.contains(characterIndex)) {
        Range run;
        // The stored runs: a document's text need not work out every
        // attribute it shows for this one.
        auto *storage = dynamic_cast<VRNTextStorage *>(text);
        const QVariant language =
            storage ? storage->realAttribute(LanguageAttributeName, characterIndex, &run)
                    : text->attribute(LanguageAttributeName, characterIndex, &run);
        m_runLanguage = language.toString();
        m_languageRun = run.length > 0 ? run : Range(characterIndex, 1);
    }
    if (!m_runLanguage.isEmpty())
        return m_runLanguage;
    if (m_cachingLocales && paragraphCharacterRange().contains(characterIndex)) {
        if (!m_paragraphLocaleKnown) {
            m_paragraphLocale = paragraphLocaleIdentifierAtIndex(characterIndex);
            m_paragraphLocaleKnown = true;
        }
        return m_paragraphLocale;
    }
    return paragraphLocaleIdentifierAtIndex(characterIndex);
}

QString VRNATSTypesetter::paragraphLocaleIdentifierAtIndex(qint64 characterIndex)
{
    if (auto *storage = dynamic_cast<VRNTextStorage *>(attributedString())) {
        // The paragraph style's language, else the text's own.
        if (characterIndex >= 0 && characterIndex < storage->length()) {
            if (auto representation = objectFromVariant<KPLGenericStyleRepresentation>(
                    storage->realAttribute(KPLTextParagraphStyleAttributeName, characterIndex))) {
                if (auto style =
                        std::dynamic_pointer_cast<KPLTextParagraphStyle>(representation->style())) {
                    const QString paragraph = style->textLocaleString();
                    if (!paragraph.isEmpty())
                        return paragraph;
                }
            }
        }
        const QString own = storage->localeIdentifier();
        if (!own.isEmpty())
            return own;
        // Neither names one: the language of the paragraph's words, as the
        // text checker finds it whatever the user's locale.
        const QString detected = detectedParagraphLanguage(*storage, characterIndex);
        if (!detected.isEmpty())
            return detected;
    }
    // The user's locale; none for the C locale.
    return Typesetter::localeIdentifierAtIndex(Range::NotFound);
}

QString VRNATSTypesetter::detectedParagraphLanguage(const AttributedString &text,
                                                    qint64 characterIndex)
{
    if (characterIndex < 0 || characterIndex >= text.length())
        return QString();
    const Range paragraph = text.paragraphRangeForRange(Range(characterIndex, 0));
    if (paragraph.length < 2)
        return QString();
    const QString string = text.string().mid(paragraph.location, paragraph.length);
    if (string != m_detectedParagraphText) {
        const QString language = Orthography::checkString(string).dominantLanguage;
        m_detectedParagraphText = string;
        m_detectedParagraphLanguage = language == QLatin1String("und") ? QString() : language;
    }
    return m_detectedParagraphLanguage;
}

Range VRNATSTypesetter::hyphenationWordAroundIndex(const QString &text, qint64 index,
                                                   bool windowOnly)
{
    qint64 start = 0, end = 0;
    if (windowOnly || !plainWordAround(text, index, WordSearchReach, &start, &end)) {
        BoundedWordScan window(text, index, WordSearchReach);
        bool cutStart = false, cutEnd = false;
        start = window.wordStartBefore(index, &cutStart);
        end = window.wordEndAfter(start, &cutEnd);
        if (cutStart || cutEnd)
            return Range(Range::NotFound, 0);
    }
    if (end <= start || index <= start)
        return Range(Range::NotFound, 0);
    return Range(start, end - start);
}

qint64 VRNATSTypesetter::lineBreakByHyphenatingBeforeIndex(qint64 index, const Range &withinRange)
{
    HyphenatorPlugInInterface *hyphenator =
        m_cachingLocales ? m_paragraphHyphenator : hyphenatorPlugIn();
    if (!hyphenator)
        return Typesetter::lineBreakByHyphenatingBeforeIndex(index, withinRange);
    AttributedString *text = attributedString();
    if (!text)
        return Range::NotFound;
    const QString string = text->string();
    const Range wordRange = hyphenationWordAroundIndex(string, index);
    if (wordRange.location == Range::NotFound)
        return Range::NotFound;
    const qint64 start = wordRange.location;
    const qint64 end = wordRange.max();
    // The word's own language: a run in another language than its
    // paragraph is hyphenated in that language. An empty one selects no
    // dictionary, so the word is not broken.
    const QString locale = localeIdentifierAtIndex(start);
    IndexSet positions;
    if (m_cachingLocales && wordRange == m_hyphenatedWord && locale == m_hyphenatedLocale) {
        positions = m_hyphenatedPositions;
    } else {
        if (locale.isEmpty())
            hyphenator->setCurrentLocaleIdentifier(QString());
        positions = hyphenator->hyphenate(string.mid(start, end - start), locale, 2, 2, 4);
        if (m_cachingLocales) {
            m_hyphenatedWord = wordRange;
            m_hyphenatedLocale = locale;
            m_hyphenatedPositions = positions;
        }
    }
    const qint64 d = positions.indexLessThan(index - start);
    if (d == Range::NotFound || d <= 0)
        return Range::NotFound;
    const qint64 answer = start + d;
    return withinRange.contains(answer) ? answer : Range::NotFound;
}

void VRNATSTypesetter::getLineFragmentRect(Rect *lineFragmentRect, Rect *usedRect,
                                           Rect *remainingRect, qint64 startingGlyphIndex,
                                           const Rect &proposedRect, double lineSpacing,
                                           double paragraphSpacingBefore,
                                           double paragraphSpacingAfter)
{
    m_currentGlyphIndex = startingGlyphIndex;
    try {
        Typesetter::getLineFragmentRect(lineFragmentRect, usedRect, remainingRect,
                                        startingGlyphIndex, proposedRect, lineSpacing,
                                        paragraphSpacingBefore, paragraphSpacingAfter);
    } catch (...) {
        m_currentGlyphIndex = Range::NotFound;
        throw;
    }
    m_currentGlyphIndex = Range::NotFound;
}

void VRNATSTypesetter::endLineWithGlyphRange(const Range &lineGlyphRange)
{
    Typesetter::endLineWithGlyphRange(lineGlyphRange);
    endOpenLineFragmentCalculation();
}

void VRNATSTypesetter::endOpenLineFragmentCalculation()
{
    // Asked after every line: the container's class is looked up rather
    // than the object cast dynamically.
    TextContainer *container = currentTextContainer();
    if (!container || !container->isKindOf(VRNTextContainer::staticClass()))
        return;
    auto *column = static_cast<VRNTextContainer *>(container);
    if (column->hasStartedLineFragmentCalculation())
        column->endLineFragmentCalculation();
}
