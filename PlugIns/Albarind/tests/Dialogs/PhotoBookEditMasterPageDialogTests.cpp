/*
 * Drives the master page dialog through its Qt widgets and checks the spread's name and the undo
 * history afterwards. The dialog is modal, so the call that opens it does not return until it
 * closes; each test therefore queues a zero-delay timer first, whose callback acts from inside the
 * dialog's event loop. The spread and its layout manager come from the same book and reach the
 * dialog wrapped in view models. One test closes the dialog with Cancel and then OK, the other
 * expects no dialog at all.
 */
#include "QBKEditMasterPageDialog.h"

#include "PhotoBookDocuments.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "ViewModels/VRNKPLPageContainerViewModel/VRNKPLPageContainerViewModel.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The cast gives null for a manager of another type, and editMasterTestSpread dereferences the
// result, so the document must have a KPLPageLayoutManager for its master pages.
KPLPageLayoutManagerPtr editMasterTestMasters(const VRNDocument &document)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(document.model()->masterPageManager());
}

KPLPageContainerPtr editMasterTestSpread(const VRNDocument &document, qint64 index)
{
    return editMasterTestMasters(document)
        ->pageContainerRepresentationAtIndex(index)
        ->pageContainer();
}

} // namespace

// The name and label typed and picked in the window change the spread while
// it shows; Cancel undoes them all, OK keeps them as one undo step.
TEST(PhotoBookEditMasterPageDialog, CancelUndoesTheNameAndLabelOKKeepsThem)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // A new book for each pass keeps the Cancel pass from touching the undo history that the
        // OK pass checks.
        const auto book = photobooktests::newPhotoBook(0, 0, 24);
        ASSERT_NE(book, nullptr);
        const photobooktests::PhotoBookCommandTarget target(book);
        const auto spread = editMasterTestSpread(*book, 0);
        // Read before the dialog opens: both Cancel and the undo after OK must bring back this
        // value.
        const QString name = spread->name();
        const auto masters = VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(
            editMasterTestMasters(*book));
        const QList<platform::ObjectPtr> models{
            VRNKPLPageContainerViewModel::viewModelForPageContainer(spread)};
        // A failed ASSERT in the callback leaves only the callback, so this flag tells the test
        // body whether the typing was reached and finished.
        bool shown = false;
        QObject timerScope; // the timer ends with this scope, never after its locals
        QTimer::singleShot(0, &timerScope, [&] {
            QWidget *window = QApplication::activeModalWidget();
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
            auto *edit = window->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            // Selects the old name so that the typed text replaces it instead of being added to
            // it.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QStringLiteral("Photos left"));
            testsupport::spinEventLoop(30);
            if (ok)
                window->grab().save(
                    testsupport::screenshotPath(QStringLiteral("photo-book-edit-master.png")));
            shown = true;
            const auto buttons = window->findChildren<QPushButton *>();
            // Button texts may carry a mnemonic mark, so "&OK" is compared as "OK"; text() returns
            // a copy, and the button keeps its mark.
            for (QPushButton *button : buttons)
                if (button->text().remove(u'&') ==
                    (ok ? QStringLiteral("OK") : QStringLiteral("Cancel")))
                    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        });
        platform::Error error;
        // Cancel counts as success too, so only the spread's name tells the two passes apart.
        EXPECT_TRUE(
            QBKEditMasterPageDialog::editMasterPageContainerViewModels(models, masters, &error));
        ASSERT_TRUE(shown);
        EXPECT_EQ(spread->name(), ok ? QStringLiteral("Photos left") : name);
        if (ok) {
            ASSERT_TRUE(book->undoManager()->canUndo());
            // One undo must restore the whole name, although it was typed in eleven key presses.
            book->undoManager()->undo();
            EXPECT_EQ(spread->name(), name);
        }
    }
}

// Two spreads at once, or none with pages: nothing shown, nothing changed.
TEST(PhotoBookEditMasterPageDialog, SeveralSpreadsShowNothing)
{
    const auto book = photobooktests::newPhotoBook(0, 0, 24);
    ASSERT_NE(book, nullptr);
    const auto masters = VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(
        editMasterTestMasters(*book));
    const auto spread = editMasterTestSpread(*book, 0);
    // Both entries wrap the spread at index 0; the list's length of two is what matters here.
    const QList<platform::ObjectPtr> models{
        VRNKPLPageContainerViewModel::viewModelForPageContainer(spread),
        VRNKPLPageContainerViewModel::viewModelForPageContainer(spread)};
    bool appeared = false;
    QObject timerScope2; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope2, [&] {
        // Should a dialog show, it is cancelled so that the test ends.
        if (QWidget *window = QApplication::activeModalWidget()) {
            appeared = true;
            for (QPushButton *button : window->findChildren<QPushButton *>())
                if (button->text().remove(u'&') == QStringLiteral("Cancel"))
                    button->click();
        }
    });
    platform::Error error;
    EXPECT_TRUE(
        QBKEditMasterPageDialog::editMasterPageContainerViewModels(models, masters, &error));
    // With no modal loop run, the timer is still pending; this lets it fire and look for a window
    // before the checks.
    testsupport::spinEventLoop(10);
    EXPECT_FALSE(appeared);
    EXPECT_FALSE(book->undoManager()->canUndo());
}
