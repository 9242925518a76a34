// The text-field editors worked without a window: the registry finds each
// field's editor, and each Apply writes the editor's values into the field
// as one undo step (the page number editor has nothing to write).

#include "AppKitTestDocuments.h"

#include "Views/TextAttachmentEditors/VRNChapterNumberTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNDateTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNIndexMarkerTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNIndexTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNPageNumberTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorRegistry.h"

#include "Styles/VRNStylePopUpButton/VRNStylePopUpButton.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLIndex/KPLIndex.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNChapterNumberTextGenerator/VRNChapterNumberTextGenerator.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNIndexMarkerTextGenerator/VRNIndexMarkerTextGenerator.h"
#include "TextSystem/VRNIndexTextGenerator/VRNIndexTextGenerator.h"
#include "TextSystem/VRNPageNumberTextGenerator/VRNPageNumberTextGenerator.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/UndoManager.h"
#include "Foundation/VRNMultiLevelNumber/VRNMultiLevelNumber.h"
#include "Runtime/Exception.h"
#include "Text/AttributedString.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

// A field without a style gives an empty string, so a comparison fails with a readable message
// instead of the test crashing on a null style.
QString fieldEditorPattern(const VRNTextAttachmentPtr &field)
{
    const auto style = field->style();
    return style ? style->styleAttributeForName(VRNDateTextCalendarFormatAttributeName).toString()
                 : QString();
}

// A text of the document with a field of the generator inserted at its end
// for each generator named; the fields' indexes are returned.
struct EditorFieldText
{
    // Keeping the document here lets its model and undo manager outlive the function that builds
    // the text.
    VRNDocumentPtr document;
    // The text's owner, which leads the fields to their document.
    std::shared_ptr<KPLContent> content;
    VRNTextStoragePtr storage;
    // One index for each generator, in the order given. They are recorded while the text is built
    // and not updated later: a field whose text changes length shifts the fields behind it, so
    // such a change has to be undone before a later index is used.
    QList<qint64> indexes;

    // The field is looked up by its recorded index, and at() needs i to be within the list, so the
    // tests assert the number of indexes before they call this. They then hold on to the
    // attachment and read it again after Apply and undo, which works because the field is changed
    // in place.
    VRNTextAttachmentPtr field(int i) const
    {
        return VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), indexes.at(i));
    }
    // One undo step was registered, and undoing it runs the check.
    void expectOneUndoStep(const std::function<void()> &afterUndo) const
    {
        // The count rests on an empty undo stack before the change: if nothing is left after a
        // single undo, there was exactly one step. The stack is then empty again for the next
        // change. A failed assertion leaves only this function, not the calling test, and the
        // check is then not run.
        const auto undo = document->undoManager();
        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        afterUndo();
        EXPECT_FALSE(undo->canUndo());
    }
};

// The text starts with "T ", so the first field stands at 2, and each further one follows the
// previous field and one space. If a field cannot be made, an empty value is returned, and the
// callers notice it by the number of indexes.
EditorFieldText textWithEditorFields(const QList<std::pair<QString, qint64>> &generators)
{
    EditorFieldText text;
    text.document = appkittests::untitledDocumentWithPages(1);
    const auto model = text.document->model();
    text.content = create<KPLContent>();
    text.content->setDocumentModel(model);
    text.storage =
        VRNTextStorage::textStorageWithAttributedString(AttributedString(QStringLiteral("T ")));
    // The owner is set before the loop, because the generators are given this storage when they
    // make their fields.
    text.storage->setOwner(text.content);
    for (const auto &[generator, subType] : generators) {
        const qint64 at = text.storage->length();
        // The generator gets the storage and the position as well, since a field can depend on
        // what stands before it: a second chapter number field comes out as 2 after a first one
        // with 1.
        const auto field = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
            generator, subType, text.storage.get(), at, model, {});
        if (!field)
            return {};
        text.storage->insertAttributedString(*field, at);
        // The range covers the whole inserted text, because a field is longer than its attachment
        // character when its generated text follows it.
        text.storage->fixReferencesInRange(Range(at, field->length()));
        text.indexes.append(at);
        text.storage->insertAttributedString(AttributedString(QStringLiteral(" ")),
                                             text.storage->length());
    }
    // Whatever steps the building registered are dropped, so a step found later comes from the
    // editor under test.
    text.document->undoManager()->removeAllActions();
    return text;
}

// A field without a number gives an empty string, which matches none of the expected numbers. The
// field itself must not be null, as it is dereferenced.
QString chapterNumberOfField(const VRNTextAttachmentPtr &field)
{
    const auto number = VRNChapterNumberTextGenerator::numberOf(*field);
    return number ? number->description() : QString();
}

} // namespace

TEST(TextFieldEditors, EachGeneratedFieldGetsItsEditorAndOthersAreLeftAlone)
{
    auto &registry = VRNTextAttachmentEditorRegistry::sharedRegistry();
    registry.registerGeneratorEditors();
    // Row i becomes field i of the text, so the loop can compare the two by one index. The page
    // number generator has to stay in row 1, where the end of the test looks for it, and a new row
    // also means changing the count of 5.
    const struct
    {
        const char *generator;
        qint64 subType;
        const Class *editor;
    } cases[] = {
        {"VRNDateTextGenerator", VRNDateTextGenerator::CurrentDate,
         &VRNDateTGEditorViewController::staticClass()},
        {"VRNPageNumberTextGenerator", VRNPageNumberTextGenerator::PageCount,
         &VRNPageNumberTGEditorViewController::staticClass()},
        {"VRNChapterNumberTextGenerator", 0,
         &VRNChapterNumberTGEditorViewController::staticClass()},
        {"VRNIndexTextGenerator", 0, &VRNIndexTGEditorViewController::staticClass()},
        {"VRNIndexMarkerTextGenerator", 0, &VRNIndexMarkerTGEditorViewController::staticClass()},
    };
    QList<std::pair<QString, qint64>> generators;
    for (const auto &c : cases)
        generators.append({QString::fromLatin1(c.generator), c.subType});
    const auto text = textWithEditorFields(generators);
    ASSERT_EQ(text.indexes.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].generator);
        const auto field = text.field(i);
        ASSERT_TRUE(field);
        // The editor is found by the handler of the attachment, so the field itself is not handed
        // over until setCurrentAttachment.
        const auto editor = registry.createTextAttachmentEditor(field->attachmentHandler());
        ASSERT_TRUE(editor);
        // Comparing the addresses of the class objects demands exactly this class; an editor
        // derived from it would not do.
        EXPECT_EQ(&editor->objectClass(), cases[i].editor);
        // Given another kind of field, Apply writes nothing.
        const auto other = text.field((i + 1) % 5);
        // The next field is taken, wrapping from 4 back to 0. As the five generators all differ,
        // it is never of the editor's own kind.
        editor->setCurrentAttachment(other, text.indexes.at((i + 1) % 5));
        editor->applyChanges();
        EXPECT_FALSE(text.document->undoManager()->canUndo());
    }
    // The page number field has nothing to edit: the editor tells what it
    // shows and its Apply adds no step.
    const auto pageEditor = create<VRNPageNumberTGEditorViewController>();
    // Field 1 was made with the PageCount sub type, and that is why the description speaks of the
    // number of pages and not of the current one.
    pageEditor->setCurrentAttachment(text.field(1), text.indexes.at(1));
    EXPECT_EQ(pageEditor->description(),
              QStringLiteral("This field shows the number of pages of the document."));
    pageEditor->applyChanges();
    EXPECT_FALSE(text.document->undoManager()->canUndo());
}

TEST(TextFieldEditors, MarkerChapterAndIndexEditorsApplyInOneUndoStep)
{
    // The fields are 0 the marker, 1 and 2 the chapter numbers and 3 the index. Two chapter fields
    // are needed because the numbers offered for the second depend on the first.
    const auto text = textWithEditorFields({{QStringLiteral("VRNIndexMarkerTextGenerator"), 0},
                                            {QStringLiteral("VRNChapterNumberTextGenerator"), 0},
                                            {QStringLiteral("VRNChapterNumberTextGenerator"), 0},
                                            {QStringLiteral("VRNIndexTextGenerator"), 0}});
    ASSERT_EQ(text.indexes.size(), 4);
    const auto undo = text.document->undoManager();

    // The index marker: main appearance on, undone; an unchanged flag adds
    // no step.
    const auto marker = text.field(0);
    auto markerEditor = create<VRNIndexMarkerTGEditorViewController>();
    markerEditor->setCurrentAttachment(marker, text.indexes.at(0));
    EXPECT_FALSE(markerEditor->isMainAppearance());
    // Applying the value just loaded must add no step. This also leaves the stack empty, so the
    // count after the real change is right.
    markerEditor->applyChanges();
    EXPECT_FALSE(undo->canUndo());
    markerEditor->setMainAppearance(true);
    markerEditor->applyChanges();
    EXPECT_TRUE(VRNIndexMarkerTextGenerator::isMainAppearance(*marker));
    text.expectOneUndoStep(
        [&] { EXPECT_FALSE(VRNIndexMarkerTextGenerator::isMainAppearance(*marker)); });

    // The second chapter field follows the first (1): it may be 2 or 1.1,
    // or start again at 1, 1.1 and deeper.
    const auto second = text.field(2);
    EXPECT_EQ(chapterNumberOfField(text.field(1)), QStringLiteral("1"));
    EXPECT_EQ(chapterNumberOfField(second), QStringLiteral("2"));
    auto chapterEditor = create<VRNChapterNumberTGEditorViewController>();
    chapterEditor->setCurrentAttachment(second, text.indexes.at(2));
    EXPECT_FALSE(chapterEditor->restartsNumbering());
    // The choices follow from the 1 of the field before: the next number on its level, 2, or the
    // first one below it, 1.1.
    EXPECT_EQ(chapterEditor->offeredNumbers(), (QStringList{"2", "1.1"}));
    EXPECT_EQ(chapterEditor->chosenNumber(), QStringLiteral("2"));
    chapterEditor->chooseNumber(QStringLiteral("1.1"));
    chapterEditor->applyChanges();
    EXPECT_EQ(chapterNumberOfField(second), QStringLiteral("1.1"));
    // The number is kept in the field and also appears in the characters of the text, so Apply has
    // to generate the field's text again and not just store the number.
    EXPECT_TRUE(text.storage->string().contains(QStringLiteral("1.1")));
    text.expectOneUndoStep([&] { EXPECT_EQ(chapterNumberOfField(second), QStringLiteral("2")); });
    // Undo took the field back to 2 while the editor still had 1.1 chosen. Going through no field
    // first hands the field over anew instead of as the one already being edited.
    chapterEditor->setCurrentAttachment(nullptr, -1);
    chapterEditor->setCurrentAttachment(second, text.indexes.at(2));
    chapterEditor->setRestartsNumbering(true);
    EXPECT_EQ(chapterEditor->offeredNumbers().mid(0, 3), (QStringList{"1", "1.1", "1.1.1"}));
    // No number is chosen after the switch, so Apply has to write the first one offered, 1.
    chapterEditor->applyChanges();
    EXPECT_EQ(chapterNumberOfField(second), QStringLiteral("1"));
    EXPECT_TRUE(VRNChapterNumberTextGenerator::startsSequence(*second));
    // The restart flag and the number are separate values of the field, and a single undo must
    // take back both.
    text.expectOneUndoStep([&] {
        EXPECT_EQ(chapterNumberOfField(second), QStringLiteral("2"));
        EXPECT_FALSE(VRNChapterNumberTextGenerator::startsSequence(*second));
    });

    // Another number and another numbering style at once: one step, and
    // undo takes both back.
    const auto model = text.document->model();
    auto numbering = KPLObject::createForDocument<KPLNumberingStyle>(model);
    numbering->setName(QStringLiteral("Sections"));
    numbering->setPrefix(QStringLiteral("S"));
    model->numberingStyleManager()->addStyle(numbering);
    // The style object itself is kept, because undo has to bring back this very style and not an
    // equal copy.
    const auto secondStyle = second->style();
    chapterEditor->setCurrentAttachment(nullptr, -1);
    chapterEditor->setCurrentAttachment(second, text.indexes.at(2));
    EXPECT_EQ(chapterEditor->chosenNumberingStyle(),
              secondStyle->subStyleForKey(QStringLiteral("numberingStyle")));
    chapterEditor->chooseNumber(QStringLiteral("1.1"));
    chapterEditor->chooseNumberingStyle(numbering);
    chapterEditor->applyChanges();
    EXPECT_EQ(chapterNumberOfField(second), QStringLiteral("1.1"));
    EXPECT_EQ(second->style()->subStyleForKey(QStringLiteral("numberingStyle")),
              KPLGenericStylePtr(numbering));
    // The prefix "S" of the new style and the chosen number 1.1 together give "S1.1", which shows
    // that both changes reached the text.
    EXPECT_TRUE(text.storage->string().contains(QStringLiteral("S1.1")));
    text.expectOneUndoStep([&] {
        EXPECT_EQ(chapterNumberOfField(second), QStringLiteral("2"));
        EXPECT_EQ(second->style(), secondStyle);
        // Searching for the shorter "S1" also catches a leftover where the number went back but
        // the prefix stayed.
        EXPECT_FALSE(text.storage->string().contains(QStringLiteral("S1")));
    });

    // The index: its texts, the index and its styles kept.
    const auto index = text.field(3);
    // Held so that the texts the editor did not change can be compared with it after Apply, and so
    // that undo can be checked to restore this same style.
    const auto before = index->style();
    auto indexEditor = create<VRNIndexTGEditorViewController>();
    indexEditor->setCurrentAttachment(index, text.indexes.at(3));
    EXPECT_EQ(indexEditor->text(VRNIndexTGEditorViewController::Separator),
              VRNIndexTextGenerator::separator(*before));
    // Two texts are set before a single Apply, so they have to end up in one step together.
    indexEditor->setText(VRNIndexTGEditorViewController::Separator, QStringLiteral(" :: "));
    indexEditor->setText(VRNIndexTGEditorViewController::MainMarkerPrefix, QStringLiteral("<"));
    indexEditor->applyChanges();
    ASSERT_TRUE(index->style());
    EXPECT_EQ(VRNIndexTextGenerator::separator(*index->style()), QStringLiteral(" :: "));
    EXPECT_EQ(VRNIndexTextGenerator::mainMarkerPrefix(*index->style()), QStringLiteral("<"));
    EXPECT_EQ(VRNIndexTextGenerator::pageNumberSeparator(*index->style()),
              VRNIndexTextGenerator::pageNumberSeparator(*before));
    EXPECT_EQ(VRNIndexTextGenerator::indexSource(*index->style()),
              VRNIndexTextGenerator::indexSource(*before));
    text.expectOneUndoStep([&] { EXPECT_EQ(index->style(), before); });

    // A field naming an index the document does not list: the index pop-up
    // shows no selection, and Apply keeps the field's index.
    const auto unlisted = KPLIndex::createStyleForDocument(model);
    const auto named = VRNIndexTextGenerator::sharedHandler()->createStyleForDocument(model);
    VRNIndexTextGenerator::setIndexSource(*named, unlisted);
    // The field is restyled directly in the storage, not by the editor. This must leave no undo
    // step, or the check at the end would find two.
    text.storage->restyleTextFieldAt(text.indexes.at(3), named, 0, model);
    indexEditor->setCurrentAttachment(nullptr, -1);
    indexEditor->setCurrentAttachment(index, text.indexes.at(3));
    EXPECT_TRUE(indexEditor->indexPopup()->showsNoSelection());
    // With nothing selected the chosen index is null, and Apply must not take that for a wish to
    // clear the field's index.
    EXPECT_FALSE(indexEditor->chosenStyle(VRNIndexTGEditorViewController::IndexSource));
    // Another text is changed so that Apply really writes a style; with nothing changed, the index
    // would be kept without having been tested.
    indexEditor->setText(VRNIndexTGEditorViewController::PageNumberSeparator, QStringLiteral("; "));
    indexEditor->applyChanges();
    EXPECT_EQ(VRNIndexTextGenerator::pageNumberSeparator(*index->style()), QStringLiteral("; "));
    EXPECT_EQ(VRNIndexTextGenerator::indexSource(*index->style()), unlisted);
    // Undo goes back to the style set directly above, not to the one the field was created with.
    text.expectOneUndoStep([&] { EXPECT_EQ(index->style(), named); });
}

TEST(TextFieldEditors, DateEditorAppliesPatternAndKindInOneUndoStep)
{
    const auto document = appkittests::untitledDocumentWithPages(1);
    const auto model = document->model();
    auto content = create<KPLContent>();
    content->setDocumentModel(model);
    const auto storage =
        VRNTextStorage::textStorageWithAttributedString(AttributedString(QStringLiteral("Date: ")));
    storage->setOwner(content);
    // "Date: " has six characters, so position 6 is the end of the text, and the attachment is
    // found there after the insertion.
    const auto text = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        QStringLiteral("VRNDateTextGenerator"), VRNDateTextGenerator::CurrentDate, storage.get(), 6,
        model, {});
    ASSERT_TRUE(text);
    storage->insertAttributedString(*text, 6);
    storage->fixReferencesInRange(Range(6, text->length()));
    const auto field = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), 6);
    ASSERT_TRUE(field);
    const QString before = fieldEditorPattern(field);
    document->undoManager()->removeAllActions();

    auto &registry = VRNTextAttachmentEditorRegistry::sharedRegistry();
    EXPECT_EQ(registry.textAttachmentEditorClass(field->attachmentHandler()),
              &VRNDateTGEditorViewController::staticClass());
    const auto editor = std::dynamic_pointer_cast<VRNDateTGEditorViewController>(
        registry.createTextAttachmentEditor(field->attachmentHandler()));
    ASSERT_TRUE(editor);
    // The registry makes an editor for each request; the first is still held, so the two pointers
    // cannot be equal by chance.
    EXPECT_NE(editor, registry.createTextAttachmentEditor(field->attachmentHandler()));
    // KPLContent is a class of the document model and no editor, so the registry has to refuse it
    // with an exception.
    EXPECT_THROW(registry.registerTextAttachmentEditorClass(KPLContent::staticClass(),
                                                            field->attachmentHandler()),
                 Exception);

    editor->setCurrentAttachment(field, 6);
    EXPECT_EQ(editor->pattern(), before);
    EXPECT_EQ(editor->subType(), VRNDateTextGenerator::CurrentDate);
    // The setters change only the editor's own values. The preview already follows them, while the
    // field keeps its old pattern until Apply.
    editor->setPattern(QStringLiteral("yyyy"));
    editor->setSubType(VRNDateTextGenerator::TimeStamp);
    EXPECT_EQ(editor->previewText(), QString::number(QDate::currentDate().year()));
    editor->applyChanges();
    EXPECT_EQ(fieldEditorPattern(field), QStringLiteral("yyyy"));
    EXPECT_EQ(field->attachmentHandlerSubType(), VRNDateTextGenerator::TimeStamp);
    // The attachment character stands at 6 and its generated text begins at 7, so everything from
    // 7 on must be the year alone, with nothing left of the old date.
    EXPECT_EQ(storage->string().mid(7), QString::number(QDate::currentDate().year()));

    // One undo has to restore the pattern, which lies in the style, and the kind, which lies in
    // the attachment.
    document->undoManager()->undo();
    EXPECT_EQ(fieldEditorPattern(field), before);
    EXPECT_EQ(field->attachmentHandlerSubType(), VRNDateTextGenerator::CurrentDate);
    EXPECT_FALSE(document->undoManager()->canUndo());

    // Without a field the editor offers nothing and applies nothing.
    editor->setCurrentAttachment(nullptr, -1);
    EXPECT_TRUE(editor->datePatterns().isEmpty());
    // No expectation follows: the call only has to return although there is no field to write to.
    editor->applyChanges();
}
