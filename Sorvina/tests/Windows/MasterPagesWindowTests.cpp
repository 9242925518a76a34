// Master pages and the page overview from the Pages menu in a real
// document window: a new master page named in its dialog is one undo step,
// and the pages panel shows the masters and the pages, selecting pages with
// the mouse and removing a master after asking.

#include "ShellWindowTestSupport.h"
#include "TestSupport.h"
#include "XServerEvents.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNKPLEditMasterPageDialog/VRNKPLEditMasterPageDialog.h"
#include "Dialogs/VRNKPLNewMasterPageDialog/VRNKPLNewMasterPageDialog.h"
#include "DocumentSystem/MyDocument/MyDocument.h"
#include "Views/VRNPageEditView/VRNPageEditView.h"
#include "Views/VRNPageOverview/VRNPageOverviewViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "Documents/Document.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TableView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Looks through the direct items of each top-level submenu and returns the first one whose action
// matches. Items nested one level deeper are not searched, and top-level entries without a submenu
// are passed over. The result is null when no menu holds the action, so callers assert on it
// before they dereference it.
MenuItemPtr masterWindowMenuItem(const QString &action)
{
    const auto mainMenu = Application::sharedApplication()->mainMenu();
    for (const MenuItemPtr &top : mainMenu->itemArray())
        if (const auto menu = top->submenu())
            if (const int index = menu->indexOfItemWithAction(action); index >= 0)
                return menu->itemAtIndex(index);
    return nullptr;
}

// Whether the item is enabled once the menus have followed the windows,
// however slow the build.
bool masterWindowItemEnabled(MenuItem &item)
{
    // The menus are refreshed on each poll, because the enabled state read next is the one the
    // last update left. If the item is still disabled when the limit of 10000 runs out, the result
    // is false and the caller's assertion fails instead of the test hanging.
    return testsupport::spinUntil(
        [&] {
            Application::sharedApplication()->updateMenus();
            return item.isEnabled();
        },
        10000);
}

// Closes the document whatever way the test ends, so that the next test
// meets no window of this one.
auto masterWindowClosesAtEnd(const std::shared_ptr<MyDocument> &document)
{
    // The guard holds its own shared pointer, so the document is still there when the guard runs.
    // The caller has to keep the returned guard in a local: a discarded one would close the
    // document at once. A failed ASSERT returns from the test body, which destroys that local and
    // so still closes the window. The spin afterwards gives the closing a chance to finish before
    // the next test starts.
    return qScopeGuard([document] {
        document->close();
        testsupport::spinEventLoop(100);
    });
}

// Makes a new document through the welcome window and returns it once its window is shown and is
// the main window. Each step that fails gives null, so a test needs just one ASSERT_TRUE on the
// result before it installs the closing guard.
std::shared_ptr<MyDocument> masterWindowOpenDocument()
{
    const auto document =
        std::dynamic_pointer_cast<MyDocument>(shelltest::newDocumentFromWelcomeWindow());
    // Covers a failed creation, a document of another class (the cast gives null) and a document
    // without a window controller, for which front() below would be undefined.
    if (!document || document->windowControllers().empty())
        return nullptr;
    const auto window = document->windowControllers().front()->window();
    if (!window || !shelltest::waitForWindow(*window))
        return nullptr;
    window->makeKeyAndOrderFront(nullptr);
    // Menu items follow the main window: wait for it, however slow the build.
    if (!testsupport::spinUntil([&] { return window->isMainWindow(); }, 20000))
        return nullptr;
    testsupport::spinEventLoop(100);
    return document;
}

// The flag picks between two managers of the same document: true gives the one for master pages,
// false the one for the layout pages. Both are cast to the same class, so the tests can count and
// list either kind in the same way. A manager of another class gives null.
KPLPageLayoutManagerPtr masterWindowManager(const MyDocument &document, bool masters)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(
        masters ? document.model()->masterPageManager() : document.model()->layoutPageManager());
}

} // namespace

// Sends the menu action, fills in the dialog from a timer and then checks the model. Count, name
// and undo title are read from the document instead of the dialog, so the test fails if the dialog
// closes without its values reaching the model.
TEST(MasterPagesWindow, NewMasterPageFromThePagesMenuIsOneUndoStep)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto document = masterWindowOpenDocument();
    ASSERT_TRUE(document);
    const auto closeDocument = masterWindowClosesAtEnd(document);
    const auto masters = masterWindowManager(*document, true);
    // Taken before the dialog opens, as the reference both for the added master and for the state
    // after undo.
    const qint64 before = masters->countPageContainerRepresentations();

    const auto item = masterWindowMenuItem(QStringLiteral("newMasterPage:"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(masterWindowItemEnabled(*item));
    bool typed = false;
    // Declared after the flag the timer writes to, so it is destroyed before it. Destroying the
    // context object cancels a timer that has not fired yet.
    QObject dialogTimerContext; // no timer outlives the locals it uses
    // Has to be armed before the action is sent: the dialog runs modally inside sendAction, which
    // does not return until it is closed. The callback runs from the dialog's own event loop,
    // finds the modal window and works it from there.
    QTimer::singleShot(300, &dialogTimerContext, [&] {
        const WindowPtr shown = app->modalWindow();
        const auto dialog = shown ? std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(
                                        shown->windowController())
                                  : nullptr;
        const auto form = dialog ? std::dynamic_pointer_cast<VRNKPLNewMasterPageDialog>(
                                       dialog->accessoryViewController())
                                 : nullptr;
        // Reached when no modal window is up, or when it holds some other form. Ending the modal
        // session lets sendAction return, and the test then fails on the flag, which is still
        // false, instead of waiting for good.
        if (!form) {
            app->abortModal();
            return;
        }
        // Selects the whole name and starts editing, so the typed text replaces the suggested name
        // instead of being added to it. It also has to come first because the keys go to the
        // field's current editor.
        ASSERT_TRUE(form->nameField()->selectText(nullptr));
        QTest::keyClicks(form->nameField()->currentEditor()->widget(), QStringLiteral("Cover"));
        // Tab leaves the field and so ends the edit before OK is clicked.
        QTest::keyClick(form->nameField()->currentEditor()->widget(), Qt::Key_Tab);
        testsupport::spinEventLoop(20);
        shelltest::screenshot(*shown, QStringLiteral("new-master-page-dialog"));
        // Set before the click on OK, since that click ends the dialog. The flag tells the test
        // body that the right form was found and its name field was filled in.
        typed = true;
        QWidget *ok = dialog->okButton()->controlWidget();
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    // Blocks until the timer's callback has closed the dialog, which is why the checks can follow
    // directly without waiting.
    app->sendAction(QStringLiteral("newMasterPage:"), nullptr, item.get());
    ASSERT_TRUE(typed);
    ASSERT_EQ(masters->countPageContainerRepresentations(), before + 1);
    // The new master is expected at the end of the list, so last() is the one just made.
    EXPECT_EQ(masters->pageContainerRepresentations().last()->pageContainer()->name(),
              QStringLiteral("Cover"));
    const auto undo = document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("New Master Page"));
    testsupport::spinEventLoop(50);
    undo->undo();
    // This is what proves the single step. With one master at the start, the dialog makes it two
    // and one undo has to bring it back to one. Were adding and naming separate steps, the undo
    // would take back the name alone and the count would stay at two.
    EXPECT_EQ(masters->countPageContainerRepresentations(), before);
}

// Works the panel with mouse clicks sent to its widgets and compares the master table with the
// model after each change: when it opens, after a master is added and after it is removed. The
// master that is removed is one the test made itself, so no page uses it.
TEST(MasterPagesWindow, ThePagesPanelSelectsWithTheMouseAndRemovesAMaster)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto document = masterWindowOpenDocument();
    ASSERT_TRUE(document);
    const auto closeDocument = masterWindowClosesAtEnd(document);
    const auto layout = masterWindowManager(*document, false);
    const auto masters = masterWindowManager(*document, true);

    const auto item = masterWindowMenuItem(QStringLiteral("showPageOverview:"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(masterWindowItemEnabled(*item));
    app->sendAction(QStringLiteral("showPageOverview:"), nullptr, item.get());
    const auto panel = document->pageOverview();
    ASSERT_TRUE(panel);
    const WindowPtr window = panel->view()->window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(shelltest::waitForWindow(*window));
    // The model counts in qint64 and the table in int, hence the conversion here and in the later
    // comparisons.
    ASSERT_EQ(panel->masterTable()->numberOfRows(),
              int(masters->countPageContainerRepresentations()));

    // A click on the first page selects it.
    const auto overview = panel->pageEditView();
    const auto first = layout->pageRepresentations().first();
    // The click position comes from the view's own layout of the page, so the test does not depend
    // on zoom or margins. The centre keeps the click inside the page even after the coordinates
    // are cut down to whole pixels.
    const Point at = overview->pageRect(0, *first).center();
    QTest::mouseClick(overview->widget(), Qt::LeftButton, {}, QPoint(int(at.x), int(at.y)));
    testsupport::spinEventLoop(50);
    // Compares the whole list, so the click has to select this page and no other.
    EXPECT_EQ(overview->selectedPageRepresentations(), QList<KPLPageRepresentationPtr>{first});
    shelltest::screenshot(*window, QStringLiteral("pages-panel"));

    // A second master, unused, is removed after the confirmation.
    QObject dialogTimerContext; // no timer outlives the locals it uses
    // Armed before the click on the New button further down, which opens the dialog and returns
    // once it has closed. This callback accepts the form as it stands, because here the master's
    // name does not matter.
    QTimer::singleShot(300, &dialogTimerContext, [&] {
        const WindowPtr shown = app->modalWindow();
        if (!shown) {
            app->abortModal();
            return;
        }
        const auto dialog =
            std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(shown->windowController());
        const auto form = dialog ? std::dynamic_pointer_cast<VRNKPLNewMasterPageDialog>(
                                       dialog->accessoryViewController())
                                 : nullptr;
        if (!form) {
            app->abortModal();
            return;
        }
        QWidget *ok = dialog->okButton()->controlWidget();
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    QWidget *newButton = panel->newButton()->controlWidget();
    QTest::mouseClick(newButton, Qt::LeftButton, {}, newButton->rect().center());
    testsupport::spinEventLoop(50);
    const qint64 count = masters->countPageContainerRepresentations();
    // At least one master from the new document plus the one just added. This also makes sure that
    // a master is left after the removal below.
    ASSERT_GE(count, 2);
    ASSERT_EQ(panel->masterTable()->numberOfRows(), int(count));
    // Rows count from 0 and the new master comes last, so with two masters this selects row 1. The
    // Remove button is checked afterwards because it depends on the selection.
    panel->masterTable()->selectRowIndexes(IndexSet(count - 1), false);
    testsupport::spinEventLoop(20);
    ASSERT_TRUE(panel->removeButton()->isEnabled());
    QString asked;
    // Answers the confirmation in code, so no alert waits for a user. The handler keeps the text
    // it was asked with and returns the first button, which here confirms the removal. It refers
    // to a local of this test, so the previous handler is put back right after the click, with no
    // assertion in between that could leave the test early.
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        asked = alert.informativeText();
        return FirstButtonReturn;
    });
    QWidget *removeButton = panel->removeButton()->controlWidget();
    QTest::mouseClick(removeButton, Qt::LeftButton, {}, removeButton->rect().center());
    Alert::setModalHandler(previous);
    testsupport::spinEventLoop(50);
    // Shows that the question was really put: without an alert the handler would not run and the
    // text would stay empty.
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(masters->countPageContainerRepresentations(), count - 1);
    EXPECT_EQ(panel->masterTable()->numberOfRows(), int(count - 1));
}

// Changes both the name and the orientation of the first master in one pass of the dialog, then
// expects a single undo to restore both. The two are checked on the model before and after the
// undo.
TEST(MasterPagesWindow, EditingAMasterFromThePagesPanelIsOneUndoStep)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto document = masterWindowOpenDocument();
    ASSERT_TRUE(document);
    const auto closeDocument = masterWindowClosesAtEnd(document);
    const auto masters = masterWindowManager(*document, true);
    // Holds on to the page container itself, so the name and size are read from the same object
    // before the edit, after it and after the undo.
    const auto spread = masters->pageContainerRepresentations().first()->pageContainer();
    const QString before = spread->name();
    // A lambda, so that each call reads the size anew from the first page's format. A page or
    // format that is missing gives a default size instead of a null dereference.
    const auto pageSize = [&] {
        const auto page = spread->firstPageRepresentation();
        return page && page->pageFormat() ? page->pageFormat()->pageFormatSize() : Size();
    };
    const Size sizeBefore = pageSize();
    // The test relies on a portrait master. With a landscape or square one, the click on the
    // landscape button would not swap two different sides and the later checks would prove
    // nothing.
    ASSERT_LT(sizeBefore.width, sizeBefore.height);
    app->sendAction(QStringLiteral("showPageOverview:"), nullptr, nullptr);
    const auto panel = document->pageOverview();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(shelltest::waitForWindow(*panel->view()->window()));
    // Editing acts on the selected master. Row 0 is the same master whose name and size were read
    // above, and the Edit button is expected to be enabled by the selection.
    panel->masterTable()->selectRowIndexes(IndexSet(0), false);
    testsupport::spinEventLoop(20);
    ASSERT_TRUE(panel->editButton()->isEnabled());

    bool typed = false;
    QObject dialogTimerContext; // no timer outlives the locals it uses
    QTimer::singleShot(300, &dialogTimerContext, [&] {
        const WindowPtr shown = app->modalWindow();
        const auto dialog = shown ? std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(
                                        shown->windowController())
                                  : nullptr;
        const auto form = dialog ? std::dynamic_pointer_cast<VRNKPLEditMasterPageDialog>(
                                       dialog->accessoryViewController())
                                 : nullptr;
        if (!form) {
            app->abortModal();
            return;
        }
        ASSERT_TRUE(form->nameField()->selectText(nullptr));
        QTest::keyClicks(form->nameField()->currentEditor()->widget(), QStringLiteral("Body"));
        QTest::keyClick(form->nameField()->currentEditor()->widget(), Qt::Key_Tab);
        testsupport::spinEventLoop(20);
        // The format pop-up shows the master's standard format; landscape
        // swaps the sides in the fields.
        EXPECT_TRUE(form->landscapeButton()->isEnabled());
        QWidget *landscape = form->landscapeButton()->controlWidget();
        QTest::mouseClick(landscape, Qt::LeftButton, {}, landscape->rect().center());
        testsupport::spinEventLoop(20);
        // Read while the dialog is still open: the swap has to show in the fields before OK passes
        // it on to the model. A master of 200 by 300 shows 300 as its width here.
        EXPECT_DOUBLE_EQ(form->widthField()->doubleValue(), sizeBefore.height);
        shelltest::screenshot(*shown, QStringLiteral("edit-master-page-dialog"));
        typed = true;
        QWidget *ok = dialog->okButton()->controlWidget();
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    QWidget *edit = panel->editButton()->controlWidget();
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    ASSERT_TRUE(typed);
    EXPECT_EQ(spread->name(), QStringLiteral("Body"));
    // The same swap, now in the model: 200 by 300 has become 300 by 200.
    EXPECT_EQ(pageSize(), Size(sizeBefore.height, sizeBefore.width));
    const auto undo = document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Edit Master Page"));
    testsupport::spinEventLoop(50);
    // One call has to bring back name and size together. If the dialog recorded them as two steps,
    // one of the two checks below would still find the edited value.
    undo->undo();
    EXPECT_EQ(spread->name(), before);
    EXPECT_EQ(pageSize(), sizeBefore);
}

// The master list's context menu with the real pointer and keys: a right
// click on a row that is not selected acts on that row alone and leaves the
// selection; Rename edits its name in place, one undo step.
TEST(MasterPagesWindow, TheMasterListsContextMenuRenamesTheClickedRow)
{
    SHELL_ON_X_SERVER();
    // The keys and clicks in this test come through the X server, not from QTest, so without the
    // tool there is nothing to run and the test is skipped instead of failed.
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool drives the pointer";
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto document = masterWindowOpenDocument();
    ASSERT_TRUE(document);
    const auto closeDocument = masterWindowClosesAtEnd(document);
    const auto masters = masterWindowManager(*document, true);
    app->sendAction(QStringLiteral("showPageOverview:"), nullptr, nullptr);
    const auto panel = document->pageOverview();
    ASSERT_TRUE(panel);
    const WindowPtr window = panel->view()->window();
    ASSERT_TRUE(shelltest::waitForWindow(*window));
    // A second master, so that the first is not the only row.
    QObject dialogTimerContext; // no timer outlives the locals it uses
    QTimer::singleShot(300, &dialogTimerContext, [&] {
        const WindowPtr shown = app->modalWindow();
        const auto dialog = shown ? std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(
                                        shown->windowController())
                                  : nullptr;
        // Any dialog of the expected base class will do here, since it is just accepted with its
        // defaults.
        if (!dialog) {
            app->abortModal();
            return;
        }
        QWidget *ok = dialog->okButton()->controlWidget();
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    });
    panel->newMasterPage(nullptr);
    testsupport::spinEventLoop(50);
    // Exactly two, so the new document is expected to begin with one master. The rows used below
    // depend on it: row 1 is selected and row 0 is clicked.
    ASSERT_EQ(panel->masterTable()->numberOfRows(), 2);
    panel->masterTable()->selectRowIndexes(IndexSet(1), false);
    const auto first = masters->pageContainerRepresentations().first()->pageContainer();
    const QString before = first->name();
    const auto undo = document->undoManager();
    // Drops the step that adding the second master recorded. After this, a single undo has to
    // leave the stack empty, which is how the last check shows that the rename was one step.
    undo->removeAllActions();

    auto *rows = qobject_cast<QAbstractItemView *>(panel->masterTable()->controlWidget());
    ASSERT_TRUE(rows);
    // The centre of row 0, column 1. The rectangle is relative to the viewport, not to the table
    // widget around it, so it is the viewport that maps it to the screen.
    const QPoint row =
        rows->viewport()->mapToGlobal(rows->visualRect(rows->model()->index(0, 1)).center());
    // Button 3 is the right button. The pause after the move lets the table see the pointer over
    // the row before the click arrives, and the one after the click leaves time for the menu.
    ASSERT_TRUE(testsupport::xdo(testsupport::xdoMoveTo(row) + testsupport::xdoPause(0.2) +
                                 QStringList{"click", "3"} + testsupport::xdoPause(0.3)));
    // The menu is opened by the program in answer to a real event, so it is looked up as the
    // active popup and polled for until it appears.
    QMenu *menu = nullptr;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    EXPECT_EQ(panel->masterTable()->selectedRowIndexes(), IndexSet(1))
        << "a right click leaves the selection";
    // The selection is still row 1, yet the panel has to act on row 0, the one under the pointer.
    EXPECT_EQ(panel->rowsToProcess(), IndexSet(0));
    QAction *rename = nullptr;
    // Matches on the start of the title, so text after the word does not matter. The pointer stays
    // null if no item fits, which the next assertion catches.
    for (QAction *action : menu->actions())
        if (action->text().startsWith(QStringLiteral("Rename")))
            rename = action;
    ASSERT_TRUE(rename);
    EXPECT_TRUE(rename->isEnabled());
    testsupport::spinEventLoop(50);
    shelltest::screenshot(*window, QStringLiteral("master-list-context-menu"));
    // The item's rectangle is in the menu's own coordinates, so the menu maps it to the screen for
    // the pointer.
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(rename).center());
    ASSERT_TRUE(testsupport::xdo(testsupport::xdoMoveTo(item) + testsupport::xdoPause(0.2) +
                                 QStringList{"click", "1"}));
    // The name is edited in place, its text selected, before anything is
    // typed.
    QLineEdit *editor = nullptr;
    // Waits for the focus as well as for the field, because the keys sent below go to whatever has
    // the focus. Typed too early, they would be lost to the table.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const auto edits = rows->viewport()->findChildren<QLineEdit *>();
        editor = edits.isEmpty() ? nullptr : edits.first();
        return editor && editor->isVisible() && editor->hasFocus();
    }));
    EXPECT_EQ(editor->text(), before);
    // With the whole old name selected, the typed text replaces it. Otherwise the field would end
    // up holding both.
    EXPECT_EQ(editor->selectedText(), before);
    ASSERT_TRUE(testsupport::xdo(QStringList{"type", "--delay", "40", "Cover"}));
    // The tool sends its keys through the X server, so the text may arrive later than the call
    // returns. Waiting for the complete name keeps Return from ending the edit halfway.
    EXPECT_TRUE(testsupport::spinUntil([&] { return editor->text() == QStringLiteral("Cover"); }));
    ASSERT_TRUE(testsupport::xdo(QStringList{"key", "Return"}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return first->name() == QStringLiteral("Cover"); }));
    // The second master was the selected one, so this catches a rename that went to the selection
    // instead of the clicked row.
    EXPECT_NE(masters->pageContainerRepresentations().at(1)->pageContainer()->name(),
              QStringLiteral("Cover"));
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(first->name(), before);
    EXPECT_FALSE(undo->canUndo()) << "the rename was one step";
}

// The new-master dialog's page format: the landscape button swaps the sides
// and keeps the format; a size of no standard format selects the user's own
// entry and disables both buttons; the pages stepper and the left and right
// counts follow each other.
TEST(MasterPagesWindow, TheNewMasterDialogsFormatAndOrientation)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto document = masterWindowOpenDocument();
    ASSERT_TRUE(document);
    const auto closeDocument = masterWindowClosesAtEnd(document);
    const auto masters = masterWindowManager(*document, true);
    const qint64 before = masters->countPageContainerRepresentations();
    // Set as the last step before Cancel. If the callback gives up on the form or stops at a
    // failed ASSERT, it stays false and the test reports it.
    bool checked = false;
    QObject dialogTimerContext; // no timer outlives the locals it uses
    QTimer::singleShot(300, &dialogTimerContext, [&] {
        const WindowPtr shown = app->modalWindow();
        const auto dialog = shown ? std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(
                                        shown->windowController())
                                  : nullptr;
        const auto form = dialog ? std::dynamic_pointer_cast<VRNKPLNewMasterPageDialog>(
                                       dialog->accessoryViewController())
                                 : nullptr;
        if (!form) {
            app->abortModal();
            return;
        }
        const double width = form->widthField()->doubleValue();
        const double height = form->heightField()->doubleValue();
        const int format = form->formatPopUp()->indexOfSelectedItem();
        const bool portrait = width < height;
        // Picks the button for the orientation the form does not have, so the click makes a change
        // whatever the default format is. For 210 by 297 that is landscape, and the fields then
        // have to read 297 by 210.
        const auto other = portrait ? form->landscapeButton() : form->portraitButton();
        EXPECT_TRUE(other->isEnabled());
        QWidget *button = other->controlWidget();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        testsupport::spinEventLoop(20);
        EXPECT_DOUBLE_EQ(form->widthField()->doubleValue(), height);
        EXPECT_DOUBLE_EQ(form->heightField()->doubleValue(), width);
        // Turning the page must not count as choosing another format, so the pop-up keeps its
        // entry although both fields have changed.
        EXPECT_EQ(form->formatPopUp()->indexOfSelectedItem(), format);
        EXPECT_EQ(other->state(), 1);
        shelltest::screenshot(*shown, QStringLiteral("new-master-page-format"));

        // A size of no standard format: the user's own entry, no orientation.
        ASSERT_TRUE(form->widthField()->selectText(nullptr));
        QTest::keyClicks(form->widthField()->currentEditor()->widget(), QStringLiteral("123"));
        QTest::keyClick(form->widthField()->currentEditor()->widget(), Qt::Key_Tab);
        testsupport::spinEventLoop(20);
        // The user's own entry is the last one in the pop-up, and indexes count from 0.
        EXPECT_EQ(form->formatPopUp()->indexOfSelectedItem(),
                  form->formatPopUp()->numberOfItems() - 1);
        EXPECT_FALSE(form->portraitButton()->isEnabled());
        EXPECT_FALSE(form->landscapeButton()->isEnabled());

        // One page: stepping the right count to 1 leaves no left page.
        form->pagesStepper()->setIntegerValue(1);
        // The value was set in code, so the form's handler is called here with the stepper as its
        // sender, as a click on it would do.
        form->pagesFieldChanged(form->pagesStepper().get());
        EXPECT_EQ(form->pagesField()->integerValue(), 1);
        // A single page goes to the left side: the total of 1 is split into 1 left and 0 right.
        EXPECT_EQ(form->leftPagesField()->integerValue(), 1);
        EXPECT_EQ(form->rightPagesField()->integerValue(), 0);
        form->rightPagesStepper()->setIntegerValue(1);
        // The total stays at 1, so raising the right count to 1 takes the page from the left,
        // which drops to 0.
        form->leftRightPagesChanged(form->rightPagesStepper().get());
        EXPECT_EQ(form->leftPagesField()->integerValue(), 0);
        EXPECT_EQ(form->rightPagesField()->integerValue(), 1);
        checked = true;
        QWidget *cancel = dialog->cancelButton()->controlWidget();
        QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    });
    app->sendAction(QStringLiteral("newMasterPage:"), nullptr, nullptr);
    EXPECT_TRUE(checked);
    EXPECT_EQ(masters->countPageContainerRepresentations(), before) << "Cancel adds nothing";
}

// The pages panel names its document in its title, and follows the name
// when the document is saved under a new one.
TEST(MasterPagesWindow, ThePagesPanelTitleFollowsTheDocumentsName)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const auto document = masterWindowOpenDocument();
    ASSERT_TRUE(document);
    const auto closeDocument = masterWindowClosesAtEnd(document);
    app->sendAction(QStringLiteral("showPageOverview:"), nullptr, nullptr);
    const auto panel = document->pageOverview();
    ASSERT_TRUE(panel);
    const WindowPtr window = panel->view()->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->title().endsWith(QStringLiteral(" – ") + document->displayName()))
        << window->title().toStdString();
    // Two saves cover both changes of name: from the untitled document to a named one, and from
    // one name to another. A title that was updated just once would fail in the second round.
    for (const char *name : {"First Name", "Second Name"}) {
        const QString path =
            testsupport::temporaryFolder() + QStringLiteral("/%1.sorvina").arg(name);
        Error error;
        ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), document->fileType(),
                                        SaveOperationType::SaveAs, &error))
            << error.localizedDescription().toStdString();
        // The file name's extension is not part of the title: after saving to "First Name.sorvina"
        // it has to end in "First Name". Comparing the whole title also catches an old name left
        // in front of the new one.
        EXPECT_EQ(window->title(), panel->title() + QStringLiteral(" – ") + name);
    }
}
