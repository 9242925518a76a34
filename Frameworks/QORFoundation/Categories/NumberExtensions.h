#pragma once

// Numbers as words: the text of a list, paragraph or chapter number.

#include <QString>
#include <QVariant>

// Numbering types.
enum QORNumberingType : qint64 {
    QORNumberingDecimal = 0,          // 1, 2, 3 ...
    QORNumberingUpperCaseLetters = 1, // A .. Z, AA .. AZ, BA ... (bijective base 26)
    QORNumberingLowerCaseLetters = 2, // a .. z, aa ...
    QORNumberingUpperCaseRoman = 3,   // I V X L C D M
    QORNumberingLowerCaseRoman = 4,   // i v x l c d m
};

// The text of value in the numbering type; a null QString for a type other
// than 0 to 4. The value 0 is "0" in decimal and "NUL" in the other types,
// which have no zero; Roman numerals stop below 5000 (more gives "NUL") and
// write the thousands as a run of M.
QString QORBinToStr(quint64 value, qint64 type);

namespace QORFoundation {

// QORBinToStr of the number's unsigned value.
QString numberToStringWithType(const QVariant &number, qint64 type);

} // namespace QORFoundation
