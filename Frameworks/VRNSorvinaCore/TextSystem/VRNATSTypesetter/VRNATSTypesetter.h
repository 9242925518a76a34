#pragma once

#include "Runtime/IndexSet.h"
#include "Runtime/Object.h"
#include "Runtime/Range.h"
#include "Text/Typesetter.h"

#include <memory>
#include <mutex>

#include <QList>
#include <QVariantMap>

namespace platform {
class HyphenatorPlugInInterface;
class LayoutManager;
class TextContainer;
class TextStorage;
} // namespace platform

// The typesetter of every VRNLayoutManager. It keeps the platform's line
// breaking and adds:
// - the test whether the first word of a line, or a hyphenated part of it,
//   fits into a line fragment beside a hole, which VRNTextContainer asks
//   before it takes the fragment; words are measured in a private text
//   system (one per typesetter);
// - the hyphenation language, taken from the text: the run's language
//   attribute, else the paragraph style's language, else the language of the
//   text as a whole (its storage's), and only then the user's locale. The
//   paragraph's language is handed to the hyphenation plug-in before the
//   paragraph is laid out, and each word is hyphenated in the language of
//   its first character, with at least 2 characters on each side of a break
//   and no breaks in words of 4 characters or fewer;
// - no line break right after a text field's attachment character;
// - the page numbers of page-number and page-count fields: after each
//   layout pass the placeholder glyphs of such a field are replaced with the
//   glyphs of the number of the page that the container of the field's line
//   lies on (or the page count), as many as the placeholder has places; the
//   numbers of all fields laid out are found before any is put in, and the
//   text put in is laid out again until no number changes (a number of
//   another width may move the field to another page); a field on a master
//   page shows "###" ("#!#" for a count), one whose page is not found "???"
//   ("?!?").
// Words are looked at through a window of bounded size, so a paragraph that
// is one enormous word costs no more per line than an ordinary one.
class VRNATSTypesetter : public platform::Typesetter
{
public:
    VRNATSTypesetter();
    ~VRNATSTypesetter() override;

    // The glyph whose line fragment is being computed; Range::NotFound
    // outside such a computation.
    qint64 currentGlyphIndex() const { return m_currentGlyphIndex; }
    void setCurrentGlyphIndex(qint64 glyphIndex) { m_currentGlyphIndex = glyphIndex; }
    qint64 currentCharacterIndex() const;

    // False outside a line fragment computation.
    bool doesCurrentWordFitIntoLineFragmentRect(const platform::Rect &fragment);
    // False for fragments narrower or lower than 2 points; true where no word
    // starts at the index. Otherwise the word, with room for a hyphen, or
    // (where the paragraph is hyphenated) its longest hyphenated first part,
    // must fit beside the indent that applies there.
    bool doesWordAtCharacterIndexFitIntoLineFragmentRect(qint64 characterIndex,
                                                         const platform::Rect &fragment);
    // The width of text[range] set on one line with the paragraph style's
    // tab stops and the given first-line indent, plus a punctuation space
    // for the hyphen a break adds.
    double measuredWidthOfCandidate(const platform::Range &range, double indent);

    // --- platform hooks
    void layoutParagraphAtPoint(platform::Point *point) override;
    bool shouldBreakLineByWordBeforeCharacterAtIndex(qint64 characterIndex) override;
    QString localeIdentifierAtIndex(qint64 characterIndex) override;
    qint64 lineBreakByHyphenatingBeforeIndex(qint64 index,
                                             const platform::Range &withinRange) override;
    void getLineFragmentRect(platform::Rect *lineFragmentRect, platform::Rect *usedRect,
                             platform::Rect *remainingRect, qint64 startingGlyphIndex,
                             const platform::Rect &proposedRect, double lineSpacing,
                             double paragraphSpacingBefore, double paragraphSpacingAfter) override;
    void endLineWithGlyphRange(const platform::Range &lineGlyphRange) override;
    platform::Range layoutCharactersInRange(const platform::Range &characterRange,
                                            platform::LayoutManager *layoutManager,
                                            qint64 maximumNumberOfLineFragments) override;

    // The text a page-number field shows for the field's attachment at the
    // character index, laid out by the layout manager.
    static QString
    pageNumberingStringForTextFieldAttachment(const platform::ObjectPtr &attachment,
                                              qint64 characterIndex,
                                              platform::LayoutManager &layoutManager);
    // The glyphs of the string set with the attributes.
    static QList<quint32> generateGlyphsForPageNumberingString(const QString &string,
                                                               const QVariantMap &attributes);

    // Characters around an index that word boundaries are looked for in;
    // a word reaching past this window is too long to hyphenate.
    static constexpr qint64 WordSearchReach = 256;
    // The word that hyphenation breaks at index: the word at or before index
    // and ending after it, found in the window of WordSearchReach characters
    // on either side of index; Range::NotFound where either end lies beyond
    // the window. A word of Latin letters between spaces or punctuation that
    // always part words is read from the text itself, without the word
    // iterator, which answers the same for it; windowOnly asks the iterator
    // on the window alone.
    static platform::Range hyphenationWordAroundIndex(const QString &text, qint64 index,
                                                      bool windowOnly = false);

private:
    void endOpenLineFragmentCalculation();
    // Replaces the placeholders of the page-number fields laid out in the
    // range; true when any glyph changed.
    bool substitutePageNumberGlyphs(const platform::Range &laidOut,
                                    platform::LayoutManager &layoutManager);

    // The language of the text itself (paragraph style, storage, else the
    // language its words are written in), else the user's.
    QString paragraphLocaleIdentifierAtIndex(qint64 characterIndex);
    // The language the words of the paragraph around the index are written
    // in; empty when they do not tell.
    QString detectedParagraphLanguage(const platform::AttributedString &text,
                                      qint64 characterIndex);

    qint64 m_currentGlyphIndex = platform::Range::NotFound;
    // While a paragraph is laid out: the last run of the language attribute
    // looked at, and the paragraph's own language, so that hyphenating a
    // word asks the text no more than once per run and paragraph.
    bool m_cachingLocales = false;
    // The hyphenation plug-in while a paragraph is laid out.
    platform::HyphenatorPlugInInterface *m_paragraphHyphenator = nullptr;
    platform::Range m_languageRun;
    QString m_runLanguage;
    bool m_paragraphLocaleKnown = false;
    QString m_paragraphLocale;
    // The paragraph whose language was detected last, and that language:
    // the word-fit test asks again for each word of a paragraph.
    QString m_detectedParagraphText;
    QString m_detectedParagraphLanguage;
    // While a paragraph is laid out: the word hyphenated last, the language
    // it was hyphenated in and its break positions. Line breaking asks again
    // for the same word, before a smaller index each time, while the part
    // before the break it was given does not fit; the text does not change
    // meanwhile.
    platform::Range m_hyphenatedWord{platform::Range::NotFound, 0};
    QString m_hyphenatedLocale;
    platform::IndexSet m_hyphenatedPositions;
    // The private measuring text system.
    std::mutex m_measuringLock;
    std::shared_ptr<platform::TextStorage> m_measuringStorage;
    std::shared_ptr<platform::LayoutManager> m_measuringLayoutManager;
};
