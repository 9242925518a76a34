#pragma once

#include "Runtime/Range.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

struct Hunhandle;

// Spell checking of the layout view's text through Hunspell, with the
// system's dictionaries ("/usr/share/hunspell/<language>.aff" and ".dic";
// a language "en-US" or "en_US" finds "en_US", else the dictionary of its
// bare language, else "en_US"). One shared instance keeps each dictionary
// once loaded; the words the user chose to ignore are those of the text
// checker's spell documents, per document tag. Main thread only.
class DDVSpellChecker
{
public:
    static DDVSpellChecker &sharedSpellChecker();
    ~DDVSpellChecker();

    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    // Whether a dictionary for the current language is loaded.
    bool hasDictionary();
    // Whether the language has a dictionary of its own: the region's when
    // the identifier names one ("en_GB" is not judged by "en_US"), else one
    // of the language. A locale that names no language has none.
    bool hasDictionaryOfLanguage(const QString &language);
    // The languages with a dictionary installed ("en_GB", "en_US", ...),
    // sorted.
    static QStringList availableLanguages();

    // The first misspelled word of the text at or after start (wrapping to
    // the text's start when asked); NotFound when there is none or no
    // dictionary.
    platform::Range checkSpellingOfString(const QString &text, qint64 start, bool wrap,
                                          qint64 documentTag);
    bool isWordCorrect(const QString &word, qint64 documentTag);
    void ignoreWord(const QString &word, qint64 documentTag);
    // The dictionary's guesses for a misspelled word, best first.
    QStringList guessesForWord(const QString &word);

private:
    DDVSpellChecker() = default;
    Hunhandle *handleForLanguage(const QString &language);
    Hunhandle *findHandleForLanguage(const QString &language);
    platform::Range firstMisspelling(const QString &text, qint64 from, qint64 to,
                                     qint64 documentTag);

    QString m_language = QStringLiteral("en_US");
    QHash<QString, Hunhandle *> m_handles;
    // The handle of the language asked last (handles live as long as this).
    QString m_lastHandleLanguage;
    Hunhandle *m_lastHandle = nullptr;
    // The dictionary's answers, by dictionary handle and word: text is
    // checked again on every redraw while the user types.
    QHash<Hunhandle *, QHash<QString, bool>> m_answers;
};
