/*
 * Turns counts of data into localized text with a unit. The scaled paths meet in
 * stringFromNumberOfBits: input is first brought to bits as a double, then changed to bytes if so
 * set, divided by the factor of the chosen prefix, written by the NumberFormatter and joined with
 * the unit word by the translated format. nativeStringFromNumber skips the scaling and the
 * NumberFormatter and shares only that last step. The archiving methods store the three switches
 * and the number settings under shared keys.
 */
#include "Formatters/QORUnitOfInformationFormatter.h"
#include "Runtime/VariantTypes.h"

#include "Foundation/Bundle.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <algorithm>
#include <cmath>
#include <limits>

PLATFORM_DEFINE_CLASS(QORUnitOfInformationFormatter, [](platform::Class &) {})

namespace {

// The translation of a key in the main bundle's string table
// "QORUnitOfInformationFormatter"; fallback, or the key itself when no
// fallback is given, where there is none.
QString localized(const char *key, const char *fallback = nullptr)
{
    return platform::Bundle::mainBundle()->localizedStringForKey(
        QString::fromUtf8(key), fallback ? QString::fromUtf8(fallback) : QString(),
        QStringLiteral("QORUnitOfInformationFormatter"));
}

// Fills a format with two "%@" placeholders (or "%1$@" and "%2$@", for
// translations that swap them).
QString fillFormat(QString format, const QString &first, const QString &second)
{
    const QString positional[] = {QStringLiteral("%1$@"), QStringLiteral("%2$@")};
    const QString *arguments[] = {&first, &second};
    // One positional placeholder is enough to take this branch, and a plain "%@" then stays as
    // text. "%2$@ %1$@" with "12.5" and "MB" gives "MB 12.5".
    if (format.contains(positional[0]) || format.contains(positional[1])) {
        QString result;
        for (qsizetype i = 0; i < format.size();) {
            if (format.mid(i, 4) == positional[0] || format.mid(i, 4) == positional[1]) {
                result += *arguments[format.at(i + 1) == u'1' ? 0 : 1];
                i += 4;
            } else {
                result += format.at(i++);
            }
        }
        return result;
    }
    // The result is built apart from the format, so a "%@" inside an inserted argument is not
    // filled in turn. A third "%@" in the format is copied as it stands.
    QString result;
    int next = 0;
    for (qsizetype i = 0; i < format.size();) {
        if (next < 2 && format.mid(i, 2) == QLatin1StringView("%@")) {
            result += *arguments[next++];
            i += 2;
        } else {
            result += format.at(i++);
        }
    }
    return result;
}

// These four tables are indexed by prefix, 0 to 5, and must keep the order of
// scaleFactorForPrefix. The names are also the lookup keys for translations.
const char *const bytesIEC[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
const char *const bytesDecimal[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
const char *const bitsIEC[] = {"Kibit", "Mibit", "Gibit", "Tibit", "Pibit", "Eibit"};
const char *const bitsDecimal[] = {"kbit", "Mbit", "Gbit", "Tbit", "Pbit", "Ebit"};

bool isNumber(const QVariant &value)
{
    return platform::isNumberVariant(value) || value.metaType().id() == QMetaType::Bool;
}

// The integer part of a number, kept as a double so that large counts do not
// wrap when they are multiplied.
double integerPart(const QVariant &number)
{
    // Unsigned values above 9223372036854775807 do not fit the signed read at the end, so they are
    // converted on their own.
    if (number.metaType().id() == QMetaType::ULongLong)
        return double(number.toULongLong());
    // Cut toward zero, 2.9 to 2 and -2.9 to -2; QVariant's own conversion to an integer would
    // round.
    if (number.metaType().id() == QMetaType::Double || number.metaType().id() == QMetaType::Float)
        return std::trunc(number.toDouble());
    return double(number.toLongLong());
}

} // namespace

namespace {

// Writing and reading share these keys. Renaming one cuts existing archives off from that setting.
const QString displaysInTermsOfBytesKey = QStringLiteral("displaysInTermsOfBytes");
const QString calculationKey = QStringLiteral("usesIECBinaryPrefixesForCalculation");
const QString displayKey = QStringLiteral("usesIECBinaryPrefixesForDisplay");
const QString numberFormatterKey = QStringLiteral("numberFormatter");
const QString roundingIncrementKey = QStringLiteral("roundingIncrement");
const QString maximumFractionDigitsKey = QStringLiteral("maximumFractionDigits");
const QString groupingKey = QStringLiteral("usesGroupingSeparator");
const QString localeKey = QStringLiteral("locale"); // absent: the current locale

} // namespace

void QORUnitOfInformationFormatter::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeBool(m_displaysInTermsOfBytes, displaysInTermsOfBytesKey);
    coder.encodeBool(m_iecForCalculation, calculationKey);
    coder.encodeBool(m_iecForDisplay, displayKey);
    QVariantMap numbers{{roundingIncrementKey, m_numberFormatter.roundingIncrement},
                        {maximumFractionDigitsKey, m_numberFormatter.maximumFractionDigits},
                        {groupingKey, m_numberFormatter.usesGroupingSeparator}};
    if (m_numberFormatter.locale)
        numbers.insert(localeKey, m_numberFormatter.locale->name());
    coder.encodeDictionary(numbers, numberFormatterKey);
}

bool QORUnitOfInformationFormatter::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_displaysInTermsOfBytes = coder.decodeBool(displaysInTermsOfBytesKey);
    m_iecForCalculation = coder.decodeBool(calculationKey);
    m_iecForDisplay = coder.decodeBool(displayKey);
    const QVariantMap numbers = coder.decodeDictionary(numberFormatterKey);
    // Starting from a fresh formatter lets an entry missing in the archive take its default
    // instead of keeping what this object held before.
    NumberFormatter formatter;
    if (const QVariant increment = numbers.value(roundingIncrementKey); increment.isValid())
        formatter.roundingIncrement = increment.toDouble();
    // Bounds whatever the archive holds: 50 becomes 20 and -1 becomes 0.
    if (const QVariant digits = numbers.value(maximumFractionDigitsKey); digits.isValid())
        formatter.maximumFractionDigits = std::clamp(digits.toInt(), 0, 20);
    if (const QVariant grouping = numbers.value(groupingKey); grouping.isValid())
        formatter.usesGroupingSeparator = grouping.toBool();
    if (const QVariant locale = numbers.value(localeKey); locale.isValid())
        formatter.locale = QLocale(locale.toString());
    m_numberFormatter = formatter;
    // The members have been overwritten by now, so after false the object does not have its former
    // settings.
    return !coder.hasFailed();
}

QString QORUnitOfInformationFormatter::NumberFormatter::stringFromNumber(double value) const
{
    if (roundingIncrement > 0 && std::isfinite(value)) {
        // Rounds to the nearest whole number of steps: with an increment of 0.25, 1.3 is 5.2
        // steps, so 5, and becomes 1.25.
        const double steps = std::nearbyint(value / roundingIncrement);
        value = steps * roundingIncrement;
        if (value == 0)
            value = 0; // no "-0"
    }
    QLocale loc = locale.value_or(QLocale());
    loc.setNumberOptions(usesGroupingSeparator ? QLocale::DefaultNumberOptions
                                               : QLocale::OmitGroupSeparator);
    if (!std::isfinite(value))
        return loc.toString(value);
    QString text = loc.toString(value, 'f', std::max(0, maximumFractionDigits));
    const QString point = loc.decimalPoint();
    // Zeros may go only after a decimal point, or "100" would shrink to "1". They go before the
    // point does: "3.000" becomes "3." and then "3", while "12.500" ends as "12.5".
    if (text.contains(point)) {
        while (text.endsWith(loc.zeroDigit()))
            text.chop(loc.zeroDigit().size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

double QORUnitOfInformationFormatter::scaleFactorForPrefix(qint64 prefix) const
{
    prefix = std::clamp<qint64>(prefix, 0, 5);
    return std::pow(m_iecForCalculation ? 1024.0 : 1000.0, double(prefix + 1));
}

qint64 QORUnitOfInformationFormatter::prefixForInteger(quint64 count) const
{
    // The test runs from the largest factor down, so the first hit is the largest prefix. With
    // 1024-based factors 1048577 gives 1, but 1048576 gives 0. Zero also comes back for counts
    // below the first factor, which is why stringFromNumberOfBits checks for those first.
    for (qint64 prefix = 5; prefix >= 1; --prefix)
        if (double(count) > scaleFactorForPrefix(prefix))
            return prefix;
    return 0;
}

QString QORUnitOfInformationFormatter::format(const QString &number, const QString &unitWord) const
{
    return fillFormat(localized("Unit of Information Format String", "%@ %@"), number, unitWord);
}

QString QORUnitOfInformationFormatter::stringFromNumberOfBits(double bits) const
{
    // Fractions of a byte survive: 12 bits become 1.5 bytes.
    double value = m_displaysInTermsOfBytes ? bits * 0.125 : bits;
    QString unitWord;
    // Exactly 1024 is not below the factor and becomes "1 KB". Negative values are below it
    // whatever their size, so they are written unscaled.
    if (value < scaleFactorForPrefix(0)) {
        unitWord = localized(m_displaysInTermsOfBytes ? "bytes" : "bits");
    } else {
        const double whole = std::trunc(value);
        // Converting a double of 2^64 or more to quint64 is undefined, hence the cap. The literal
        // itself rounds to 2^64 as a double, so the comparison catches just those values.
        const quint64 count =
            whole >= 18446744073709551615.0 ? std::numeric_limits<quint64>::max() : quint64(whole);
        const qint64 prefix = prefixForInteger(count);
        const char *const *names = m_displaysInTermsOfBytes
                                       ? (m_iecForDisplay ? bytesIEC : bytesDecimal)
                                       : (m_iecForDisplay ? bitsIEC : bitsDecimal);
        unitWord = localized(names[prefix]);
        // The prefix came from the whole part, but the division keeps the fraction: 13107200 bytes
        // exceed 1048576, get prefix 1 and become 12.5.
        value /= scaleFactorForPrefix(prefix);
    }
    return format(m_numberFormatter.stringFromNumber(value), unitWord);
}

QString QORUnitOfInformationFormatter::stringForObjectValue(const QVariant &object) const
{
    if (!isNumber(object))
        return QString();
    return stringFromNumberOfBits(object.toDouble());
}

QString QORUnitOfInformationFormatter::stringFromNumber(const QVariant &number, qint64 unit) const
{
    // Indexed by Unit, whose values run from 0 to 4 in this order; the range check must stay ahead
    // of the lookup. Three Word16 make 48 bits, shown as "6 bytes".
    static const int bitsPerUnit[] = {1, 4, 8, 16, 32};
    if (unit < Bit || unit > Word32)
        return QString();
    return stringFromNumberOfBits(integerPart(number) * bitsPerUnit[unit]);
}

QString QORUnitOfInformationFormatter::stringFromNumber(const QVariant &number, qint64 unit,
                                                        qint64 prefix) const
{
    // The fraction is dropped before the multiplication as well as after: 3.9 with prefix 1 counts
    // as 3 * 1048576 = 3145728 units.
    return stringFromNumber(
        QVariant(std::trunc(integerPart(number) * scaleFactorForPrefix(prefix))), unit);
}

QString QORUnitOfInformationFormatter::nativeStringFromNumber(const QVariant &number) const
{
    const QLocale locale;
    const bool integral =
        number.metaType().id() != QMetaType::Double && number.metaType().id() != QMetaType::Float;
    QString text;
    if (number.metaType().id() == QMetaType::ULongLong)
        text = QString::number(number.toULongLong());
    else if (integral)
        text = QString::number(number.toLongLong());
    else
        text = locale.toString(number.toDouble(), 'g', 16);
    // QString::number writes a plain "-", whereas the locale's toString has already used the
    // locale's own sign, so only the integer texts need the exchange.
    if (integral)
        text.replace(u'-', locale.negativeSign());
    return format(text, localized(m_displaysInTermsOfBytes ? "bytes" : "bits"));
}
