/*
 * Drives the grid and guides settings dialogs with mouse and key events and compares what the
 * document's model, its undo manager or the stored defaults hold afterwards. A sheet returns
 * control at once, so the test itself types and clicks, spins the event loop and then reads the
 * return code left by the handler. A modal run blocks its caller, so a timer started beforehand
 * does the clicking from inside the modal loop. Passing a null view model makes a dialog edit the
 * defaults instead of a document. OK ends a dialog with 1, Cancel with 0.
 */
#include "RulerFixture.h"

#include "Dialogs/VRNDocumentGridEditor/VRNDocumentGridEditor.h"
#include "Dialogs/VRNHelplineDialogs/VRNHelplineDialogs.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include "TestSupport.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace platform;
using namespace rulertests;

namespace {

// A document with its command entry aimed at it and a window to carry the
// dialogs' sheets.
struct DialogDocument
{
    DialogDocument()
    {
        Application::sharedApplication();
        document = untitledDocument(1);
        VRNAppKit::CommandEntryHooks hooks;
        // The hook holds the document weakly, so installed hooks do not keep it alive; once it is
        // gone, lock() yields null and there is no current document.
        std::weak_ptr<VRNDocument> weak = document;
        hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
        VRNAppKit::setCommandEntryHooks(hooks);
        window = create<Window>(Rect(60, 60, 640, 480), 1u | 2u | 8u);
        window->makeKeyAndOrderFront(nullptr);
        (void)QTest::qWaitForWindowExposed(window->widget());
    }
    ~DialogDocument()
    {
        // Empty hooks replace the ones set by the constructor, so nothing asks for this fixture's
        // document after it ends.
        VRNAppKit::setCommandEntryHooks({});
        window->close();
    }
    KPLDocController &model() { return *document->documentViewModel(); }
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<Window> window;
};

// Replaces the text of a field as the user does: focus, select all, type.
void typeInto(TextField &field, const QString &text)
{
    // selectText opens the edit with the old text selected, so the first key replaces it. The keys
    // go to the field editor's widget, which exists only while the field is being edited. The edit
    // is left open: committing or abandoning it is up to what the test does next.
    ASSERT_TRUE(field.selectText(nullptr));
    QTest::keyClicks(field.currentEditor()->widget(), text);
}

void click(Control &control)
{
    QWidget *widget = control.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A check box toggles when its box is clicked.
void tick(Control &box)
{
    // Aims 8 pixels in from the left at half height, so a box 20 high is clicked at (8, 10). The
    // centre of a wide control would lie well away from its box.
    QWidget *widget = box.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
}

// Opens the dialog of the class as a sheet on the document's window, as the
// canvas does; the handler stores the return code.
template <typename T>
std::shared_ptr<T> openSheet(DialogDocument &shown, std::optional<long> &returned)
{
    // The handler writes through a reference when the sheet ends, long after this function has
    // returned, so the caller's optional must outlive the sheet. Null comes back when no sheet was
    // attached or when its controller is not a T.
    T::beginSheetModalForWindow(shown.window, shown.document->documentViewModel(),
                                [&returned](long code) { returned = code; });
    const auto sheet = shown.window->attachedSheet();
    if (!sheet)
        return nullptr;
    (void)QTest::qWaitForWindowExposed(sheet->widget());
    return std::dynamic_pointer_cast<T>(sheet->windowController());
}

// Points for a length typed in the page unit.
double pointsFromPageUnit(double value)
{
    // Asks the measurement centre for the unit in force, so the expected value follows the setting
    // instead of assuming one. Were the unit centimetres, 24 would give about 680.3 points.
    const VRNUnitType page = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter()
                                 ->measurementUnitTypeForAppUnitType(0);
    return VRNConvertFloatUnit(page, VRNUnitPointType, value);
}

} // namespace

TEST(GridDialog, OKAppliesAllValuesAsOneNamedUndoStep)
{
    DialogDocument shown;
    KPLDocController &model = shown.model();
    // The starting values serve twice: the new subdivisions and the front flag are derived from
    // them, so they are sure to differ, and undo is checked against them.
    const double width = model.documentGridRectWidth();
    const quint64 subdivisions = model.documentGridHorSubRects();
    const bool inFront = model.displayDocumentGridInFront();

    std::optional<long> returned;
    const auto grid = openSheet<VRNDocumentGridEditor>(shown, returned);
    ASSERT_NE(grid, nullptr);
    const auto sheet = grid->window();
    // doubleValue matches the model's width directly, in points, although text typed into the same
    // field is read in the page unit.
    EXPECT_NEAR(grid->horWidth()->doubleValue(), width, 1e-3);

    typeInto(*grid->horWidth(), QStringLiteral("24"));
    typeInto(*grid->horSubdivisions(), QString::number(subdivisions + 2));
    tick(*grid->drawInFrontButton());
    // The item is found by its tag, not its position; tag 5 is the colour number the model is
    // expected to hold after OK.
    grid->colorPopUp()->selectItemAtIndex(grid->colorPopUp()->indexOfItemWithTag(5));
    testsupport::spinEventLoop(20);
    sheet->widget()->grab().save(testsupport::screenshotPath(QStringLiteral("grid-dialog.png")));
    click(*grid->okButton());
    testsupport::spinEventLoop(20);

    // An optional that is still empty compares unequal to 1, so this also fails when the handler
    // never ran.
    ASSERT_EQ(returned, 1);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_NEAR(model.documentGridRectWidth(), pointsFromPageUnit(24), 1e-3);
    EXPECT_EQ(model.documentGridHorSubRects(), subdivisions + 2);
    EXPECT_EQ(model.displayDocumentGridInFront(), !inFront);
    EXPECT_EQ(model.documentGridGUIColorType(), 5u);

    auto undo = shown.document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Document Grid"));
    // One undo must bring back all the values checked here, and canUndo() must then be false. Had
    // each field registered a step of its own, some values would stay changed or a step would
    // remain.
    undo->undo();
    EXPECT_NEAR(model.documentGridRectWidth(), width, 1e-3);
    EXPECT_EQ(model.documentGridHorSubRects(), subdivisions);
    EXPECT_EQ(model.displayDocumentGridInFront(), inFront);
    EXPECT_FALSE(undo->canUndo());
}

TEST(GridDialog, CancelAndRefusedFieldsApplyNothing)
{
    DialogDocument shown;
    KPLDocController &model = shown.model();
    const double width = model.documentGridRectWidth();
    std::optional<long> returned;
    const auto grid = openSheet<VRNDocumentGridEditor>(shown, returned);
    ASSERT_NE(grid, nullptr);
    const auto sheet = grid->window();

    // Text the field refuses keeps OK from closing the dialog.
    typeInto(*grid->horWidth(), QStringLiteral("wide"));
    click(*grid->okButton());
    testsupport::spinEventLoop(20);
    // An empty optional shows that the handler has not run at all, which is different from a run
    // that answered 0.
    EXPECT_FALSE(returned.has_value());
    EXPECT_TRUE(sheet->isVisible());

    typeInto(*grid->horWidth(), QStringLiteral("30"));
    click(*grid->cancelButton());
    testsupport::spinEventLoop(20);
    EXPECT_EQ(returned, 0);
    EXPECT_NEAR(model.documentGridRectWidth(), width, 1e-3);
    EXPECT_FALSE(shown.document->undoManager()->canUndo());

    // Escape in the field being edited leaves the dialog as Cancel does.
    returned.reset();
    // The optional was emptied first, so the 0 left by the earlier Cancel cannot pass for the
    // answer to Escape.
    const auto again = openSheet<VRNDocumentGridEditor>(shown, returned);
    ASSERT_NE(again, nullptr);
    typeInto(*again->horWidth(), QStringLiteral("30"));
    QTest::keyClick(again->horWidth()->currentEditor()->widget(), Qt::Key_Escape);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(returned, 0);
    EXPECT_FALSE(again->window()->isVisible());
    EXPECT_NEAR(model.documentGridRectWidth(), width, 1e-3);
    EXPECT_FALSE(shown.document->undoManager()->canUndo());
    // The visibility check above does not stop the test, so a sheet that is still open is
    // cancelled before the modal part starts.
    if (again->window()->isVisible())
        click(*again->cancelButton());

    // In defaults mode Cancel leaves the defaults alone too.
    const QVariant before =
        VRNDocumentSettingsDialog::documentDefaultValueForKey(KPLDefaultDocGridSizeWidth);
    // Has to be set up before runModal, which does not return until the dialog ends. The timer
    // fires inside the modal loop and finds the dialog through the application's modal window.
    QTimer::singleShot(50, [] {
        auto window = Application::sharedApplication()->modalWindow();
        auto modal =
            window ? std::dynamic_pointer_cast<VRNDocumentGridEditor>(window->windowController())
                   : nullptr;
        ASSERT_NE(modal, nullptr);
        typeInto(*modal->horWidth(), QStringLiteral("99"));
        click(*modal->cancelButton());
    });
    EXPECT_EQ(VRNDocumentGridEditor::runModalWithDocumentViewModel(nullptr), 0);
    EXPECT_EQ(VRNDocumentSettingsDialog::documentDefaultValueForKey(KPLDefaultDocGridSizeWidth),
              before);
}

TEST(GuidesDialog, StoresSmartGuideOptionsInTheDefaults)
{
    DialogDocument shown;
    struct Case
    {
        // The stored number counts centres as 1 and edges as 2: both give 3, edges alone 2,
        // neither 0.
        bool centres, edges;
        quint64 stored;
    } cases[] = {{true, true, 3}, {false, true, 2}, {false, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        QObject timerScope; // the timer ends with this scope, never after its locals
        QTimer::singleShot(50, &timerScope, [&] {
            auto window = Application::sharedApplication()->modalWindow();
            auto modal =
                window ? std::dynamic_pointer_cast<VRNHelplineDialogs>(window->windowController())
                       : nullptr;
            ASSERT_NE(modal, nullptr);
            // A box is clicked only when it differs from the wanted state, because the dialog
            // opens with what the previous case stored. Going from 3 to 2, the centre box is
            // clicked once and the edge box is left alone.
            if ((modal->showSmartGuidesAtCenterButton()->state() != 0) != c.centres)
                tick(*modal->showSmartGuidesAtCenterButton());
            if ((modal->showSmartGuidesAtEdgesButton()->state() != 0) != c.edges)
                tick(*modal->showSmartGuidesAtEdgesButton());
            modal->smartGuidesColorPopUp()->selectItemAtIndex(
                modal->smartGuidesColorPopUp()->indexOfItemWithTag(7));
            // One picture is enough, so only the first case, with both boxes ticked, takes it.
            if (c.stored == 3)
                window->widget()->grab().save(
                    testsupport::screenshotPath(QStringLiteral("guides-dialog.png")));
            click(*modal->okButton());
        });
        EXPECT_EQ(VRNHelplineDialogs::runModalWithDocumentViewModel(nullptr), 1);
        EXPECT_EQ(
            VRNDocumentSettingsDialog::documentDefaultValueForKey(KPLDefaultDocSmartGuidesOptions)
                .toULongLong(),
            c.stored);
        EXPECT_EQ(VRNDocumentSettingsDialog::documentDefaultValueForKey(
                      KPLDefaultDocSmartGuidesGUIColorType)
                      .toULongLong(),
                  7u);

        // Opened again, the dialog shows what was stored.
        auto again = VRNHelplineDialogs::documentGuidesEditor();
        // This dialog is created before it runs, so the timer can use it directly without a search
        // for the modal window. It is ended with Cancel, so that reading the boxes stores nothing.
        bool shownCentres = false, shownEdges = false;
        QObject timerScope2; // the timer ends with this scope, never after its locals
        QTimer::singleShot(50, &timerScope2, [&] {
            shownCentres = again->showSmartGuidesAtCenterButton()->state() != 0;
            shownEdges = again->showSmartGuidesAtEdgesButton()->state() != 0;
            click(*again->cancelButton());
        });
        EXPECT_EQ(again->runModal(), 0);
        EXPECT_EQ(shownCentres, c.centres);
        EXPECT_EQ(shownEdges, c.edges);
    }
}

TEST(GuidesDialog, DocumentModeIsOneUndoStepAndUnknownColoursSelectNothing)
{
    DialogDocument shown;
    KPLDocController &model = shown.model();
    // Colour 99 is set in an undo group of its own and the history is then cleared, so the
    // dialog's change is the only step left to undo later.
    shown.document->undoManager()->beginUndoGrouping();
    model.setHelplineGUIColorType(99);
    shown.document->undoManager()->endUndoGrouping();
    shown.document->undoManager()->removeAllActions();
    // Kept whole, with any bits above the lowest two. After OK those are expected to be masked off
    // and the edge bit flipped, so 3 becomes 1 and 0 becomes 2; undo must restore the unmasked
    // number.
    const quint64 options = model.smartGuidesOptions();

    std::optional<long> returned;
    const auto guides = openSheet<VRNHelplineDialogs>(shown, returned);
    ASSERT_NE(guides, nullptr);
    // No item stands for colour 99, so the pop-up has no selection instead of falling back to some
    // other colour.
    EXPECT_EQ(guides->helplineColorPopUp()->indexOfSelectedItem(), -1);
    EXPECT_EQ(guides->pageHelplineColorPopUp()->numberOfItems(), 14);

    tick(*guides->showSmartGuidesAtEdgesButton());
    tick(*guides->drawInFrontButton());
    guides->helplineColorPopUp()->selectItemAtIndex(2);
    click(*guides->okButton());
    testsupport::spinEventLoop(20);
    ASSERT_EQ(returned, 1);
    // The dialog stores the two bits it shows, nothing else.
    EXPECT_EQ(model.smartGuidesOptions(), (options & 3) ^ VRNHelplineDialogs::SmartGuidesAtEdges);
    EXPECT_EQ(model.helplineGUIColorType(), 2u);

    auto undo = shown.document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Guides"));
    undo->undo();
    EXPECT_EQ(model.smartGuidesOptions(), options);
    // Undo restores even the colour that the pop-up could not show.
    EXPECT_EQ(model.helplineGUIColorType(), 99u);
    EXPECT_FALSE(undo->canUndo());
}

namespace {

// Weak links to an open settings dialog, its window and one of its controls,
// taken while it runs.
struct SettingsDialogTraces
{
    std::weak_ptr<VRNDocumentSettingsDialog> dialog;
    std::weak_ptr<Window> window;
    std::weak_ptr<Control> control;
    // A QPointer turns null by itself when its widget is destroyed, so it tracks the QWidget
    // without owning it, as the weak pointers do for the other objects.
    QPointer<QWidget> host;

    void take(const std::shared_ptr<VRNDocumentSettingsDialog> &open)
    {
        dialog = open;
        window = open->window();
        control = open->cancelButton();
        host = open->window()->widget();
    }
    bool allGone() const
    {
        // Each link is tested because a window, control or widget could be held by something else
        // and outlive the dialog.
        return dialog.expired() && window.expired() && control.expired() && host.isNull();
    }
};

} // namespace

// A dialog that has ended, by OK or Cancel, modally or as a sheet, is freed
// with its window and controls once its caller lets go: opening dialogs again
// and again does not pile them up in memory.
TEST(SettingsDialogs, AnEndedDialogIsFreedWithItsWindowAndControls)
{
    DialogDocument shown;
    // Shared by all four cases, so a dialog that held on to it would not be freed by the document
    // going away between cases.
    const auto viewModel = shown.document->documentViewModel();
    using Opener = std::function<signed char()>;
    struct Case
    {
        const char *name;
        bool guides;
        bool ok;
    } cases[] = {{"grid, OK", false, true},
                 {"grid, Cancel", false, false},
                 {"guides, OK", true, true},
                 {"guides, Cancel", true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettingsDialogTraces modal;
        QObject timerScope3; // the timer ends with this scope, never after its locals
        QTimer::singleShot(50, &timerScope3, [&] {
            auto window = Application::sharedApplication()->modalWindow();
            // The cast is to the base class common to both dialogs, so one timer body serves grid
            // and guides alike.
            auto open = window ? std::dynamic_pointer_cast<VRNDocumentSettingsDialog>(
                                     window->windowController())
                               : nullptr;
            ASSERT_NE(open, nullptr);
            // The links are taken before the click, since the click ends the dialog. The strong
            // pointer held here goes when the timer body returns.
            modal.take(open);
            click(c.ok ? *open->okButton() : *open->cancelButton());
        });
        // Both branches name Opener because two lambdas have unrelated types and the conditional
        // operator needs a common one.
        const Opener run =
            c.guides ? Opener([&] {
                return VRNHelplineDialogs::runModalWithDocumentViewModel(viewModel);
            })
                     : Opener([&] {
                           return VRNDocumentGridEditor::runModalWithDocumentViewModel(viewModel);
                       });
        EXPECT_EQ(run(), c.ok ? 1 : 0);
        testsupport::spinEventLoop(20);
        EXPECT_TRUE(modal.allGone());

        std::optional<long> returned;
        SettingsDialogTraces sheet;
        // The pointer returned by openSheet is a temporary that dies with its statement, so from
        // then on the test holds only weak links. That the dialog has not expired below shows that
        // the open sheet keeps itself alive.
        if (c.guides)
            sheet.take(openSheet<VRNHelplineDialogs>(shown, returned));
        else
            sheet.take(openSheet<VRNDocumentGridEditor>(shown, returned));
        ASSERT_FALSE(sheet.dialog.expired());
        // lock() gives a strong pointer that lasts to the end of this statement, long enough for
        // the click, and is dropped before allGone() looks.
        click(c.ok ? *sheet.dialog.lock()->okButton() : *sheet.dialog.lock()->cancelButton());
        testsupport::spinEventLoop(20);
        EXPECT_EQ(returned, c.ok ? 1 : 0);
        EXPECT_TRUE(sheet.allGone());
    }
}
