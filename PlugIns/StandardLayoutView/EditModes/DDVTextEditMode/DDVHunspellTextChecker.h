#pragma once

#include "TextSystem/VRNTextChecker/VRNTextChecker.h"

// The checker the text views on the page ask while the user types: the
// shared spell checker's Hunspell dictionaries, in the language of the
// text. Installed once the text edit mode's class is set up. Main thread
// only.
class DDVHunspellTextChecker : public VRNTextChecker
{
public:
    bool isWordCorrect(const QString &word, const QString &language, qint64 documentTag) override;
    QStringList guessesForWord(const QString &word, const QString &language) override;
    bool hasDictionaryForLanguage(const QString &language) override;
};
