/*
 * Checks how character and paragraph styles stay linked to the text they were applied to. A
 * storage keeps a style representation in the attributes of its runs, and the representation's
 * override hints name the attributes that were set locally. When a style changes inside a document
 * step, the new values reach the runs except where a hint protects a local value. Most cases
 * therefore apply a style, deviate from it, change the style and then read the stored attributes
 * again. Storages without an owner serve the cases where a style change must not arrive.
 */
#include "TextStorageFixtures.h"

#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"

#include "Foundation/UndoManager.h"
#include "Text/Font.h"
#include "Text/LayoutManager.h"
#include "Text/TextContainer.h"
#include "Text/TextView.h"

#include <gtest/gtest.h>

using platform::Range;

namespace {

// The model may be null, which gives a style outside a document. The size is set before the style
// is applied to text, so it is part of the values the runs take at first.
KPLTextStylePtr textStyle(const KPLObjectPtr &model, double size)
{
    auto style = KPLObject::createForDocument<KPLTextStyle>(model);
    style->setFontPointSize(size);
    return style;
}

// Reads the stored attribute, not the one prepared for display. The shared pointer lets tests
// compare identity as well as hints, which tells whether two runs share one representation.
std::shared_ptr<KPLGenericStyleRepresentation> representationAt(const VRNTextStorage &storage,
                                                                const QString &name, qint64 index)
{
    return platform::objectFromVariant<KPLGenericStyleRepresentation>(
        storage.realAttribute(name, index));
}

// Text without a font attribute would give the size of a default-constructed font rather than
// fail, as QVariant's value() does for a missing value.
double fontSizeAt(const VRNTextStorage &storage, qint64 index)
{
    return storage.realAttribute(platform::FontAttributeName, index)
        .value<platform::Font>()
        .pointSize();
}

// The underline covers "brave", characters 6 to 10, but the hint lands on the representation that
// the whole text shares. Hints are therefore per representation, not per run.
TEST(StyleEngine, LocalUnderlineIsHintedForTheWholeRunAndSurvivesStyleChanges)
{
    auto owned = storagetests::ownedStorage(QStringLiteral("Hello brave world"));
    const auto &storage = owned.storage;
    const auto style = textStyle(owned.document->model(), 12);
    storage->setTextStyle(style, Range(0, storage->length()));
    storage->addAttribute(platform::UnderlineStyleAttributeName, 1, Range(6, 5));

    // One index before the underlined word, one inside it and one at the last character of the 17.
    for (qint64 index : {0, 8, 16})
        EXPECT_EQ(representationAt(*storage, KPLTextStyleAttributeName, index)->overrideHints(),
                  QStringList{platform::UnderlineStyleAttributeName})
            << index;

    // The change is made in a document step, and the lambda answers true to report success.
    coretests::TestDomainScope::step(owned.document, [&](platform::Error *) {
        style->setUnderlineStyle(2);
        return true;
    });
    // The local value 1 stays. At index 0 there is no underline of its own, yet the style's 2
    // doesn't arrive there either, because the shared hint holds it back for the whole
    // representation.
    EXPECT_EQ(storage->realAttribute(platform::UnderlineStyleAttributeName, 8).toInt(), 1);
    EXPECT_FALSE(storage->realAttribute(platform::UnderlineStyleAttributeName, 0).isValid());

    coretests::TestDomainScope::step(owned.document, [&](platform::Error *) {
        style->setFontPointSize(20);
        return true;
    });
    // The font isn't hinted, so its change goes through to plain and underlined text alike.
    EXPECT_EQ(fontSizeAt(*storage, 0), 20);
    EXPECT_EQ(fontSizeAt(*storage, 8), 20);
}

// Two levels of style meet here: the paragraph style brings its own character style of size 10,
// and "two", characters 4 to 6, gets another of size 30. A change of the paragraph style must
// reapply its paragraph values without resetting that word to size 10.
TEST(StyleEngine, CharacterStyleInsideAParagraphStyleOfAnotherSurvivesParagraphChanges)
{
    auto owned = storagetests::ownedStorage(QStringLiteral("one two three\n"));
    const auto &storage = owned.storage;
    const auto model = owned.document->model();
    const auto own = textStyle(model, 10);
    const auto other = textStyle(model, 30);
    auto paragraph = KPLObject::createForDocument<KPLTextParagraphStyle>(model);
    paragraph->setTextStyle(own);
    // Applying the paragraph style also applies the character style it carries, which is why the
    // size is 10 before any setTextStyle.
    storage->setParagraphStyle(paragraph, Range(0, storage->length()));
    EXPECT_EQ(fontSizeAt(*storage, 0), 10);

    // Its own character style adds no hint; another one marks the paragraph.
    storage->setTextStyle(own, Range(4, 3));
    EXPECT_TRUE(representationAt(*storage, KPLTextParagraphStyleAttributeName, 0)
                    ->overrideHints()
                    .isEmpty());
    storage->setTextStyle(other, Range(4, 3));
    // The hint names the character style attribute itself, not the font, since it is the style
    // that differs from the paragraph's.
    EXPECT_EQ(representationAt(*storage, KPLTextParagraphStyleAttributeName, 0)->overrideHints(),
              QStringList{KPLTextStyleAttributeName});

    coretests::TestDomainScope::step(owned.document, [&](platform::Error *) {
        paragraph->setParagraphAlignment(2);
        return true;
    });
    EXPECT_EQ(fontSizeAt(*storage, 5), 30);
    EXPECT_EQ(representationAt(*storage, KPLTextStyleAttributeName, 5)->style(), other);
    // The alignment still arrives: the hint covers the character style, and the paragraph
    // attribute isn't in it.
    EXPECT_EQ(storage->realAttribute(platform::ParagraphStyleAttributeName, 0)
                  .value<platform::ParagraphStyle>()
                  .alignment,
              paragraph->mutableParagraphStyle().alignment);
}

TEST(StyleEngine, AStyleChangeOverThreeRunsIsOneUndoStepThatKeepsTheHints)
{
    auto owned = storagetests::ownedStorage(QStringLiteral("aaaa bbbb cccc"));
    const auto &storage = owned.storage;
    const auto style = textStyle(owned.document->model(), 12);
    storage->setTextStyle(style, Range(0, storage->length()));
    // Three runs under one representation: plain, coloured, plain.
    storage->addAttribute(platform::BaselineOffsetAttributeName, 3.0, Range(5, 4));
    const auto representation = representationAt(*storage, KPLTextStyleAttributeName, 0);
    // The baseline offset splits the text into the runs 0 to 4, 5 to 8 and 9 to 13, but they go on
    // sharing one representation.
    ASSERT_EQ(representation, representationAt(*storage, KPLTextStyleAttributeName, 12));
    const QStringList hints = representation->overrideHints();
    ASSERT_EQ(hints, QStringList{platform::BaselineOffsetAttributeName});

    const auto undoManager = owned.document->undoManager();
    const int before = undoManager->undoCount();
    coretests::TestDomainScope::step(owned.document, [&](platform::Error *) {
        style->setFontPointSize(24);
        return true;
    });
    EXPECT_EQ(fontSizeAt(*storage, 0), 24);
    EXPECT_EQ(fontSizeAt(*storage, 6), 24);
    // The size is written to three runs, yet the undo count grows by one, so a single undo takes
    // the style and its text back together.
    EXPECT_EQ(undoManager->undoCount(), before + 1);

    undoManager->undo();
    for (qint64 index : {0, 6, 12})
        EXPECT_EQ(fontSizeAt(*storage, index), 12) << index;
    EXPECT_EQ(storage->realAttribute(platform::BaselineOffsetAttributeName, 6).toDouble(), 3.0);
    // Undo must bring back the hints too. If it lost them, the change of the style's offset to 7
    // below would overwrite the local 3.
    EXPECT_EQ(representationAt(*storage, KPLTextStyleAttributeName, 6)->overrideHints(), hints);

    // A later change of the baseline offset still leaves the local one alone.
    coretests::TestDomainScope::step(owned.document, [&](platform::Error *) {
        style->setBaselineOffset(7);
        return true;
    });
    EXPECT_EQ(storage->realAttribute(platform::BaselineOffsetAttributeName, 6).toDouble(), 3.0);
}

// The dictionary passed back is the stored one, representation included, with the font alone
// exchanged for one of 40 points. Comparing it with the style's values must therefore yield one
// hint and no others.
TEST(StyleEngine, SetAttributesHintsExactlyTheKeysThatDiffer)
{
    auto storage = VRNTextStorage::textStorageWithAttributedString(
        platform::AttributedString(QStringLiteral("abc")));
    const auto style = textStyle(nullptr, 12);
    storage->setTextStyle(style, Range(0, 3));
    platform::AttributeDictionary attributes = storage->realAttributesAtIndex(0, nullptr);
    attributes.insert(platform::FontAttributeName,
                      QVariant::fromValue(*style->font()->withSize(40)));
    storage->setAttributes(attributes, Range(0, 3));
    EXPECT_EQ(representationAt(*storage, KPLTextStyleAttributeName, 1)->overrideHints(),
              QStringList{platform::FontAttributeName});
}

// Neither storage nor style belongs to a document. Changing the style to 50 leaves the text at 12,
// and freeing the text later is what brings the 50 in.
TEST(StyleEngine, StylesLeaveStoragesOutsideDocumentsAndFreedTextTakesTheirValues)
{
    auto storage = VRNTextStorage::textStorageWithAttributedString(
        platform::AttributedString(QStringLiteral("free text\n")));
    const auto style = textStyle(nullptr, 12);
    storage->setTextStyle(style, Range(0, 4));
    style->setFontPointSize(50);
    EXPECT_EQ(fontSizeAt(*storage, 0), 12);

    auto paragraph = KPLObject::createForDocument<KPLTextParagraphStyle>(nullptr);
    storage->setParagraphStyle(paragraph, Range(0, storage->length()));
    // A null paragraph style removes the representation but leaves the plain paragraph attribute,
    // so the text keeps a paragraph format.
    storage->setParagraphStyle(nullptr, Range(0, storage->length()));
    EXPECT_FALSE(storage->realAttribute(KPLTextParagraphStyleAttributeName, 0).isValid());
    EXPECT_TRUE(storage->realAttribute(platform::ParagraphStyleAttributeName, 0).isValid());

    storage->convertKPLTextStylesToFreeTextStyleAttributesInRange(Range(0, storage->length()));
    // Freed text keeps the style's current values.
    EXPECT_FALSE(storage->realAttribute(KPLTextStyleAttributeName, 0).isValid());
    EXPECT_EQ(fontSizeAt(*storage, 0), 50);
    // Removing an attribute from text without a character style makes none.
    storage->removeAttribute(platform::UnderlineStyleAttributeName, Range(0, 4));
    EXPECT_TRUE(storage->styleRepresentationsInRange(Range(0, storage->length())).isEmpty());
}

// Calls applyChangeOfStyle directly on attribute dictionaries, as for an insertion point with no
// text behind it. The left style is copied before the alignment changes, so it stands for the
// style's old values.
TEST(StyleEngine, TypingAttributesFollowAParagraphStyleOnlyWhereTheyDidNotDeviate)
{
    auto paragraph = KPLObject::createForDocument<KPLTextParagraphStyle>(nullptr);
    paragraph->setParagraphAlignment(int(platform::TextAlignment::Left));
    platform::ParagraphStyle left = paragraph->mutableParagraphStyle();
    platform::ParagraphStyle right = left;
    right.alignment = platform::TextAlignment::Right;

    // Both calls are made between lockEditing and unlockEditing, after the alignment was set to
    // centre.
    paragraph->lockEditing();
    paragraph->setParagraphAlignment(int(platform::TextAlignment::Center));
    const auto storage = VRNTextStorage::textStorage();
    const QStringList keys;
    // Left equals the style's old value, so it counts as following and becomes centre.
    auto follows = storage->applyChangeOfStyle(
        paragraph, {{platform::ParagraphStyleAttributeName, QVariant::fromValue(left)}}, {}, keys);
    // Right differs from the old value, so it counts as a local choice and stays.
    auto deviates = storage->applyChangeOfStyle(
        paragraph, {{platform::ParagraphStyleAttributeName, QVariant::fromValue(right)}}, {}, keys);
    paragraph->unlockEditing();

    EXPECT_EQ(follows.value(platform::ParagraphStyleAttributeName)
                  .value<platform::ParagraphStyle>()
                  .alignment,
              platform::TextAlignment::Center);
    EXPECT_EQ(deviates.value(platform::ParagraphStyleAttributeName)
                  .value<platform::ParagraphStyle>()
                  .alignment,
              platform::TextAlignment::Right);
}

class ChangeListener : public platform::TextViewDelegate
{
public:
    int changes = 0;
    void textDidChange(platform::TextView &) override { ++changes; }
};

TEST(StyleEngine, OpenEditorsTypeOnWithTheChangedParagraphStyle)
{
    auto owned = storagetests::ownedStorage(QStringLiteral("typed\n"));
    const auto &storage = owned.storage;
    auto paragraph = KPLObject::createForDocument<KPLTextParagraphStyle>(owned.document->model());
    paragraph->setParagraphAlignment(int(platform::TextAlignment::Left));
    storage->setParagraphStyle(paragraph, Range(0, storage->length()));

    auto layoutManager = platform::create<platform::LayoutManager>();
    storage->addLayoutManager(layoutManager);
    auto container = platform::create<platform::TextContainer>(platform::Size(200, 200));
    layoutManager->addTextContainer(container);
    auto view = platform::create<platform::TextView>(platform::Rect(0, 0, 200, 200), container);
    ChangeListener listener;
    view->setDelegate(&listener);
    // The view starts with the attributes stored in the text, so its typing attributes agree with
    // the paragraph style before the change.
    view->setTypingAttributes(storage->realAttributesAtIndex(0, nullptr));

    coretests::TestDomainScope::step(owned.document, [&](platform::Error *) {
        paragraph->setParagraphAlignment(int(platform::TextAlignment::Center));
        return true;
    });
    EXPECT_EQ(view->typingAttributes()
                  .value(platform::ParagraphStyleAttributeName)
                  .value<platform::ParagraphStyle>()
                  .alignment,
              platform::TextAlignment::Center);
    EXPECT_EQ(storage->realAttribute(platform::ParagraphStyleAttributeName, 2)
                  .value<platform::ParagraphStyle>()
                  .alignment,
              platform::TextAlignment::Center);
    // At least one notice is asked for; the number of notices isn't part of the rule.
    EXPECT_GE(listener.changes, 1);
    // The listener was declared after the view and so is destroyed before it. Taking it off first
    // leaves the view no pointer to a dead delegate.
    view->setDelegate(nullptr);
}

} // namespace
