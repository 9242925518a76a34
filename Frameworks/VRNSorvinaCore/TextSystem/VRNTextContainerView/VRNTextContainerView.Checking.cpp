// Checking and substitution while the user types: spelling and repeated
// words marked, corrections, quotes, dashes, replacements, detected links,
// and smart spaces around deleted and pasted words.

#include "VRNTextContainerView.h"
#include "VRNTextContainerView.Private.h"

#include "TextSystem/VRNTextChecker/VRNTextChecker.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Categories/LocaleExtensions.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"
#include "Text/TextViewAttachmentClickDelegate.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

using platform::Range;

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('\'') || c == QChar(0x2019);
}

// Characters that end a word as they are typed: spaces and line ends, and
// the punctuation after a word (not apostrophes, hyphens or slashes, which
// go on inside words and addresses).
bool isWordDelimiter(QChar c)
{
    return c.isSpace() || QStringView(u".,;:!?)]}\"\u201D\u00BB").contains(c);
}

// The words (letters and digits, with apostrophes inside) of the text that
// meet the range, widened to whole words.
QList<Range> wordsInRange(const QString &text, const Range &range)
{
    QList<Range> words;
    qint64 i = std::clamp<qint64>(range.location, 0, text.size());
    const qint64 end = std::clamp<qint64>(range.max(), 0, text.size());
    while (i > 0 && isWordCharacter(text.at(i - 1)))
        --i;
    while (i < end) {
        while (i < text.size() && !text.at(i).isLetterOrNumber())
            ++i;
        qint64 stop = i;
        while (stop < text.size() && isWordCharacter(text.at(stop)))
            ++stop;
        // Apostrophes at the end are closing quotation marks.
        qint64 last = stop;
        while (last > i && !text.at(last - 1).isLetterOrNumber())
            --last;
        if (last > i && i < end)
            words.append(Range(i, last - i));
        i = std::max(stop, i + 1);
    }
    return words;
}

// The run of non-space characters around index.
Range tokenAround(const QString &text, qint64 index)
{
    qint64 from = index, to = index;
    while (from > 0 && !text.at(from - 1).isSpace())
        --from;
    while (to < text.size() && !text.at(to).isSpace())
        ++to;
    return Range(from, to - from);
}

// Addresses, mail addresses and the like are no words of the language.
bool isAddressToken(const QString &token)
{
    return token.contains(QLatin1String("://")) || token.contains(QLatin1Char('@')) ||
           token.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

// Whether b is a one-slip typing of a: one letter added, left out, changed,
// or two neighbours swapped.
bool isOneSlipAway(const QString &a, const QString &b)
{
    const qsizetype la = a.size(), lb = b.size();
    if (std::abs(la - lb) > 1 || a == b)
        return false;
    qsizetype i = 0;
    while (i < la && i < lb && a.at(i) == b.at(i))
        ++i;
    if (la == lb) {
        if (a.mid(i + 1) == b.mid(i + 1))
            return true;
        return i + 1 < la && a.at(i) == b.at(i + 1) && a.at(i + 1) == b.at(i) &&
               a.mid(i + 2) == b.mid(i + 2);
    }
    return la > lb ? a.mid(i + 1) == b.mid(i) : a.mid(i) == b.mid(i + 1);
}

struct Replacement
{
    const char *key;
    char16_t text;
};

const Replacement TextReplacements[] = {
    {"(c)", 0x00A9},  {"(C)", 0x00A9}, {"(r)", 0x00AE}, {"(R)", 0x00AE}, {"(tm)", 0x2122},
    {"(TM)", 0x2122}, {"1/2", 0x00BD}, {"1/4", 0x00BC}, {"3/4", 0x00BE}, {"...", 0x2026},
};

qint64 documentTagOf(VRNTextStorage *storage)
{
    auto model = storage ? std::dynamic_pointer_cast<KPLDoc>(storage->documentModel()) : nullptr;
    return model ? model->documentTag() : 0;
}

// The language of the text at the index, as it is set out: the characters'
// own language, else their paragraph's or the text's.
QString languageAt(VRNTextStorage *storage, qint64 index)
{
    if (!storage)
        return {};
    if (index >= 0 && index < storage->length()) {
        const QString own =
            storage->realAttribute(platform::LanguageAttributeName, index).toString();
        if (!own.isEmpty())
            return own;
    }
    return storage->localeIdentifierAtCharIndex(index);
}

// Slips of the keys so common in English that they are corrected whatever
// else the dictionary would offer.
QString commonEnglishTypo(const QString &word)
{
    static const QHash<QString, QString> typos = {
        {QStringLiteral("teh"), QStringLiteral("the")},
        {QStringLiteral("hte"), QStringLiteral("the")},
        {QStringLiteral("adn"), QStringLiteral("and")},
        {QStringLiteral("nad"), QStringLiteral("and")},
        {QStringLiteral("taht"), QStringLiteral("that")},
        {QStringLiteral("thier"), QStringLiteral("their")},
        {QStringLiteral("recieve"), QStringLiteral("receive")},
        {QStringLiteral("recieved"), QStringLiteral("received")},
        {QStringLiteral("wierd"), QStringLiteral("weird")},
        {QStringLiteral("freind"), QStringLiteral("friend")},
        {QStringLiteral("becuase"), QStringLiteral("because")},
        {QStringLiteral("definately"), QStringLiteral("definitely")},
        {QStringLiteral("seperate"), QStringLiteral("separate")},
        {QStringLiteral("occured"), QStringLiteral("occurred")},
        {QStringLiteral("untill"), QStringLiteral("until")},
        {QStringLiteral("wich"), QStringLiteral("which")},
        {QStringLiteral("tommorow"), QStringLiteral("tomorrow")},
        {QStringLiteral("acheive"), QStringLiteral("achieve")},
        {QStringLiteral("beleive"), QStringLiteral("believe")},
        {QStringLiteral("goverment"), QStringLiteral("government")},
    };
    return typos.value(word);
}

} // namespace

void VRNTextContainerView::forEachViewOfFlow(const std::function<void(VRNTextContainerView &)> &f)
{
    f(*this);
    if (platform::LayoutManager *manager = layoutManager())
        for (const platform::TextContainerPtr &container : manager->textContainers())
            if (auto *view = dynamic_cast<VRNTextContainerView *>(container->textView()))
                if (view != this)
                    f(*view);
}

void VRNTextContainerView::setTextCheckingEnabled(TextCheckingOption option, bool enabled)
{
    forEachViewOfFlow([option, enabled](VRNTextContainerView &view) {
        view.m_textChecking =
            enabled ? (view.m_textChecking | option) : (view.m_textChecking & ~unsigned(option));
    });
    // The marks show or go at once.
    if (option == ContinuousSpellChecking || option == GrammarChecking)
        invalidateTextCheckingMarks();
}

void VRNTextContainerView::invalidateTextCheckingMarks()
{
    forEachViewOfFlow(
        [](VRNTextContainerView &view) { view.setNeedsDisplayInRect(view.bounds(), true); });
}

QList<VRNTextContainerView::TextCheckingMarkRange>
VRNTextContainerView::textCheckingMarksInRange(const Range &range) const
{
    QList<TextCheckingMarkRange> marks;
    const bool spelling = isTextCheckingEnabled(ContinuousSpellChecking);
    const bool grammar = isTextCheckingEnabled(GrammarChecking);
    VRNTextStorage *storage = vrnTextStorage();
    if ((!spelling && !grammar) || !storage || range.length <= 0)
        return marks;
    const QString text = storage->string();
    const auto checker = VRNTextChecker::current();
    const qint64 tag = documentTagOf(storage);
    // The word being typed is left alone until typing leaves it.
    const Range selection = selectedRange();
    const qint64 caret = selection.length == 0 ? selection.location : -1;
    Range previous(Range::NotFound, 0);
    // The language is looked up once a paragraph.
    QString language;
    qint64 paragraphEnd = -1;
    for (const Range &word : wordsInRange(text, range)) {
        if (word.location >= paragraphEnd) {
            language = languageAt(storage, word.location);
            paragraphEnd = word.location;
            while (paragraphEnd < text.size() && text.at(paragraphEnd) != QLatin1Char('\n') &&
                   text.at(paragraphEnd) != QChar(0x2029))
                ++paragraphEnd;
        }
        const QString spelled = text.mid(word.location, word.length);
        const bool typing = caret >= word.location && caret <= word.max();
        const bool linked =
            storage->attribute(platform::LinkAttributeName, word.location).isValid();
        const Range token = tokenAround(text, word.location);
        if (spelling && !typing && !linked &&
            !isAddressToken(text.mid(token.location, token.length)) &&
            !checker->isWordCorrect(spelled, language, tag))
            marks.append({word, TextCheckingMark::Spelling});
        else if (grammar && !typing && previous.location != Range::NotFound &&
                 text.mid(previous.max(), word.location - previous.max()).trimmed().isEmpty() &&
                 text.mid(previous.location, previous.length)
                         .compare(spelled, Qt::CaseInsensitive) == 0 &&
                 spelled.at(0).isLetter())
            marks.append({word, TextCheckingMark::Grammar});
        previous = word;
    }
    return marks;
}

void VRNTextContainerView::insertText(const QString &text, const Range &replacementRange)
{
    VRNTextStorage *storage = vrnTextStorage();
    if (hasMarkedText() || !storage || !isEditable() || text.size() != 1 || !m_textChecking) {
        platform::TextView::insertText(text, replacementRange);
        return;
    }
    const Range range = replacementRange.isNotFound() ? selectedRange() : replacementRange;
    // No copy of the text is held across the change: it would make the
    // storage copy its whole text.
    const QChar before = range.location > 0 && range.location <= storage->length()
                             ? storage->string().at(range.location - 1)
                             : QChar();
    QString typed = text;
    const QChar c = text.at(0);
    if (isTextCheckingEnabled(AutomaticDashSubstitution) && c == QLatin1Char('-') &&
        range.length == 0 && before == QLatin1Char('-')) {
        platform::TextView::insertText(QString(QChar(0x2014)), Range(range.location - 1, 1));
        return;
    }
    if (isTextCheckingEnabled(AutomaticQuoteSubstitution) &&
        (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
        // The text's language, else the user's; a language whose marks are
        // not known takes the English ones.
        QString locale = languageAt(storage, range.location);
        if (locale.isEmpty())
            locale = QLocale::system().name();
        if (QORFoundation::openingDoubleQuotationForLocaleIdentifier(locale) == QLatin1Char('"'))
            locale = QStringLiteral("en");
        // After a space, an opening bracket or at a paragraph's start the
        // mark opens; otherwise (after a letter: an apostrophe) it closes.
        const bool opens = before.isNull() || before.isSpace() ||
                           before.category() == QChar::Punctuation_Open ||
                           before.category() == QChar::Punctuation_InitialQuote ||
                           before == QChar(0x2014) || before == QChar(0x2013);
        if (c == QLatin1Char('"'))
            typed =
                QString(opens ? QORFoundation::openingDoubleQuotationForLocaleIdentifier(locale)
                              : QORFoundation::closingDoubleQuotationForLocaleIdentifier(locale));
        else if (before.isLetterOrNumber())
            typed = QString(QChar(0x2019));
        else
            typed =
                QString(opens ? QORFoundation::openingSingleQuotationForLocaleIdentifier(locale)
                              : QORFoundation::closingSingleQuotationForLocaleIdentifier(locale));
    }
    platform::TextView::insertText(typed, range);
    const Range after = selectedRange();
    if (after.length == 0 && after.location > 0 && isWordDelimiter(typed.at(0)))
        textCheckWordEndingAt(after.location - 1, typed.at(0).isSpace());
}

void VRNTextContainerView::textCheckWordEndingAt(qint64 end, bool atSpace)
{
    VRNTextStorage *storage = vrnTextStorage();
    if (!storage || end <= 0)
        return;
    const QString text = storage->string();
    if (end > text.size())
        return;
    const Range token = tokenAround(text, end - 1);
    if (token.length <= 0 || token.max() > end + 1)
        return;
    const Range typed(token.location, end - token.location);
    const QString word = text.mid(typed.location, typed.length);
    // Replacements first: the key is the whole run before the delimiter.
    if (isTextCheckingEnabled(AutomaticTextReplacement)) {
        for (const Replacement &r : TextReplacements) {
            const QString key = QString::fromLatin1(r.key);
            if (end - key.size() < 0 || text.mid(end - key.size(), key.size()) != key)
                continue;
            // Inside a word ("a(c)") nothing is replaced, except the
            // ellipsis, which follows words.
            if (key != QLatin1String("...") && end - key.size() != token.location)
                continue;
            const Range keyRange(end - key.size(), key.size());
            const Range selection = selectedRange();
            breakUndoCoalescing();
            if (userReplace(keyRange, *attributedStringForInsertion(QString(QChar(r.text))),
                            EditKind::Other, QStringLiteral("Text Replacement")))
                setSelectedRange(Range(selection.location - key.size() + 1, 0));
            return;
        }
    }
    // Addresses become links once a space ends them; the punctuation that
    // ends a sentence stays out.
    if (atSpace && (isTextCheckingEnabled(AutomaticLinkDetection) ||
                    isTextCheckingEnabled(AutomaticDataDetection))) {
        QString address = word;
        while (!address.isEmpty() && QStringLiteral(".,;:!?)]}'\"").contains(address.back()))
            address.chop(1);
        QUrl url;
        static const QRegularExpression web(
            QStringLiteral("^(?:(?:https?|ftp)://[^\\s/$.?#][^\\s]*|www\\.[^\\s.]+\\.[^\\s]+)$"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression mail(
            QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}$"));
        static const QRegularExpression phone(QStringLiteral("^\\+?[0-9][0-9()/.-]{5,}[0-9]$"));
        if (isTextCheckingEnabled(AutomaticLinkDetection) && web.match(address).hasMatch())
            url = QUrl(address.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                           ? QStringLiteral("https://") + address
                           : address);
        else if (isTextCheckingEnabled(AutomaticDataDetection) && mail.match(address).hasMatch())
            url = QUrl(QStringLiteral("mailto:") + address);
        else if (isTextCheckingEnabled(AutomaticDataDetection) && phone.match(address).hasMatch() &&
                 address.count(QRegularExpression(QStringLiteral("[0-9]"))) >= 7)
            url = QUrl(QStringLiteral("tel:") + address);
        if (url.isValid() && !url.isEmpty()) {
            const Range linkRange(typed.location, address.size());
            if (!storage->attribute(platform::LinkAttributeName, linkRange.location).isValid()) {
                breakUndoCoalescing();
                vrntextview::addAttributeUndoably(*storage, platform::LinkAttributeName,
                                                  QVariant::fromValue(url), linkRange);
                didChangeText();
            }
            return;
        }
    }
    if (!isTextCheckingEnabled(AutomaticSpellingCorrection) || isAddressToken(word))
        return;
    const QList<Range> words = wordsInRange(text, Range(end - 1, 1));
    if (words.isEmpty() || words.last().max() != end)
        return;
    const Range last = words.last();
    // Only a word on its own, after nothing but opening marks: parts of
    // addresses, paths and numbers are left as they are.
    for (qint64 i = token.location; i < last.location; ++i)
        if (!QStringView(u"\"'([{\u201C\u2018\u00AB").contains(text.at(i)))
            return;
    const QString misspelled = text.mid(last.location, last.length);
    if (storage->attribute(platform::LinkAttributeName, last.location).isValid())
        return;
    // Only the dictionary of the text's own language judges a word: a
    // word of a language without one is never changed.
    const QString language = languageAt(storage, last.location);
    const auto checker = VRNTextChecker::current();
    if (!checker->hasDictionaryForLanguage(language) ||
        checker->isWordCorrect(misspelled, language, documentTagOf(storage)))
        return;
    // A capital at a sentence's start is no part of the slip.
    const bool capitalized =
        misspelled.at(0).isUpper() && misspelled.mid(1) == misspelled.mid(1).toLower();
    const QString lowered = misspelled.toLower();
    // Only an unambiguous slip is corrected: a common typo, or a word with
    // just one guess a single slip away (several, and the user may have
    // meant any of them).
    QString corrected;
    if (language.startsWith(QLatin1String("en")))
        corrected = commonEnglishTypo(lowered);
    if (corrected.isEmpty()) {
        QStringList near;
        for (const QString &guess :
             checker->guessesForWord(capitalized ? lowered : misspelled, language)) {
            // Split words ("co lour", "co-lour") are no spelling of the word.
            if (guess.contains(QLatin1Char(' ')) || guess.contains(QLatin1Char('-')) ||
                !isOneSlipAway(lowered, guess.toLower()))
                continue;
            if (!near.contains(guess, Qt::CaseInsensitive))
                near.append(guess);
        }
        if (near.size() != 1)
            return;
        corrected = near.first();
    }
    if (misspelled.size() > 1 && misspelled == misspelled.toUpper())
        corrected = corrected.toUpper();
    // A capital at the start of the typed word stays.
    if (misspelled.at(0).isUpper() && corrected.at(0).isLower())
        corrected[0] = corrected.at(0).toUpper();
    const Range selection = selectedRange();
    breakUndoCoalescing();
    // The correction is an undo step of its own, even when the typing before
    // it arrived in the same event: Undo gives back the word as typed.
    // (The step the current event opened is closed first.)
    if (const auto manager = undoManager();
        manager && manager->groupsByEvent() && manager->groupingLevel() == 1)
        manager->endUndoGrouping();
    if (userReplace(last, *attributedStringForInsertion(corrected), EditKind::Other,
                    QStringLiteral("Correction")))
        setSelectedRange(Range(selection.location + corrected.size() - last.length, 0));
}

Range VRNTextContainerView::smartDeleteRangeForSelection() const
{
    const Range selection = selectedRange();
    VRNTextStorage *storage = vrnTextStorage();
    if (!isTextCheckingEnabled(SmartInsertDelete) || !storage || selection.length <= 0)
        return selection;
    const QString text = storage->string();
    if (selection.max() > text.size())
        return selection;
    // Only whole words: a selection that starts or ends inside a word is
    // deleted as it is.
    const QChar first = text.at(selection.location), last = text.at(selection.max() - 1);
    if (first.isSpace() || last.isSpace())
        return selection;
    const QChar before = selection.location > 0 ? text.at(selection.location - 1) : QChar();
    const QChar after = selection.max() < text.size() ? text.at(selection.max()) : QChar();
    if (before.isLetterOrNumber() || after.isLetterOrNumber())
        return selection;
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0x00A0); };
    // "a word b" loses the space before; "a word." too; "word b" at a
    // paragraph's start loses the space after.
    if (isBlank(before) && (isBlank(after) || after.isNull() || after.isPunct() ||
                            after == QLatin1Char('\n') || after == QChar(0x2029)))
        return Range(selection.location - 1, selection.length + 1);
    if ((before.isNull() || before == QLatin1Char('\n') || before == QChar(0x2029)) &&
        isBlank(after))
        return Range(selection.location, selection.length + 1);
    return selection;
}

platform::AttributedStringPtr
VRNTextContainerView::smartInsertText(const platform::AttributedString &text,
                                      const Range &range) const
{
    VRNTextStorage *storage = vrnTextStorage();
    auto result = text.mutableCopy();
    if (!isTextCheckingEnabled(SmartInsertDelete) || !storage || text.length() == 0 ||
        range.isNotFound())
        return result;
    const QString string = storage->string();
    const QString pasted = text.string();
    const QChar before = range.location > 0 && range.location <= string.size()
                             ? string.at(range.location - 1)
                             : QChar();
    const QChar after = range.max() < string.size() ? string.at(range.max()) : QChar();
    if (pasted.back().isLetterOrNumber() && after.isLetterOrNumber())
        result->appendAttributedString(platform::AttributedString(
            QStringLiteral(" "), text.attributesAtIndex(text.length() - 1)));
    if (pasted.front().isLetterOrNumber() && (before.isLetterOrNumber() || before.isPunct()) &&
        before != QLatin1Char('(') && before != QLatin1Char('-') && before != QLatin1Char('/'))
        result->insertAttributedString(
            platform::AttributedString(QStringLiteral(" "), text.attributesAtIndex(0)), 0);
    return result;
}

// --- the context menu over a misspelled word

std::shared_ptr<platform::Menu> VRNTextContainerView::menuForEvent(const platform::Event &event)
{
    const auto standard = defaultMenu();
    VRNTextStorage *storage = vrnTextStorage();
    if (!storage || !isTextCheckingEnabled(ContinuousSpellChecking))
        return standard;
    const qint64 index = characterIndexForPoint(event.locationInWindow());
    if (index < 0 || index >= storage->length())
        return standard;
    Range word(Range::NotFound, 0);
    for (const auto &mark : textCheckingMarksInRange(Range(index, 1)))
        if (mark.mark == TextCheckingMark::Spelling && mark.range.location <= index &&
            index < mark.range.max())
            word = mark.range;
    if (word.location == Range::NotFound)
        return standard;
    setSelectedRange(word);
    const QString misspelled = storage->string().mid(word.location, word.length);
    auto menu = platform::create<platform::Menu>();
    const QStringList guesses =
        VRNTextChecker::current()->guessesForWord(misspelled, languageAt(storage, word.location));
    for (const QString &guess : guesses.mid(0, 5)) {
        auto item = platform::create<platform::MenuItem>(guess, QStringLiteral("changeSpelling:"));
        item->setRepresentedObject(guess);
        menu->addItem(item);
    }
    if (guesses.isEmpty()) {
        auto none =
            platform::create<platform::MenuItem>(QStringLiteral("No Guesses Found"), QString());
        none->setEnabled(false);
        menu->addItem(none);
    }
    auto ignore = platform::create<platform::MenuItem>(QStringLiteral("Ignore Spelling"),
                                                       QStringLiteral("ignoreSpelling:"));
    ignore->setRepresentedObject(misspelled);
    menu->addItem(ignore);
    if (standard && standard->numberOfItems() > 0) {
        menu->addItem(platform::MenuItem::separatorItem());
        for (const platform::MenuItemPtr &item : standard->itemArray())
            menu->addItem(vrntextview::copyOfItem(*item));
    }
    return menu;
}

void VRNTextContainerView::changeSpelling(platform::Object *sender)
{
    auto *item = dynamic_cast<platform::MenuItem *>(sender);
    const QString word = item ? item->representedObject().toString() : QString();
    const Range selection = selectedRange();
    if (word.isEmpty() || selection.location == Range::NotFound || !isEditable()) {
        platform::beep();
        return;
    }
    breakUndoCoalescing();
    userReplace(selection, *attributedStringForInsertion(word), EditKind::Other,
                QStringLiteral("Change Spelling"));
}

// --- clicks on links and attachment cells

bool VRNTextContainerView::clickedOnLink(const QVariant &link, qint64 characterIndex)
{
    auto *listener = dynamic_cast<platform::TextViewAttachmentClickDelegate *>(delegate());
    return listener && listener->textViewClickedOnLink(*this, link, characterIndex);
}

void VRNTextContainerView::clickedOnCell(platform::TextAttachmentCell &cell,
                                         const platform::Rect &cellFrame, qint64 characterIndex)
{
    if (auto *listener = dynamic_cast<platform::TextViewAttachmentClickDelegate *>(delegate()))
        listener->textViewClickedOnCell(*this, cell, cellFrame, characterIndex);
}

void VRNTextContainerView::doubleClickedOnCell(platform::TextAttachmentCell &cell,
                                               const platform::Rect &cellFrame,
                                               qint64 characterIndex)
{
    if (auto *listener = dynamic_cast<platform::TextViewAttachmentClickDelegate *>(delegate()))
        listener->textViewDoubleClickedOnCell(*this, cell, cellFrame, characterIndex);
}
