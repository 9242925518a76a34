// Document Setup from the File menu in a real document window: the form
// shows as a sheet, the page count and orientation are changed with the
// keyboard and the mouse, and OK sets the document up in one undo step.

#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNDocumentGridEditor/VRNDocumentGridEditor.h"
#include "Dialogs/VRNGlobalDocumentParameterDialog/VRNGlobalDocumentParameterDialog.h"
#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPageDialog.h"
#include "Dialogs/VRNKPLDocumentSetupViewController/VRNKPLDocumentSetupViewController.h"
#include "Dialogs/VRNKPLEditPageDialog/VRNKPLEditPageDialog.h"
#include "Dialogs/VRNKPLPageNumberingDialog/VRNKPLPageNumberingDialog.h"
#include "Dialogs/VRNKPLRemovePageRangeDialog/VRNKPLRemovePageRangeDialog.h"
#include "Dialogs/VRNPageLayoutViewController/VRNPageLayoutViewController.h"
#include "DocumentSystem/MyDocument/MyDocument.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"

#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"

#include "Documents/DocumentController.h"
#include "Documents/PrintInfo.h"
#include "Documents/WindowController.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Looks up a menu item by its action, not its title, so the tests don't depend on the wording of
// the menus. It takes the first match in the submenus of the main menu and gives null when there
// is none, which each caller asserts on before using the item.
MenuItemPtr setupTestMenuItem(const QString &action)
{
    const auto mainMenu = Application::sharedApplication()->mainMenu();
    // Top-level items without a submenu are passed over. A negative index means that the menu has
    // no such action, so index 0, the first item of a menu, still counts as found.
    for (const MenuItemPtr &top : mainMenu->itemArray())
        if (const auto menu = top->submenu())
            if (const int index = menu->indexOfItemWithAction(action); index >= 0)
                return menu->itemAtIndex(index);
    return nullptr;
}

// The manager is reached through the model each time. The tests use the result at once, so they
// rely on the document's layout page manager being a KPLPageLayoutManager; for another class the
// cast gives null.
KPLPageLayoutManagerPtr setupTestPages(const MyDocument &document)
{
    return std::dynamic_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager());
}

// A new document in its window, made as the user makes one, its canvas
// taking the keyboard as a click on the page gives it.
struct SetupTestWindow
{
    // The three members are set together or not at all: setupTestOpenDocument returns an empty
    // struct when a step fails. A test therefore needs to assert only the window before it uses
    // the others.
    std::shared_ptr<MyDocument> document;
    WindowPtr window;
    std::shared_ptr<VRNSorvinaDocumentView> canvas;
};

// Opens a document through the welcome window and goes from it to its first window controller, the
// editor pane and the canvas. Each step can fail and then ends in an empty result instead of an
// assertion, because gtest's ASSERT macros can't be used in a function that returns a value.
SetupTestWindow setupTestOpenDocument()
{
    SetupTestWindow opened;
    opened.document =
        std::dynamic_pointer_cast<MyDocument>(shelltest::newDocumentFromWelcomeWindow());
    if (!opened.document || opened.document->windowControllers().empty())
        return {};
    const auto controller = std::dynamic_pointer_cast<VRNEditorWindowController>(
        opened.document->windowControllers().front());
    // The null check on the controller keeps the second cast from dereferencing it; either failed
    // cast leaves pane null and is caught by the one test below.
    const auto pane = controller ? std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
                                       controller->currentEditorViewController())
                                 : nullptr;
    if (!pane)
        return {};
    opened.window = controller->window();
    if (!opened.window || !shelltest::waitForWindow(*opened.window))
        return {};
    // The window becomes key, and further down the canvas first responder, before the tests send
    // their menu actions. Those are sent with a null target, so the tests never name the object
    // that is to handle them.
    opened.window->makeKeyAndOrderFront(nullptr);
    std::shared_ptr<VRNSorvinaDocumentView> canvas;
    // The canvas is asked for again on each round, since it may not be there at first. It counts
    // as ready when its root view has at least one sheet view and no imposing operation is still
    // scheduled; going on earlier would let a test act on a layout that is about to change.
    if (!testsupport::spinUntil([&] {
            canvas = pane->sorvinaDocumentView();
            const auto root = canvas ? canvas->documentView() : nullptr;
            return root && root->countOfSheetViews() > 0 && !canvas->scheduledImposingBlockOp();
        }))
        return {};
    opened.window->makeFirstResponder(canvas);
    opened.canvas = canvas;
    // Gives events that follow from the change of focus time to run, so that the state a test
    // reads first has settled.
    testsupport::spinEventLoop(200);
    return opened;
}

// Replaces the content of a field the way a user does. Selecting the text first makes the keys
// overwrite it: "3" typed into a field showing 4 gives 3, not 43. A failed assertion here leaves
// only this helper; the test is marked as failed but runs on.
void setupTestType(TextField &field, const QString &text)
{
    ASSERT_TRUE(field.selectText(nullptr));
    QTest::keyClicks(field.currentEditor()->widget(), text);
    // Tab ends the editing, so that the field has taken the typed value before the caller clicks a
    // button or reads another control.
    QTest::keyClick(field.currentEditor()->widget(), Qt::Key_Tab);
}

// Points for a length typed in the page unit.
double setupTestPoints(double value)
{
    // The page unit is read at run time, so the expected value follows the measurement setting in
    // force. If the unit were the inch, at 72 points each, the 31 typed in the grid test would be
    // expected as 2232 points.
    const VRNUnitType page = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter()
                                 ->measurementUnitTypeForAppUnitType(0);
    return VRNConvertFloatUnit(page, VRNUnitPointType, value);
}

// Sends a real mouse click to the centre of the control's widget instead of calling its action, so
// a disabled or wrongly wired control shows up as a failed test.
void setupTestClick(Control &control)
{
    QWidget *widget = control.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

// The setup comes up as a sheet here, so sendAction returns while the form is still open and the
// test can work it in plain sequence. The tests with modal dialogs further down can't do that and
// drive their forms from a timer.
TEST(DocumentSetupWindow, TheMenuItemOpensTheSetupAndOKSetsTheDocumentUp)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const SetupTestWindow opened = setupTestOpenDocument();
    ASSERT_TRUE(opened.window);
    const auto document = opened.document;
    const WindowPtr window = opened.window;

    const auto pages = setupTestPages(*document);
    // The page count at the start is the base for the numbers below: a document with 1 page is
    // taken to 3 by OK and has to be back at 1 after undo.
    const qint64 before = pages->countOfPageRepresentations();
    const Size size = pages->pageRepresentations().first()->pageFormat()->pageFormatSize();
    // A precondition of the checks on landscape. The page must start taller than wide, or
    // exchanging its sides would leave nothing to notice.
    ASSERT_LT(size.width, size.height);
    const auto item = setupTestMenuItem(QStringLiteral("showDocumentSetup:"));
    ASSERT_TRUE(item);
    // Brings the enabled states up to date before one is read; isEnabled would otherwise tell how
    // things stood at the last update.
    app->updateMenus();
    ASSERT_TRUE(item->isEnabled());

    ASSERT_TRUE(app->sendAction(QStringLiteral("showDocumentSetup:"), nullptr, item.get()));
    WindowPtr sheet;
    // The lambda stores the sheet as it tests for it, so the variable holds the window as soon as
    // the wait succeeds.
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return (sheet = window->attachedSheet()) != nullptr; }));
    (void)QTest::qWaitForWindowExposed(sheet->widget());
    // The sheet belongs to a general dialog controller, which owns OK and Cancel. The form with
    // the fields is its accessory view controller, so both are needed to work the dialog.
    const auto dialog =
        std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(sheet->windowController());
    ASSERT_TRUE(dialog);
    const auto form = std::dynamic_pointer_cast<VRNKPLDocumentSetupViewController>(
        dialog->accessoryViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->pageCountField()->integerValue(), before);
    // A second setup waits until this one ends: the item says so.
    app->updateMenus();
    EXPECT_FALSE(item->isEnabled());

    // The page count typed, landscape clicked, OK pressed with the mouse.
    ASSERT_TRUE(form->pageCountField()->selectText(nullptr));
    QTest::keyClicks(form->pageCountField()->currentEditor()->widget(),
                     QString::number(before + 2));
    QTest::keyClick(form->pageCountField()->currentEditor()->widget(), Qt::Key_Tab);
    QWidget *landscape = form->landscapeButton()->controlWidget();
    // The click lands 8 pixels from the left edge at half height, not at the centre, so it meets
    // the start of the button however wide its widget is.
    QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(8, landscape->height() / 2));
    testsupport::spinEventLoop(50);
    // The form exchanges its own width and height as soon as landscape is clicked, before OK.
    EXPECT_GT(form->widthField()->doubleValue(), form->heightField()->doubleValue());
    shelltest::screenshot(*sheet, QStringLiteral("document-setup-sheet"));
    QWidget *ok = dialog->okButton()->controlWidget();
    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    // The model is looked at only after the sheet has gone, since closing it may take some turns
    // of the event loop.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !window->attachedSheet(); }));

    EXPECT_EQ(pages->countOfPageRepresentations(), before + 2);
    // Covers the two added pages as well as the old ones. A page of 595 by 842 points must now be
    // 842 by 595. The tolerance allows for rounding when lengths pass through the page unit and
    // back.
    for (const auto &page : pages->pageRepresentations()) {
        const Size now = page->pageFormat()->pageFormatSize();
        EXPECT_NEAR(now.width, size.height, 1e-3);
        EXPECT_NEAR(now.height, size.width, 1e-3);
    }
    const auto undo = document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Document Setup"));
    // A single undo has to bring back both the count and the format. If OK had registered them as
    // two steps, one of the checks below would fail.
    undo->undo();
    EXPECT_EQ(pages->countOfPageRepresentations(), before);
    // The width alone is enough to tell, because the assertion at the start made sure that it
    // differs from the height.
    EXPECT_NEAR(pages->pageRepresentations().first()->pageFormat()->pageFormatSize().width,
                size.width, 1e-3);

    // Cancel changes nothing and adds no step.
    const bool couldUndo = undo->canUndo();
    ASSERT_TRUE(app->sendAction(QStringLiteral("showDocumentSetup:"), nullptr, item.get()));
    // The variable still holds the first sheet at this point. The wait isn't fooled by it, because
    // each round overwrites it with the window's current sheet, null included.
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return (sheet = window->attachedSheet()) != nullptr; }));
    const auto again = std::dynamic_pointer_cast<VRNKPLDocumentSetupViewController>(
        std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(sheet->windowController())
            ->accessoryViewController());
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->pageCountField()->selectText(nullptr));
    // No Tab follows this time, so Cancel is pressed while the field is still being edited. The
    // unfinished entry must be dropped, not committed on the way out.
    QTest::keyClicks(again->pageCountField()->currentEditor()->widget(), QStringLiteral("9"));
    QWidget *cancel = dialog->cancelButton()->controlWidget();
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    ASSERT_TRUE(testsupport::spinUntil([&] { return !window->attachedSheet(); }));
    EXPECT_EQ(pages->countOfPageRepresentations(), before);
    // Compared with the state before the sheet opened instead of with false, so the check also
    // holds if the document had something to undo already.
    EXPECT_EQ(undo->canUndo(), couldUndo);

    // The tests share one application, so each closes its document and lets the event loop finish
    // the job before the next one starts.
    document->close();
    testsupport::spinEventLoop(100);
}

// View > Grid Settings: four values changed with the keyboard and OK give
// one undo step named for the grid that brings all four back; Cancel adds
// nothing.
TEST(DocumentSetupWindow, GridSettingsFromTheViewMenuAreOneUndoStep)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const SetupTestWindow opened = setupTestOpenDocument();
    ASSERT_TRUE(opened.window);
    const auto model = opened.document->documentViewModel();
    const auto undo = opened.document->undoManager();
    // The four values and the undo state are noted before the first sheet opens. They serve twice:
    // Cancel must leave them alone, and the undo after OK must return to them.
    const double width = model->documentGridRectWidth();
    const double height = model->documentGridRectHeight();
    const quint64 across = model->documentGridHorSubRects();
    const quint64 down = model->documentGridVerSubRects();
    const bool couldUndo = undo->canUndo();
    const auto item = setupTestMenuItem(QStringLiteral("showDocumentGridEditor:"));
    ASSERT_TRUE(item);
    // Recomputing fields is the business of a text being edited: on the
    // bare canvas the command is off rather than doing nothing.
    EXPECT_FALSE(opened.canvas->validateUserInterfaceItem(
        MenuItem(QStringLiteral("Update"), QStringLiteral("updateTextFields:"))));

    // Used for both rounds. It reports failure as null, which the caller asserts on, because a
    // lambda that returns a value can't contain gtest's ASSERT macros.
    auto openGrid = [&]() -> std::shared_ptr<VRNDocumentGridEditor> {
        // Needed on each call: the menu state may date from the time when the previous sheet was
        // up.
        app->updateMenus();
        if (!item->isEnabled() ||
            !app->sendAction(QStringLiteral("showDocumentGridEditor:"), nullptr, item.get()))
            return nullptr;
        WindowPtr sheet;
        if (!testsupport::spinUntil(
                [&] { return (sheet = opened.window->attachedSheet()) != nullptr; }))
            return nullptr;
        (void)QTest::qWaitForWindowExposed(sheet->widget());
        // The grid editor is itself the window controller of the sheet, so there is no accessory
        // form to fetch, unlike in the document setup.
        return std::dynamic_pointer_cast<VRNDocumentGridEditor>(sheet->windowController());
    };

    // Cancel first: nothing changes.
    auto grid = openGrid();
    ASSERT_TRUE(grid);
    // The value has to differ from the current one, or a Cancel that wrote it to the model would
    // go unnoticed.
    setupTestType(*grid->horSubdivisions(), QString::number(across + 3));
    setupTestClick(*grid->cancelButton());
    ASSERT_TRUE(testsupport::spinUntil([&] { return !opened.window->attachedSheet(); }));
    EXPECT_EQ(model->documentGridHorSubRects(), across);
    EXPECT_EQ(undo->canUndo(), couldUndo);

    grid = openGrid();
    ASSERT_TRUE(grid);
    // The two sizes differ from each other, and so do the amounts added to the subdivisions below.
    // A mix-up of horizontal and vertical would show: from 4 and 4, the expected result is 5 and
    // 6.
    setupTestType(*grid->horWidth(), QStringLiteral("31"));
    setupTestType(*grid->verWidth(), QStringLiteral("37"));
    setupTestType(*grid->horSubdivisions(), QString::number(across + 1));
    setupTestType(*grid->verSubdivisions(), QString::number(down + 2));
    shelltest::screenshot(*grid->window(), QStringLiteral("grid-settings-sheet"));
    setupTestClick(*grid->okButton());
    ASSERT_TRUE(testsupport::spinUntil([&] { return !opened.window->attachedSheet(); }));

    // The fields take lengths in the page unit while the model keeps points, so the expected
    // values go through the same conversion.
    EXPECT_NEAR(model->documentGridRectWidth(), setupTestPoints(31), 1e-3);
    EXPECT_NEAR(model->documentGridRectHeight(), setupTestPoints(37), 1e-3);
    EXPECT_EQ(model->documentGridHorSubRects(), across + 1);
    EXPECT_EQ(model->documentGridVerSubRects(), down + 2);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Document Grid"));
    undo->undo();
    EXPECT_NEAR(model->documentGridRectWidth(), width, 1e-3);
    EXPECT_NEAR(model->documentGridRectHeight(), height, 1e-3);
    EXPECT_EQ(model->documentGridHorSubRects(), across);
    EXPECT_EQ(model->documentGridVerSubRects(), down);
    // Where nothing could be undone at the start, this also proves that the four changes left no
    // second step behind.
    EXPECT_EQ(undo->canUndo(), couldUndo);

    opened.document->close();
    testsupport::spinEventLoop(100);
}

// Pages > Insert Pages and Remove Pages: modal dialogs worked with the
// keyboard and the mouse; each OK is one undo step.
TEST(DocumentSetupWindow, InsertAndRemovePagesFromThePagesMenu)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const SetupTestWindow opened = setupTestOpenDocument();
    ASSERT_TRUE(opened.window);
    const auto pages = setupTestPages(*opened.document);
    const auto undo = opened.document->undoManager();
    const qint64 before = pages->countOfPageRepresentations();
    // The list holds pointers to the pages, so comparing with it later checks that the very same
    // page objects are in place, not merely as many of them.
    const QList<KPLPageRepresentationPtr> original = pages->pageRepresentations();

    // Insert 3 pages after the last one.
    const auto insert = setupTestMenuItem(QStringLiteral("insertPages:"));
    ASSERT_TRUE(insert);
    app->updateMenus();
    ASSERT_TRUE(insert->isEnabled());
    // Set only when the timer has found the form and worked through it. It separates a dialog that
    // was filled in from one that never came up or was aborted.
    bool inserted = false;
    QObject dialogTimerContext; // no timer outlives the locals it uses
    // The action below runs the modal dialog and returns only when that has ended. The steps for
    // the form must therefore be queued beforehand, and the timer fires inside the dialog's own
    // event loop.
    QTimer::singleShot(300, &dialogTimerContext, [&] {
        const WindowPtr shown = app->modalWindow();
        const auto dialog = shown ? std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(
                                        shown->windowController())
                                  : nullptr;
        const auto form =
            dialog
                ? std::dynamic_pointer_cast<VRNKPLAddPageDialog>(dialog->accessoryViewController())
                : nullptr;
        // Without the abort nobody would press a button, and sendAction would never return. The
        // flag stays false, so the assertion after the call reports the failure.
        if (!form) {
            app->abortModal();
            return;
        }
        setupTestType(*form->pagesField(), QStringLiteral("3"));
        setupTestClick(*form->afterButton());
        // The number of the last page together with the "after" choice puts the new pages at the
        // end: with 1 page before, they become pages 2 to 4.
        setupTestType(*form->pageNumberField(), QString::number(before));
        shelltest::screenshot(*shown, QStringLiteral("insert-pages-dialog"));
        inserted = true;
        setupTestClick(*dialog->okButton());
    });
    app->sendAction(QStringLiteral("insertPages:"), nullptr, insert.get());
    ASSERT_TRUE(inserted);
    ASSERT_EQ(pages->countOfPageRepresentations(), before + 3);
    // The old pages must still be the same objects in the same order at the front, which shows
    // that the new ones were added behind them.
    EXPECT_EQ(pages->pageRepresentations().mid(0, before), original);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Insert Pages"));
    testsupport::spinEventLoop(50); // the menu event's undo group closes

    // Remove pages 2 to the last: page 1 stays.
    const qint64 count = before + 3;
    const auto remove = setupTestMenuItem(QStringLiteral("removePageRange:"));
    ASSERT_TRUE(remove);
    app->updateMenus();
    ASSERT_TRUE(remove->isEnabled());
    bool removed = false;
    QString refusal;
    QObject removeTimerContext; // no timer outlives the locals it uses
    QTimer::singleShot(300, &removeTimerContext, [&] {
        const WindowPtr shown = app->modalWindow();
        const auto dialog = shown ? std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(
                                        shown->windowController())
                                  : nullptr;
        const auto form = dialog ? std::dynamic_pointer_cast<VRNKPLRemovePageRangeDialog>(
                                       dialog->accessoryViewController())
                                 : nullptr;
        if (!form) {
            app->abortModal();
            return;
        }
        // Every page is refused: OK keeps the dialog open.
        setupTestType(*form->toPageField(), QString::number(count));
        setupTestClick(*dialog->okButton());
        // Kept in a local of the test and checked after the modal call has returned, when the form
        // may be gone.
        refusal = form->errorLabel()->stringValue();
        // If OK did close the dialog, the steps below would type into a window that is no longer
        // shown. Leaving early keeps removed false, and the test fails at its assertion.
        if (!shown->isVisible()) {
            app->abortModal();
            return;
        }
        // Escape gives the field its value back; then 2 to the last page.
        if (TextView *editor = form->toPageField()->currentEditor())
            QTest::keyClick(editor->widget(), Qt::Key_Escape);
        // With 4 pages, the range 2 to 4 takes out three and leaves one, the smallest document the
        // dialog accepts.
        setupTestType(*form->fromPageField(), QStringLiteral("2"));
        setupTestType(*form->toPageField(), QString::number(count));
        testsupport::spinEventLoop(20);
        shelltest::screenshot(*shown, QStringLiteral("remove-pages-dialog"));
        removed = true;
        setupTestClick(*dialog->okButton());
    });
    app->sendAction(QStringLiteral("removePageRange:"), nullptr, remove.get());
    EXPECT_FALSE(refusal.isEmpty());
    ASSERT_TRUE(removed);
    ASSERT_EQ(pages->countOfPageRepresentations(), 1);
    EXPECT_EQ(pages->pageRepresentations().first(), original.first());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Remove Pages"));
    testsupport::spinEventLoop(50); // the event's undo group closes
    undo->undo();
    // The steps come back in reverse order: the first undo returns the removed pages, the second
    // takes out the inserted ones. The last comparison needs the original page objects themselves,
    // not copies.
    EXPECT_EQ(pages->countOfPageRepresentations(), count);
    undo->undo();
    EXPECT_EQ(pages->pageRepresentations(), original);

    opened.document->close();
    testsupport::spinEventLoop(100);
}

// File > Page Layout: the paper turned and scaled with the mouse and the
// keyboard; OK gives the document the settings, with the domain's print
// accessory in the same panel.
TEST(DocumentSetupWindow, PageLayoutSetsTheDocumentsPrintSettings)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const SetupTestWindow opened = setupTestOpenDocument();
    ASSERT_TRUE(opened.window);
    const PrintInfo before = opened.document->printInfo();
    // The paper has to start in portrait, or clicking landscape would change nothing and the
    // checks after OK would prove nothing.
    ASSERT_EQ(before.orientation(), PaperOrientation::Portrait);
    const auto item = setupTestMenuItem(QStringLiteral("runPageLayout:"));
    ASSERT_TRUE(item);
    app->updateMenus();
    ASSERT_TRUE(item->isEnabled());
    ASSERT_TRUE(app->sendAction(QStringLiteral("runPageLayout:"), nullptr, item.get()));
    WindowPtr sheet;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return (sheet = opened.window->attachedSheet()) != nullptr; }));
    (void)QTest::qWaitForWindowExposed(sheet->widget());
    const auto dialog =
        std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(sheet->windowController());
    ASSERT_TRUE(dialog);
    const auto panel =
        std::dynamic_pointer_cast<VRNPageLayoutViewController>(dialog->accessoryViewController());
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->accessories().isEmpty());

    QWidget *landscape = panel->landscapeButton()->controlWidget();
    QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(8, landscape->height() / 2));
    // The field takes a percentage while PrintInfo keeps a factor, so 50 typed here is expected as
    // 0.5 below.
    setupTestType(*panel->scaleField(), QStringLiteral("50"));
    testsupport::spinEventLoop(20);
    shelltest::screenshot(*sheet, QStringLiteral("page-layout-sheet"));
    // Nothing reaches the document before OK.
    EXPECT_EQ(opened.document->printInfo().orientation(), PaperOrientation::Portrait);
    setupTestClick(*dialog->okButton());
    ASSERT_TRUE(testsupport::spinUntil([&] { return !opened.window->attachedSheet(); }));

    const PrintInfo after = opened.document->printInfo();
    EXPECT_EQ(after.orientation(), PaperOrientation::Landscape);
    EXPECT_NEAR(after.scalingFactor(), 0.5, 1e-6);
    // Turning the paper also exchanges the sides of its size: the new width must be the old
    // height.
    EXPECT_NEAR(after.paperSize().width, before.paperSize().height, 1e-3);
    EXPECT_TRUE(opened.document->isDocumentEdited());

    opened.document->close();
    testsupport::spinEventLoop(100);
}

// Pages > Edit Pages changes the pages while the dialog is up; Cancel
// takes it all back with no undo step, OK keeps it as one.
TEST(DocumentSetupWindow, EditPagesIsLiveAndCancelTakesItBack)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const SetupTestWindow opened = setupTestOpenDocument();
    ASSERT_TRUE(opened.window);
    const auto pages = setupTestPages(*opened.document);
    // The same page object is watched through both rounds, so the live change, its withdrawal and
    // the undo are all read from one place.
    const auto page = pages->pageRepresentations().first();
    const Size size = page->pageFormat()->pageFormatSize();
    const double top = page->topBorderInset();
    const auto undo = opened.document->undoManager();
    const bool couldUndo = undo->canUndo();
    const auto item = setupTestMenuItem(QStringLiteral("editAllPages:"));
    ASSERT_TRUE(item);

    // Cancel has to come first, since it leaves the page as it was and the OK round can start from
    // the same state. The other way round, the Cancel round would begin with a turned page and be
    // measured against the portrait size.
    for (const bool ok : {false, true}) {
        app->updateMenus();
        ASSERT_TRUE(item->isEnabled());
        bool seenLive = false;
        QObject dialogTimerContext; // no timer outlives the locals it uses
        QTimer::singleShot(300, &dialogTimerContext, [&] {
            const WindowPtr shown = app->modalWindow();
            const auto dialog = shown
                                    ? std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(
                                          shown->windowController())
                                    : nullptr;
            const auto form = dialog ? std::dynamic_pointer_cast<VRNKPLEditPageDialog>(
                                           dialog->accessoryViewController())
                                     : nullptr;
            if (!form) {
                app->abortModal();
                return;
            }
            setupTestType(*form->topField(), QStringLiteral("3"));
            QWidget *landscape = form->landscapeButton()->controlWidget();
            QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(8, landscape->height() / 2));
            testsupport::spinEventLoop(20);
            // Worked out while the dialog is still up, before either button is pressed. The page
            // must already have its old height as its width, and its top inset must have moved;
            // for a page of 595 by 842 points the width now reads 842.
            seenLive = std::abs(page->pageFormat()->pageFormatSize().width - size.height) < 1e-3 &&
                       std::abs(page->topBorderInset() - top) > 1e-3;
            if (ok)
                shelltest::screenshot(*shown, QStringLiteral("edit-pages-dialog"));
            // The loop variable is captured by reference, which holds because the modal call below
            // returns before the round ends.
            setupTestClick(ok ? *dialog->okButton() : *dialog->cancelButton());
        });
        app->sendAction(QStringLiteral("editAllPages:"), nullptr, item.get());
        testsupport::spinEventLoop(50);
        EXPECT_TRUE(seenLive) << ok;
        // After Cancel both the format and the inset must be back and the undo state unchanged,
        // although the pages really were altered in the meantime.
        if (!ok) {
            EXPECT_NEAR(page->pageFormat()->pageFormatSize().width, size.width, 1e-3);
            EXPECT_NEAR(page->topBorderInset(), top, 1e-3);
            EXPECT_EQ(undo->canUndo(), couldUndo);
        }
    }
    EXPECT_NEAR(page->pageFormat()->pageFormatSize().width, size.height, 1e-3);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Edit Pages"));
    // Format and inset were changed by separate controls, yet one undo must bring both back.
    undo->undo();
    EXPECT_NEAR(page->pageFormat()->pageFormatSize().width, size.width, 1e-3);
    EXPECT_NEAR(page->topBorderInset(), top, 1e-3);

    opened.document->close();
    testsupport::spinEventLoop(100);
}

// With no document open, File > Document Setup edits the settings of new
// documents in a modal dialog.
TEST(DocumentSetupWindow, WithoutADocumentSetupEditsTheNewDocumentDefaults)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    // Closing changes the controller's list of documents, so the loop runs over a copy of it.
    const std::vector<DocumentPtr> open =
        DocumentController::sharedDocumentController()->documents();
    for (const DocumentPtr &document : open)
        document->close();
    testsupport::spinEventLoop(100);
    const auto defaults = UserDefaults::standardUserDefaults();
    // The defaults outlive the test, so the whole dictionary is kept here and written back at the
    // end.
    const QVariantMap saved = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    const auto item = setupTestMenuItem(QStringLiteral("showDocumentSetup:"));
    ASSERT_TRUE(item);
    app->updateMenus();
    ASSERT_TRUE(item->isEnabled());

    bool typed = false;
    QObject dialogTimerContext; // no timer outlives the locals it uses
    QTimer::singleShot(300, &dialogTimerContext, [&] {
        const WindowPtr shown = app->modalWindow();
        const auto dialog = shown ? std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(
                                        shown->windowController())
                                  : nullptr;
        const auto form = dialog ? std::dynamic_pointer_cast<VRNKPLDocumentSetupViewController>(
                                       dialog->accessoryViewController())
                                 : nullptr;
        // A form that has a document would change that document and not the defaults, so it is
        // treated like a missing form: the dialog is aborted and typed stays false.
        if (!form || form->document()) {
            app->abortModal();
            return;
        }
        setupTestType(*form->pageCountField(), QStringLiteral("6"));
        setupTestClick(*form->doublePagesButton());
        typed = true;
        setupTestClick(*dialog->okButton());
    });
    app->sendAction(QStringLiteral("showDocumentSetup:"), nullptr, item.get());
    ASSERT_TRUE(typed);
    const QVariantMap written = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    EXPECT_EQ(written.value(KPLDefaultDocPageNumber).toLongLong(), 6);
    // The click flips the box, so the new value is compared with the saved one instead of a fixed
    // one. A key that is missing from the saved dictionary reads as false.
    EXPECT_NE(written.value(KPLDefaultDocDoublePages).toBool(),
              saved.value(KPLDefaultDocDoublePages).toBool());
    defaults->setObject(saved, VRNSVDocumentDefaults);
}

// Pages > Page Numbering: the sheet shows the number the first page bears
// (its index counted from 0 plus the offset), and a number typed there is
// the first page's number after OK, as one undo step. Before, the sheet
// offered the first page's number plus one and took one off what was typed.
TEST(DocumentSetupWindow, PageNumberingSetsTheOffset)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const SetupTestWindow opened = setupTestOpenDocument();
    ASSERT_TRUE(opened.window);
    const auto pages = setupTestPages(*opened.document);
    const qint64 offset = pages->pageIndexOffset();
    const auto item = setupTestMenuItem(QStringLiteral("showPageNumbering:"));
    ASSERT_TRUE(item);
    app->updateMenus();
    ASSERT_TRUE(item->isEnabled());
    ASSERT_TRUE(app->sendAction(QStringLiteral("showPageNumbering:"), nullptr, item.get()));
    WindowPtr sheet;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return (sheet = opened.window->attachedSheet()) != nullptr; }));
    (void)QTest::qWaitForWindowExposed(sheet->widget());
    const auto dialog =
        std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(sheet->windowController());
    ASSERT_TRUE(dialog);
    const auto form =
        std::dynamic_pointer_cast<VRNKPLPageNumberingDialog>(dialog->accessoryViewController());
    ASSERT_TRUE(form);
    const auto first = pages->pageRepresentations().first();
    // A lambda, so that the number is worked out anew on each call. For a first page with index 0,
    // an offset of 1 gives 1; after 12 is typed, the offset must be 12.
    const auto firstNumber = [&] { return first->globalPageIndex() + pages->pageIndexOffset(); };
    EXPECT_EQ(form->startsWithField()->integerValue(), firstNumber());
    setupTestType(*form->startsWithField(), QStringLiteral("12"));
    shelltest::screenshot(*sheet, QStringLiteral("page-numbering-sheet"));
    setupTestClick(*dialog->okButton());
    ASSERT_TRUE(testsupport::spinUntil([&] { return !opened.window->attachedSheet(); }));
    EXPECT_EQ(firstNumber(), 12);
    EXPECT_NE(pages->pageIndexOffset(), offset);
    EXPECT_EQ(opened.document->undoManager()->undoActionName(), QStringLiteral("Page Numbering"));

    opened.document->close();
    testsupport::spinEventLoop(100);
}

// Document Parameters from the Pages menu: the change boxes enable their
// controls, the columns stepper steps with the keyboard, landscape is
// clicked, and OK changes every page in one undo step; undo takes it back.
TEST(DocumentSetupWindow, DocumentParametersChangeEveryPageInOneStep)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const SetupTestWindow opened = setupTestOpenDocument();
    ASSERT_TRUE(opened.window);
    const auto document = opened.document;
    const auto pages = setupTestPages(*document);
    const Size size = pages->pageRepresentations().first()->pageFormat()->pageFormatSize();
    ASSERT_LT(size.width, size.height);
    // The column count is read from the first page only, but the checks after OK and after undo
    // compare every page with it, so the pages must start out alike.
    const quint64 columns = pages->pageRepresentations().first()->columnCount();

    const auto item = setupTestMenuItem(QStringLiteral("editDocumentParameters:"));
    ASSERT_TRUE(item);
    app->updateMenus();
    ASSERT_TRUE(item->isEnabled());
    bool worked = false;
    QObject dialogTimerContext; // no timer outlives the locals it uses
    QTimer::singleShot(300, &dialogTimerContext, [&] {
        const WindowPtr shown = app->modalWindow();
        const auto dialog = shown ? std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(
                                        shown->windowController())
                                  : nullptr;
        const auto form = dialog ? std::dynamic_pointer_cast<VRNGlobalDocumentParameterDialog>(
                                       dialog->accessoryViewController())
                                 : nullptr;
        if (!form) {
            app->abortModal();
            return;
        }
        // Every group starts off, its controls disabled.
        EXPECT_FALSE(form->landscapeButton()->isEnabled());
        EXPECT_FALSE(form->columnsField()->isEnabled());
        EXPECT_EQ(form->columnsField()->integerValue(), long(columns));
        // The two change boxes come first because they enable the controls worked below. The
        // enabled states are checked right after, so a box that failed to switch its group on is
        // reported before the clicks that depend on it.
        setupTestClick(*form->changePageFormatButton());
        setupTestClick(*form->changeColumnsButton());
        EXPECT_TRUE(form->landscapeButton()->isEnabled());
        EXPECT_TRUE(form->columnsStepper()->isEnabled());
        QWidget *landscape = form->landscapeButton()->controlWidget();
        QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(8, landscape->height() / 2));
        QWidget *stepper = form->columnsStepper()->controlWidget();
        stepper->setFocus();
        // One press of Up must raise the stepper by one and carry the field along: 1 column
        // becomes 2.
        QTest::keyClick(stepper, Qt::Key_Up);
        testsupport::spinEventLoop(50);
        EXPECT_EQ(form->columnsField()->integerValue(), long(columns + 1));
        EXPECT_GT(form->widthField()->doubleValue(), form->heightField()->doubleValue());
        shelltest::screenshot(*shown, QStringLiteral("document-parameters-dialog"));
        worked = true;
        setupTestClick(*dialog->okButton());
    });
    app->sendAction(QStringLiteral("editDocumentParameters:"), nullptr, item.get());
    ASSERT_TRUE(worked);
    for (const auto &page : pages->pageRepresentations()) {
        EXPECT_NEAR(page->pageFormat()->pageFormatSize().width, size.height, 1e-3);
        EXPECT_EQ(page->columnCount(), columns + 1);
    }
    const auto undo = document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Change Document Parameters"));
    // Lets the event loop turn before the undo, so that the undo group of the menu event has
    // closed, as in the test for inserting pages.
    testsupport::spinEventLoop(50);
    undo->undo();
    for (const auto &page : pages->pageRepresentations()) {
        EXPECT_NEAR(page->pageFormat()->pageFormatSize().width, size.width, 1e-3);
        EXPECT_EQ(page->columnCount(), columns);
    }
    document->close();
    testsupport::spinEventLoop(100);
}

// Insert Pages taking over the layout of a page range: the box enables the
// range and its steppers and disables the master; the steppers step with
// the keyboard and pull the other end along; OK inserts the page taking
// over the layout of the range.
TEST(DocumentSetupWindow, InsertPagesTakesOverTheLayoutOfARange)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto app = Application::sharedApplication();
    const SetupTestWindow opened = setupTestOpenDocument();
    ASSERT_TRUE(opened.window);
    const auto document = opened.document;
    const auto pages = setupTestPages(*document);
    {
        // Brings the document to four pages with the insert command itself, without its dialog.
        // Its fields are filled in after prepare and before apply.
        VRNKPLAddPages more;
        more.prepare(*document, 0);
        more.after = true;
        // The lower bound of 0 must be applied before the cast. With 5 pages the difference is -1,
        // which as an unsigned number would ask for an enormous count; with 1 page it is 3.
        more.numberOfPages = quint64(std::max<qint64>(0, 4 - pages->countOfPageRepresentations()));
        if (more.numberOfPages > 0) {
            ASSERT_TRUE(more.apply(*document, nullptr));
        }
    }
    // The page numbers typed and expected below are written for exactly four pages.
    ASSERT_EQ(pages->countOfPageRepresentations(), 4);
    const QList<KPLPageRepresentationPtr> before = pages->pageRepresentations();
    testsupport::spinEventLoop(50);
    // Run on the spot to collect the names of the master spreads in the manager's order. The
    // pop-up must list the same names in that order.
    const auto masterNames = [&] {
        QStringList names;
        const auto masters =
            std::dynamic_pointer_cast<KPLPageLayoutManager>(document->model()->masterPageManager());
        for (const auto &spread : masters->pageContainerRepresentations())
            names.append(spread->pageContainer()->name());
        return names;
    }();

    const auto insert = setupTestMenuItem(QStringLiteral("insertPages:"));
    ASSERT_TRUE(insert);
    app->updateMenus();
    bool worked = false;
    // Shares ownership of the form, so that the range it ended with can still be read after the
    // dialog has closed.
    std::shared_ptr<VRNKPLAddPageDialog> takenOver;
    QObject dialogTimerContext; // no timer outlives the locals it uses
    QTimer::singleShot(300, &dialogTimerContext, [&] {
        const WindowPtr shown = app->modalWindow();
        const auto dialog = shown ? std::dynamic_pointer_cast<VRNAbstractDialogWindowController>(
                                        shown->windowController())
                                  : nullptr;
        const auto form =
            dialog
                ? std::dynamic_pointer_cast<VRNKPLAddPageDialog>(dialog->accessoryViewController())
                : nullptr;
        if (!form) {
            app->abortModal();
            return;
        }
        takenOver = form;
        EXPECT_EQ(form->masterPopUp()->itemTitles(), masterNames);
        EXPECT_TRUE(form->masterPopUp()->isEnabled());
        EXPECT_FALSE(form->toPageStepper()->isEnabled());
        setupTestClick(*form->takeOverLayoutButton());
        EXPECT_FALSE(form->masterPopUp()->isEnabled());
        EXPECT_TRUE(form->toPageStepper()->isEnabled());
        EXPECT_EQ(form->toPageField()->integerValue(), 4);

        // From 3 typed; the to stepper stepped down twice pulls it to 2.
        setupTestType(*form->fromPageField(), QStringLiteral("3"));
        QWidget *down = form->toPageStepper()->controlWidget();
        down->setFocus();
        // Starting from 3 to 4, the first press gives 3 to 3. The second takes the end to 2, below
        // the start, so the start has to follow and the range becomes 2 to 2.
        QTest::keyClick(down, Qt::Key_Down);
        QTest::keyClick(down, Qt::Key_Down);
        testsupport::spinEventLoop(20);
        EXPECT_EQ(form->toPageField()->integerValue(), 2);
        EXPECT_EQ(form->fromPageField()->integerValue(), 2);
        // The from stepper stepped up pushes the end up with it: pages 3 to 3.
        QWidget *up = form->fromPageStepper()->controlWidget();
        up->setFocus();
        QTest::keyClick(up, Qt::Key_Up);
        testsupport::spinEventLoop(20);
        EXPECT_EQ(form->fromPageField()->integerValue(), 3);
        EXPECT_EQ(form->toPageField()->integerValue(), 3);
        setupTestClick(*form->afterButton());
        // Page 4 with "after" is the end of the document. The number of pages to insert isn't
        // touched, so the result of 5 also shows that the form offers one page by default.
        setupTestType(*form->pageNumberField(), QStringLiteral("4"));
        shelltest::screenshot(*shown, QStringLiteral("insert-pages-take-over"));
        worked = true;
        setupTestClick(*dialog->okButton());
    });
    app->sendAction(QStringLiteral("insertPages:"), nullptr, insert.get());
    ASSERT_TRUE(worked);
    ASSERT_EQ(pages->countOfPageRepresentations(), 5);
    // The range the new page took its layout from (copying it used to
    // crash).
    ASSERT_TRUE(takenOver);
    // Checks the range that the form handed on, not only what its fields showed: the steppers left
    // it at 3 to 3.
    EXPECT_TRUE(takenOver->pages().takeOverLayout);
    EXPECT_EQ(takenOver->pages().fromPage, 3u);
    EXPECT_EQ(takenOver->pages().toPage, 3u);
    EXPECT_EQ(pages->pageRepresentations().mid(0, 4), before);
    EXPECT_EQ(document->undoManager()->undoActionName(), QStringLiteral("Insert Pages"));
    document->close();
    testsupport::spinEventLoop(100);
}
