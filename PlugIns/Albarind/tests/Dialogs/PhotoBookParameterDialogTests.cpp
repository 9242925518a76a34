/*
 * Runs the photo-book parameter dialog in its modal window with simulated mouse and key input,
 * then checks what reached the document. Each test queues a zero-delay timer before calling
 * runModal, because that call blocks; the timer's callback works the controls from inside the
 * modal loop and ends it by clicking OK or Cancel. After runModal returns, the tests read the
 * document's pages and undo manager rather than the dialog.
 */
#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"
#include "QBKDocumentParameterDialog.h"

#include "PhotoBookDocuments.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The click goes to the middle of the control's widget as a mouse event, so it passes through the
// widget's own event handling instead of calling an action directly.
void clickPhotoBookControl(platform::Control &control)
{
    QWidget *widget = control.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Reads the page list from the model on each call, so a call made after an undo shows the restored
// pages.
QList<KPLPageRepresentationPtr> dialogTestPages(const VRNDocument &document)
{
    return KPLPageLayoutManager::sortedPageRepresentations(
        std::dynamic_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager())
            ->pageRepresentations());
}

} // namespace

// The dialog in a real window: the change boxes are clicked, a column
// count typed, the page count chosen and OK clicked; it all lands as one
// undo step.
TEST(PhotoBookParameterDialog, ClickedChangesLandAsOneUndoStep)
{
    // Product type 0, format 0 and 24 pages; the first checks on the dialog's pop-ups expect the
    // same values back.
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const photobooktests::PhotoBookCommandTarget target(book);
    ASSERT_TRUE(QBKDocumentDomain::sharedDomain()->allowEditingDocumentParametersOfDocument(*book));
    const auto dialog = QBKDocumentParameterDialog::createForDocument(book);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->bookTypePopUp()->selectedItem()->tag(), 0);
    EXPECT_EQ(dialog->numberOfPagesPopUp()->selectedItem()->tag(), 24);
    EXPECT_FALSE(dialog->formatSizeField()->stringValue().isEmpty());
    EXPECT_EQ(dialog->leftLabel()->stringValue(),
              QBKLocalizedString(QStringLiteral("QBKNewDocumentInner")));
    const auto window = platform::create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(dialog);
    bool shown = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    // The callback uses EXPECT and not ASSERT: a failed ASSERT would leave just the lambda, and
    // with no button clicked runModal would go on waiting.
    QTimer::singleShot(0, &timerScope, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->window()->widget()));
        EXPECT_FALSE(dialog->numberOfPagesPopUp()->isEnabled());
        EXPECT_FALSE(dialog->columnsField()->isEnabled());
        // Each change box unlocks its own group. The top border's box is left alone, so its field
        // has to stay disabled below.
        clickPhotoBookControl(*dialog->changePhotoBookButton());
        clickPhotoBookControl(*dialog->changeColumnsButton());
        EXPECT_TRUE(dialog->numberOfPagesPopUp()->isEnabled());
        EXPECT_TRUE(dialog->columnsField()->isEnabled());
        EXPECT_FALSE(dialog->topField()->isEnabled());
        auto &pages = *dialog->numberOfPagesPopUp();
        // The tag of a menu item is its page count, so the position is looked up by tag and does
        // not depend on the order of the menu.
        pages.selectItemAtIndex(pages.indexOfItemWithTag(28));
        auto &columns = *dialog->columnsField();
        // Selecting the text first makes the typed 3 replace the old column count instead of being
        // added to it.
        EXPECT_TRUE(columns.selectText(nullptr));
        QTest::keyClicks(columns.currentEditor()->widget(), QStringLiteral("3"));
        testsupport::spinEventLoop(30);
        window->window()->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("photo-book-parameters.png")));
        // Set just before the last click, so a true value shows that the callback ran to its end.
        shown = true;
        // OK ends the column field being typed in.
        clickPhotoBookControl(*window->okButton());
    });
    EXPECT_EQ(window->runModal(), -1000);
    ASSERT_TRUE(shown);
    const auto pages = dialogTestPages(*book);
    EXPECT_EQ(pages.size(), 28);
    for (const KPLPageRepresentationPtr &page : pages)
        EXPECT_EQ(page->columnCount(), 3u);
    // After one undo nothing may be left to undo. That, with the page count going from 28 back to
    // 24, shows that pages and columns were changed in a single step.
    ASSERT_TRUE(book->undoManager()->canUndo());
    book->undoManager()->undo();
    EXPECT_FALSE(book->undoManager()->canUndo());
    EXPECT_EQ(dialogTestPages(*book).size(), 24);
}

// Cancel applies nothing.
TEST(PhotoBookParameterDialog, CancelChangesNothing)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const photobooktests::PhotoBookCommandTarget target(book);
    const auto dialog = QBKDocumentParameterDialog::createForDocument(book);
    ASSERT_NE(dialog, nullptr);
    const auto window = platform::create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(dialog);
    QObject timerScope2; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope2, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->window()->widget()));
        clickPhotoBookControl(*dialog->changePhotoBookButton());
        auto &pages = *dialog->numberOfPagesPopUp();
        // The choice of 28 is made in the pop-up but must stay there: after Cancel the document
        // still has 24 pages and an empty undo stack.
        pages.selectItemAtIndex(pages.indexOfItemWithTag(28));
        clickPhotoBookControl(*window->cancelButton());
    });
    EXPECT_EQ(window->runModal(), -1001);
    EXPECT_EQ(dialogTestPages(*book).size(), 24);
    EXPECT_FALSE(book->undoManager()->canUndo());
}
