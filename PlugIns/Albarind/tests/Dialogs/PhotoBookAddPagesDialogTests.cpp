/*
 * Tests adding pages to a photo book, first by passing filled values straight to addPages, then
 * through the dialog with simulated clicks. Both read the page list in sorted order to judge the
 * result. The direct test checks position, values, document defaults and undo for both sides of a
 * page. The dialog test schedules its clicks on a timer before running the window modally, and
 * checks how the controls depend on each other before OK is clicked.
 */
#include "QBKAddPagesDialog.h"
#include "QBKCatalogue.h"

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
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Sorted, so that the index in the list is the place in the book, counted from 0: page 5 is at
// index 4. Each call builds the list from the current pages, so it has to be called again after a
// change.
QList<KPLPageRepresentationPtr> addPagesTestPages(const VRNDocument &document)
{
    return KPLPageLayoutManager::sortedPageRepresentations(
        std::dynamic_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager())
            ->pageRepresentations());
}

} // namespace

// After page 5 the new pages start at index 5, before it at index 4; the
// values become the defaults for new pages; one undo step takes the pages
// away again.
TEST(PhotoBookAddPages, PagesGoBeforeOrAfterThePageAndTakeTheValues)
{
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "after" : "before");
        const auto book = photobooktests::newPhotoBook(0, 0, 24);
        ASSERT_NE(book, nullptr);
        const photobooktests::PhotoBookCommandTarget target(book);
        // Kept to tell old pages from new ones by identity after the insertion.
        const auto old = addPagesTestPages(*book);
        QBKAddPagesValues values;
        values.count = 4;
        values.pageNumber = 5;
        values.after = after;
        values.masterIndex = 0;
        values.borderTop = 30;
        values.columns = 2;
        platform::Error error;
        ASSERT_TRUE(QBKAddPagesDialog::addPages(*book, values, &error))
            << error.localizedDescription().toStdString();
        const auto pages = addPagesTestPages(*book);
        ASSERT_EQ(pages.size(), 28);
        const qsizetype first = after ? 5 : 4;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            // With four new pages, "after" page 5 makes indexes 5 to 8 new and "before" makes it 4
            // to 7.
            const bool isNew = i >= first && i < first + 4;
            // Checked for every index: an old page must still be the same object, so an insertion
            // that rebuilt existing pages would fail even with the right total of 28.
            EXPECT_EQ(old.contains(pages[i]), !isNew) << "page " << i;
            if (isNew) {
                EXPECT_NEAR(pages[i]->topBorderInset(), 30, 1e-4);
                EXPECT_EQ(pages[i]->columnCount(), 2u);
                EXPECT_NEAR(pages[i]->transformedBounds().size.width,
                            QBKPageSizeForProductAndFormat(0, 0).width, 1e-3);
            }
        }
        EXPECT_NEAR(book->model()->attribute(KPLDocTopBorderAttributeName).toDouble(), 30, 1e-4);
        EXPECT_EQ(book->model()->attribute(KPLDocColumnsAttributeName).toULongLong(), 2u);
        book->undoManager()->undo();
        EXPECT_EQ(addPagesTestPages(*book).size(), 24);
        // Nothing may be left to undo: adding the pages and changing the defaults form one step,
        // and creating the book left none of its own.
        EXPECT_FALSE(book->undoManager()->canUndo());
    }
}

// The window offers only the counts the product allows; the range follows
// its ends; OK clicked adds the pages.
TEST(PhotoBookAddPagesDialog, ClickedOKAddsTheChosenPages)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const photobooktests::PhotoBookCommandTarget target(book);
    // The argument is an index from 0 while the fields show page numbers from 1, so 23 appears as
    // 24, the last page of this book.
    const auto dialog = QBKAddPagesDialog::createForDocument(book, 23);
    ASSERT_NE(dialog, nullptr);
    auto &counts = *dialog->countPopUp();
    // Without this check an empty menu would pass the loop below unnoticed. The tag of an item
    // holds its page count, which must be a multiple of 4 here.
    ASSERT_FALSE(counts.itemArray().empty());
    for (const platform::MenuItemPtr &item : counts.itemArray())
        EXPECT_EQ(item->tag() % 4, 0) << item->tag();
    EXPECT_EQ(dialog->pageNumberField()->integerValue(), 24);
    EXPECT_EQ(dialog->toField()->integerValue(), 24);
    // Taking over a layout and choosing a master exclude each other. The dialog opens with the
    // master active, and the click on the box below swaps which of the two is enabled.
    EXPECT_FALSE(dialog->fromField()->isEnabled());
    EXPECT_TRUE(dialog->masterPopUp()->isEnabled());

    const auto window = platform::create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(dialog);
    bool shown = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->window()->widget()));
        QWidget *box = dialog->takeOverLayoutButton()->controlWidget();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        EXPECT_TRUE(dialog->fromField()->isEnabled());
        EXPECT_FALSE(dialog->masterPopUp()->isEnabled());
        // The to end pulled below the from end takes the from end along.
        dialog->fromField()->setIntegerValue(10);
        // The handler is called directly with the control that was changed, here the field and
        // below the stepper, so both kinds of sender are covered.
        dialog->fromOrToPageChanged(dialog->fromField().get());
        dialog->toStepper()->setIntegerValue(6);
        dialog->fromOrToPageChanged(dialog->toStepper().get());
        // The range was 10 to 24. Pulling the end to 6 would put it before its start, so the start
        // follows to 6, and its field and stepper must agree.
        EXPECT_EQ(dialog->fromField()->integerValue(), 6);
        EXPECT_EQ(dialog->fromStepper()->integerValue(), 6);
        // A second click switches the take-over off again, so the pages are added without a source
        // range.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QWidget *after = dialog->afterButton()->controlWidget();
        QTest::mouseClick(after, Qt::LeftButton, {}, after->rect().center());
        // Choosing "after" has to clear "before", as the two are alternatives.
        EXPECT_EQ(dialog->beforeButton()->state(), 0);
        // Selected by tag, independent of the item's title and position. Eight pages added to 24
        // give the 32 expected at the end.
        counts.selectItemAtIndex(counts.indexOfItemWithTag(8));
        testsupport::spinEventLoop(30);
        window->window()->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("photo-book-add-pages.png")));
        // Set before the click on OK, which ends the modal run; the test then knows that the
        // callback got this far.
        shown = true;
        QWidget *ok = window->okButton()->controlWidget();
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    EXPECT_EQ(window->runModal(), -1000);
    ASSERT_TRUE(shown);
    EXPECT_EQ(addPagesTestPages(*book).size(), 32);
}
