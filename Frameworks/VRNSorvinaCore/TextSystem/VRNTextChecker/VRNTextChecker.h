#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// What the text views on the page ask about the words of their text while
// the user types: whether a word is spelled right (continuous spell
// checking) and what it should be (automatic correction). The text system
// never loads dictionaries itself: the layout view installs a checker on
// its spelling dictionaries. Without one (no interface, a converter, a
// test of the model) the headless default finds every word correct and
// offers nothing. Main thread only.
class VRNTextChecker
{
public:
    virtual ~VRNTextChecker() = default;
    // Whether the word is right in the language (a locale identifier such as
    // "en_US" or "de-DE"; empty: the user's). documentTag names the
    // document whose ignored words count as right.
    virtual bool isWordCorrect(const QString &word, const QString &language,
                               qint64 documentTag) = 0;
    // Words the misspelled word may have been meant as, best first.
    virtual QStringList guessesForWord(const QString &word, const QString &language) = 0;
    // Whether the checker has a dictionary of the language itself (of its
    // region, when the identifier names one), not only one it falls back
    // on. Words are corrected only with such a dictionary.
    virtual bool hasDictionaryForLanguage(const QString &language)
    {
        (void)language;
        return true;
    }

    // The words the user chose to ignore, per spell document: a document
    // model takes a tag when made or read, hands its saved words in, takes
    // them back when saved and closes its spell document when it goes. The
    // words are kept here, whichever checker is installed (the headless
    // default keeps them as well, so a document read and saved without an
    // interface loses none). Any thread.
    static QStringList ignoredWordsInSpellDocumentWithTag(qint64 documentTag);
    static void setIgnoredWordsInSpellDocumentWithTag(const QStringList &words, qint64 documentTag);
    static void ignoreWordInSpellDocumentWithTag(const QString &word, qint64 documentTag);
    static bool isWordIgnoredInSpellDocumentWithTag(const QString &word, qint64 documentTag);
    static void closeSpellDocumentWithTag(qint64 documentTag);

    // The installed checker, or the headless default.
    static std::shared_ptr<VRNTextChecker> current();
    // Installs the checker (null: the headless default again) and answers
    // the one it replaces (null for the headless default).
    static std::shared_ptr<VRNTextChecker> install(std::shared_ptr<VRNTextChecker> checker);
};
