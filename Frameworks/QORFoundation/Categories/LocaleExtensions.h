#pragma once

// Typographic quotation marks by language. Each function takes a locale
// identifier ("de", "de_CH", "en-US"); language and country are compared
// exactly, case-sensitively, as they come out of the identifier. Languages
// without an entry get the straight marks " and ' and the guillemet pairs as
// the alternative marks.

#include <QChar>
#include <QString>

namespace QORFoundation {

// Every identifier whose country is CH answers guillemets here, whatever its
// language.
QChar openingDoubleQuotationForLocaleIdentifier(const QString &localeIdentifier);
QChar closingDoubleQuotationForLocaleIdentifier(const QString &localeIdentifier);
QChar openingSingleQuotationForLocaleIdentifier(const QString &localeIdentifier);
QChar closingSingleQuotationForLocaleIdentifier(const QString &localeIdentifier);

// The alternative (nested) marks; by language only.
QChar openingDoubleGuillemetForLocaleIdentifier(const QString &localeIdentifier);
QChar closingDoubleGuillemetForLocaleIdentifier(const QString &localeIdentifier);
QChar openingSingleGuillemetForLocaleIdentifier(const QString &localeIdentifier);
QChar closingSingleGuillemetForLocaleIdentifier(const QString &localeIdentifier);

// The language and country codes of an identifier; empty where it has none.
QString languageCodeOfLocaleIdentifier(const QString &localeIdentifier);
QString countryCodeOfLocaleIdentifier(const QString &localeIdentifier);

} // namespace QORFoundation
