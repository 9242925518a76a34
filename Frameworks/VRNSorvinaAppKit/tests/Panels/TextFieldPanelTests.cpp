// The text-field panel on the X server: a date field opens in its editor,
// a pattern typed in the editor and Apply pressed with the mouse restyle the
// field as one undo step, and closing the panel leaves no editor holding it.

#include "AppKitTestDocuments.h"
#include "TestSupport.h"

#include "Views/TextAttachmentEditors/VRNDateTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentPanelController.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/ComboBox.h"
#include "Interface/Window.h"
#include "Text/AttributedString.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

TEST(TextFieldPanel, DateFieldIsRestyledFromThePanel)
{
    const auto document = appkittests::untitledDocumentWithPages(1);
    const auto model = document->model();
    auto content = create<KPLContent>();
    content->setDocumentModel(model);
    const auto storage =
        VRNTextStorage::textStorageWithAttributedString(AttributedString(QStringLiteral("On ")));
    storage->setOwner(content);
    const auto text = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        QStringLiteral("VRNDateTextGenerator"), VRNDateTextGenerator::CurrentDate, storage.get(), 3,
        model, {});
    ASSERT_TRUE(text);
    storage->insertAttributedString(*text, 3);
    storage->fixReferencesInRange(Range(3, text->length()));
    const auto field = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), 3);
    ASSERT_TRUE(field);
    const auto undo = document->undoManager();
    undo->removeAllActions();

    const auto panel = VRNTextAttachmentPanelController::sharedController();
    panel->updateForAttachment(field, 3);
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->window()->isVisible(); }));
    (void)QTest::qWaitForWindowExposed(panel->window()->widget());
    const auto editor =
        std::dynamic_pointer_cast<VRNDateTGEditorViewController>(panel->accessoryViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->currentAttachment(), field);

    // The pattern typed as a user types it, then Apply clicked.
    QWidget *combo = editor->patternComboBox()->controlWidget();
    auto *line = combo->findChild<QLineEdit *>();
    ASSERT_TRUE(line);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("d MMMM yyyy"));
    QTest::keyClick(line, Qt::Key_Tab);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(editor->pattern(), QStringLiteral("d MMMM yyyy"));
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("text-field-panel.png")));
    QWidget *apply = panel->applyButton()->controlWidget();
    QTest::mouseClick(apply, Qt::LeftButton, {}, apply->rect().center());
    testsupport::spinEventLoop(50);
    const QString expected =
        QLocale().toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy"));
    EXPECT_EQ(storage->string().mid(4), expected);
    EXPECT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_NE(storage->string().mid(4), expected);
    EXPECT_FALSE(undo->canUndo());

    panel->window()->close();
    EXPECT_FALSE(editor->currentAttachment());
    EXPECT_FALSE(panel->accessoryViewController());
}
