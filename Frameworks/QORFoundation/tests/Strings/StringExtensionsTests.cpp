/*
 * Pins down the string helpers: unique names, hexadecimal parsing, title case, splitting and
 * trimming, searching, word ranges and normalizing. Most tests walk a table of inputs and expected
 * results and add the input to the failure message, so a broken row can be told from its
 * neighbours. Ranges are a location and a length in UTF-16 units, and a failed search is compared
 * with the shared notFound range. The tests share no changing state and can run in any order.
 */
#include "Categories/CharacterSetExtensions.h"
#include "Categories/StringExtensions.h"

#include "Runtime/Exception.h"

#include "../Printers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using platform::Range;
using namespace QORFoundation;

namespace {

const Range notFound(Range::NotFound, 0);

TEST(StringExtensions, UniqueNamesCountUpTheTrailingNumber)
{
    // A base that is free comes back unchanged, and the comparison is case-sensitive, so "frame"
    // is free beside "Frame". Otherwise the trailing number is raised until the name is free:
    // "Frame2" with "Frame2" and "Frame4" taken stops at "Frame3", the first gap. A base of digits
    // only keeps one unit as its name, so "7" becomes "7" plus 1, not 8.
    const struct
    {
        QString base;
        QStringList taken;
        QString expected;
    } cases[] = {
        {"Frame", {"Frame", "Frame1"}, "Frame2"},
        {"Frame9", {"Frame9"}, "Frame10"},
        {"Frame", {"Other"}, "Frame"},
        {"Frame2", {"Frame2", "Frame4"}, "Frame3"},
        {"Layer 1", {"Layer 1"}, "Layer 2"},
        {"7", {"7"}, "71"}, // one unit always stays as the name
        {"frame", {"Frame"}, "frame"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(uniqueStringWithString(c.base, c.taken), c.expected) << c.base.toStdString();
}

TEST(StringExtensions, HexadecimalText)
{
    // Spaces are skipped, also between digits, and reading ends at the first unit that is no
    // digit: "ff;gg" gives 255. Only a lower-case "0x" counts as a prefix, so "0X1F" ends at the X
    // with the value 0. With 39 spaces the F is the 40th unit and is still read; with 40 it is
    // not.
    const std::pair<QString, quint64> cases[] = {
        {"  0x1F", 31},
        {"1 f", 31},
        {"ff;gg", 255},
        {"xyz", 0},
        {"0X1F", 0},
        {"123456789", 0x23456789}, // kept to 32 bits
        {"", 0},
        {"0x", 0},
        {QString(39, u' ') + "F", 15},
        {QString(40, u' ') + "F", 0}, // only the first 40 units are read
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(hexValue(text), value) << text.toStdString();
    // The wide variant keeps the digit that hexValue drops from the same text.
    EXPECT_EQ(maxHexValue("123456789"), 0x123456789u);
    EXPECT_EQ(maxHexValue("0xFFFFFFFFFFFFFFFF"), std::numeric_limits<quint64>::max());
    EXPECT_EQ(maxHexValue("zz"), 0u);
}

TEST(StringExtensions, TitleCase)
{
    // Small words such as "of" and "the" stay in lower case except at the start, where "AN END"
    // gives "An". Runs of white space, tabs included, shrink to one space, and those at the ends
    // disappear.
    const std::pair<QString, QString> cases[] = {
        {"the lord of the rings", "The Lord of the Rings"},
        {"  war   and peace ", "War and Peace"},
        {"a TALE of\ttwo cities", "A Tale of Two Cities"},
        {"AN END", "An End"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(titlecaseString(in), out) << in.toStdString();
}

TEST(StringExtensions, SplittingAndTrimming)
{
    const CharacterSet comma = CharacterSet::fromString(",");
    // Empty pieces are dropped before trimming, not after. The nothing between the first two
    // commas goes, while the two spaces further on are a piece of their own and remain as an empty
    // string once trimmed.
    EXPECT_EQ(componentsSeparatedByCharactersInSet("a,, b ,  ,c", comma, true),
              (QStringList{"a", "b", "", "c"}));
    EXPECT_EQ(componentsSeparatedByCharactersInSet("a,, b ,  ,c", comma, false),
              (QStringList{"a", " b ", "  ", "c"}));
    EXPECT_TRUE(componentsSeparatedByCharactersInSet(",,", comma, true).isEmpty());
    EXPECT_TRUE(componentsSeparatedByCharactersInSet("", comma, true).isEmpty());

    // A line break is not white space for this function. The trailing one therefore stops the
    // trimming, and the space in front of it stays as well.
    EXPECT_EQ(stringByRemovingSurroundingWhitespace("\t a \n"), "a \n");
    // Line breaks at the ends go too.
    EXPECT_EQ(stringByRemovingSurroundingWhitespaceAndNewlines("\n a\u2028 \r\n"), "a");
    // The no-break space counts as white space, but the newline again does not.
    EXPECT_EQ(stringByRemovingWhitespace(" a\tb\u00A0c\n"), "abc\n");
    EXPECT_EQ(stringByRemovingString("a--b--", "--"), "ab");
    // An empty search string must leave the text as it is.
    EXPECT_EQ(stringByRemovingString("abc", ""), "abc");
    EXPECT_EQ(stringByRemovingPrefix("file.txt", "file"), ".txt");
    EXPECT_EQ(stringByRemovingPrefix("file.txt", "File"), "file.txt");
    EXPECT_EQ(stringByRemovingSuffix("file.txt", ".txt"), "file");
    EXPECT_EQ(stringByAppendingEllipsis("More"), QString("More") + QChar(0x2026));
}

TEST(StringExtensions, ReplacingAndRemovingUnits)
{
    const CharacterSet dash = CharacterSet::fromString("-");
    // The replacement holds a unit of the set: only the original units count.
    EXPECT_EQ(stringByReplacingCharactersInSet("a-b-", dash, "--"), "a--b--");
    EXPECT_EQ(stringByReplacingCharactersInSet("ab", dash, "x"), "ab");
    QString text = "x-y-z";
    removeCharactersInCharacterSet(text, dash);
    EXPECT_EQ(text, "xyz");
    EXPECT_EQ(stringByRemovingCharactersInSet("--a-b", dash), "ab");
    // Anchored removal takes only the run at the start, so the dash between a and b survives.
    EXPECT_EQ(stringByRemovingCharactersInSet("--a-b", dash, QORAnchoredSearch), "a-b");
    EXPECT_EQ(stringByRemovingCharacter("a.b.c", u'.'), "abc");
}

TEST(StringExtensions, CaseInsensitivePrefix)
{
    // An empty prefix matches, a null one does not, so callers must keep the two apart.
    EXPECT_TRUE(hasCaseInsensitivePrefix("Hello", ""));
    EXPECT_FALSE(hasCaseInsensitivePrefix("Hello", QString()));
    EXPECT_TRUE(hasCaseInsensitivePrefix("Hello", "hEL"));
    EXPECT_FALSE(hasCaseInsensitivePrefix("He", "Hello"));
    EXPECT_FALSE(hasCaseInsensitivePrefix("Hello", "hi"));
}

TEST(StringExtensions, FindOutsideTheSelection)
{
    // A forward search begins after the selection and a backward search ends before it. Wrapping
    // goes on from the other end: in "ab ab ab" with the last "ab" selected, the next match is at
    // 0. The selected text itself is not a result, even with wrapping, as the first row shows.
    const struct
    {
        QString text;
        Range selection;
        unsigned options;
        bool wrap;
        Range expected;
    } cases[] = {
        {"find me", {5, 2}, 0, true, notFound}, // only the selection itself matches
        {"ab ab ab", {3, 2}, 0, false, {6, 2}},
        {"ab ab ab", {3, 2}, QORBackwardsSearch, false, {0, 2}},
        {"ab ab ab", {6, 2}, 0, false, notFound},
        {"ab ab ab", {6, 2}, 0, true, {0, 2}},
        {"ab ab ab", {0, 2}, QORBackwardsSearch, true, {6, 2}},
        {"AB ab", {0, 0}, QORCaseInsensitiveSearch, false, {0, 2}},
    };
    for (const auto &c : cases) {
        const QString target = c.text == "find me" ? "me" : "ab";
        EXPECT_EQ(findStringSelectedRange(c.text, target, c.selection, c.options, c.wrap),
                  c.expected)
            << c.text.toStdString() << " " << c.selection.toString().toStdString();
    }
}

TEST(StringExtensions, FindByWords)
{
    // "main in" holds "in" twice, at 2 inside a word and at 5 as a word. Plain comparison takes
    // the first, whole-word comparison the second. The word-start and word-end options return the
    // range of the entire word, so the match at 2 gives {0, 4}. The bare numbers 4 and 9 show what
    // other option values do: 4 acts as plain, 9 as word end.
    const struct
    {
        QString text;
        QString target;
        qint64 option;
        Range expected;
    } cases[] = {
        {"main in", "in", QORWordCompareWholeWord, {5, 2}},
        {"main in", "in", QORWordComparePlain, {2, 2}},
        {"main in", "in", 4, {2, 2}},
        {"main in", "in", QORWordCompareWordEnd, {0, 4}}, // the word, not the match
        {"remain inside", "in", QORWordCompareWordStart, {7, 6}},
        {"main in", "in", 9, {0, 4}},
        {"main", "in", QORWordCompareWholeWord, notFound},
    };
    // The rows search the whole text. The check after the loop uses units 1 to 8 of "in main in",
    // which cut off both outer words, at 0 and at 8, and leave only the "in" inside "main".
    for (const auto &c : cases)
        EXPECT_EQ(findStringSearchRange(c.text, c.target, Range(0, c.text.size()), 0, c.option),
                  c.expected)
            << c.text.toStdString() << " option " << c.option;
    // The search range bounds the search.
    EXPECT_EQ(findStringSearchRange("in main in", "in", Range(1, 8), 0, QORWordCompareWholeWord),
              notFound);
}

TEST(StringExtensions, WordsAndRuns)
{
    // The units are: "hello" 0 to 4, comma and space 5 and 6, the second word 7 to 12 with its
    // combining mark at 9, a space at 13, and "42" at 14 and 15.
    const QString text = "hello, wo\u0301rld 42";
    EXPECT_EQ(rangeOfWordContainingCharacter(text, 2), Range(0, 5));
    EXPECT_EQ(rangeOfWordContainingCharacter(text, 5), Range(5, 2)); // the boundary run
    EXPECT_EQ(rangeOfWordContainingCharacter(text, 9), Range(7, 6)); // the mark is part of the word
    EXPECT_EQ(rangeOfWordContainingCharacter(text, 15), Range(14, 2));
    // Units 3 to 8 touch both words, so the result grows to the start of the first and the end of
    // the second, 0 to 12. An empty range touches no word and gives an empty result.
    EXPECT_EQ(rangeOfWordsIntersectingRange(text, Range(3, 6)), Range(0, 13));
    EXPECT_EQ(rangeOfWordsIntersectingRange(text, Range(3, 0)), Range(0, 0));
    // The text has 16 units, so index 16 is already out of range, as is a range of 20 units from
    // 10.
    EXPECT_THROW(rangeOfWordContainingCharacter(text, text.size()), platform::Exception);
    EXPECT_THROW(rangeOfWordsIntersectingRange(text, Range(10, 20)), platform::Exception);

    const CharacterSet slash = CharacterSet::fromString("/");
    EXPECT_EQ(rangeOfCharactersAtIndex("a/bcd/e", 3, slash), Range(2, 3));
    EXPECT_EQ(rangeWithoutCharactersFromSet("abc", slash, 1), Range(0, 3));
    // The index selects the run between separators: 3 lies in "bc", which starts at 2. An index
    // equal to the length is accepted here and gives the last run, as the final check shows.
    EXPECT_EQ(rangeWithoutCharactersFromSet("a/bc", slash, 3), Range(2, 2));
    EXPECT_EQ(rangeWithoutCharactersFromSet("ab/c", slash, 0), Range(0, 2));
    EXPECT_EQ(rangeWithoutCharactersFromSet("ab/c", slash, 4), Range(3, 1));
}

TEST(StringExtensions, TrimRanges)
{
    // Option 1 trims the start, 2 the end and 3 both. In "x \n ab\t y" the range 1 to 7 shrinks to
    // "ab" at 4, with three units of white space before it and two after. The last row shows that
    // prefix and postfix may reach past the given range: two spaces are asked about, but the full
    // run of four is reported.
    const struct
    {
        QString text;
        Range range;
        unsigned options;
        Range expected;
        Range prefix;
        Range postfix;
    } cases[] = {
        {" ab ", {0, 4}, 3, {1, 2}, {0, 1}, {3, 1}},
        {" ab ", {0, 4}, 1, {1, 3}, {0, 1}, {4, 0}},
        {" ab ", {0, 4}, 2, {0, 3}, {0, 0}, {3, 1}},
        {"x \n ab\t y", {1, 7}, 3, {4, 2}, {1, 3}, {6, 2}},
        {"ab", {0, 2}, 3, {0, 2}, {0, 0}, {2, 0}},
        // White space only: empty at the end, never a negative length.
        {"a   b", {1, 3}, 3, {4, 0}, {1, 3}, {1, 3}},
        {"    x", {0, 2}, 3, {2, 0}, {0, 4}, {0, 4}},
    };
    for (const auto &c : cases) {
        // Impossible start values reveal an output that was not written. Both must be set even
        // when the options leave that side untrimmed, then with length 0.
        Range prefix(-1, -1), postfix(-1, -1);
        EXPECT_EQ(trimRange(c.text, c.range, &prefix, &postfix, c.options), c.expected)
            << c.text.toStdString() << " options " << c.options;
        EXPECT_EQ(prefix, c.prefix) << c.text.toStdString();
        EXPECT_EQ(postfix, c.postfix) << c.text.toStdString();
    }
}

TEST(StringExtensions, NormalizedSubStringKeepsTheSelectionOnItsText)
{
    // The control character is at 2 and the attachment at 5; both are removed. The selection is
    // given in units of the full text and comes back in units of the result, so two things shift
    // it: the start of the substring and the units removed. Unit 3 loses one for the start at 1
    // and one for the control character, giving 1.
    const QString text = QString("ab\u0001cd") + QChar(0xFFFC) + "ef";
    Range selection(3, 4); // "cd", the attachment, "e"
    EXPECT_EQ(normalizedSubStringWithRange(text, Range(1, 7), &selection), "bcdef");
    EXPECT_EQ(selection, Range(1, 3)); // "cde"

    // A selection of removed units only becomes empty and stays where they were: "abcd" comes
    // before it, hence 4.
    Range onlyAttachment(5, 1);
    EXPECT_EQ(normalizedSubStringWithRange(text, Range(0, 8), &onlyAttachment), "abcdef");
    EXPECT_EQ(onlyAttachment, Range(4, 0));
}

TEST(StringExtensions, CharacterSetsAndConstants)
{
    const CharacterSet &boundaries = wordBoundariesCharacterSet();
    // 0xD83D is half of a surrogate pair, so characters outside the basic plane, such as emoji,
    // separate words. Accented letters, combining marks and Chinese characters do not.
    for (char16_t unit : {u' ', u',', u'\n', char16_t(0xD83D)})
        EXPECT_TRUE(boundaries.contains(unit)) << int(unit);
    for (char16_t unit : {u'a', u'5', char16_t(0xE9), char16_t(0x301), char16_t(0x4E2D)})
        EXPECT_FALSE(boundaries.contains(unit)) << int(unit);
    EXPECT_TRUE(controlAndAttachmentCharacterSet().contains(char16_t(0xFFFC)));
    EXPECT_TRUE(controlAndAttachmentCharacterSet().contains(char16_t(0x200B)) ||
                controlAndAttachmentCharacterSet().contains(char16_t(0x200E)));
    EXPECT_FALSE(controlAndAttachmentCharacterSet().contains(u'a'));

    EXPECT_EQ(emdashString(), QString(QChar(0x2014)));
    EXPECT_EQ(shiftKeyIndicatorString(), QString(QChar(0x21E7)));
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(UUIDString())
                    .hasMatch());
    // Two calls must differ, so the value may not be cached.
    EXPECT_NE(UUIDString(), UUIDString());
    int local = 0;
    EXPECT_EQ(stringForId(&local), QString::asprintf("%p", static_cast<void *>(&local)));
}

} // namespace
