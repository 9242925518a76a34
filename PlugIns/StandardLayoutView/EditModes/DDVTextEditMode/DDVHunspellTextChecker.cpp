/*
 * Answers the text system's spelling questions by passing them to the one shared spell checker.
 * That checker keeps a current language, so checking a word and asking for guesses both set it
 * first. The dictionary query hands its language over directly and leaves the current one as it
 * was.
 */
#include "DDVHunspellTextChecker.h"

#include "DDVSpellChecker.h"

bool DDVHunspellTextChecker::isWordCorrect(const QString &word, const QString &language,
                                           qint64 documentTag)
{
    DDVSpellChecker &checker = DDVSpellChecker::sharedSpellChecker();
    checker.setLanguage(language);
    return checker.isWordCorrect(word, documentTag);
}

QStringList DDVHunspellTextChecker::guessesForWord(const QString &word, const QString &language)
{
    DDVSpellChecker &checker = DDVSpellChecker::sharedSpellChecker();
    checker.setLanguage(language);
    return checker.guessesForWord(word);
}

bool DDVHunspellTextChecker::hasDictionaryForLanguage(const QString &language)
{
    return DDVSpellChecker::sharedSpellChecker().hasDictionaryOfLanguage(language);
}
