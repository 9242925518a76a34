/*
 * Exercises the undoable text edits of VRNTextStorageUndoables against a text owned by a document.
 * A typical test prepares the text by calling the storage directly, runs one undoable edit inside
 * a named step, then drives the document's undo manager back and forth. Results are compared by
 * string, by attribute values at chosen indexes, or by the bytes of an archive taken before and
 * after the edit. The archive comparison is the strictest, since it also notices runs that were
 * split or attribute dictionaries that are no longer shared. Setup has to stay outside the step,
 * otherwise undo would take it back together with the edit under test.
 */
#include "TextStorageFixtures.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"

#include "Foundation/UndoManager.h"
#include "Graphics/Color.h"
#include "Text/Font.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"

#include <gtest/gtest.h>

using platform::Range;

namespace {

// Runs work as one named undo step of the document.
void namedStep(const storagetests::OwnedStorage &owned, const QString &name,
               const std::function<void()> &work)
{
    coretests::TestDomainScope::step(owned.document, [&](platform::Error *) {
        work();
        // The name is set while the step is still open, so it belongs to the edits that work just
        // registered. It is set even when work registers nothing, and the tests with such work
        // expect the undo count to stay the same, so a name alone must not create a step.
        owned.document->undoManager()->setActionName(name);
        return true;
    });
}

// Undo has to register its own inverse for redo to work, and the action name has to travel with
// it. The test therefore reads the name from the redo side after undo and from the undo side after
// redo.
TEST(UndoableTextEdits, ReplacementsUndoAndRedoThroughEachOtherKeepingTheirName)
{
    auto owned = storagetests::ownedStorage(QStringLiteral("12xy34"));
    const auto &storage = owned.storage;
    // The kern covers only "xy", the characters about to be replaced. Finding it again after undo
    // shows that the removed text comes back with its attributes and not just its letters.
    storage->addAttribute(platform::KernAttributeName, 4.0, Range(2, 2));
    namedStep(owned, QStringLiteral("Typing"), [&] {
        VRNTextStorageUndoables::replaceCharacters(*owned.document, storage, Range(2, 2),
                                                   QStringLiteral("abcd"));
    });
    EXPECT_EQ(storage->string(), QStringLiteral("12abcd34"));

    const auto undoManager = owned.document->undoManager();
    undoManager->undo();
    EXPECT_EQ(storage->string(), QStringLiteral("12xy34"));
    // Index 3 is the "y" of the restored "12xy34", the last character that carried the kern.
    EXPECT_EQ(storage->realAttribute(platform::KernAttributeName, 3).toDouble(), 4.0);
    EXPECT_EQ(undoManager->redoActionName(), QStringLiteral("Typing"));
    undoManager->redo();
    EXPECT_EQ(storage->string(), QStringLiteral("12abcd34"));
    EXPECT_EQ(undoManager->undoActionName(), QStringLiteral("Typing"));
}

// An attribute change must be undone without disturbing what else the range carried: the other
// attributes, the text style representation and the override hints that the representation
// records.
TEST(UndoableTextEdits, UndoingAnAttributeChangeBringsBackValuesAndHints)
{
    auto owned = storagetests::ownedStorage(QStringLiteral("hinted words"));
    const auto &storage = owned.storage;
    const auto style = KPLObject::createForDocument<KPLTextStyle>(owned.document->model());
    storage->setTextStyle(style, Range(0, storage->length()));
    // Setting the underline after the text style makes it an override of that style, which the
    // representation notes as a hint. The kerning added next covers the same six characters, so
    // undo has to drop its value and hint while keeping the underline's.
    storage->addAttribute(platform::UnderlineStyleAttributeName, 1, Range(0, 6));
    namedStep(owned, QStringLiteral("Kerning"), [&] {
        VRNTextStorageUndoables::addAttribute(*owned.document, storage, platform::KernAttributeName,
                                              3.0, Range(0, 6));
    });
    owned.document->undoManager()->undo();
    EXPECT_FALSE(storage->realAttribute(platform::KernAttributeName, 2).isValid());
    EXPECT_EQ(storage->realAttribute(platform::UnderlineStyleAttributeName, 2).toInt(), 1);
    const auto representation = platform::objectFromVariant<KPLGenericStyleRepresentation>(
        storage->realAttribute(KPLTextStyleAttributeName, 2));
    // The checks below dereference the representation, so a missing one has to end the test here.
    ASSERT_NE(representation, nullptr);
    // The restored representation must still name this storage as its user, not merely hold equal
    // style values.
    EXPECT_EQ(representation->user(), storage.get());
    // Comparing the whole list, not just looking for the underline, also catches a kern hint left
    // behind by undo.
    EXPECT_EQ(representation->overrideHints(), QStringList{platform::UnderlineStyleAttributeName});

    // An empty range registers nothing.
    const int steps = owned.document->undoManager()->undoCount();
    namedStep(owned, QStringLiteral("Nothing"), [&] {
        VRNTextStorageUndoables::setAttributes(*owned.document, storage, {}, Range(3, 0));
    });
    EXPECT_EQ(owned.document->undoManager()->undoCount(), steps);
}

// Undoing a field update does not remove a key the attachment lacked before; the key stays in the
// dictionary with the null value. Code that reads the dictionary must therefore not take the
// presence of a key as proof of a real value.
TEST(UndoableTextEdits, UndoingAFieldUpdateStoresTheNullValueForKeysItLacked)
{
    // The generator is reached through a reference that outlives a single test, so it is reset
    // here to keep text set elsewhere from leaking into this field.
    storagetests::generator() = {};
    auto owned = storagetests::ownedStorage(QStringLiteral("p. "));
    const auto model = owned.document->model();
    const auto field = VRNTextFieldAttachment::textFieldWithReplacementStyle(
        storagetests::generatorStyle(model), 0, owned.storage.get(), 3, model, {});
    owned.storage->appendAttributedString(*field);
    // "p. " fills indexes 0 to 2, so the appended field puts its attachment character at index 3
    // and its generated text starts at index 4. The same attachment object is inspected again
    // after undo.
    const auto attachment = VRNSorvinaCore::handledAttachmentAtIndex(owned.storage->contents(), 3);
    ASSERT_NE(attachment, nullptr);

    // The new text is set before the update so that the field picks it up when it is regenerated.
    // The three characters "xii" then occupy Range(4, 3), right behind the attachment.
    storagetests::generator().text = QStringLiteral("xii");
    namedStep(owned, QStringLiteral("Format"), [&] {
        VRNTextStorageUndoables::updateTextField(
            *owned.document, owned.storage, 3,
            {{QStringLiteral("format"), QStringLiteral("roman")}});
    });
    EXPECT_EQ(owned.storage->stringFromRange(Range(4, 3)), QStringLiteral("xii"));
    owned.document->undoManager()->undo();
    // Presence is asserted first, because looking up a missing key would return an invalid variant
    // and blur the difference between an absent key and a stored null.
    ASSERT_TRUE(attachment->attributeDictionary().contains(QStringLiteral("format")));
    EXPECT_TRUE(VRNIsNullValue(attachment->attributeDictionary().value(QStringLiteral("format"))));

    // Without an attachment character nothing is done or registered.
    const int steps = owned.document->undoManager()->undoCount();
    // Index 0 holds the letter "p", not an attachment.
    namedStep(owned, QStringLiteral("Nothing"), [&] {
        VRNTextStorageUndoables::updateTextField(*owned.document, owned.storage, 0, {});
    });
    EXPECT_EQ(owned.document->undoManager()->undoCount(), steps);
}

// Counts attribute runs by jumping from the end of one run to the start of the next. A text of 28
// characters with a separate run over 4 to 15 gives stops at 4, 16 and 28, so three runs. An empty
// text gives 0. The loop relies on each reported run ending beyond the index asked for; otherwise
// it would not advance.
qint64 runCount(const VRNTextStorage &storage)
{
    qint64 runs = 0;
    for (qint64 index = 0; index < storage.length(); ++runs) {
        Range run;
        storage.realAttributesAtIndex(index, &run);
        index = run.max();
    }
    return runs;
}

// Formatting a range inside a styled run and undoing it gives back the text
// as it was archived, runs and representations alike; redo gives back the
// formatted text as it was archived.
TEST(UndoableTextEdits, UndoingFormattingOfARangeGivesBackTheArchivedText)
{
    struct Case
    {
        const char *name;
        std::function<void(VRNDocument &, const VRNTextStoragePtr &, const Range &)> edit;
    };
    // Each edit must really change the prepared text, which has a 12 point style and an underline
    // throughout; an edit without effect would stop at the check that the archives differ.
    const std::vector<Case> cases = {
        {"font size",
         [](VRNDocument &document, const VRNTextStoragePtr &storage, const Range &range) {
             // Reading the font at the start of the range is enough, since the whole text is one
             // run when the edit begins.
             const auto font = storage->realAttribute(platform::FontAttributeName, range.location)
                                   .value<platform::Font>();
             VRNTextStorageUndoables::addAttribute(document, storage, platform::FontAttributeName,
                                                   QVariant::fromValue(*font.withSize(30)), range);
         }},
        {"paragraph style",
         [](VRNDocument &document, const VRNTextStoragePtr &storage, const Range &range) {
             const auto style =
                 KPLObject::createForDocument<KPLTextParagraphStyle>(document.model());
             VRNTextStorageUndoables::setParagraphStyle(document, storage, style, range);
         }},
        {"text style",
         [](VRNDocument &document, const VRNTextStoragePtr &storage, const Range &range) {
             const auto style = KPLObject::createForDocument<KPLTextStyle>(document.model());
             style->setFontPointSize(7);
             VRNTextStorageUndoables::setTextStyle(document, storage, style, range);
         }},
        {"underline removed",
         [](VRNDocument &document, const VRNTextStoragePtr &storage, const Range &range) {
             VRNTextStorageUndoables::removeAttribute(document, storage,
                                                      platform::UnderlineStyleAttributeName, range);
         }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        auto owned = storagetests::ownedStorage(QStringLiteral("One paragraph\nof a few words"));
        const auto &storage = owned.storage;
        const auto style = KPLObject::createForDocument<KPLTextStyle>(owned.document->model());
        style->setFontPointSize(12);
        storage->setTextStyle(style, Range(0, storage->length()));
        storage->addAttribute(platform::UnderlineStyleAttributeName, 1,
                              Range(0, storage->length()));
        // Starting from exactly one run gives the later count its meaning: formatting the middle
        // splits the text, and undo has to merge the pieces again.
        ASSERT_EQ(runCount(*storage), 1);
        const QByteArray before = storagetests::archive(storage);

        // Range(4, 12) covers "paragraph", the line break and "of", so the edit starts and ends
        // inside a paragraph and touches both of them.
        namedStep(owned, QStringLiteral("Format"),
                  [&] { test.edit(*owned.document, storage, Range(4, 12)); });
        const QByteArray after = storagetests::archive(storage);
        // Without a visible change the comparisons after undo would hold trivially and prove
        // nothing.
        ASSERT_NE(after, before);
        const auto undoManager = owned.document->undoManager();
        undoManager->undo();
        EXPECT_EQ(runCount(*storage), 1);
        EXPECT_EQ(storagetests::archive(storage), before);
        EXPECT_EQ(undoManager->redoActionName(), QStringLiteral("Format"));
        undoManager->redo();
        EXPECT_EQ(storagetests::archive(storage), after);
        // The second undo runs the inverse registered by redo, not the one registered by the
        // original edit, so both have to restore the same bytes.
        undoManager->undo();
        EXPECT_EQ(storagetests::archive(storage), before);
    }
}

// Text edits undone put back the very runs they took out: nothing of the
// neighbours is carried over them, and runs of one style are one run again.
TEST(UndoableTextEdits, UndoingTextEditsGivesBackTheArchivedText)
{
    struct Case
    {
        const char *name;
        Range range;
        QString text;
    };
    // The second paragraph starts at index 11. The deletion takes 2 to 13 and leaves "Plled
    // paragraph"; the insertion lands before the "d" of "styled"; the replacement takes 8 to 13
    // and leaves "Plain teabcled paragraph". The first and last also remove the line break at
    // index 10, which joins the paragraphs.
    const std::vector<Case> cases = {
        {"deleted into a styled paragraph", Range(2, 12), QString()},
        {"typed inside a styled run", Range(16, 0), QStringLiteral("xy")},
        {"replaced across both paragraphs", Range(8, 6), QStringLiteral("abc")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        auto owned = storagetests::ownedStorage(QStringLiteral("Plain text\nstyled paragraph"));
        const auto &storage = owned.storage;
        const auto model = owned.document->model();
        const auto style = KPLObject::createForDocument<KPLTextStyle>(model);
        style->setFontPointSize(12);
        storage->setTextStyle(style, Range(0, storage->length()));
        // Only the second paragraph gets a paragraph style, so the two paragraphs differ in
        // attributes while sharing the same text style.
        storage->setParagraphStyle(KPLObject::createForDocument<KPLTextParagraphStyle>(model),
                                   Range(11, storage->length() - 11));
        const qint64 runs = runCount(*storage);
        const QByteArray before = storagetests::archive(storage);

        namedStep(owned, QStringLiteral("Typing"), [&] {
            VRNTextStorageUndoables::replaceCharacters(*owned.document, storage, test.range,
                                                       test.text);
        });
        const QByteArray after = storagetests::archive(storage);
        const auto undoManager = owned.document->undoManager();
        undoManager->undo();
        EXPECT_EQ(runCount(*storage), runs);
        EXPECT_EQ(storagetests::archive(storage), before);
        undoManager->redo();
        EXPECT_EQ(storagetests::archive(storage), after);
        undoManager->undo();
        EXPECT_EQ(storagetests::archive(storage), before);
    }
}

// Joining two paragraphs makes the second take the first's paragraph
// values; undo gives the rest of the second paragraph its own back.
TEST(UndoableTextEdits, UndoingAJoinOfParagraphsGivesTheSecondItsParagraphValues)
{
    auto owned = storagetests::ownedStorage(QStringLiteral("First paragraph\nSecond one"));
    const auto &storage = owned.storage;
    platform::ParagraphStyle first, second;
    first.headIndent = 4;
    second.headIndent = 20;
    // The first range includes the line break at index 15, which belongs to the paragraph it ends;
    // the second paragraph begins at 16.
    storage->addAttribute(platform::ParagraphStyleAttributeName, QVariant::fromValue(first),
                          Range(0, 16));
    storage->addAttribute(platform::ParagraphStyleAttributeName, QVariant::fromValue(second),
                          Range(16, storage->length() - 16));
    const QByteArray before = storagetests::archive(storage);
    namedStep(owned, QStringLiteral("Typing"), [&] {
        // Removing the single character at index 15, the line break, is all it takes to join the
        // paragraphs.
        VRNTextStorageUndoables::replaceCharacters(*owned.document, storage, Range(15, 1),
                                                   QString());
    });
    const QByteArray after = storagetests::archive(storage);
    const auto undoManager = owned.document->undoManager();
    undoManager->undo();
    // Index 20 lies inside "Second", which was not part of the deleted range, so its indent of 20
    // only returns if undo also covers characters the edit left in place.
    EXPECT_EQ(storage->realAttribute(platform::ParagraphStyleAttributeName, 20)
                  .value<platform::ParagraphStyle>()
                  .headIndent,
              20);
    EXPECT_EQ(storagetests::archive(storage), before);
    undoManager->redo();
    EXPECT_EQ(storagetests::archive(storage), after);
}

// A join that leaves the rest of the second paragraph with the values of
// the paragraph after it merges the two runs; undo gives the following run
// back its own values, shared with the runs that shared them before, so
// the text archives them once as it did.
TEST(UndoableTextEdits, UndoingAJoinGivesTheFollowingParagraphItsSharedValues)
{
    auto owned = storagetests::ownedStorage(QStringLiteral("aaaa\nbbbb\ncccc\ndddd"));
    const auto &storage = owned.storage;
    platform::ParagraphStyle indented;
    indented.headIndent = 12;
    // Range(5, 5) is "bbbb" with its line break. The colour set next runs from there to the end,
    // so the second paragraph differs from the third only by its indent.
    storage->addAttribute(platform::ParagraphStyleAttributeName, QVariant::fromValue(indented),
                          Range(5, 5));
    storage->addAttribute(platform::ForegroundColorAttributeName,
                          QVariant::fromValue(platform::Color::deviceRGB(0.2, 0.4, 0.6)),
                          Range(5, 14));
    // A mark inside the third paragraph splits its run: the two pieces
    // around it share one dictionary.
    storage->addAttribute(platform::UnderlineStyleAttributeName, 1, Range(12, 1));
    const QByteArray before = storagetests::archive(storage);
    namedStep(owned, QStringLiteral("Typing"), [&] {
        // Deleting indexes 3 to 6 leaves "aaabb", a line break and the rest. The remaining "bb"
        // loses its indent to the first paragraph but keeps its colour, and so ends up with the
        // same values as the "cc" that follows.
        VRNTextStorageUndoables::replaceCharacters(*owned.document, storage, Range(3, 4),
                                                   QString());
    });
    const QByteArray after = storagetests::archive(storage);
    const auto undoManager = owned.document->undoManager();
    undoManager->undo();
    EXPECT_EQ(storage->string(), QStringLiteral("aaaa\nbbbb\ncccc\ndddd"));
    // Indexes 10 and 15 lie on either side of the underlined character at 12. Equal values would
    // not be enough here: both must refer to the same shared dictionary, as they did before the
    // edit.
    EXPECT_TRUE(storage->realAttributesAtIndex(10, nullptr)
                    .isSharedWith(storage->realAttributesAtIndex(15, nullptr)));
    EXPECT_EQ(storagetests::archive(storage), before);
    undoManager->redo();
    EXPECT_EQ(storagetests::archive(storage), after);
}

// A paragraph style set over the start of a paragraph spreads its layout
// values over the whole paragraph; its undo gives the rest of that
// paragraph back as it was, runs that shared one dictionary sharing it
// again.
TEST(UndoableTextEdits, UndoingAParagraphStyleGivesBackTheRestOfTheParagraphsItMet)
{
    auto owned = storagetests::ownedStorage(QStringLiteral("aaaa\nbbbbbbbbb\ncccc"));
    const auto &storage = owned.storage;
    // A mark inside the second paragraph splits its run: the two pieces
    // around it share one dictionary.
    storage->addAttribute(platform::UnderlineStyleAttributeName, 1, Range(10, 1));
    const QByteArray before = storagetests::archive(storage);
    const auto style = KPLObject::createForDocument<KPLTextParagraphStyle>(owned.document->model());
    platform::ParagraphStyle indented;
    indented.headIndent = 12;
    style->setStyleAttribute(platform::ParagraphStyleAttributeName, QVariant::fromValue(indented));
    namedStep(owned, QStringLiteral("Paragraph Style"), [&] {
        // Range(2, 5) ends at index 6, while the second paragraph runs on to index 14. The indent
        // therefore reaches characters 7 to 14, which the caller never named and which undo must
        // restore too.
        VRNTextStorageUndoables::setParagraphStyle(*owned.document, storage, style, Range(2, 5));
    });
    const QByteArray after = storagetests::archive(storage);
    ASSERT_NE(after, before);
    const auto undoManager = owned.document->undoManager();
    undoManager->undo();
    EXPECT_TRUE(storage->realAttributesAtIndex(5, nullptr)
                    .isSharedWith(storage->realAttributesAtIndex(12, nullptr)));
    // Index 12 is outside the edited range but inside the paragraph it met, so a leftover indent
    // here would mean that undo stopped at the range it was given.
    EXPECT_FALSE(storage->realAttributesAtIndex(12, nullptr)
                     .contains(platform::ParagraphStyleAttributeName));
    EXPECT_EQ(storagetests::archive(storage), before);
    undoManager->redo();
    EXPECT_EQ(storagetests::archive(storage), after);
    undoManager->undo();
    EXPECT_EQ(storagetests::archive(storage), before);
}

} // namespace

// Covers two edge cases: a text that returns to empty must not keep traces of what was typed, and
// an undo step that no longer fits the text must not break the steps below it.
TEST(UndoableTextEdits, AnEmptiedTextArchivesAsBeforeAndAStepWithoutItsCharactersFailsAlone)
{
    // Typing into an empty text and undoing it leaves the archive it had.
    auto owned = storagetests::ownedStorage(QString());
    const auto &storage = owned.storage;
    const QByteArray empty = storagetests::archive(storage);
    namedStep(owned, QStringLiteral("Typing"), [&] {
        VRNTextStorageUndoables::replaceCharacters(*owned.document, storage, Range(0, 0),
                                                   QStringLiteral("typed"));
    });
    const auto undoManager = owned.document->undoManager();
    undoManager->undo();
    EXPECT_EQ(storagetests::archive(storage), empty);

    // A step whose characters went away (changed where undo does not see
    // it) throws nothing: it leaves the text and the steps before it work.
    namedStep(owned, QStringLiteral("First"), [&] {
        VRNTextStorageUndoables::replaceCharacters(*owned.document, storage, Range(0, 0),
                                                   QStringLiteral("one "));
    });
    namedStep(owned, QStringLiteral("Second"), [&] {
        VRNTextStorageUndoables::replaceCharacters(*owned.document, storage, Range(4, 0),
                                                   QStringLiteral("two three"));
    });
    // This calls the storage directly, so no undo is registered. "Second" still expects its nine
    // characters at 4 to 12, but the text now ends after the four characters of "one ".
    storage->replaceCharactersInRange(Range(4, 9), QString());
    EXPECT_NO_THROW(undoManager->undo());
    EXPECT_EQ(storage->string(), QStringLiteral("one "));
    // "First" only needs the characters 0 to 3, which are still there, so it undoes normally and
    // leaves the text empty.
    EXPECT_NO_THROW(undoManager->undo());
    EXPECT_EQ(storage->string(), QString());
}
