#pragma once

#include "Runtime/IndexSet.h"
#include "Runtime/Object.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class VRNHyphenationDictionary;

// The process-wide hyphenator behind the hyphenation plug-in: every pattern
// dictionary that could be loaded, keyed by locale identifier ("de_DE"), and
// the dictionary chosen for the current paragraph. Words are answered from the
// chosen dictionary's exception list first, from its patterns otherwise.
//
// Dictionaries are looked for, in this order, in the plug-in's resources, in
// the system's hyphenation folders (the colon-separated list in the
// environment variable SORVINA_HYPHENATION_PATH, else /usr/share/hyphen) and
// in the user's folder "Sorvina/Hyphenator" of the application-support folder;
// a later file for the same locale replaces an earlier one. They are loaded
// once, by the first call, and kept until the process ends, which leaves
// them to the system rather than freeing them.
//
// Calls are serialised by a lock. The current dictionary is shared state: set
// before a paragraph, read by the hyphenate calls that follow it.
class VRNHyphenator : public platform::Object
{
    PLATFORM_OBJECT(VRNHyphenator, platform::Object)

    static std::shared_ptr<VRNHyphenator> sharedHyphenator();

    void init() override;
    // Loads every dictionary file found. A file that cannot be read as a
    // dictionary is skipped with a log line; a link under a name without a
    // locale to a file loaded under another name is passed over quietly.
    void loadDictionaries();

    QHash<QString, std::shared_ptr<VRNHyphenationDictionary>> dictionaries() const;
    QStringList availableLocales() const;
    std::shared_ptr<VRNHyphenationDictionary>
    hyphenationDictionaryForLocaleIdentifier(const QString &identifier) const;
    std::shared_ptr<VRNHyphenationDictionary> currentHyphenationDictionary() const;
    // The dictionary of the identifier, else of its language (see below);
    // none for an empty identifier or a language without one, which is
    // logged as a warning once per language for the whole run.
    void setCurrentLocaleIdentifier(const QString &identifier);

    // See VRNHyphenatorPlugInProtocol::hyphenate().
    platform::IndexSet hyphenate(const QString &word, const QString &locale, qint16 maxLeadingChars,
                                 qint16 minTrailingChars, qint16 minWordLength);

    // The loaded identifier itself, else the standard one of its language;
    // empty when there is none.
    QString _localeIdentifierForProposedIdentifier(const QString &identifier) const;
    // "de_DE" for "de", from a fixed table of 23 languages; empty for others.
    static QString _localeIdentifierForLanguageCode(const QString &languageCode);

    // The folders searched after the plug-in's resources, in order.
    static QStringList systemDictionaryFolders();
    static QString userDictionaryFolder();

private:
    void selectLocale(const QString &identifier);
    platform::IndexSet hyphenateLocked(const QString &word, const QString &locale,
                                       qint16 maxLeadingChars, qint16 minTrailingChars,
                                       qint16 minWordLength);

    mutable std::recursive_mutex m_mutex;
    QHash<QString, std::shared_ptr<VRNHyphenationDictionary>> m_dictionaries;
    std::shared_ptr<VRNHyphenationDictionary> m_currentDictionary;
    // The identifier m_currentDictionary was chosen for, while the
    // dictionaries stay as they were then.
    QString m_selectedIdentifier;
    bool m_selectionKnown = false;
    // The languages asked for without a dictionary, each warned of once.
    QSet<QString> m_warnedLanguages;
};
