/*
 * Checks how numbers are turned into decimal, letter and Roman text. A table fixes the borders and
 * the odd cases, and a second test converts long ranges and reads the text back with two small
 * parsers written here, so the result is not compared with the converter's own logic.
 */
#include "Categories/NumberExtensions.h"

#include "../Printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct WordCase
{
    quint64 value;
    // Selects the form: 0 decimal, 1 and 2 letters in upper and lower case, 3 and 4 Roman in upper
    // and lower case. The table expects null text for 5 and -1.
    qint64 type;
    const char *expected; // nullptr: no text
};

class NumbersAsWords : public testing::TestWithParam<WordCase>
{
};

TEST_P(NumbersAsWords, GivesTheText)
{
    const WordCase c = GetParam();
    const QString text = QORBinToStr(c.value, c.type);
    // A missing expectation asks for a null string, which is stricter than an empty one.
    if (c.expected)
        EXPECT_EQ(text, QString::fromLatin1(c.expected));
    else
        EXPECT_TRUE(text.isNull()) << text.toStdString();
}

// Letters have no zero, so Z is 26, AA is 27, ZZ is 26 * 26 + 26 = 702 and AAA is 703. Roman text
// covers 1 to 4999, with 4000 written as MMMM; 0 and 5000 give "NUL", which stays in upper case
// even for the lower-case type 4.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumbersAsWords,
    testing::Values(WordCase{0, 0, "0"}, WordCase{7, 0, "7"},
                    // Above the signed range: still the unsigned value, not a negative one.
                    WordCase{std::numeric_limits<quint64>::max(), 0, "18446744073709551615"},
                    WordCase{0, 1, "NUL"}, WordCase{0, 3, "NUL"}, WordCase{0, 4, "NUL"},
                    WordCase{5000, 3, "NUL"}, WordCase{4999, 3, "MMMMCMXCIX"},
                    WordCase{4000, 3, "MMMM"}, WordCase{4, 3, "IV"}, WordCase{9, 3, "IX"},
                    WordCase{40, 3, "XL"}, WordCase{49, 3, "XLIX"}, WordCase{90, 3, "XC"},
                    WordCase{400, 3, "CD"}, WordCase{900, 3, "CM"}, WordCase{1999, 3, "MCMXCIX"},
                    WordCase{3999, 3, "MMMCMXCIX"}, WordCase{14, 4, "xiv"}, WordCase{1, 1, "A"},
                    WordCase{26, 1, "Z"}, WordCase{27, 1, "AA"}, WordCase{52, 1, "AZ"},
                    WordCase{53, 1, "BA"}, WordCase{702, 1, "ZZ"}, WordCase{703, 1, "AAA"},
                    WordCase{28, 2, "ab"}, WordCase{5, 5, nullptr}, WordCase{5, -1, nullptr}));

// Independent readers of the two non-decimal forms.
quint64 readRoman(const QString &text)
{
    auto valueOf = [](QChar c) -> quint64 {
        switch (c.toUpper().unicode()) {
        case 'I':
            return 1;
        case 'V':
            return 5;
        case 'X':
            return 10;
        case 'L':
            return 50;
        case 'C':
            return 100;
        case 'D':
            return 500;
        case 'M':
            return 1000;
        default:
            return 0;
        }
    };
    quint64 total = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint64 v = valueOf(text[i]);
        // A smaller numeral before a larger one is subtracted: XIV is 10 - 1 + 5 = 14. In IV the
        // unsigned total wraps below zero for a moment and the next addition brings it back to 4.
        if (i + 1 < text.size() && valueOf(text[i + 1]) > v)
            total -= v;
        else
            total += v;
    }
    return total;
}

// Reads the letters as digits from 1 to 26 in base 26, so "AZ" is 1 * 26 + 26 = 52.
quint64 readLetters(const QString &text)
{
    quint64 total = 0;
    for (QChar c : text)
        total = total * 26 + (c.toUpper().unicode() - 'A' + 1);
    return total;
}

TEST(NumbersAsWords, EveryRomanNumeralAndLetterTextReadsBack)
{
    // Covers all numbers that have a Roman form. Reading back alone would accept IIII for 4, so
    // runs of four are ruled out separately; M is left out of that check because MMMM is valid
    // here.
    for (quint64 n = 1; n < 5000; ++n) {
        const QString upper = QORBinToStr(n, 3);
        ASSERT_EQ(readRoman(upper), n) << upper.toStdString();
        ASSERT_FALSE(upper.contains("IIII") || upper.contains("XXXX") || upper.contains("CCCC"))
            << upper.toStdString();
        ASSERT_EQ(QORBinToStr(n, 4), upper.toLower());
    }
    // Three letters end at 18,278, so this range also reaches texts of four letters.
    for (quint64 n = 1; n < 20000; ++n) {
        const QString upper = QORBinToStr(n, 1);
        ASSERT_EQ(readLetters(upper), n) << upper.toStdString();
        ASSERT_EQ(QORBinToStr(n, 2), upper.toLower());
    }
    // The QVariant entry point has to give the same Roman form: 2024 is MM, XX and IV.
    EXPECT_EQ(QORFoundation::numberToStringWithType(QVariant(2024), 3), "MMXXIV");
}

} // namespace
