/*
 * Checks number, index and table of contents formatters and the generic text field, mostly by
 * comparing their output with exact strings. A number formatter joins numbers with a separator
 * between a front and an end text, and the index and table of contents formatters each hold one
 * for their page numbers. Objects that have to survive saving pass through one helper, which
 * archives them and decodes them against a fresh document. The generic formatters answer with
 * null, the concrete ones with text, even if it is empty.
 */
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLTableOfContents/KPLTableOfContentsDataEntry.h"
#include "DocumentModel/VRNNaturalNumberFormatter/VRNNaturalNumberFormatter.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "TextSystem/VRNGenericTextField/VRNGenericTextField.h"
#include "TextSystem/VRNSimpleIndexFormatter/VRNSimpleIndexFormatter.h"
#include "TextSystem/VRNSimpleTableOfContentsFormatter/VRNSimpleTableOfContentsFormatter.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

platform::ObjectPtr formatterRoundTrip(const platform::ObjectPtr &object)
{
    // Declared before the document, so it is destroyed after it. Both are gone when the decoded
    // object reaches the caller, which should therefore use only what the object holds itself.
    coretests::TestDomainScope scope;
    auto document = scope.makeDocument();
    VRNKeyedArchiver archiver;
    archiver.encodeDefaultRootObject(object);
    platform::Error error;
    auto decoded = VRNKeyedUnarchiver::unarchiveObjectWithData(archiver.encodedData(),
                                                               document->model(), &error);
    // An ASSERT can't be used in a function that returns a value, so a failure is recorded here
    // and callers test the result for null.
    EXPECT_TRUE(decoded) << error.localizedDescription().toStdString();
    return decoded;
}

} // namespace

TEST(NumberFormatters, NaturalNumbersWithFrontSeparatorAndEnd)
{
    struct Case
    {
        QString separator, front, end;
        QList<qint64> numbers;
        QString expected;
    };
    // The separator stands only between numbers: 1, 2, 3 with the end text "." give "1.2.3.",
    // where the last point is the end text. An empty list still gets front and end, hence "[]".
    const QList<Case> cases = {
        {".", "(", ")", {7}, "(7)"},         {".", "", "", {1, 2, 3}, "1.2.3"},
        {".", "", ".", {1, 2, 3}, "1.2.3."}, {", ", "", "", {3, 7, 12}, "3, 7, 12"},
        {".", "[", "]", {}, "[]"},
    };
    for (const Case &c : cases) {
        auto formatter = VRNNaturalNumberFormatter::naturalNumberFormatterWithSeparator(
            c.separator, c.front, c.end);
        EXPECT_EQ(formatter->stringForNumberArray(c.numbers), c.expected)
            << c.expected.toStdString();
    }
    auto parenthesised = VRNNaturalNumberFormatter::naturalNumberFormatterWithSeparator(
        QStringLiteral("."), QStringLiteral("("), QStringLiteral(")"));
    EXPECT_EQ(parenthesised->stringForNumber(7), QStringLiteral("(7)"));
    EXPECT_EQ(VRNNaturalNumberFormatter::naturalNumberFormatter()->stringForNumberArray({1, 2, 3}),
              QStringLiteral("1.2.3"));

    auto generic = platform::create<VRNGenericNumberFormatter>();
    // Null, not merely empty: the generic class has no format of its own.
    EXPECT_TRUE(generic->stringForNumber(7).isNull());
    EXPECT_TRUE(generic->stringForNumberArray({1, 2}).isNull());
}

TEST(NumberFormatters, NullStringsAreRefusedAndKeepTheOldValue)
{
    auto formatter = VRNNaturalNumberFormatter::naturalNumberFormatterWithSeparator(
        QStringLiteral("-"), QStringLiteral("<"), QStringLiteral(">"));
    // Null and empty strings differ here: a null QString throws and changes nothing, so the output
    // stays "<1-2>", while the empty end text set further down is accepted and turns "<4>" into
    // "<4".
    EXPECT_THROW(formatter->setEndText(QString()), platform::Exception);
    EXPECT_THROW(formatter->setFrontText(QString()), platform::Exception);
    EXPECT_THROW(formatter->setSeparator(QString()), platform::Exception);
    EXPECT_EQ(formatter->stringForNumberArray({1, 2}), QStringLiteral("<1-2>"));
    formatter->setEndText(QStringLiteral(""));
    EXPECT_EQ(formatter->stringForNumber(4), QStringLiteral("<4"));
}

TEST(NumberFormatters, DecodedAndCopiedFormattersKeepTheirStrings)
{
    // A slash differs from the default point, so a separator lost in the archive would show as
    // "2.4".
    auto formatter = VRNNaturalNumberFormatter::naturalNumberFormatterWithSeparator(
        QStringLiteral("/"), QStringLiteral(""), QStringLiteral(""));
    auto decoded =
        std::dynamic_pointer_cast<VRNNaturalNumberFormatter>(formatterRoundTrip(formatter));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->stringForNumberArray({2, 4}), QStringLiteral("2/4"));

    auto copy = formatter->copyFormatter();
    // Tests for the exact class, so a copy made as the generic base class would fail.
    EXPECT_TRUE(copy->isMemberOf(VRNNaturalNumberFormatter::staticClass()));
    EXPECT_TRUE(copy->isEqualTo(*formatter));

    auto index = platform::create<VRNSimpleIndexFormatter>();
    EXPECT_EQ(index->numberFormatter()->stringForNumberArray({3, 7, 12}),
              QStringLiteral("3, 7, 12"));
    auto decodedIndex =
        std::dynamic_pointer_cast<VRNSimpleIndexFormatter>(formatterRoundTrip(index));
    ASSERT_TRUE(decodedIndex);
    EXPECT_EQ(decodedIndex->numberFormatter()->stringForNumberArray({3, 7}),
              QStringLiteral("3, 7"));
    // No entries give a storage of length 0, which callers can tell from the null of the generic
    // formatter.
    auto indexText = index->textStorageForIndexEntrys({});
    ASSERT_TRUE(indexText);
    EXPECT_EQ(indexText->length(), 0);
    EXPECT_FALSE(platform::create<VRNGenericIndexFormatter>()->textStorageForIndexEntrys({}));
}

TEST(TableOfContentsFormatter, WritesOneLinePerEntry)
{
    auto formatter = platform::create<VRNSimpleTableOfContentsFormatter>();
    // The 2 given with the second entry leaves no trace in the text; each line is the content, a
    // space, the number and a line break.
    auto text = formatter->textStorageForTableOfContentsEntrys(
        {KPLTableOfContentsDataEntry::entryWithContent(QStringLiteral("Intro"), 1),
         KPLTableOfContentsDataEntry::entryWithContent(QStringLiteral("Methods"), 12, 2)});
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("Intro 1\nMethods 12\n"));
    EXPECT_TRUE(text->attributesAtIndex(0, nullptr).isEmpty());
    EXPECT_EQ(formatter->textStorageForTableOfContentsEntrys({})->length(), 0);
    EXPECT_FALSE(
        platform::create<VRNGenericTableOfContentsFormatter>()->textStorageForTableOfContentsEntrys(
            {}));
}

TEST(TableOfContentsFormatter, ACopyOwnsItsNumberFormatter)
{
    auto original = platform::create<VRNSimpleTableOfContentsFormatter>();
    auto copy =
        std::static_pointer_cast<VRNSimpleTableOfContentsFormatter>(original->copyFormatter());
    // Changes the copy alone. If both shared one number formatter, the original would answer "p.
    // 5" as well.
    copy->numberFormatter()->setFrontText(QStringLiteral("p. "));
    EXPECT_EQ(original->numberFormatter()->stringForNumber(5), QStringLiteral("5"));
    EXPECT_EQ(copy->numberFormatter()->stringForNumber(5), QStringLiteral("p. 5"));
    auto text = copy->textStorageForTableOfContentsEntrys(
        {KPLTableOfContentsDataEntry::entryWithContent(QStringLiteral("Index"), 40)});
    EXPECT_EQ(text->string(), QStringLiteral("Index p. 40\n"));
}

TEST(GenericTextField, KeepsItsTypeNameThroughCopiesAndArchives)
{
    auto field = platform::create<VRNGenericTextField>();
    EXPECT_TRUE(field->typeName().isEmpty());
    field->setTypeName(QStringLiteral("footnote"));
    auto copy = field->copyField();
    EXPECT_NE(copy, field);
    EXPECT_EQ(copy->typeName(), QStringLiteral("footnote"));
    // The name "footnote" was set after creation, so finding it here shows that it was written to
    // the archive and read back.
    auto decoded = std::dynamic_pointer_cast<VRNGenericTextField>(formatterRoundTrip(field));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->typeName(), QStringLiteral("footnote"));
    EXPECT_FALSE(decoded->dissolvesTextStyles());
    EXPECT_FALSE(decoded->insertOrRemoveRequireRecalcForBehindFields());
    // Without a subclass the field has no content to show, so the result is null even after
    // decoding.
    EXPECT_FALSE(decoded->contentAsAttributedString({}, nullptr, 0));
}
