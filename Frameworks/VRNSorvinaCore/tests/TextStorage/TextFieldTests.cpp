/*
 * Checks text fields, which are an attachment character (U+FFFC) followed by generated text that
 * carries a marking attribute. The attachment stores the field's length, counting its own
 * character, and that number has to stay in step with the text when it is regenerated, nested,
 * converted or dissolved. The sample generator supplies the text from state that outlives a test,
 * so a test resets it before making fields. The remaining cases check selection, line breaks and
 * the lookup functions against these same ranges.
 */
#include "TextStorageFixtures.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"

#include "Text/AttributedString.h"

#include <gtest/gtest.h>

using platform::Range;

namespace {

// Inserts a generated field at index and answers its attachment.
VRNTextFieldAttachmentPtr insertField(const storagetests::OwnedStorage &owned, qint64 index)
{
    const auto model = owned.document->model();
    // With the generator's default "12" the field is three characters long: the attachment
    // character and two of text.
    const auto field = VRNTextFieldAttachment::textFieldWithReplacementStyle(
        storagetests::generatorStyle(model), 0, owned.storage.get(), index, model, {});
    owned.storage->insertAttributedString(*field, index);
    owned.storage->fixReferencesInRange(Range(index, field->length()));
    // Read back from the storage rather than taken from the string that was inserted, so the
    // caller holds the attachment that the text now carries.
    return std::dynamic_pointer_cast<VRNTextFieldAttachment>(
        VRNSorvinaCore::handledAttachmentAtIndex(owned.storage->contents(), index));
}

bool markedAt(const VRNTextStorage &storage, qint64 index)
{
    return storage.realAttribute(VRNTextFieldAttributeName, index).isValid();
}

TEST(TextFields, RegeneratedTextSetsTheLengthOfTheFieldAndOfTheFieldAroundIt)
{
    // The state is shared by the tests of the process; without the reset, text and recorded calls
    // of an earlier test would show up here.
    storagetests::generator() = {};
    auto owned = storagetests::ownedStorage(QStringLiteral("Page  of"));
    const auto outer = insertField(owned, 5);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(owned.storage->stringFromRange(Range(5, 3)), QStringLiteral("\uFFFC12"));
    EXPECT_EQ(outer->length(), 3);
    EXPECT_EQ(storagetests::generator().calls, QStringList{QStringLiteral("insert 5")});

    // A field inside the outer field's text.
    const auto inner = insertField(owned, 7);
    // The inner field is marked as content of the outer one, and the outer length goes from 3 to 6
    // by hand. From here on regeneration has to keep both lengths right.
    owned.storage->addAttribute(VRNTextFieldAttributeName, VRNNullValue(), Range(7, 3));
    outer->setLength(6);
    storagetests::generator().text = QStringLiteral("123");
    inner->restyleForDocument(owned.document->model());
    // The inner text grows from two to three characters, so both lengths grow by one, from 3 to 4
    // and from 6 to 7.
    EXPECT_EQ(inner->length(), 4);
    EXPECT_EQ(outer->length(), 7);
    for (qint64 index = 8; index < 11; ++index)
        EXPECT_TRUE(markedAt(*owned.storage, index)) << index;
    // Index 9 lies in both fields, and the outer one is answered.
    EXPECT_EQ(owned.storage->leadingTextFieldAttachmentForCharIndex(9, nullptr), outer);

    // Text of the same length changes no length.
    inner->restyleForDocument(owned.document->model());
    EXPECT_EQ(inner->length(), 4);
    EXPECT_EQ(outer->length(), 7);

    // A generator that answers no text leaves an empty field, not stale text.
    storagetests::generator().answerNothing = true;
    inner->restyleForDocument(owned.document->model());
    // The inner field keeps just its attachment character. It loses three characters, and the
    // outer length falls with it from 7 to 4.
    EXPECT_EQ(inner->length(), 1);
    EXPECT_EQ(outer->length(), 4);
    EXPECT_EQ(owned.storage->string(), QStringLiteral("Page \uFFFC1\uFFFC2 of"));
}

// Converting puts an attachment character in front of "abc" and moves it from 10 to 11. Dissolving
// takes the character and the marking away again, and the string is as before.
TEST(TextFields, ConvertAndDissolveRoundTrip)
{
    storagetests::generator() = {};
    auto owned = storagetests::ownedStorage(QStringLiteral("0123456789abc!"));
    const auto model = owned.document->model();
    const auto field = owned.storage->convertRangeToTextField(
        Range(10, 3), storagetests::generatorStyle(model), 0, model);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(owned.storage->string().at(10), QChar(0xFFFC));
    EXPECT_EQ(field->length(), 4);
    EXPECT_EQ(field->attachmentRange(), Range(10, 4));
    for (qint64 index = 11; index < 14; ++index)
        EXPECT_TRUE(markedAt(*owned.storage, index)) << index;
    // The marking ends with the field; the "!" after it at 14 stays outside.
    EXPECT_FALSE(markedAt(*owned.storage, 14));
    // The existing text stays; it is not regenerated.
    EXPECT_EQ(owned.storage->stringFromRange(Range(11, 3)), QStringLiteral("abc"));

    owned.storage->convertTextFieldAttachmentToText(field);
    EXPECT_EQ(owned.storage->string(), QStringLiteral("0123456789abc!"));
    for (qint64 index = 10; index < 13; ++index)
        EXPECT_FALSE(markedAt(*owned.storage, index)) << index;
}

TEST(TextFields, SelectionsKeepFieldsWhole)
{
    storagetests::generator() = {};
    storagetests::generator().text = QStringLiteral("1234");
    auto owned = storagetests::ownedStorage(QStringLiteral("ab cd"));
    insertField(owned, 2); // the field is {2, 5}
    const auto &storage = *owned.storage;
    struct Case
    {
        // The proposed selection, the one before it, and the result. The old one matters: a caret
        // proposed at 3, inside the field {2, 5}, selects the whole field when it comes from {2,
        // 0}, but from the selection {2, 2} it goes to 7, just past the field.
        Range proposed, old, expected;
    };
    const Case cases[] = {
        {{2, 1}, {2, 0}, {2, 5}}, // extending right from before the field
        {{3, 0}, {2, 2}, {7, 0}}, // moving right from a selection at its start
        {{3, 0}, {2, 0}, {2, 5}}, // moving right from the caret at its start
        {{6, 0}, {7, 0}, {2, 5}}, // moving left from just after it
        {{1, 0}, {1, 0}, {1, 0}}, // outside fields nothing changes
    };
    for (const Case &c : cases)
        EXPECT_EQ(storage.selectionRangeForProposedRange(c.proposed, c.old), c.expected)
            << c.proposed.toString().toStdString() << " " << c.old.toString().toStdString();
}

TEST(TextFields, NoLineBreakRightAfterAFieldsAttachmentCharacter)
{
    storagetests::generator() = {};
    auto owned = storagetests::ownedStorage(QStringLiteral("a b"));
    insertField(owned, 2);
    // The text is "a ", the attachment character at 2, "12" and "b". A break before index 3 would
    // part the character from its text, while breaks before the field and inside its text stay
    // allowed.
    EXPECT_FALSE(owned.storage->allowsLineBreakBeforeCharacterAtIndex(3));
    EXPECT_TRUE(owned.storage->allowsLineBreakBeforeCharacterAtIndex(2));
    EXPECT_TRUE(owned.storage->allowsLineBreakBeforeCharacterAtIndex(4));
}

TEST(TextFields, AdditionsFindFieldsAndAttachments)
{
    storagetests::generator() = {};
    storagetests::generator().text = QStringLiteral("abcd");
    auto owned = storagetests::ownedStorage(QStringLiteral("0123456789xxxxxxxxxxxx"));
    // The later index goes first. The second field, five characters long, is inserted at 3 and
    // pushes this one from 10 to 15, where the lookups below expect it.
    insertField(owned, 10);
    insertField(owned, 3);
    const auto &text = owned.storage->contents();
    EXPECT_EQ(VRNSorvinaCore::rangeForTextFieldAtIndex(text, 16), Range(15, 5));
    EXPECT_EQ(VRNSorvinaCore::rangeForTextFieldAtIndex(text, 15), Range(15, 5));
    EXPECT_EQ(VRNSorvinaCore::rangeForTextFieldContentsAtIndex(text, 15), Range(16, 4));
    EXPECT_EQ(VRNSorvinaCore::rangeForTextFieldAtIndex(text, 0).location, Range::NotFound);
    // An index at the end of the text or NotFound is answered with false instead of being read.
    EXPECT_FALSE(VRNSorvinaCore::hasAttachmentCharacterAtIndex(text, text.length()));
    EXPECT_FALSE(VRNSorvinaCore::hasAttachmentCharacterAtIndex(text, Range::NotFound));
    // The range holds attachments at 3 and 15. With false as the last argument the later one is
    // found, with true the earlier one.
    EXPECT_EQ(VRNSorvinaCore::rangeOfAttachmentInRange(text, Range(0, 25), nullptr, Range::NotFound,
                                                       nullptr, false),
              Range(15, 1));
    EXPECT_EQ(VRNSorvinaCore::rangeOfAttachmentInRange(text, Range(0, 25), nullptr, Range::NotFound,
                                                       nullptr, true),
              Range(3, 1));

    // Marking that runs past its field is trimmed.
    auto copy = text.mutableCopy();
    // Marks 16 to 21, though the field ends at 19. The fix keeps the marking at 19 and clears it
    // at 20 and 21.
    copy->addAttribute(VRNTextFieldAttributeName, VRNNullValue(), Range(16, 6));
    VRNSorvinaCore::fixTextFieldContentAttributesInRange(*copy, Range(0, copy->length()));
    EXPECT_TRUE(copy->attribute(VRNTextFieldAttributeName, 19).isValid());
    EXPECT_FALSE(copy->attribute(VRNTextFieldAttributeName, 20).isValid());
    EXPECT_FALSE(copy->attribute(VRNTextFieldAttributeName, 21).isValid());

    // Copied text owns its attachments and representations.
    const auto substring = owned.storage->attributedSubstringFromRange(Range(0, text.length()));
    // Looking up each of the substring's attachments by pointer in the original text finds none,
    // so they are separate objects.
    for (const auto &attachment : VRNSorvinaCore::handledAttachmentsInRange(
             *substring, Range(0, substring->length()), false))
        EXPECT_EQ(VRNSorvinaCore::characterIndexOfHandledAttachment(text, attachment.get()),
                  Range::NotFound);
}

} // namespace
