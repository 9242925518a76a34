// The text-field panel on the X server: a field opens in its editor, what
// is typed or clicked in the editor and Apply pressed with the mouse change
// the field as one undo step, and closing the panel leaves no editor
// holding it.

#include "AppKitTestDocuments.h"
#include "TestSupport.h"

#include "Views/TextAttachmentEditors/VRNDateTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNIndexMarkerTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorRegistry.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentPanelController.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNIndexMarkerTextGenerator/VRNIndexMarkerTextGenerator.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/ComboBox.h"
#include "Interface/Window.h"
#include "Text/AttributedString.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

// Both tests build a text storage with generated fields, open a field in the shared text
// attachment panel and work its controls with real key and mouse events. The storage is tied to
// the document model through its content owner, and the document's undo manager is emptied once
// the text is ready. After that a single undo must both restore the field and leave nothing to
// undo, which proves that one press made one step. The panel's accessory controller is the editor
// for the current field, and closing the panel lets go of it.
TEST(TextFieldPanel, DateFieldIsRestyledFromThePanel)
{
    // The buttons send their actions through the application.
    Application::sharedApplication();
    const auto document = appkittests::untitledDocumentWithPages(1);
    const auto model = document->model();
    auto content = create<KPLContent>();
    content->setDocumentModel(model);
    // "On " fills indexes 0 to 2, so the field is inserted at 3, the end of the text.
    const auto storage =
        VRNTextStorage::textStorageWithAttributedString(AttributedString(QStringLiteral("On ")));
    storage->setOwner(content);
    const auto text = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        QStringLiteral("VRNDateTextGenerator"), VRNDateTextGenerator::CurrentDate, storage.get(), 3,
        model, {});
    ASSERT_TRUE(text);
    storage->insertAttributedString(*text, 3);
    // The range covers just the inserted field text, starting at 3.
    storage->fixReferencesInRange(Range(3, text->length()));
    const auto field = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), 3);
    ASSERT_TRUE(field);
    const auto undo = document->undoManager();
    // Building the text may have left undo steps; with them gone, canUndo() speaks for the Apply
    // alone.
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
    // With the old pattern selected, the typed one replaces it instead of being added to it.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("d MMMM yyyy"));
    // Tab leaves the line, which ends the edit before the editor is asked for its pattern.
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
    // Index 3 holds the attachment itself and its replacement text begins at 4. Nothing was
    // inserted after the field, so the rest of the string must be exactly the date.
    EXPECT_EQ(storage->string().mid(4), expected);
    EXPECT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_NE(storage->string().mid(4), expected);
    // A second step left here would mean that the one Apply was recorded in pieces.
    EXPECT_FALSE(undo->canUndo());

    panel->window()->close();
    // The local pointer keeps the editor alive after the panel drops it, so its released
    // attachment can still be checked.
    EXPECT_FALSE(editor->currentAttachment());
    EXPECT_FALSE(panel->accessoryViewController());
}

// Two index markers in one text: the marker editor's check box clicked and
// Apply and Find pressed with the mouse make the first a main appearance in
// one undo step and bring the second marker into the panel; from the last
// marker the search wraps around to the first.
TEST(TextFieldPanel, IndexMarkerIsSetWithTheMouseAndApplyAndFindGoesOn)
{
    Application::sharedApplication();
    VRNTextAttachmentEditorRegistry::sharedRegistry().registerGeneratorEditors();
    const auto document = appkittests::untitledDocumentWithPages(1);
    const auto model = document->model();
    auto content = create<KPLContent>();
    content->setDocumentModel(model);
    const auto storage =
        VRNTextStorage::textStorageWithAttributedString(AttributedString(QStringLiteral("a ")));
    storage->setOwner(content);
    QList<qint64> at;
    for (int i = 0; i < 2; ++i) {
        // The first marker goes in at 2, after "a ". If its text is n long, the second goes in at
        // 2 + n + 3, behind the " b " that follows the first. Each insertion is at the end, so the
        // indexes already noted stay valid.
        const qint64 index = storage->length();
        const auto marker = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
            QStringLiteral("VRNIndexMarkerTextGenerator"), 0, storage.get(), index, model, {});
        ASSERT_TRUE(marker);
        storage->insertAttributedString(*marker, index);
        storage->fixReferencesInRange(Range(index, marker->length()));
        storage->insertAttributedString(AttributedString(QStringLiteral(" b ")), storage->length());
        at.append(index);
    }
    // The attachments are fetched by index once both markers are in place, and the checks below
    // compare the panel's current attachment with these two objects.
    const auto first = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), at[0]);
    const auto second = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), at[1]);
    const auto undo = document->undoManager();
    undo->removeAllActions();

    const auto panel = VRNTextAttachmentPanelController::sharedController();
    panel->updateForAttachment(first, at[0]);
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->window()->isVisible(); }));
    (void)QTest::qWaitForWindowExposed(panel->window()->widget());
    auto editor = std::dynamic_pointer_cast<VRNIndexMarkerTGEditorViewController>(
        panel->accessoryViewController());
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->currentAttachment(), first);
    QWidget *box = editor->mainAppearanceButton()->controlWidget();
    // The click lands 8 pixels from the left edge, where the box is, because the middle of a wide
    // control can lie beyond its label.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(editor->isMainAppearance());
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("text-field-panel-index-marker.png")));
    QWidget *find = panel->applyAndFindButton()->controlWidget();
    QTest::mouseClick(find, Qt::LeftButton, {}, find->rect().center());
    testsupport::spinEventLoop(50);
    // Only the marker that was open may change; the one the search moves to must keep its own
    // state.
    EXPECT_TRUE(VRNIndexMarkerTextGenerator::isMainAppearance(*first));
    EXPECT_FALSE(VRNIndexMarkerTextGenerator::isMainAppearance(*second));
    // The panel has moved to another marker, so its accessory controller is asked for again
    // instead of relying on the earlier pointer.
    editor = std::dynamic_pointer_cast<VRNIndexMarkerTGEditorViewController>(
        panel->accessoryViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->currentAttachment(), second);
    // The box was ticked for the first marker and must now show the second one's unset state.
    EXPECT_FALSE(editor->isMainAppearance());
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(VRNIndexMarkerTextGenerator::isMainAppearance(*first));
    // One undo empties the stack, so moving on to the next marker added no step of its own.
    EXPECT_FALSE(undo->canUndo());

    // Nothing changed on the second: no step, and the search wraps around.
    find = panel->applyAndFindButton()->controlWidget();
    QTest::mouseClick(find, Qt::LeftButton, {}, find->rect().center());
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(undo->canUndo());
    // The panel stood on the second and last marker, so the search can only reach the first by
    // starting again from the top.
    EXPECT_EQ(panel->accessoryViewController()->currentAttachment(), first);
    panel->window()->close();
    EXPECT_FALSE(panel->accessoryViewController());
}
