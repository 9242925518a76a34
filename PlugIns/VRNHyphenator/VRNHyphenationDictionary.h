#pragma once

#include "Runtime/IndexSet.h"
#include "Runtime/Object.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

struct _HyphenDict;
struct UConverter;

// Exception names and reasons of refused pattern files; the reasons take the
// file's path.
extern const QString
    VRNHyphenationDictionaryNotADictionaryException; // "File is not a hyphenation dictionary."
extern const QString VRNHyphenationDictionaryNotFoundException; // "File not found."

// One hyphenation pattern file ("hyph_<language>_<region>.dic", read by
// libhyphen) with its exception lists ("hyph_<language>_<region>.edict":
// property lists that map a word to the word with "=" at every allowed break).
// Exception lists are read from the plug-in's resources and from the folder
// "Sorvina/Hyphenator" of the user's application-support folder, the user's
// entries winning.
//
// Break positions: an index i allows a hyphen after the first i characters
// (UTF-16 code units) of the word.
//
// A dictionary is made once and not changed afterwards, except that its
// patterns are loaded when first used (libhyphen needs seconds for a large
// language's file, and a user lays out text in one or two languages) and
// that it keeps what it found for each word it was asked (breaksOfWord). It owns
// its share of libhyphen's pattern data: files that are the same file (links)
// share one loaded copy, freed when the last dictionary using it goes away.
// Not safe for concurrent use: the hyphenator serialises its calls.
class VRNHyphenationDictionary : public platform::Object
{
    PLATFORM_OBJECT(VRNHyphenationDictionary, platform::Object)

    // The exception list: a lower-cased word and its break positions.
    using ExceptionDictionary = QHash<QString, platform::IndexSet>;

    VRNHyphenationDictionary();
    ~VRNHyphenationDictionary() override;

    // Reads a pattern file. False (with a log line) when its character set is
    // not supported; a file that is not a pattern file throws a
    // platform::Exception: another extension than "dic" or a name without
    // language and region (VRNHyphenationDictionaryNotADictionaryException),
    // or a file that cannot be read (VRNHyphenationDictionaryNotFoundException).
    bool initWithContentsOfFile(const QString &path);
    // The same, made and read in one step; null when the character set is not
    // supported.
    static std::shared_ptr<VRNHyphenationDictionary>
    dictionaryWithContentsOfFile(const QString &path);

    // "de_CH" for ".../hyph_de_CH.dic" (pieces after the third are ignored);
    // empty when the name has fewer than three pieces. A script code after
    // the language stays only where the language is not written in it
    // anyway: "en_US" for hyph_en_Latn_US.dic, "sr_Latn_RS" for
    // hyph_sr_Latn_RS.dic.
    static QString localeIdentifierForDictionaryFile(const QString &path);

    // The string encoding (platform::StringEncodings numbering) of a character
    // set name as the first line of a pattern file gives it: "ISO8859-1",
    // "cp1250", "UTF-8", optionally after the word "charset". Nothing when
    // the set is not supported.
    static std::optional<quint64> encodingForCharacterSetName(const QByteArray &name);

    // The merged exception list of the resources' and the user's file of that
    // name; writes an example file for the user when there is none.
    ExceptionDictionary loadExceptionDictionaryWithFilename(const QString &filename,
                                                            const QLocale &locale) const;
    // The exception list of one file; empty when the file is missing or holds
    // no dictionary.
    static ExceptionDictionary loadExceptionDictionaryAtURL(const QUrl &url, const QLocale &locale);

    // The patterns, loaded on the first call and owned by the dictionary
    // (shared with links to the same file); null when libhyphen cannot load
    // the file (logged once).
    _HyphenDict *dictionaryPointer() const;
    const QString &path() const { return m_path; }
    const QString &localeIdentifier() const { return m_localeIdentifier; }
    quint64 encoding() const { return m_encoding; }
    const QLocale &locale() const { return m_locale; }
    const ExceptionDictionary &exceptionDictionary() const { return m_exceptionDict; }

    // The word's break positions from the patterns alone, before any length
    // limit: each letter lower-cased (one character for one), trailing full
    // stops left out. Nothing when the word cannot be written in the
    // dictionary's encoding; empty positions for a word libhyphen cannot take
    // (logged).
    std::optional<QList<qint64>> patternBreakPositions(const QString &word) const;

    // What the dictionary says of a word: the break positions of its
    // exception list when the list holds the word (listed), else those of
    // the patterns (patternBreakPositions). Kept for each word asked: a text
    // repeats its words, and the patterns cost far more than a lookup.
    struct WordBreaks
    {
        bool listed = false;
        platform::IndexSet listedPositions;
        std::optional<QList<qint64>> patternPositions;
        // The pattern positions that the last limits asked for leave
        // (boundedPatternPositions): a text asks with the same limits again
        // and again, often for one word several times over.
        mutable platform::IndexSet boundedPositions;
        mutable qint16 boundedLeading = -1;
        mutable qint16 boundedTrailing = -1;
    };
    const WordBreaks &breaksOfWord(const QString &word) const;
    // The pattern positions of breaks (the word's entry) with at least
    // minLeading characters before them and minTrailing after them, trailing
    // full stops not counted.
    static const platform::IndexSet &boundedPatternPositions(const QString &word,
                                                             const WordBreaks &breaks,
                                                             qint16 minLeading, qint16 minTrailing);

private:
    QString m_path;
    mutable std::shared_ptr<_HyphenDict> m_dict;
    mutable bool m_loadFailed = false;
    QString m_localeIdentifier;
    quint64 m_encoding = 0;
    QLocale m_locale;
    ExceptionDictionary m_exceptionDict;
    // The converter to the dictionary's encoding; null for UTF-8.
    UConverter *m_converter = nullptr;
    bool m_singleByte = true;
    // The words asked of breaksOfWord(), emptied when it grows past a bound.
    mutable QHash<QString, WordBreaks> m_wordBreaks;
};
