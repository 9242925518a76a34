#include "QBKEditPagesDialog.h"

#include "PhotoBookDocuments.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QList<KPLPageRepresentationPtr> editPagesTestPages(const VRNDocument &document)
{
    return KPLPageLayoutManager::sortedPageRepresentations(
        std::dynamic_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager())
            ->pageRepresentations());
}

// Runs the dialog for pages 2 and 3, types a top border and a column count
// into its fields and closes it with the given button.
void editPagesTestRun(const std::shared_ptr<VRNDocument> &book, bool ok)
{
    const auto pages = editPagesTestPages(*book).mid(1, 2);
    const auto dialog = QBKEditPagesDialog::createForPages(book, pages);
    ASSERT_NE(dialog, nullptr);
    const auto window = platform::create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(dialog);
    bool shown = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->window()->widget()));
        for (const auto &[field, text] : {std::pair{dialog->topField(), QStringLiteral("40")},
                                          std::pair{dialog->columnsField(), QStringLiteral("3")}}) {
            // The first field already edits as the dialog opens: its editor
            // covers the field, and that is where a click lands.
            QWidget *widget =
                field->currentEditor() ? field->currentEditor()->widget() : field->controlWidget();
            QTest::mouseDClick(widget, Qt::LeftButton, {}, widget->rect().center());
            ASSERT_TRUE(field->currentEditor());
            QWidget *editor = field->currentEditor()->widget();
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Tab);
        }
        testsupport::spinEventLoop(30);
        // The pages change while the dialog is open.
        EXPECT_NEAR(pages[0]->topBorderInset(), 40, 1e-4);
        if (ok)
            window->window()->widget()->grab().save(
                testsupport::screenshotPath(QStringLiteral("photo-book-edit-pages.png")));
        shown = true;
        QWidget *button = (ok ? window->okButton() : window->cancelButton())->controlWidget();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    });
    window->runModal();
    window->setAccessoryViewController(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialog->finishError().isNull());
}

} // namespace

// OK keeps the typed borders and columns as one undo step; Cancel undoes
// every change made through the fields.
TEST(PhotoBookEditPagesDialog, OKKeepsTheChangesAsOneStepAndCancelUndoesThem)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        const auto book = photobooktests::newPhotoBook(0, 0, 24);
        ASSERT_NE(book, nullptr);
        const photobooktests::PhotoBookCommandTarget target(book);
        const auto pages = editPagesTestPages(*book);
        const double top = pages[1]->topBorderInset();
        const quint64 columns = pages[1]->columnCount();
        ASSERT_NE(top, 40);
        ASSERT_NE(columns, 3u);
        editPagesTestRun(book, ok);
        if (ok) {
            for (qsizetype i : {1, 2}) {
                EXPECT_NEAR(pages[i]->topBorderInset(), 40, 1e-4);
                EXPECT_EQ(pages[i]->columnCount(), 3u);
            }
            EXPECT_NEAR(pages[0]->topBorderInset(), top, 1e-4);
            ASSERT_TRUE(book->undoManager()->canUndo());
            book->undoManager()->undo();
            EXPECT_FALSE(book->undoManager()->canUndo());
        }
        for (qsizetype i : {1, 2}) {
            EXPECT_NEAR(pages[i]->topBorderInset(), top, 1e-4);
            EXPECT_EQ(pages[i]->columnCount(), columns);
        }
    }
}

// Nothing to edit: nothing shown, nothing changed.
TEST(PhotoBookEditPagesDialog, NoPagesShowsNothing)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(QBKEditPagesDialog::createForPages(book, {}), nullptr);
    platform::Error error;
    EXPECT_TRUE(QBKEditPagesDialog::editPages(book, {}, &error));
}
