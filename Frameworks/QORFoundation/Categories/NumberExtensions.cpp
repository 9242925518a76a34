/*
 * Turns an unsigned number into list numbering text: QORBinToStr() filters the type and zero, then
 * hands over to the letter or Roman conversion.
 */
#include "Categories/NumberExtensions.h"

namespace {

const QString zeroPlaceholder = QStringLiteral("NUL");

// Bijective base 26 has no zero digit, so one is subtracted before each division. For 28 and 'A':
// 27 % 26 is 1, giving B, then 27 / 26 leaves 1, which gives A, so the text is "AB". Zero would
// give an empty text.
QString letters(quint64 value, char16_t first)
{
    QString text;
    while (value != 0) {
        --value;
        text.prepend(QChar(char16_t(first + value % 26)));
        value /= 26;
    }
    return text;
}

// One decimal place written with the letters for one, five and ten.
void appendRomanDigit(QString &text, unsigned digit, QChar one, QChar five, QChar ten)
{
    if (digit == 9) {
        text += one;
        text += ten;
    } else if (digit == 4) {
        text += one;
        text += five;
    } else {
        // Handles 0 to 3 and 5 to 8: 8 becomes the five letter and three ones, and 0 adds nothing.
        if (digit >= 5) {
            text += five;
            digit -= 5;
        }
        text += QString(qsizetype(digit), one);
    }
}

QString roman(quint64 value, bool upperCase)
{
    if (value >= 5000)
        return zeroPlaceholder;
    // 1994 is built as M, CM, XC and IV.
    QString text = QString(qsizetype(value % 10000 / 1000), QChar(u'M'));
    appendRomanDigit(text, unsigned(value % 1000 / 100), u'C', u'D', u'M');
    appendRomanDigit(text, unsigned(value % 100 / 10), u'X', u'L', u'C');
    appendRomanDigit(text, unsigned(value % 10), u'I', u'V', u'X');
    return upperCase ? text : text.toLower();
}

} // namespace

QString QORBinToStr(quint64 value, qint64 type)
{
    if (type < QORNumberingDecimal || type > QORNumberingLowerCaseRoman)
        return QString();
    if (type == QORNumberingDecimal)
        return QString::number(value);
    if (value == 0)
        return zeroPlaceholder;
    switch (type) {
    case QORNumberingUpperCaseLetters:
        return letters(value, u'A');
    case QORNumberingLowerCaseLetters:
        return letters(value, u'a');
    case QORNumberingUpperCaseRoman:
        return roman(value, true);
    default:
        return roman(value, false);
    }
}

namespace QORFoundation {

QString numberToStringWithType(const QVariant &number, qint64 type)
{
    // A variant that cannot be converted counts as 0.
    return QORBinToStr(number.toULongLong(), type);
}

} // namespace QORFoundation
