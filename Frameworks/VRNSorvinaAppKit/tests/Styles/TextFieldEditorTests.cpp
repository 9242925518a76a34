// The text-field editors worked without a window: the registry finds the
// date editor for a date field, and its Apply restyles the field with the
// typed pattern and the chosen kind of date as one undo step.

#include "AppKitTestDocuments.h"

#include "Views/TextAttachmentEditors/VRNDateTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorRegistry.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/UndoManager.h"
#include "Runtime/Exception.h"
#include "Text/AttributedString.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

QString fieldEditorPattern(const VRNTextAttachmentPtr &field)
{
    const auto style = field->style();
    return style ? style->styleAttributeForName(VRNDateTextCalendarFormatAttributeName).toString()
                 : QString();
}

} // namespace

TEST(TextFieldEditors, DateEditorAppliesPatternAndKindInOneUndoStep)
{
    const auto document = appkittests::untitledDocumentWithPages(1);
    const auto model = document->model();
    auto content = create<KPLContent>();
    content->setDocumentModel(model);
    const auto storage =
        VRNTextStorage::textStorageWithAttributedString(AttributedString(QStringLiteral("Date: ")));
    storage->setOwner(content);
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
    EXPECT_NE(editor, registry.createTextAttachmentEditor(field->attachmentHandler()));
    EXPECT_THROW(registry.registerTextAttachmentEditorClass(KPLContent::staticClass(),
                                                            field->attachmentHandler()),
                 Exception);

    editor->setCurrentAttachment(field, 6);
    EXPECT_EQ(editor->pattern(), before);
    EXPECT_EQ(editor->subType(), VRNDateTextGenerator::CurrentDate);
    editor->setPattern(QStringLiteral("yyyy"));
    editor->setSubType(VRNDateTextGenerator::TimeStamp);
    EXPECT_EQ(editor->previewText(), QString::number(QDate::currentDate().year()));
    editor->applyChanges();
    EXPECT_EQ(fieldEditorPattern(field), QStringLiteral("yyyy"));
    EXPECT_EQ(field->attachmentHandlerSubType(), VRNDateTextGenerator::TimeStamp);
    EXPECT_EQ(storage->string().mid(7), QString::number(QDate::currentDate().year()));

    document->undoManager()->undo();
    EXPECT_EQ(fieldEditorPattern(field), before);
    EXPECT_EQ(field->attachmentHandlerSubType(), VRNDateTextGenerator::CurrentDate);
    EXPECT_FALSE(document->undoManager()->canUndo());

    // Without a field the editor offers nothing and applies nothing.
    editor->setCurrentAttachment(nullptr, -1);
    EXPECT_TRUE(editor->datePatterns().isEmpty());
    editor->applyChanges();
}
