/*
 * Answers questions about text encodings from one constant table, whose rows tie a core identifier
 * to a string number, a classic encoding, a display name and an ICU converter. A query finds its
 * row by core identifier or by string number and reads the wanted column. Which rows ICU can
 * convert is tested once, on the first query that needs it, and kept for the life of the process.
 * The default encoding for C strings is also worked out once, by matching the locale's character
 * set against the rows.
 */
#include "StringEncodings.h"

#include <unicode/ucnv.h>

#include <QByteArray>

#include <langinfo.h>

namespace platform {

namespace {

// Converter names repeat (Shift_JIS serves core 1 and core 0x0A01), so a converter does not
// identify a row; the core identifier and the result of stringNumber() do.
struct Encoding
{
    std::uint32_t core;
    std::uint32_t string; // 0: the core identifier with the high bit set
    // Need not be the core of a row: Hebrew (Windows) has 5 here, and no row has core 5.
    std::uint32_t classic;
    const char *name;
    const char *converter;
};

// Mac CJK encodings have no converter of their own in ICU; each uses the
// standard encoding it extends.
constexpr Encoding table[] = {
    {0x0100, 10, 0x0100, "Unicode (UTF-16)", "UTF-16"},
    {0x08000100, 4, 0x0100, "Unicode (UTF-8)", "UTF-8"},
    {0x10000100, 0x90000100, 0x0100, "Unicode (UTF-16BE)", "UTF-16BE"},
    {0x14000100, 0x94000100, 0x0100, "Unicode (UTF-16LE)", "UTF-16LE"},
    {0x0c000100, 0x8c000100, 0x0100, "Unicode (UTF-32)", "UTF-32"},
    {0x18000100, 0x98000100, 0x0100, "Unicode (UTF-32BE)", "UTF-32BE"},
    {0x1c000100, 0x9c000100, 0x0100, "Unicode (UTF-32LE)", "UTF-32LE"},
    {0, 30, 0, "Western (Mac OS Roman)", "macintosh"},
    {1, 0, 1, "Japanese (Mac OS)", "Shift_JIS"},
    {2, 0, 2, "Traditional Chinese (Mac OS)", "Big5"},
    {3, 0, 3, "Korean (Mac OS)", "EUC-KR"},
    {6, 0, 6, "Greek (Mac OS)", "x-mac-greek"},
    {7, 0, 7, "Cyrillic (Mac OS)", "x-mac-cyrillic"},
    {25, 0, 25, "Simplified Chinese (Mac OS)", "GB2312"},
    {29, 0, 29, "Central European (Mac OS)", "x-mac-centraleurroman"},
    {35, 0, 35, "Turkish (Mac OS)", "x-mac-turkish"},
    {0x0201, 5, 0, "Western (ISO Latin 1)", "ISO-8859-1"},
    {0x0202, 9, 29, "Central European (ISO Latin 2)", "ISO-8859-2"},
    {0x0205, 0, 7, "Cyrillic (ISO 8859-5)", "ISO-8859-5"},
    {0x0207, 0, 6, "Greek (ISO 8859-7)", "ISO-8859-7"},
    {0x0209, 0, 35, "Turkish (ISO Latin 5)", "ISO-8859-9"},
    {0x020F, 0, 0, "Western (ISO Latin 9)", "ISO-8859-15"},
    {0x0400, 0, 0, "Latin-US (DOS)", "ibm-437"},
    {0x0410, 0, 0, "Western (DOS Latin 1)", "ibm-850"},
    {0x041D, 0, 21, "Thai (Windows, DOS)", "windows-874"},
    {0x0500, 12, 0, "Western (Windows Latin 1)", "windows-1252"},
    {0x0501, 15, 29, "Central European (Windows Latin 2)", "windows-1250"},
    {0x0502, 11, 7, "Cyrillic (Windows)", "windows-1251"},
    {0x0503, 13, 6, "Greek (Windows)", "windows-1253"},
    {0x0504, 14, 35, "Turkish (Windows Latin 5)", "windows-1254"},
    {0x0505, 0, 5, "Hebrew (Windows)", "windows-1255"},
    {0x0506, 0, 4, "Arabic (Windows)", "windows-1256"},
    {0x0507, 0, 29, "Baltic (Windows)", "windows-1257"},
    {0x0508, 0, 30, "Vietnamese (Windows)", "windows-1258"},
    {0x0600, 1, 0, "Western (ASCII)", "US-ASCII"},
    {0x0632, 0, 25, "Chinese (GB 18030)", "GB18030"},
    {0x0820, 21, 1, "Japanese (ISO 2022-JP)", "ISO-2022-JP"},
    {0x0840, 0, 3, "Korean (ISO 2022-KR)", "ISO-2022-KR"},
    {0x0920, 3, 1, "Japanese (EUC)", "EUC-JP"},
    {0x0930, 0, 25, "Simplified Chinese (GB 2312)", "GB2312"},
    {0x0940, 0, 3, "Korean (EUC)", "EUC-KR"},
    {0x0A01, 8, 1, "Japanese (Shift JIS)", "Shift_JIS"},
    {0x0A02, 0, 7, "Cyrillic (KOI8-R)", "KOI8-R"},
    {0x0A03, 0, 2, "Traditional Chinese (Big 5)", "Big5"},
    {0x0A06, 0, 2, "Traditional Chinese (Big 5 HKSCS)", "Big5-HKSCS"},
    {0x0A08, 0, 7, "Ukrainian (KOI8-U)", "KOI8-U"},
};

// The result is never 0: Cyrillic (Windows) has its own number 11, while Greek (Mac OS), core 6
// with 0 in this column, becomes 0x80000006.
std::uint32_t stringNumber(const Encoding &encoding)
{
    return encoding.string ? encoding.string : (0x80000000u | encoding.core);
}

bool converterAvailable(const char *name)
{
    // ICU calls do nothing when the status passed in already holds an error, so it must start as
    // U_ZERO_ERROR. U_SUCCESS also accepts warnings.
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(name, &status);
    if (converter)
        ucnv_close(converter);
    return U_SUCCESS(status) && converter;
}

// Availability of each table row, asked of ICU once.
const QList<bool> &availability()
{
    // Entry i belongs to table[i]. The static is filled by the first caller while other threads
    // wait for it.
    static const QList<bool> available = [] {
        QList<bool> result;
        for (const Encoding &encoding : table)
            result.append(converterAvailable(encoding.converter));
        return result;
    }();
    return available;
}

// Also finds rows whose converter ICU lacks, so a caller that needs a usable encoding must pass
// the result through isAvailable().
const Encoding *byCore(std::uint32_t core)
{
    for (const Encoding &encoding : table)
        if (encoding.core == core)
            return &encoding;
    return nullptr;
}

// Only available encodings are found by their string number.
const Encoding *byString(std::uint32_t string)
{
    const QList<bool> &available = availability();
    for (qsizetype i = 0; i < qsizetype(std::size(table)); ++i)
        if (stringNumber(table[i]) == string && available.at(i))
            return &table[i];
    return nullptr;
}

// The pointer must be null or point into table itself, because its distance from the start is the
// index; the address of a copied row would give a wrong one. Hence the loops take rows by
// reference.
bool isAvailable(const Encoding *encoding)
{
    return encoding && availability().at(encoding - table);
}

} // namespace

QList<std::uint32_t> StringEncodings::availableCoreEncodings()
{
    QList<std::uint32_t> result;
    for (const Encoding &encoding : table)
        if (isAvailable(&encoding))
            result.append(encoding.core);
    return result;
}

// With a UTF-8 converter present, 0x08000100 gives 4.
std::uint32_t StringEncodings::stringEncodingFromCore(std::uint32_t coreEncoding)
{
    const Encoding *encoding = byCore(coreEncoding);
    return isAvailable(encoding) ? stringNumber(*encoding) : InvalidId;
}

// 0 gives InvalidId, since no row has that string number.
std::uint32_t StringEncodings::coreEncodingFromStringEncoding(std::uint32_t stringEncoding)
{
    const Encoding *encoding = byString(stringEncoding);
    return encoding ? encoding->core : InvalidId;
}

// Does not ask for availability: 0x0502 gives 7 whether or not ICU has windows-1251.
std::uint32_t StringEncodings::mostCompatibleClassicEncoding(std::uint32_t coreEncoding)
{
    const Encoding *encoding = byCore(coreEncoding);
    return encoding ? encoding->classic : 0;
}

QString StringEncodings::localizedName(std::uint32_t stringEncoding)
{
    const Encoding *encoding = byString(stringEncoding);
    return encoding ? QString::fromUtf8(encoding->name) : QString();
}

QString StringEncodings::converterName(std::uint32_t stringEncoding)
{
    const Encoding *encoding = byString(stringEncoding);
    return encoding ? QString::fromLatin1(encoding->converter) : QString();
}

std::uint32_t StringEncodings::defaultCStringEncoding()
{
    // Evaluated at the first call and then fixed, so setlocale() must have run before; a later
    // change of locale has no effect.
    static const std::uint32_t encoding = [] {
        const char *charset = nl_langinfo(CODESET);
        if (charset && *charset) {
            const QByteArray wanted = QByteArray(charset).toUpper();
            for (const Encoding &candidate : table) {
                if (!isAvailable(&candidate))
                    continue;
                UErrorCode a = U_ZERO_ERROR, b = U_ZERO_ERROR;
                UConverter *mine = ucnv_open(candidate.converter, &a);
                UConverter *theirs = ucnv_open(charset, &b);
                bool same = false;
                // The names ICU reports are canonical, so a charset given by an alias matches too.
                // With UTF-8 as the charset, the UTF-16 row differs and the next row matches,
                // giving 4.
                if (U_SUCCESS(a) && U_SUCCESS(b))
                    same = qstrcmp(ucnv_getName(mine, &a), ucnv_getName(theirs, &b)) == 0;
                // Either open may have failed and left null, so each converter is tested and
                // closed on its own, before the return below can leave the loop.
                if (mine)
                    ucnv_close(mine);
                if (theirs)
                    ucnv_close(theirs);
                // The C locale's "ANSI_X3.4-1968" is plain ASCII; strings
                // still arrive as UTF-8 there.
                if (same && candidate.core != 0x0600)
                    return stringNumber(candidate);
            }
        }
        // The dereference relies on the UTF-8 row staying in the table.
        return stringNumber(*byCore(0x08000100));
    }();
    return encoding;
}

} // namespace platform
