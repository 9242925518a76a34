/*
 * Looks up quotation marks in a fixed table by the language code that ICU finds in a locale
 * identifier. The four plain quotation functions go through a check for the country CH first,
 * which overrides the language; the four guillemet functions skip that check and read the
 * alternative columns directly. Both ways end in one linear search, with a fallback row for
 * languages that have no entry. The tables are constant, so the calls share no changing state and
 * need no order.
 */
#include "Categories/LocaleExtensions.h"

#include <unicode/uloc.h>

#include <cstring>

namespace QORFoundation {

namespace {

// Columns: opening and closing double, opening and closing single, then the
// same four of the alternative marks.
struct QuotationMarks
{
    // Compared byte for byte with the code from ICU, so it must be the bare language code without
    // a country.
    const char *language;
    char16_t marks[8];
};

// The search takes the first row that matches, so a language should have a single row; the order
// of the rows does not matter otherwise.
constexpr QuotationMarks quotationTable[] = {
    {"ar", {0x00AB, 0x00BB, 0x2039, 0x203A, 0x201C, 0x201D, 0x2018, 0x2019}},
    {"be", {0x00AB, 0x00BB, 0x201E, 0x201C, 0x201E, 0x201C, 0x203A, 0x2039}},
    {"bg", {0x201E, 0x201C, 0x201A, 0x2018, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"cs", {0x201E, 0x201C, 0x201A, 0x2018, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"da", {0x00BB, 0x00AB, 0x203A, 0x2039, 0x201E, 0x201C, 0x201A, 0x2018}},
    {"de", {0x201E, 0x201C, 0x201A, 0x2018, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"el", {0x00AB, 0x00BB, 0x2039, 0x203A, 0x201C, 0x201E, 0x2018, 0x201A}},
    {"en", {0x201C, 0x201D, 0x2018, 0x2019, 0x2018, 0x2019, 0x201C, 0x201D}},
    {"eo", {0x201C, 0x201D, 0x0027, 0x0027, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"es", {0x00AB, 0x00BB, 0x2039, 0x203A, 0x201C, 0x201D, 0x2018, 0x2019}},
    {"et", {0x00AB, 0x00BB, 0x2039, 0x203A, 0x201E, 0x201C, 0x201A, 0x2018}},
    {"fi", {0x201D, 0x201D, 0x2019, 0x2019, 0x00BB, 0x00BB, 0x203A, 0x203A}},
    {"fr", {0x00AB, 0x00BB, 0x2039, 0x203A, 0x201C, 0x201D, 0x2018, 0x2019}},
    {"ga", {0x201C, 0x201D, 0x2018, 0x2019, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"hr", {0x00BB, 0x00AB, 0x203A, 0x2039, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"hu", {0x201E, 0x201C, 0x0027, 0x0027, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"is", {0x201E, 0x201C, 0x201A, 0x2018, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"it", {0x00AB, 0x00BB, 0x0027, 0x0027, 0x201C, 0x201D, 0x2018, 0x2019}},
    {"lt", {0x201E, 0x201C, 0x201A, 0x2018, 0x00AB, 0x00BB, 0x2039, 0x203A}},
    {"lv", {0x00AB, 0x00BB, 0x2039, 0x203A, 0x201E, 0x201C, 0x201A, 0x2018}},
    {"nl", {0x201E, 0x201D, 0x201A, 0x2019, 0x201C, 0x201D, 0x2019, 0x2019}},
    {"no", {0x00AB, 0x00BB, 0x0027, 0x0027, 0x201E, 0x201D, 0x203A, 0x2039}},
    {"pl", {0x201E, 0x201D, 0x00AB, 0x00BB, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"pt", {0x00AB, 0x00BB, 0x2039, 0x203A, 0x201C, 0x201D, 0x2018, 0x2019}},
    {"ro", {0x201E, 0x201C, 0x201A, 0x2018, 0x00AB, 0x00BB, 0x2039, 0x203A}},
    {"ru", {0x00AB, 0x00BB, 0x201E, 0x201C, 0x201E, 0x201C, 0x203A, 0x2039}},
    {"sk", {0x201E, 0x201C, 0x201A, 0x2018, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"sl", {0x201E, 0x201C, 0x201A, 0x2018, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"sq", {0x00AB, 0x00BB, 0x2039, 0x203A, 0x201C, 0x201E, 0x2018, 0x201A}},
    {"sr", {0x201E, 0x201C, 0x201A, 0x2018, 0x00BB, 0x00AB, 0x203A, 0x2039}},
    {"sv", {0x201D, 0x201D, 0x2019, 0x2019, 0x00BB, 0x00BB, 0x203A, 0x203A}},
    {"tr", {0x00AB, 0x00BB, 0x2039, 0x203A, 0x201C, 0x201D, 0x2018, 0x2019}},
    {"uk", {0x00AB, 0x00BB, 0x201E, 0x201C, 0x201E, 0x201C, 0x203A, 0x2039}},
};

// Has the same eight columns as a table row, because the same column number indexes both.
constexpr char16_t otherLanguages[8] = {0x0022, 0x0022, 0x0027, 0x0027,
                                        0x00BB, 0x00AB, 0x203A, 0x2039};
// Holds just the four plain columns, so it must not be indexed with an alternative column.
constexpr char16_t switzerland[4] = {0x00AB, 0x00BB, 0x2039, 0x203A};

// The values are indexes into the mark arrays, so their order has to stay that of the columns in
// the table.
enum Column {
    OpeningDouble,
    ClosingDouble,
    OpeningSingle,
    ClosingSingle,
    OpeningDoubleAlternative,
    ClosingDoubleAlternative,
    OpeningSingleAlternative,
    ClosingSingleAlternative,
};

// Ignores the country. For "de_CH" and OpeningDoubleAlternative it finds the row "de" and gives
// its fifth mark, 0x00BB. An identifier without a language yields an empty code, which equals no
// row and so ends at the fallback marks.
QChar markForLanguage(const QString &localeIdentifier, Column column)
{
    const QByteArray language = languageCodeOfLocaleIdentifier(localeIdentifier).toUtf8();
    for (const QuotationMarks &row : quotationTable)
        if (std::strcmp(row.language, language.constData()) == 0)
            return QChar(row.marks[column]);
    return QChar(otherLanguages[column]);
}

// Accepts the first four columns only, since the Swiss marks have no others. "de_CH" with
// OpeningDouble gives 0x00AB here, while "de_DE" goes on to the row "de" and gives 0x201E.
QChar mark(const QString &localeIdentifier, Column column)
{
    if (countryCodeOfLocaleIdentifier(localeIdentifier) == QLatin1StringView("CH"))
        return QChar(switzerland[column]);
    return markForLanguage(localeIdentifier, column);
}

using IcuPart = int32_t (*)(const char *, char *, int32_t, UErrorCode *);

// Shared by the language and country lookups, which differ only in the ICU function passed as
// part. Every failure comes back as an empty string, so callers need no separate error check.
QString icuPart(const QString &localeIdentifier, IcuPart part)
{
    // ICU is not asked about an empty identifier.
    if (localeIdentifier.isEmpty())
        return QString();
    const QByteArray identifier = localeIdentifier.toUtf8();
    char buffer[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = part(identifier.constData(), buffer, sizeof buffer, &status);
    // ICU warnings do not count as failures; a length of zero means that the identifier lacks this
    // part.
    if (U_FAILURE(status) || length <= 0)
        return QString();
    // The length is passed explicitly, so the conversion does not depend on a terminating null in
    // the buffer.
    return QString::fromUtf8(buffer, length);
}

} // namespace

QString languageCodeOfLocaleIdentifier(const QString &localeIdentifier)
{
    return icuPart(localeIdentifier, uloc_getLanguage);
}

QString countryCodeOfLocaleIdentifier(const QString &localeIdentifier)
{
    return icuPart(localeIdentifier, uloc_getCountry);
}

QChar openingDoubleQuotationForLocaleIdentifier(const QString &id)
{
    return mark(id, OpeningDouble);
}
QChar closingDoubleQuotationForLocaleIdentifier(const QString &id)
{
    return mark(id, ClosingDouble);
}
QChar openingSingleQuotationForLocaleIdentifier(const QString &id)
{
    return mark(id, OpeningSingle);
}
QChar closingSingleQuotationForLocaleIdentifier(const QString &id)
{
    return mark(id, ClosingSingle);
}
// From here on the lookups use markForLanguage() directly: mark() would read past the four Swiss
// marks for these columns.
QChar openingDoubleGuillemetForLocaleIdentifier(const QString &id)
{
    return markForLanguage(id, OpeningDoubleAlternative);
}
QChar closingDoubleGuillemetForLocaleIdentifier(const QString &id)
{
    return markForLanguage(id, ClosingDoubleAlternative);
}
QChar openingSingleGuillemetForLocaleIdentifier(const QString &id)
{
    return markForLanguage(id, OpeningSingleAlternative);
}
QChar closingSingleGuillemetForLocaleIdentifier(const QString &id)
{
    return markForLanguage(id, ClosingSingleAlternative);
}

} // namespace QORFoundation
