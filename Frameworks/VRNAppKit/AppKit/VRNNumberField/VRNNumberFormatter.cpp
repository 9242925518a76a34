/*
 * Turns numbers into text and typed text back into numbers, with both directions built on the same
 * affixes and multiplier. Choosing a style fills in the prefix and suffixes. Writing multiplies
 * the value, formats it and puts the affixes around it, while reading strips them, parses and
 * divides. The limits apply to the model value, so they are checked after the division, and only
 * when reading. The unit type has to be set before the style, which turns it into suffix text at
 * that moment.
 */
#include "VRNNumberFormatter.h"

#include "Foundation/Bundle.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNNumberFormatter, [](platform::Class &) {})

namespace {

QString localizedSign(const char *key, const char *fallback)
{
    const auto bundle = platform::Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
    const QString defaultValue = QString::fromUtf8(fallback);
    return bundle ? bundle->localizedStringForKey(QString::fromLatin1(key), defaultValue,
                                                  QStringLiteral("VRNNumberValueFormatter"))
                  : defaultValue;
}

// Expects 0 to 999, as spellOut() hands it one group of three digits; 342 becomes "three hundred
// forty-two".
QString wordsBelowThousand(int n)
{
    static const char *const ones[] = {"zero",    "one",     "two",       "three",    "four",
                                       "five",    "six",     "seven",     "eight",    "nine",
                                       "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                       "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char *const tens[] = {"",      "",      "twenty",  "thirty", "forty",
                                       "fifty", "sixty", "seventy", "eighty", "ninety"};
    QStringList parts;
    if (n >= 100) {
        parts << QString::fromLatin1(ones[n / 100]) + QStringLiteral(" hundred");
        n %= 100;
        // Ends here for round hundreds, which would otherwise read "one hundred zero".
        if (n == 0)
            return parts.join(QLatin1Char(' '));
    }
    if (n < 20)
        parts << QString::fromLatin1(ones[n]);
    else if (n % 10 == 0)
        parts << QString::fromLatin1(tens[n / 10]);
    else
        parts << QString::fromLatin1(tens[n / 10]) + QLatin1Char('-') +
                     QString::fromLatin1(ones[n % 10]);
    return parts.join(QLatin1Char(' '));
}

// The whole number in English words ("minus forty-two").
QString spellOut(double value)
{
    if (!std::isfinite(value))
        return QLocale().toString(value);
    const double rounded = std::round(value);
    // The scale names end at trillion, so 1e15 and above would run past the table; such values are
    // written in digits.
    if (std::fabs(rounded) >= 1e15)
        return QLocale().toString(value, 'g', 15);
    auto n = static_cast<long long>(std::fabs(rounded));
    // Zero would leave the loop below without a group and give empty text.
    if (n == 0)
        return QStringLiteral("zero");
    static const char *const scales[] = {"", " thousand", " million", " billion", " trillion"};
    QStringList groups;
    // Works from the lowest three digits up, prepending each group and passing over empty ones
    // while the scale still advances: 1000005 becomes "one million five".
    for (int scale = 0; n > 0; ++scale, n /= 1000)
        if (const int group = int(n % 1000))
            groups.prepend(wordsBelowThousand(group) + QString::fromLatin1(scales[scale]));
    const QString words = groups.join(QLatin1Char(' '));
    return rounded < 0 ? QStringLiteral("minus ") + words : words;
}

bool stripSuffix(QString &text, const QString &suffix)
{
    // Compares without the suffix's own spaces, so " dpi" is found in "300dpi" as well as in "300
    // dpi"; the trim below removes the space left behind.
    const QString trimmed = suffix.trimmed();
    if (trimmed.isEmpty() || !text.endsWith(trimmed, Qt::CaseInsensitive))
        return false;
    text.chop(trimmed.size());
    text = text.trimmed();
    return true;
}

} // namespace

// The 3 here takes precedence over the 0 in the member's declaration.
VRNNumberFormatter::VRNNumberFormatter() : m_maximumFractionDigits(3) {}
VRNNumberFormatter::~VRNNumberFormatter() = default;

QString VRNNumberFormatter::suffixForUnitType(qint64 unitType)
{
    return unitType < 0 ? QString() : VRNUnitShortcutName(VRNUnitType(unitType));
}

QString VRNNumberFormatter::degreeSign()
{
    static const QString sign = localizedSign("VRNNumberValueDegreeChar", "\u00B0");
    return sign;
}

QString VRNNumberFormatter::resolutionSign()
{
    static const QString sign = localizedSign("VRNNumberValueDPIChar", " dpi");
    return sign;
}

// A style of 0 to 7 replaces both suffixes, so custom ones must be set after it.
void VRNNumberFormatter::setNumberStyle(std::uint64_t style)
{
    m_style = style;
    if (style > ResolutionStyle)
        return;
    m_formatStyle = style;
    // A style brings its own affixes; the unit and sign suffixes follow.
    m_currencyPrefix.clear();
    m_styleSuffix.clear();
    m_positiveSuffix.clear();
    m_negativeSuffix.clear();
    switch (style) {
    case PlainUnitStyle:
    case DecimalUnitStyle: {
        const QString suffix = suffixForUnitType(m_unitType);
        if (!suffix.isNull()) {
            m_positiveSuffix = suffix;
            m_negativeSuffix = suffix;
        }
        break;
    }
    case CurrencyStyle:
        m_currencyPrefix = QLocale().currencySymbol();
        break;
    case PercentStyle:
        // Kept apart from the positive and negative suffixes, so replacing those leaves the
        // percent sign in place.
        m_styleSuffix = QLocale().percent();
        break;
    case DegreeStyle:
        m_positiveSuffix = degreeSign();
        m_negativeSuffix = degreeSign();
        break;
    case ResolutionStyle:
        m_positiveSuffix = resolutionSign();
        break;
    default:
        break;
    }
}

void VRNNumberFormatter::setMinimumFractionDigits(int digits)
{
    m_minimumFractionDigits = std::max(0, digits);
    // Raises the maximum when needed to keep it at or above the minimum: a minimum of 5 lifts a
    // maximum of 3 to 5.
    m_maximumFractionDigits = std::max(m_maximumFractionDigits, m_minimumFractionDigits);
}

void VRNNumberFormatter::setMaximumFractionDigits(int digits)
{
    m_maximumFractionDigits = std::max(0, digits);
    m_minimumFractionDigits = std::min(m_minimumFractionDigits, m_maximumFractionDigits);
}

double VRNNumberFormatter::effectiveMultiplier() const
{
    // A multiplier of 0 counts as none, since getValueForString() divides by the result.
    if (m_multiplier && *m_multiplier != 0)
        return *m_multiplier;
    return m_formatStyle == PercentStyle ? 100.0 : 1.0;
}

QString VRNNumberFormatter::numberText(double shown) const
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (m_formatStyle == ScientificStyle)
        return locale.toString(shown, 'E', m_maximumFractionDigits);
    if (m_formatStyle == SpellOutStyle)
        return spellOut(shown);
    QString text = locale.toString(shown, 'f', m_maximumFractionDigits);
    const QString point = locale.decimalPoint();
    const qsizetype dot = text.indexOf(point);
    if (dot >= 0) {
        qsizetype keep = text.size();
        const qsizetype minimumEnd = dot + point.size() + m_minimumFractionDigits;
        // Drops trailing zeros down to the minimum: with 0 to 3 digits, 1.5 is first "1.500" and
        // ends as "1.5", while "2.000" loses its decimal point as well.
        while (keep > minimumEnd && text[keep - 1] == locale.zeroDigit().at(0))
            --keep;
        if (keep == dot + point.size())
            keep = dot;
        text.truncate(keep);
    }
    // No "-0" for a value that rounds to zero.
    if (text == locale.negativeSign() + locale.toString(0))
        text = locale.toString(0);
    return text;
}

QString VRNNumberFormatter::stringForValue(double value) const
{
    const double shown = value * effectiveMultiplier();
    const QString text = m_currencyPrefix + numberText(shown) + m_styleSuffix;
    return text + (shown < 0 ? m_negativeSuffix : m_positiveSuffix);
}

bool VRNNumberFormatter::getValueForString(const QString &input, double *value,
                                           QString *error) const
{
    QString text = input.trimmed();
    if (text.isEmpty()) {
        if (value)
            *value = m_minimum.value_or(0.0);
        return true;
    }
    // At most one of the two is taken off, and before the style's sign, because stringForValue()
    // writes it last.
    stripSuffix(text, m_positiveSuffix) || stripSuffix(text, m_negativeSuffix);
    stripSuffix(text, m_styleSuffix);
    if (!m_currencyPrefix.isEmpty() && text.startsWith(m_currencyPrefix))
        text = text.mid(m_currencyPrefix.size()).trimmed();

    bool ok = false;
    // The user's locale is tried first and decides wherever it can read the text; the C locale
    // steps in only when that fails.
    double shown = QLocale().toDouble(text, &ok);
    if (!ok)
        shown = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(shown)) {
        if (error)
            *error = QStringLiteral("\u201C%1\u201D is not a number.").arg(input.trimmed());
        return false;
    }
    const double result = shown / effectiveMultiplier();
    // The limits are in model terms: in percent style "50%" has become 0.5 by now.
    if ((m_minimum && result < *m_minimum) || (m_maximum && result > *m_maximum)) {
        if (error)
            *error = m_minimum && result < *m_minimum
                         ? QStringLiteral("The value must be at least %1.")
                               .arg(stringForValue(*m_minimum))
                         : QStringLiteral("The value must be at most %1.")
                               .arg(stringForValue(*m_maximum));
        return false;
    }
    if (value)
        *value = result;
    return true;
}
