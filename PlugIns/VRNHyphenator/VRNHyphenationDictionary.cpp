/*
 * Finds where a word may be broken at the end of a line, from a libhyphen pattern file and lists
 * of exceptions. Making a dictionary checks the file's name, reads its character set and the
 * exceptions, and opens an ICU converter where one is needed; the patterns wait until a word first
 * needs them. breaksOfWord tries its cache, then the exceptions, and last the patterns, for which
 * the word is lower-cased, encoded and marked by libhyphen, and the marks are mapped back to
 * UTF-16 positions. boundedPatternPositions narrows such pattern breaks to the caller's minimum
 * lengths.
 */
#include "VRNHyphenationDictionary.h"

#include "Categories/FileManagerExtensions.h"
#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Text/StringEncodings.h"

#include <hyphen.h>
#include <unicode/ucnv.h>
#include <unicode/uloc.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

const QString VRNHyphenationDictionaryNotADictionaryException =
    QStringLiteral("File is not a hyphenation dictionary.");
const QString VRNHyphenationDictionaryNotFoundException = QStringLiteral("File not found.");

PLATFORM_DEFINE_CLASS(VRNHyphenationDictionary, [](platform::Class &c) { c.setVersion(1); })

namespace {

// The string encoding of UTF-8 in the platform's numbering.
constexpr quint64 utf8Encoding = 4;

// The pattern data of one file, shared by every dictionary made from that file
// (a file and the links to it): libhyphen's tables of a large language take
// megabytes, and distributions link one file under several regional names.
std::shared_ptr<HyphenDict> loadPatterns(const QString &path)
{
    // Weak pointers: the table keeps no patterns alive, so they are freed with the last dictionary
    // that uses them and read again if one is made later. The lock is held through the load, so
    // two threads asking for one file do not both read it.
    static std::mutex mutex;
    static std::map<QString, std::weak_ptr<HyphenDict>> loaded;
    // Links resolve to one canonical path and so to one entry. The path is empty when the file
    // does not exist; then nothing is looked up or kept, and the load itself reports the failure.
    const QString key = QFileInfo(path).canonicalFilePath();
    std::lock_guard lock(mutex);
    if (!key.isEmpty())
        if (auto shared = loaded[key].lock())
            return shared;
    HyphenDict *dict = hnj_hyphen_load(QFile::encodeName(path).constData());
    if (!dict)
        return nullptr;
    std::shared_ptr<HyphenDict> shared(dict, hnj_hyphen_free);
    if (!key.isEmpty())
        loaded[key] = shared;
    return shared;
}

// ICU's own name of a converter, which is the same for all its aliases; empty
// when ICU does not know the name.
QByteArray internalConverterName(const QByteArray &name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(name.constData(), &status);
    if (U_FAILURE(status) || !converter)
        return QByteArray();
    status = U_ZERO_ERROR;
    // Copied before the converter is closed, since ICU owns the text that ucnv_getName points to.
    const QByteArray internal = ucnv_getName(converter, &status);
    ucnv_close(converter);
    return U_SUCCESS(status) ? internal : QByteArray();
}

// The string encoding whose converter ICU knows under that name.
std::optional<quint64> encodingForConverterName(const QByteArray &name)
{
    // Built once, on first use, as it opens a converter for each core encoding the platform lists.
    // Both sides are reduced to ICU's internal name, so an alias finds the encoding too; where
    // several encodings share a converter, the first one listed wins.
    static const QList<QPair<QByteArray, quint64>> known = [] {
        QList<QPair<QByteArray, quint64>> list;
        for (std::uint32_t core : platform::StringEncodings::availableCoreEncodings()) {
            const std::uint32_t encoding = platform::StringEncodings::stringEncodingFromCore(core);
            const QByteArray internal = internalConverterName(
                platform::StringEncodings::converterName(encoding).toLatin1());
            if (!internal.isEmpty())
                list.append({internal, encoding});
        }
        return list;
    }();
    if (name.isEmpty())
        return std::nullopt;
    const QByteArray internal = internalConverterName(name);
    if (internal.isEmpty())
        return std::nullopt;
    for (const auto &[candidate, encoding] : known)
        if (candidate == internal)
            return encoding;
    return std::nullopt;
}

bool isTurkic(const QLocale &locale)
{
    return locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
}

// One character for one: the patterns are written in lower case, and break
// positions must keep pointing at the same characters of the word.
char32_t lowerCaseCharacter(char32_t c, bool turkic)
{
    if (turkic) {
        if (c == U'I')
            return U'\u0131';
        if (c == U'\u0130')
            return U'i';
    }
    return QChar::toLower(c);
}

// U+00E9 gives 2 and U+20AC gives 3. The sizes must agree with QString::toUtf8, since
// patternBreakPositions adds them up to find where each character ends in the encoded word.
int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

VRNHyphenationDictionary::VRNHyphenationDictionary() = default;

VRNHyphenationDictionary::~VRNHyphenationDictionary()
{
    if (m_converter)
        ucnv_close(m_converter);
}

std::shared_ptr<VRNHyphenationDictionary>
VRNHyphenationDictionary::dictionaryWithContentsOfFile(const QString &path)
{
    auto dictionary = platform::create<VRNHyphenationDictionary>();
    if (!dictionary->initWithContentsOfFile(path))
        return nullptr;
    return dictionary;
}

bool VRNHyphenationDictionary::initWithContentsOfFile(const QString &path)
{
    if (QFileInfo(path).suffix() != QLatin1String("dic"))
        throw platform::Exception(
            VRNHyphenationDictionaryNotADictionaryException,
            QStringLiteral("File %1 is not a valid hyphenation dictionary").arg(path));
    // The character set's name is read as libhyphen reads it: the start of
    // the first line. The patterns themselves are loaded when first needed
    // (libhyphen takes seconds over a large language's file).
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Exception(VRNHyphenationDictionaryNotFoundException,
                                  QStringLiteral("File %1 could not be found").arg(path));
    QByteArray characterSet = file.read(sizeof(HyphenDict::cset) - 1);
    file.close();
    const qsizetype lineEnd = characterSet.indexOf('\n');
    if (lineEnd >= 0)
        characterSet.truncate(lineEnd);
    // A carriage return becomes a zero and the name is cut at the first zero, so ISO8859-1
    // followed by CR and LF gives ISO8859-1.
    characterSet.replace('\r', '\0');
    characterSet.truncate(
        qsizetype(strnlen(characterSet.constData(), size_t(characterSet.size()))));

    const QString identifier = localeIdentifierForDictionaryFile(path);
    if (identifier.isEmpty())
        throw platform::Exception(
            VRNHyphenationDictionaryNotADictionaryException,
            QStringLiteral("File %1 should be named hyph_xx_XX.dic ").arg(path));

    const std::optional<quint64> encoding = encodingForCharacterSetName(characterSet);
    UConverter *converter = nullptr;
    bool singleByte = true;
    // UTF-8 needs no converter, as Qt encodes it; m_singleByte is true then but is not looked at,
    // because patternBreakPositions tests for the null converter first.
    if (encoding && *encoding != utf8Encoding) {
        UErrorCode status = U_ZERO_ERROR;
        converter = ucnv_open(platform::StringEncodings::converterName(std::uint32_t(*encoding))
                                  .toLatin1()
                                  .constData(),
                              &status);
        if (U_SUCCESS(status) && converter) {
            // By default ICU writes a substitute for a character the encoding lacks. Stopping with
            // an error lets patternBreakPositions tell that the word cannot be written.
            ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                                  &status);
            singleByte = ucnv_getMaxCharSize(converter) == 1;
        } else {
            converter = nullptr;
        }
    }
    if (!encoding || (*encoding != utf8Encoding && !converter)) {
        platform::log(QStringLiteral("Unsupported hyphenation dictionary encoding in file:%1 "
                                     "encoding:%2")
                          .arg(path, QString::fromLatin1(characterSet)));
        return false;
    }

    // Set only after the last check that can refuse the file, so a false return or an exception
    // above leaves the members as they were. From here on the destructor closes the converter.
    m_path = path;
    m_localeIdentifier = identifier;
    m_encoding = *encoding;
    m_converter = converter;
    m_singleByte = singleByte;
    m_locale = QLocale(identifier);
    m_exceptionDict = loadExceptionDictionaryWithFilename(
        QFileInfo(path).completeBaseName() + QStringLiteral(".edict"), m_locale);
    return true;
}

namespace {

// A four-letter script code ("Latn", "Cyrl") as a file name gives it.
bool isScriptCode(const QString &piece)
{
    if (piece.size() != 4 || !piece.front().isUpper())
        return false;
    for (const QChar c : piece)
        if (c.unicode() > 0x7f || !c.isLetter())
            return false;
    return true;
}

// The script a language is written in where nothing else is said ("Latn"
// for English in the United States, "Cyrl" for Serbian in Serbia).
QString likelyScript(const QString &language, const QString &country)
{
    const QByteArray locale = (country.isEmpty() ? language : language + u'_' + country).toLatin1();
    char maximized[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_addLikelySubtags(locale.constData(), maximized, sizeof maximized, &status);
    // An empty answer equals no script code, so after a failure the script stays in the
    // identifier.
    if (U_FAILURE(status))
        return QString();
    char script[ULOC_SCRIPT_CAPACITY] = {};
    uloc_getScript(maximized, script, sizeof script, &status);
    return U_FAILURE(status) ? QString() : QString::fromLatin1(script);
}

} // namespace

QString VRNHyphenationDictionary::localeIdentifierForDictionaryFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // hyph_en_US.dic splits into hyph, en and US, and the first piece is not examined. hyph_de.dic
    // has only two pieces and gives the empty string, which makes initWithContentsOfFile throw.
    const QStringList pieces = name.section(u'.', 0, 0).split(u'_');
    if (pieces.size() < 3 || pieces[1].isEmpty() || pieces[2].isEmpty())
        return QString();
    // Distributions name some files with the script between language and
    // country (hyph_en_Latn_US.dic, hyph_sr_Latn_RS.dic). The script is part
    // of the locale only where it is not the one the language is written in
    // anyway: hyph_en_Latn_US.dic is English of the United States, as
    // hyph_en_US.dic is, and not a language "English (Latin)".
    if (isScriptCode(pieces[2])) {
        const QString script = pieces[2];
        const QString country = pieces.size() > 3 ? pieces[3] : QString();
        const QString withoutScript = country.isEmpty() ? pieces[1] : pieces[1] + u'_' + country;
        // For hyph_sr_Latn_RS.dic the likely script of sr_RS is Cyrl, not Latn, so the answer is
        // sr_Latn_RS. Without a country, hyph_sr_Latn.dic gives sr_Latn.
        if (likelyScript(pieces[1], country) == script)
            return withoutScript;
        return country.isEmpty() ? pieces[1] + u'_' + script
                                 : pieces[1] + u'_' + script + u'_' + country;
    }
    return pieces[1] + u'_' + pieces[2];
}

std::optional<quint64> VRNHyphenationDictionary::encodingForCharacterSetName(const QByteArray &name)
{
    QString text = QString::fromLatin1(name);
    const qsizetype charsetAt = text.indexOf(QLatin1String("charset"), 0, Qt::CaseInsensitive);
    if (charsetAt >= 0)
        text = text.mid(charsetAt + 7);
    text = text.trimmed();

    // microsoft-cp1251 yields 1251, which is tried as windows-1251 and then as cp1251.
    const qsizetype cpAt = text.indexOf(QLatin1String("cp"), 0, Qt::CaseInsensitive);
    if (cpAt >= 0) {
        // Leading digits, as a number is read from text.
        const QString rest = text.mid(cpAt + 2).trimmed();
        // At most nine digits are taken, so the number fits an int. No digits at all give 0, which
        // is refused.
        qsizetype digits = 0;
        while (digits < rest.size() && rest[digits].isDigit() && digits < 9)
            ++digits;
        const int codePage = rest.left(digits).toInt();
        if (codePage == 0)
            return std::nullopt;
        for (const QByteArray &candidate : {QByteArray("windows-"), QByteArray("cp")})
            if (auto encoding = encodingForConverterName(candidate + QByteArray::number(codePage)))
                return encoding;
        return std::nullopt;
    }
    if (text == QLatin1String("UTF-8"))
        return utf8Encoding;
    return encodingForConverterName(text.toLatin1());
}

VRNHyphenationDictionary::ExceptionDictionary
VRNHyphenationDictionary::loadExceptionDictionaryWithFilename(const QString &filename,
                                                              const QLocale &locale) const
{
    // The plug-in's own exceptions are read first and the user's are inserted after them, so for
    // the same word the user's entry replaces the supplied one. Without a user folder the supplied
    // ones still serve.
    ExceptionDictionary result;
    if (auto bundle = platform::Bundle::bundleForClass(objectClass()))
        result = loadExceptionDictionaryAtURL(
            QUrl::fromLocalFile(QDir(bundle->resourcePath()).filePath(filename)), locale);

    platform::Error error;
    const QUrl folder = QORFoundation::findOrCreateDirectory(
        QORFoundation::SearchPathDirectory::ApplicationSupport, QORFoundation::UserDomain,
        QStringLiteral("Sorvina/Hyphenator"), &error);
    if (folder.isEmpty())
        return result;
    const QString userFile = QDir(folder.toLocalFile()).filePath(filename);
    if (!QFileInfo::exists(userFile)) {
        // An example for the user to follow; it is read from the next launch on.
        platform::PropertyList::writeFile(
            QVariantMap{{QStringLiteral("example"), QStringLiteral("ex=am=ple")}}, userFile,
            platform::PropertyListFormat::XML);
        return result;
    }
    const ExceptionDictionary user =
        loadExceptionDictionaryAtURL(QUrl::fromLocalFile(userFile), locale);
    for (auto it = user.cbegin(); it != user.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

VRNHyphenationDictionary::ExceptionDictionary
VRNHyphenationDictionary::loadExceptionDictionaryAtURL(const QUrl &url, const QLocale &locale)
{
    ExceptionDictionary result;
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile())
        return result;
    const QVariant list = platform::PropertyList::readFile(url.toLocalFile());
    if (list.typeId() != QMetaType::QVariantMap)
        return result;
    const QVariantMap entries = list.toMap();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            continue;
        const QString value = locale.toLower(it.value().toString());
        platform::IndexSet positions;
        qsizetype marks = 0; // "=" met so far
        qsizetype start = 0;
        // In ex=am=ple the first = stands at 2 with no mark before it and gives 2; the second, at
        // 5 with one mark before it, gives 4. Positions thus refer to the word without its marks,
        // and example breaks as ex-am-ple.
        for (qsizetype at = value.indexOf(u'='); at >= 0; at = value.indexOf(u'=', at + 1)) {
            // A run of "=" marks one break, and a run at the start none.
            if (at != start)
                positions.add(at - marks);
            start = at + 1;
            ++marks;
        }
        // A value without = still goes in, with no positions: the word is then listed, and
        // breaksOfWord does not ask the patterns about it.
        result.insert(locale.toLower(it.key()), positions);
    }
    return result;
}

HyphenDict *VRNHyphenationDictionary::dictionaryPointer() const
{
    // The failure is remembered, so a file that cannot be loaded is tried and logged once and not
    // again for each word.
    if (!m_dict && !m_loadFailed && !m_path.isEmpty()) {
        m_dict = loadPatterns(m_path);
        if (!m_dict) {
            m_loadFailed = true;
            platform::log(QStringLiteral("VRNHyphenator: the hyphenation patterns of %1 could "
                                         "not be loaded")
                              .arg(m_path));
        }
    }
    return m_dict.get();
}

// The answer refers into the cache, which a later call with a new word may clear, so it must be
// used or copied before asking again. The key is the word as spelt, while the exceptions are
// searched in lower case: Example and example are kept apart but find the same exception.
const VRNHyphenationDictionary::WordBreaks &
VRNHyphenationDictionary::breaksOfWord(const QString &word) const
{
    // Enough for the vocabulary of a long book in one language; a text of
    // more different words starts over rather than growing without end.
    constexpr qsizetype MaximumKeptWords = 1 << 16;
    if (const auto kept = m_wordBreaks.constFind(word); kept != m_wordBreaks.cend())
        return kept.value();
    if (m_wordBreaks.size() >= MaximumKeptWords)
        m_wordBreaks.clear();
    WordBreaks breaks;
    const auto listed = m_exceptionDict.constFind(m_locale.toLower(word));
    if (listed != m_exceptionDict.cend()) {
        breaks.listed = true;
        breaks.listedPositions = listed.value();
    } else {
        breaks.patternPositions = patternBreakPositions(word);
    }
    return m_wordBreaks.insert(word, std::move(breaks)).value();
}

// Keeps the pattern breaks with at least minLeading units before them and minTrailing after, not
// counting full stops at the end. Take "example." with breaks at 2 and 4 and both bounds 3: the
// length is 7, so 2 is too early and 4 just fits, as 7 - 3 = 4. The last answer is stored in
// breaks and reused while the bounds stay the same; other bounds overwrite it, and with it the
// reference returned earlier.
const platform::IndexSet &
VRNHyphenationDictionary::boundedPatternPositions(const QString &word, const WordBreaks &breaks,
                                                  qint16 minLeading, qint16 minTrailing)
{
    if (breaks.boundedLeading == minLeading && breaks.boundedTrailing == minTrailing)
        return breaks.boundedPositions;
    platform::IndexSet positions;
    if (breaks.patternPositions) {
        qsizetype length = word.size();
        while (length > 0 && word[length - 1] == u'.')
            --length;
        for (qint64 position : *breaks.patternPositions)
            if (position >= minLeading && position <= length - minTrailing)
                positions.add(position);
    }
    breaks.boundedPositions = std::move(positions);
    breaks.boundedLeading = minLeading;
    breaks.boundedTrailing = minTrailing;
    return breaks.boundedPositions;
}

// No value means that the word cannot be written in the dictionary's encoding. An empty list means
// that no break is known, as when the patterns did not load, the word is only full stops or
// libhyphen fails. Positions count UTF-16 units from the start of the word.
std::optional<QList<qint64>>
VRNHyphenationDictionary::patternBreakPositions(const QString &word) const
{
    if (!dictionaryPointer())
        return QList<qint64>();
    const bool turkic = isTurkic(m_locale);
    QList<char32_t> characters; // lower-cased code points
    QList<qint64> ends;         // where each code point ends in the word (UTF-16)
    characters.reserve(word.size());
    ends.reserve(word.size());
    for (qsizetype i = 0; i < word.size();) {
        char32_t c = word[i].unicode();
        qsizetype next = i + 1;
        if (QChar::isHighSurrogate(c) && next < word.size() && word[next].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(word[i], word[next]);
            ++next;
        } else if (QChar::isSurrogate(c)) {
            return std::nullopt; // half a character can be written in no encoding
        }
        characters.append(lowerCaseCharacter(c, turkic));
        ends.append(next);
        i = next;
    }
    // Dropped from both lists together, so that an index keeps meaning the same character in each.
    while (!characters.isEmpty() && characters.last() == U'.') {
        characters.removeLast();
        ends.removeLast();
    }
    if (characters.isEmpty())
        return QList<qint64>();

    // The word in the dictionary's encoding, and where each character ends in
    // those bytes.
    QByteArray bytes;
    QList<qsizetype> byteEnds;
    byteEnds.reserve(characters.size());
    const QString lowered = QString::fromUcs4(characters.constData(), characters.size());
    // For n followed by é the bytes end at 1 and 3 while the UTF-16 ends are 1 and 2; the shared
    // index leads from one to the other.
    if (!m_converter) {
        bytes = lowered.toUtf8();
        qsizetype end = 0;
        for (char32_t c : characters)
            byteEnds.append(end += utf8Length(c));
    } else if (m_singleByte) {
        ucnv_reset(m_converter);
        UErrorCode status = U_ZERO_ERROR;
        bytes.resize(lowered.size() + 1);
        const int32_t length = ucnv_fromUChars(m_converter, bytes.data(), int32_t(bytes.size()),
                                               reinterpret_cast<const UChar *>(lowered.utf16()),
                                               int32_t(lowered.size()), &status);
        // Any other number of bytes than of characters would break the one-to-one ends filled in
        // below, so such a word is given up.
        if (U_FAILURE(status) || length != characters.size())
            return std::nullopt;
        bytes.resize(length);
        for (qsizetype k = 0; k < characters.size(); ++k)
            byteEnds.append(k + 1);
    } else {
        // Encoded one at a time, because converting the whole word would not tell how many bytes
        // each character took; the reset starts each from the converter's initial state.
        for (char32_t c : characters) {
            ucnv_reset(m_converter);
            const QString one = QString::fromUcs4(&c, 1);
            char buffer[32];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = ucnv_fromUChars(m_converter, buffer, sizeof buffer,
                                                   reinterpret_cast<const UChar *>(one.utf16()),
                                                   int32_t(one.size()), &status);
            if (U_FAILURE(status) || length <= 0)
                return std::nullopt;
            bytes.append(buffer, length);
            byteEnds.append(bytes.size());
        }
    }

    const int size = int(bytes.size());
    QByteArray marks(size + 5, '\0');
    char **replacements = nullptr;
    int *replacementPositions = nullptr;
    int *cuts = nullptr;
    const int failed = hnj_hyphen_hyphenate2(m_dict.get(), bytes.constData(), size, marks.data(),
                                             nullptr, &replacements, &replacementPositions, &cuts);
    // libhyphen leaves these arrays to its caller. They are freed before the result is tested, so
    // the failure return below leaks nothing; the replacement spellings are not used, only the
    // marks.
    if (replacements) {
        for (int i = 0; i < size; ++i)
            std::free(replacements[i]);
        std::free(replacements);
    }
    std::free(replacementPositions);
    std::free(cuts);
    if (failed) {
        platform::log(QStringLiteral("hyphenation error"));
        return QList<qint64>();
    }

    QList<qint64> positions;
    if (m_dict->utf8) {
        // libhyphen gives one mark per character for its UTF-8 dictionaries.
        for (qsizetype k = 0; k < characters.size(); ++k)
            if (marks[k] & 1)
                positions.append(ends[k]);
    } else {
        // One mark per byte: a break after a character's last byte.
        qsizetype k = 0;
        // A mark inside a character is passed over: with a first character of two bytes
        // byteEnds[0] is 2, so a mark at j = 0 matches nothing and an odd one at j = 1 gives
        // ends[0].
        for (int j = 0; j < size; ++j) {
            while (k < byteEnds.size() && byteEnds[k] < j + 1)
                ++k;
            if ((marks[j] & 1) && k < byteEnds.size() && byteEnds[k] == j + 1)
                positions.append(ends[k]);
        }
    }
    return positions;
}
