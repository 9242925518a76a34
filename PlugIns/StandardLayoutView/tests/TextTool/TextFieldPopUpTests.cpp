// The style pop-ups of the chapter number and index field editors, worked
// as a user works them: the field's panel opened by a double click on the
// field's text, a style chosen from a pop-up with the keyboard, Apply
// clicked; the field's style, its text and the paragraph change as one
// undo step.

#include "TextPaneFixture.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLIndex/KPLIndex.h"
#include "DocumentModel/KPLIndexManager/KPLIndexManager.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyleManager.h"
#include "DocumentModel/KPLWordBook/KPLWordBook.h"
#include "DocumentSystem/VRNSorvinaAppDocument/VRNSorvinaAppDocument.h"
#include "Styles/VRNStylePopUpButton/VRNStylePopUpButton.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNIndexTextGenerator/VRNIndexTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "Views/TextAttachmentEditors/VRNChapterNumberTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNIndexTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorRegistry.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentPanelController.h"

#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"
#include "TestSupport.h"
#include "Text/AttributedString.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using namespace texttooltests;

namespace {

// The text "<before><field><after>" in a new frame, the field one of the
// generator; the field and its index, or null.
struct FieldInFrame
{
    VRNTextStoragePtr storage;
    KPLTextContainerViewPtr view;
    VRNTextAttachmentPtr field;
    qint64 index = -1;
};

FieldInFrame frameWithPopUpField(TextPane &pane, const QString &before, const QString &generator,
                                 const QString &after)
{
    FieldInFrame made;
    const auto [frames, view] = typeIntoNewFrame(pane, before, 0, 0.1);
    if (!view)
        return made;
    made.view = view;
    made.storage = storageOf(frames.first());
    made.index = made.storage->length();
    const auto text = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        generator, 0, made.storage.get(), made.index, pane.docView()->documentModel(), {});
    if (!text)
        return made;
    made.storage->insertAttributedString(*text, made.index);
    made.storage->fixReferencesInRange(Range(made.index, text->length()));
    made.storage->insertAttributedString(AttributedString(after), made.storage->length());
    testsupport::spinEventLoop(100);
    made.field = VRNSorvinaCore::handledAttachmentAtIndex(made.storage->contents(), made.index);
    return made;
}

// The field's panel, opened by a double click in the middle of the field's
// text; its editor of the class, or null.
template <class Editor>
std::shared_ptr<Editor> editorOpenedByDoubleClick(TextPane &pane, const FieldInFrame &made)
{
    const auto panel = VRNTextAttachmentPanelController::sharedController();
    if (panel->isWindowLoaded())
        panel->window()->close();
    testsupport::spinEventLoop(600);
    const qint64 inside = made.index + std::max<qint64>(1, made.field->length() / 2);
    click(pane, pointInCharacter(made.view, inside, 0.5));
    QTest::mouseDClick(pane.handle(), Qt::LeftButton, {},
                       pane.at(pointInCharacter(made.view, inside, 0.5)));
    if (!testsupport::spinUntil(
            [&] { return panel->isWindowLoaded() && panel->window()->isVisible(); }, 3000))
        return nullptr;
    (void)QTest::qWaitForWindowExposed(panel->window()->widget());
    return std::dynamic_pointer_cast<Editor>(panel->accessoryViewController());
}

QComboBox *comboOf(const std::shared_ptr<PopUpButton> &popUp)
{
    return popUp ? qobject_cast<QComboBox *>(popUp->controlWidget()) : nullptr;
}

// Gives the pop-up the keyboard focus and presses the arrow key until the
// item of that title is selected.
bool chooseWithTheKeyboard(const std::shared_ptr<PopUpButton> &popUp, const QString &title)
{
    QComboBox *combo = comboOf(popUp);
    if (!combo || combo->findText(title) < 0)
        return false;
    combo->window()->activateWindow();
    combo->setFocus(Qt::TabFocusReason);
    const Qt::Key key = combo->findText(title) > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
    for (int i = 0; i < combo->count() && combo->currentText() != title; ++i) {
        QTest::keyClick(combo, key);
        testsupport::spinEventLoop(20);
    }
    return popUp->titleOfSelectedItem() == title;
}

void clickPanelButton(const std::shared_ptr<Button> &button)
{
    QWidget *widget = button->controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    testsupport::spinEventLoop(100);
}

KPLGenericStylePtr paragraphStyleAt(const VRNTextStorage &storage, qint64 index)
{
    const auto representation = platform::objectFromVariant<KPLGenericStyleRepresentation>(
        storage.attribute(KPLTextParagraphStyleAttributeName, index));
    return representation ? representation->style() : nullptr;
}

void savePanelScreenshot(const QString &name)
{
    VRNTextAttachmentPanelController::sharedController()->window()->widget()->grab().save(
        testsupport::screenshotPath(name));
}

} // namespace

// A chapter field: another numbering style and a paragraph style chosen
// with the keyboard, Apply clicked: the field writes its
// number with the new style and its paragraph takes the paragraph style, in
// one undo step; undo restores the style, the text and the paragraph.
TEST(TextFieldPopUps, ChapterFieldTakesANumberingAndAParagraphStyleFromItsPanel)
{
    VRNTextAttachmentEditorRegistry::sharedRegistry().registerGeneratorEditors();
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto model = pane->shown->document->model();
    auto numbering = KPLObject::createForDocument<KPLNumberingStyle>(model);
    numbering->setName(QStringLiteral("Chapter Numbers"));
    numbering->setPrefix(QStringLiteral("Chapter "));
    model->numberingStyleManager()->addStyle(numbering);
    auto heading = KPLObject::createForDocument<KPLTextParagraphStyle>(model);
    heading->setName(QStringLiteral("Heading"));
    model->textParagraphStyleManager()->addStyle(heading);

    const auto made = frameWithPopUpField(*pane, QStringLiteral("Part "),
                                          QStringLiteral("VRNChapterNumberTextGenerator"),
                                          QStringLiteral(" begins"));
    ASSERT_TRUE(made.field);
    const auto before = made.field->style();
    ASSERT_TRUE(before);
    const auto oldNumbering = before->subStyleForKey(QStringLiteral("numberingStyle"));
    ASSERT_TRUE(oldNumbering);
    ASSERT_NE(oldNumbering, KPLGenericStylePtr(numbering));
    const QString text = made.storage->string();
    EXPECT_EQ(text, QStringLiteral("Part ") + QChar(0xFFFC) + QStringLiteral("1 begins"));
    const auto paragraphBefore = paragraphStyleAt(*made.storage, 0);

    const auto editor =
        editorOpenedByDoubleClick<VRNChapterNumberTGEditorViewController>(*pane, made);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->currentAttachment(), made.field);
    // The pop-ups list the document's styles and show the field's.
    EXPECT_TRUE(editor->numberingStylePopup()->itemTitles().contains(numbering->name()));
    EXPECT_EQ(editor->chosenNumberingStyle(), oldNumbering);
    EXPECT_EQ(editor->numberingStylePopup()->titleOfSelectedItem(), oldNumbering->name());
    EXPECT_FALSE(editor->chosenParagraphStyle());
    EXPECT_EQ(editor->paragraphStylePopup()->titleOfSelectedItem(), QStringLiteral("None"));

    ASSERT_TRUE(chooseWithTheKeyboard(editor->numberingStylePopup(), numbering->name()));
    EXPECT_EQ(editor->chosenNumberingStyle(), KPLGenericStylePtr(numbering));
    ASSERT_TRUE(chooseWithTheKeyboard(editor->paragraphStylePopup(), heading->name()));
    EXPECT_EQ(editor->chosenParagraphStyle(), KPLGenericStylePtr(heading));
    savePanelScreenshot(QStringLiteral("text-field-panel-chapter-number.png"));

    const auto undo = pane->shown->document->undoManager();
    undo->removeAllActions();
    const auto panel = VRNTextAttachmentPanelController::sharedController();
    clickPanelButton(panel->applyButton());
    const auto after = made.field->style();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->subStyleForKey(QStringLiteral("numberingStyle")),
              KPLGenericStylePtr(numbering));
    EXPECT_EQ(after->subStyleForKey(QStringLiteral("paragraphStyle")), KPLGenericStylePtr(heading));
    EXPECT_EQ(made.storage->string(),
              QStringLiteral("Part ") + QChar(0xFFFC) + QStringLiteral("Chapter 1 begins"));
    EXPECT_EQ(paragraphStyleAt(*made.storage, 0), KPLGenericStylePtr(heading));
    EXPECT_EQ(paragraphStyleAt(*made.storage, made.storage->length() - 1),
              KPLGenericStylePtr(heading));
    // The field is selected again, whole.
    EXPECT_EQ(selectionOf(*pane), Range(made.index, made.field->length()));
    saveScreenshot(*pane, QStringLiteral("text-field-chapter-number-applied.png"));

    // Apply again with nothing changed adds no step.
    clickPanelButton(panel->applyButton());
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(made.field->style(), before);
    EXPECT_EQ(made.storage->string(), text);
    EXPECT_EQ(paragraphStyleAt(*made.storage, 0), paragraphBefore);
    panel->window()->close();
}

// An index field that names no index: the document's index chosen with the
// keyboard, as are the entry lines' paragraph style and the main page
// numbers' character style, Apply and Close clicked: the field writes
// that index with the entry style, in one undo step, and the panel closes.
TEST(TextFieldPopUps, IndexFieldTakesItsIndexAndStylesFromItsPanel)
{
    VRNTextAttachmentEditorRegistry::sharedRegistry().registerGeneratorEditors();
    const auto pane = openTextPane();
    ASSERT_TRUE(pane);
    const auto model = pane->shown->document->model();
    const auto indexes = KPLIndexManager::indexManagerOfDocument(*model);
    ASSERT_TRUE(indexes);
    ASSERT_EQ(indexes->countOfStyles(), 0);

    // Made while the document has no index, the field names none.
    const auto made = frameWithPopUpField(*pane, QStringLiteral("apple pie "),
                                          QStringLiteral("VRNIndexTextGenerator"), QString());
    ASSERT_TRUE(made.field);
    const auto before = made.field->style();
    ASSERT_TRUE(before);
    EXPECT_FALSE(VRNIndexTextGenerator::indexSource(*before));
    const QString text = made.storage->string();
    EXPECT_TRUE(text.endsWith(VRNIndexTextGeneratorNoIndexText()));

    auto fruit = KPLIndex::createStyleForDocument(model);
    fruit->setName(QStringLiteral("Fruit"));
    auto book = KPLWordBook::createStyleForDocument(model);
    book->rootEntry()->addEntry(KPLWordBookEntry::wordBookEntryWithWord(QStringLiteral("apple")));
    fruit->setWordBook(book);
    indexes->addStyle(fruit);
    fruit->updateIndexTreeForDocument(model);
    auto entries = KPLObject::createForDocument<KPLTextParagraphStyle>(model);
    entries->setName(QStringLiteral("Index Entries"));
    model->textParagraphStyleManager()->addStyle(entries);
    auto strong = KPLObject::createForDocument<KPLTextStyle>(model);
    strong->setName(QStringLiteral("Main Pages"));
    model->textStyleManager()->addStyle(strong);

    const auto editor = editorOpenedByDoubleClick<VRNIndexTGEditorViewController>(*pane, made);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->currentAttachment(), made.field);
    // No index yet, and every style pop-up offers to change nothing.
    EXPECT_TRUE(editor->indexPopup()->showsNoSelection());
    EXPECT_EQ(editor->indexPopup()->titleOfSelectedItem(), VRNIndexTextGeneratorNoIndex());
    EXPECT_EQ(VRNIndexTextGeneratorNoIndex(), QStringLiteral("No index available"));
    for (auto kind :
         {VRNIndexTGEditorViewController::GroupStyle, VRNIndexTGEditorViewController::EntryStyle,
          VRNIndexTGEditorViewController::MainPageNumberStyle,
          VRNIndexTGEditorViewController::MainPrefixStyle}) {
        EXPECT_FALSE(editor->chosenStyle(kind));
        EXPECT_EQ(editor->popUp(kind)->titleOfSelectedItem(), QStringLiteral("No change of style"));
    }
    EXPECT_TRUE(editor->groupStylePopup()->itemTitles().contains(entries->name()));
    EXPECT_FALSE(editor->groupStylePopup()->itemTitles().contains(strong->name()));
    EXPECT_TRUE(editor->mainPrefixStylePopup()->itemTitles().contains(strong->name()));

    ASSERT_TRUE(chooseWithTheKeyboard(editor->indexPopup(), fruit->name()));
    EXPECT_EQ(editor->chosenStyle(VRNIndexTGEditorViewController::IndexSource),
              KPLGenericStylePtr(fruit));
    ASSERT_TRUE(chooseWithTheKeyboard(editor->entryStylePopup(), entries->name()));
    ASSERT_TRUE(chooseWithTheKeyboard(editor->mainPageNumberStylePopup(), strong->name()));
    const QVariantMap parameters = editor->indexParameters();
    EXPECT_EQ(parameters.size(), 9);
    EXPECT_FALSE(parameters.value(QStringLiteral("indexGroupStyle")).isValid());
    EXPECT_EQ(platform::objectFromVariant<KPLGenericStyle>(
                  parameters.value(QStringLiteral("indexEntryStyle"))),
              KPLGenericStylePtr(entries));
    savePanelScreenshot(QStringLiteral("text-field-panel-index.png"));

    const auto undo = pane->shown->document->undoManager();
    undo->removeAllActions();
    const auto panel = VRNTextAttachmentPanelController::sharedController();
    clickPanelButton(panel->applyAndCloseButton());
    EXPECT_FALSE(panel->window()->isVisible());
    const auto after = made.field->style();
    ASSERT_TRUE(after);
    EXPECT_EQ(VRNIndexTextGenerator::indexSource(*after), fruit);
    EXPECT_EQ(VRNIndexTextGenerator::indexEntryStyle(*after), KPLGenericStylePtr(entries));
    EXPECT_EQ(VRNIndexTextGenerator::indexMainPageNumberStyle(*after), KPLGenericStylePtr(strong));
    EXPECT_FALSE(VRNIndexTextGenerator::indexGroupStyle(*after));
    EXPECT_EQ(VRNIndexTextGenerator::separator(*after), VRNIndexTextGenerator::separator(*before));
    // The index text: the entry, the separator and its page, on a line of
    // the entry style.
    const QString entryLine =
        QStringLiteral("apple") + VRNIndexTextGenerator::separator(*after) + QStringLiteral("1");
    EXPECT_TRUE(made.storage->string().contains(entryLine)) << made.storage->string().toStdString();
    const qint64 line = made.storage->string().indexOf(entryLine, made.index);
    ASSERT_GT(line, made.index);
    EXPECT_EQ(paragraphStyleAt(*made.storage, line), KPLGenericStylePtr(entries));
    saveScreenshot(*pane, QStringLiteral("text-field-index-applied.png"));

    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(made.field->style(), before);
    EXPECT_EQ(made.storage->string(), text);
}
