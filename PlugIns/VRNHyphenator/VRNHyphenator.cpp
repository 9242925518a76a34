/*
 * Finds the hyphenation pattern files, loads them into a map keyed by locale identifier and
 * answers where a word may be broken. init() fills the map, selectLocale() picks one entry as the
 * current dictionary, and hyphenateLocked() asks that dictionary. The choice outlives the call
 * that made it, so a word passed with an empty locale uses whichever dictionary was selected last.
 * The public members that touch this state take the recursive mutex, and selectLocale() and
 * hyphenateLocked() rely on their callers holding it.
 */
#include "VRNHyphenator.h"

#include "VRNHyphenationDictionary.h"

#include "Categories/FileManagerExtensions.h"
#include "Foundation/Bundle.h"
#include "Runtime/Exception.h"
#include "Runtime/KeptUntilExit.h"
#include "Runtime/Log.h"

#include <unicode/uloc.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <exception>

PLATFORM_DEFINE_CLASS(VRNHyphenator, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<VRNHyphenator> VRNHyphenator::sharedHyphenator()
{
    // Kept for the whole run and left to the exit: after a long text its
    // dictionaries hold the patterns and the positions of every word met,
    // tens of thousands of small blocks that the ending process would free
    // one by one. Builds that check for leaks free it as usual.
    using Shared = std::shared_ptr<VRNHyphenator>;
    if constexpr (platform::freesEverythingAtExit) {
        static const Shared hyphenator = platform::create<VRNHyphenator>();
        return hyphenator;
    } else {
        // The pointer is never deleted, so no destructor runs at exit; callers get a copy of the
        // shared pointer and cannot end the object's life.
        static const Shared *const hyphenator = new Shared(platform::create<VRNHyphenator>());
        return *hyphenator;
    }
}

void VRNHyphenator::init()
{
    platform::Object::init();
    // loadDictionaries() locks again on the same thread, which works only because the mutex is
    // recursive.
    std::lock_guard lock(m_mutex);
    m_dictionaries.clear();
    loadDictionaries();
    m_currentDictionary.reset();
    m_selectionKnown = false;
}

QStringList VRNHyphenator::systemDictionaryFolders()
{
    const QString configured = qEnvironmentVariable("SORVINA_HYPHENATION_PATH");
    // Null means the variable is unset. Set but empty, it yields an empty list, which turns the
    // system folders off; "/a::/b" yields "/a" and "/b".
    if (configured.isNull())
        return {QStringLiteral("/usr/share/hyphen")};
    return configured.split(u':', Qt::SkipEmptyParts);
}

QString VRNHyphenator::userDictionaryFolder()
{
    const QUrl support = QORFoundation::userApplicationSupportDirectory();
    // Without this test the path would be relative and resolve against the working directory. The
    // empty result is skipped by loadDictionaries().
    if (support.isEmpty())
        return QString();
    return QDir(support.toLocalFile()).filePath(QStringLiteral("Sorvina/Hyphenator"));
}

void VRNHyphenator::loadDictionaries()
{
    std::lock_guard lock(m_mutex);
    // The map is about to change, so the next selectLocale() must look up again even for the same
    // identifier.
    m_selectionKnown = false;
    QStringList files;
    if (auto bundle = platform::Bundle::bundleForClass(staticClass()))
        files << bundle->pathsForResourcesOfType(QStringLiteral("dic"));
    QStringList folders = systemDictionaryFolders();
    folders << userDictionaryFolder();
    for (const QString &folder : std::as_const(folders)) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        // Sorting by name settles which file wins inside one folder: hyph_en_Latn_US.dic and
        // hyph_en_US.dic both stand for "en_US", and the second, inserted later, stays.
        for (const QString &entry :
             dir.entryList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name))
            files << dir.filePath(entry);
    }

    // Distributions link a language's file under a bare language name as well
    // (hyph_de.dic -> hyph_de_DE.dic); such a link adds nothing.
    QSet<QString> namedFiles;
    // Collected in a pass of its own because a link can precede its target: hyph_de.dic sorts
    // before hyph_de_DE.dic.
    for (const QString &file : std::as_const(files))
        if (!VRNHyphenationDictionary::localeIdentifierForDictionaryFile(file).isEmpty())
            namedFiles.insert(QFileInfo(file).canonicalFilePath());

    for (const QString &file : std::as_const(files)) {
        const QFileInfo info(file);
        // All three conditions are needed. A link with a full locale name is loaded as a locale of
        // its own, and a bare name that leads to no named file goes on to be refused with a log
        // line.
        if (info.isSymLink() &&
            VRNHyphenationDictionary::localeIdentifierForDictionaryFile(file).isEmpty() &&
            namedFiles.contains(info.canonicalFilePath()))
            continue;
        try {
            if (auto dictionary = VRNHyphenationDictionary::dictionaryWithContentsOfFile(file))
                m_dictionaries.insert(dictionary->localeIdentifier(), dictionary);
        } catch (const platform::Exception &exception) {
            // One bad file costs its own language only.
            platform::log(QStringLiteral("VRNHyphenator: hyphenation dictionary skipped: %1")
                              .arg(exception.reason()));
        }
    }
}

QHash<QString, std::shared_ptr<VRNHyphenationDictionary>> VRNHyphenator::dictionaries() const
{
    // The caller gets a snapshot of the map, but its dictionaries are the shared objects, and this
    // lock no longer covers calls made on them.
    std::lock_guard lock(m_mutex);
    return m_dictionaries;
}

QStringList VRNHyphenator::availableLocales() const
{
    std::lock_guard lock(m_mutex);
    return m_dictionaries.keys();
}

std::shared_ptr<VRNHyphenationDictionary>
VRNHyphenator::hyphenationDictionaryForLocaleIdentifier(const QString &identifier) const
{
    // Exact match only, with no fallback to the language; null when the identifier is not loaded.
    std::lock_guard lock(m_mutex);
    return m_dictionaries.value(identifier);
}

std::shared_ptr<VRNHyphenationDictionary> VRNHyphenator::currentHyphenationDictionary() const
{
    std::lock_guard lock(m_mutex);
    return m_currentDictionary;
}

QString VRNHyphenator::_localeIdentifierForLanguageCode(const QString &languageCode)
{
    static const QHash<QString, QString> table = {
        {"bg", "bg_BG"}, {"cs", "cs_CZ"}, {"da", "da_DK"}, {"de", "de_DE"}, {"el", "el_GR"},
        {"en", "en_US"}, {"es", "es_ES"}, {"fi", "fi_FI"}, {"fr", "fr_FR"}, {"ga", "ga_IE"},
        {"hu", "hu_HU"}, {"id", "id_ID"}, {"is", "is_IS"}, {"it", "it_IT"}, {"nl", "nl_NL"},
        {"pl", "pl_PL"}, {"pt", "pt_PT"}, {"ro", "ro_RO"}, {"ru", "ru_RU"}, {"sk", "sk_SK"},
        {"sl", "sl_SI"}, {"sv", "sv_SE"}, {"uk", "uk_UA"},
    };
    return table.value(languageCode);
}

// An exact match comes first, so "de_CH" keeps its own dictionary when loaded; otherwise it is cut
// to "de" and becomes "de_DE". That fallback is not checked against the map, so the caller must
// expect a missing entry.
QString VRNHyphenator::_localeIdentifierForProposedIdentifier(const QString &identifier) const
{
    if (identifier.isEmpty())
        return QString();
    std::lock_guard lock(m_mutex);
    if (m_dictionaries.contains(identifier))
        return identifier;
    char language[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(identifier.toLatin1().constData(), language, sizeof language, &status);
    // ICU reports a full buffer without a terminating zero as a warning, which U_FAILURE lets
    // through; reading such a buffer as a string would run past its end.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return QString();
    return _localeIdentifierForLanguageCode(QString::fromLatin1(language));
}

void VRNHyphenator::setCurrentLocaleIdentifier(const QString &identifier)
{
    std::lock_guard lock(m_mutex);
    selectLocale(identifier);
}

void VRNHyphenator::selectLocale(const QString &identifier)
{
    // Each word is hyphenated in its own language, nearly always the one
    // chosen for the word before: the same identifier chooses the same
    // dictionary (and a missing one was warned of already).
    if (m_selectionKnown && identifier == m_selectedIdentifier)
        return;
    // Remembered before the lookup, so an identifier that finds nothing is also answered by the
    // early return next time.
    m_selectedIdentifier = identifier;
    m_selectionKnown = true;
    const QString resolved = _localeIdentifierForProposedIdentifier(identifier);
    m_currentDictionary = resolved.isEmpty() ? nullptr : m_dictionaries.value(resolved);
    if (m_currentDictionary || identifier.isEmpty())
        return;
    // Text in a language without a dictionary is not hyphenated; that is said
    // once per language, not for every paragraph or word.
    char language[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // Warnings are keyed by language, so "tr_TR" and "tr_CY" share one; an identifier that yields
    // no language is its own key.
    uloc_getLanguage(identifier.toLatin1().constData(), language, sizeof language, &status);
    const QString key = U_SUCCESS(status) && status != U_STRING_NOT_TERMINATED_WARNING && *language
                            ? QString::fromLatin1(language)
                            : identifier;
    if (m_warnedLanguages.contains(key))
        return;
    m_warnedLanguages.insert(key);
    platform::log(QStringLiteral("Warning: no hyphenation dictionary for the language \"%1\" "
                                 "(asked for \"%2\"); text in it is not hyphenated.")
                      .arg(key, identifier));
}

platform::IndexSet VRNHyphenator::hyphenate(const QString &word, const QString &locale,
                                            qint16 maxLeadingChars, qint16 minTrailingChars,
                                            qint16 minWordLength)
{
    // Held for the whole call, since asking a dictionary may load its patterns and adds to its
    // kept words.
    std::lock_guard lock(m_mutex);
    return hyphenateLocked(word, locale, maxLeadingChars, minTrailingChars, minWordLength);
}

platform::IndexSet VRNHyphenator::hyphenateLocked(const QString &word, const QString &locale,
                                                  qint16 maxLeadingChars, qint16 minTrailingChars,
                                                  qint16 minWordLength)
{
    platform::IndexSet positions;
    try {
        // Only words longer than minWordLength go on: with 5, six characters are the fewest. A
        // word stopped here leaves the current dictionary unchanged, whatever its locale.
        if (word.size() <= minWordLength)
            return positions;
        if (!locale.isEmpty())
            selectLocale(locale);
        const std::shared_ptr<VRNHyphenationDictionary> dictionary = m_currentDictionary;
        if (!dictionary || !dictionary->dictionaryPointer())
            return positions;

        // A reference into the dictionary's own store, which a later call may empty; both returns
        // below copy the positions out while the lock is held.
        const VRNHyphenationDictionary::WordBreaks &breaks = dictionary->breaksOfWord(word);
        // A listed word skips the leading and trailing limits, and its entry replaces the patterns
        // even when it holds no positions.
        if (breaks.listed)
            return breaks.listedPositions;
        // Despite its name, maxLeadingChars is passed as the minimum before a break: with 2
        // leading and 3 trailing, a ten-letter word keeps positions 2 to 7.
        return VRNHyphenationDictionary::boundedPatternPositions(word, breaks, maxLeadingChars,
                                                                 minTrailingChars);
    } catch (const std::exception &exception) {
        // A failure costs only this word its hyphens: it is logged, and the still empty positions
        // are returned.
        platform::log(QStringLiteral("VRNHyphenator Exception: "
                                     "-hyphenate:locale:maxLeadingChars:minTrailingChars:"
                                     "minWordLength: %1")
                          .arg(QString::fromUtf8(exception.what())));
    }
    return positions;
}
