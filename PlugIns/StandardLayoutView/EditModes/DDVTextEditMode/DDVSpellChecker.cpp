/*
 * Loads Hunspell dictionaries on demand and checks single words or whole texts with them. A text
 * check walks from word to word and puts each through the single-word check, which asks the
 * ignored words first, then the kept answers, then Hunspell. The current language is state shared
 * by all callers, so it has to be set before a word is checked or guesses are asked for. Loaded
 * handles stay until the shared instance is destroyed.
 */
#include "DDVSpellChecker.h"

#include "TextSystem/VRNTextChecker/VRNTextChecker.h"

#include <hunspell/hunspell.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace platform;

namespace {

const QString DictionaryFolder = QStringLiteral("/usr/share/hunspell/");

// The straight and the curly apostrophe (U+2019) both count, so "don't" is scanned as one word.
// firstMisspelling strips those left at the edges.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('\'') || c == QChar(0x2019);
}

} // namespace

DDVSpellChecker &DDVSpellChecker::sharedSpellChecker()
{
    static DDVSpellChecker checker;
    return checker;
}

DDVSpellChecker::~DDVSpellChecker()
{
    // No handle is destroyed twice: findHandleForLanguage creates one only when the name has no
    // entry yet, and stores it under that name alone.
    for (Hunhandle *handle : std::as_const(m_handles))
        if (handle)
            Hunspell_destroy(handle);
}

void DDVSpellChecker::setLanguage(const QString &language)
{
    // Only the name is stored; the dictionary is loaded when a question first needs it.
    m_language = language.isEmpty() ? QStringLiteral("en_US") : language;
}

// The shortcut needs a non-null handle, so a language that found no dictionary at all is searched
// for again on each call.
Hunhandle *DDVSpellChecker::handleForLanguage(const QString &language)
{
    // Asked once a word while text is drawn: the last answer is kept.
    if (m_lastHandle && language == m_lastHandleLanguage)
        return m_lastHandle;
    Hunhandle *handle = findHandleForLanguage(language);
    m_lastHandleLanguage = language;
    m_lastHandle = handle;
    return handle;
}

// Tries the exact name, then the bare language, then US English: "de-AT" looks for "de_AT", "de"
// and "en_US" in turn. The handle is stored under the candidate that matched, not under the name
// asked for, and hasDictionaryOfLanguage relies on this to tell which dictionary answered.
Hunhandle *DDVSpellChecker::findHandleForLanguage(const QString &language)
{
    QString name = language;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList candidates = {name, name.section(QLatin1Char('_'), 0, 0),
                                    QStringLiteral("en_US")};
    for (const QString &candidate : candidates) {
        // An empty language makes the first two candidates empty, which leaves "en_US".
        if (candidate.isEmpty())
            continue;
        if (const auto found = m_handles.constFind(candidate); found != m_handles.cend())
            return found.value();
        const QString aff = DictionaryFolder + candidate + QStringLiteral(".aff");
        const QString dic = DictionaryFolder + candidate + QStringLiteral(".dic");
        // Hunspell needs the rules and the word list together, so a candidate with only one of the
        // files is passed over for the next.
        if (!QFile::exists(aff) || !QFile::exists(dic))
            continue;
        Hunhandle *handle =
            Hunspell_create(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        m_handles.insert(candidate, handle);
        return handle;
    }
    return nullptr;
}

QStringList DDVSpellChecker::availableLanguages()
{
    QStringList languages;
    const QDir folder(DictionaryFolder);
    for (const QFileInfo &dic : folder.entryInfoList({QStringLiteral("*.dic")}, QDir::Files)) {
        const QString name = dic.completeBaseName();
        // Dictionaries of words only: a language's name ("en", "en_GB"),
        // with the rules beside them.
        static const QRegularExpression language(QStringLiteral("^[a-z]{2,3}(_[A-Z]{2})?$"));
        // The pattern is anchored at both ends: "en_GB" passes, while "hyph_en_US" and
        // "de_DE_frami" do not. A word list without its rules is left out, as
        // findHandleForLanguage could not load it either.
        if (language.match(name).hasMatch() && folder.exists(name + QStringLiteral(".aff")))
            languages << name;
    }
    languages.sort();
    return languages;
}

bool DDVSpellChecker::hasDictionary()
{
    return handleForLanguage(m_language) != nullptr;
}

bool DDVSpellChecker::hasDictionaryOfLanguage(const QString &language)
{
    QString name = language;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    // "de_DE.UTF-8", "en_GB@euro": the language and region alone.
    name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QString bare = name.section(QLatin1Char('_'), 0, 0);
    // These are settled here, before a dictionary is loaded on their behalf.
    if (bare.isEmpty() || bare == QLatin1String("C") || bare == QLatin1String("POSIX"))
        return false;
    // Goes past handleForLanguage so that the remembered handle of the current language is not
    // replaced by this query. The dictionary found is still loaded and kept.
    Hunhandle *handle = findHandleForLanguage(name);
    if (!handle)
        return false;
    // The key shows which fallback answered. Asked for "en_GB", a find of "en_GB" or "en" counts
    // but "en_US" does not.
    const QString found = m_handles.key(handle);
    if (name.contains(QLatin1Char('_')))
        return found == name || found == bare;
    // With no region named, one of any region will do: "en" is satisfied by "en_US", but "fr"
    // answered by "en_US" is not.
    return found.section(QLatin1Char('_'), 0, 0) == bare;
}

bool DDVSpellChecker::isWordCorrect(const QString &word, qint64 documentTag)
{
    // Asked before the kept answers, which know nothing of document tags. A word ignored in one
    // document thus takes effect at once there and stays misspelled in the others.
    if (VRNTextChecker::isWordIgnoredInSpellDocumentWithTag(word, documentTag))
        return true;
    // Numbers and single letters are never misspelled.
    bool hasLetter = false;
    for (const QChar c : word)
        hasLetter = hasLetter || c.isLetter();
    if (!hasLetter)
        return true;
    Hunhandle *handle = handleForLanguage(m_language);
    // Without a dictionary every word passes, so text is not marked wrong for lack of one.
    if (!handle)
        return true;
    // Kept by handle and not by language name, so languages that fall back to the same dictionary
    // share their answers, and a change of language needs no clearing.
    QHash<QString, bool> &answers = m_answers[handle];
    if (const auto known = answers.constFind(word); known != answers.cend())
        return known.value();
    // The dictionaries of the system are UTF-8.
    const bool correct = Hunspell_spell(handle, word.toUtf8().constData()) != 0;
    // Bounded: a long session of typing must not grow it without end.
    if (answers.size() > 100000)
        answers.clear();
    answers.insert(word, correct);
    return correct;
}

QStringList DDVSpellChecker::guessesForWord(const QString &word)
{
    Hunhandle *handle = handleForLanguage(m_language);
    if (!handle || word.isEmpty())
        return {};
    char **list = nullptr;
    const int count = Hunspell_suggest(handle, &list, word.toUtf8().constData());
    QStringList guesses;
    for (int i = 0; i < count; ++i)
        guesses.append(QString::fromUtf8(list[i]));
    // Hunspell allocated the list and must free it itself. The guesses were copied into QStrings
    // above, so nothing points into it any more.
    if (list)
        Hunspell_free_list(handle, &list, count);
    return guesses;
}

void DDVSpellChecker::ignoreWord(const QString &word, qint64 documentTag)
{
    VRNTextChecker::ignoreWordInSpellDocumentWithTag(word, documentTag);
}

// Checks the words that begin before "to"; a word that crosses it is still read to its end and
// checked whole. "to" must not exceed the text's size, since characters up to it are read
// unchecked.
Range DDVSpellChecker::firstMisspelling(const QString &text, qint64 from, qint64 to,
                                        qint64 documentTag)
{
    qint64 i = std::max<qint64>(0, from);
    // Start at a word's beginning.
    while (i > 0 && i < text.size() && isWordCharacter(text.at(i)) &&
           isWordCharacter(text.at(i - 1)))
        --i;
    while (i < to) {
        while (i < to && !isWordCharacter(text.at(i)))
            ++i;
        qint64 end = i;
        while (end < text.size() && isWordCharacter(text.at(end)))
            ++end;
        if (end > i) {
            // Apostrophes at the edges are quotation marks.
            qint64 first = i, last = end;
            // For 'don't' in single quotes, seven characters from 0, first becomes 1 and last 6,
            // which leaves the five of "don't". A run of apostrophes alone shrinks to nothing and
            // is skipped.
            while (first < last && !text.at(first).isLetterOrNumber())
                ++first;
            while (last > first && !text.at(last - 1).isLetterOrNumber())
                --last;
            if (last > first && !isWordCorrect(text.mid(first, last - first), documentTag))
                return Range(first, last - first);
        }
        i = end;
    }
    return Range(Range::NotFound, 0);
}

Range DDVSpellChecker::checkSpellingOfString(const QString &text, qint64 start, bool wrap,
                                             qint64 documentTag)
{
    if (!hasDictionary() || text.isEmpty())
        return Range(Range::NotFound, 0);
    // A start past the end becomes the end itself: the first pass then finds nothing, and a
    // wrapping search covers the whole text.
    start = std::clamp<qint64>(start, 0, text.size());
    const Range found = firstMisspelling(text, start, text.size(), documentTag);
    // From 0 the first pass has already seen the whole text, so wrapping would only repeat it.
    if (found.location != Range::NotFound || !wrap || start == 0)
        return found;
    // A word that straddles start was already checked whole by the first pass, which backs up to
    // the word's beginning.
    return firstMisspelling(text, 0, start, documentTag);
}
