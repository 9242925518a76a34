#pragma once

#include <QList>
#include <QStringList>

#include <memory>

class QORLocaleEntity;

// The languages the program can hyphenate: those of the hyphenation
// dictionaries the hyphenation plug-in loaded ("de_DE", "en_US", ...), for
// the language menus of text frames and paragraph styles, which add the
// languages the spell checker has dictionaries for. Empty when the plug-in
// is not loaded. Main thread.
namespace VRNHyphenationLanguages {

// The dictionaries' locale identifiers, sorted.
QStringList availableLocaleIdentifiers();
// One entity per identifier, with those of `alsoIdentifiers` (the spell
// checker's languages), each once, sorted by the name shown for it in the
// user's language.
QList<std::shared_ptr<QORLocaleEntity>> localeEntities(const QStringList &alsoIdentifiers = {});

} // namespace VRNHyphenationLanguages
