// Aliases and duplicates of the layout view's selection, and the three
// duplicate sheets opened from the context menu or the view's actions and
// worked with real clicks and typing.

#include "SelectToolFixture.h"

#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "EditModes/Generic/VRNGenericEditMode.h"
#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithOffsetDialog.h"
#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithRotationDialog.h"
#include "EditModes/VRNDuplicateDialogs/VRNDuplicateWithRowAndColumn.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Foundation/UndoManager.h"
#include "Geometry/AffineTransform.h"
#include "Interface/Button.h"
#include "Interface/Window.h"
#include "TestSupport.h"
#include "Text/TextView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace platform;
using namespace selecttooltests;

namespace {

// Finds the layer through the page position under the point, so the result covers that whole layer
// and not just frames at the point. With no position or layer there, the list is empty. Frames
// keep the layer's own order, so comparing two of these lists with == checks the order as well as
// the members.
QList<KPLRepresentationPtr> duplicationLayerFrames(ToolWindow &window, const Point &point)
{
    const auto position = window.docView()->createPosDescriptorForPoint(point, 17);
    const auto layerView =
        position ? position->selectedPageContainerLayerViewWithRelPos() : nullptr;
    const auto layer = VRNGenericEditMode::pageContainerLayerOfView(layerView);
    QList<KPLRepresentationPtr> frames;
    if (layer)
        for (const auto &sub : layer->subRepresentations())
            if (auto frame = std::dynamic_pointer_cast<KPLRepresentation>(sub))
                frames.append(frame);
    return frames;
}

// The frames of the layer that are not in the list given.
QList<KPLRepresentationPtr> duplicationNewFrames(ToolWindow &window, const Point &point,
                                                 const QList<KPLRepresentationPtr> &before)
{
    // Frames are compared by pointer, so an object counts as new even if it looks exactly like an
    // earlier one. The point must lead to the same layer as the one the earlier list was taken
    // from, or frames of another layer would all count as added.
    QList<KPLRepresentationPtr> added;
    for (const auto &frame : duplicationLayerFrames(window, point))
        if (!before.contains(frame))
            added.append(frame);
    return added;
}

// The centre of the frame's outline in document coordinates.
Point duplicationCentreOf(ToolWindow &window, const KPLRepresentationPtr &frame)
{
    const auto shape = std::dynamic_pointer_cast<KPLShapeRepresentation>(frame);
    const auto view = viewOfFrame(window, frame);
    // NaN stands for a frame without a shape or a view: no real coordinate equals it, whereas a
    // zero point could pass for a position on the page.
    if (!shape || !shape->shape() || !view)
        return Point(NAN, NAN);
    // The path is transformed before its bounds are taken, so a turned frame gives the box around
    // its turned outline. For a rectangle, the middle of that box is still the rectangle's own
    // centre, which the rotation test relies on.
    const Rect bounds = shape->shape()->bezierPath().transformed(view->toDocTransform()).bounds();
    return Point(bounds.midX(), bounds.midY());
}

// Right-clicks at the point and clicks the context-menu entry of the title.
bool chooseContextMenuEntry(ToolWindow &window, const Point &point, const QString &title)
{
    // Two flags, because they can differ: done ends the wait once a menu has been handled, while
    // chosen is set only when the entry was found enabled and visible and was clicked.
    bool chosen = false;
    bool done = false;
    std::function<void()> poll = [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            // No popup is up yet, so the function schedules itself again. It is a std::function
            // rather than a plain lambda so that it can refer to itself by name.
            QTimer::singleShot(50, poll);
            return;
        }
        done = true;
        for (QAction *action : menu->actions())
            if (action->text() == title && action->isEnabled() && action->isVisible()) {
                // The click goes to the entry's rectangle in the menu's own coordinates. Only the
                // menu's top-level actions are searched, and the title must match in full,
                // including a closing ellipsis character.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        // Without a matching entry the menu has to be closed here, since an open popup would keep
        // taking the mouse and keyboard input meant for the window.
        menu->close();
    };
    // The timer is armed before the right-click because a context menu may run its own event loop
    // inside that click. Code placed after the click would then not run until the menu had closed.
    QTimer::singleShot(100, poll);
    QTest::mouseMove(window.handle(), window.at(point));
    QTest::mouseClick(window.handle(), Qt::RightButton, {}, window.at(point));
    // If the click returned only after the menu had closed, done is already true and this ends at
    // once. Otherwise it runs the events that let the poll find the menu.
    testsupport::spinUntil([&] { return done; }, 5000);
    testsupport::spinEventLoop(150);
    return chosen;
}

// Selects the field's text, types over it and ends editing with Tab.
void typeIntoField(VRNNumberField &field, const QString &text)
{
    // A failed ASSERT leaves only this helper, not the test that called it. The test goes on with
    // the failure recorded.
    ASSERT_TRUE(field.selectText(nullptr));
    QWidget *editor = field.currentEditor()->widget();
    // The keys go to the editor widget, which is asked for after the text is selected. The
    // selection makes typing replace the old value: 50 typed over 40 gives 50, not 4050.
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Tab);
    testsupport::spinEventLoop(50);
}

// Also serves the rotation sheet's mode cells. The wait afterwards lets the effects of the click,
// such as a sheet closing, happen before the caller checks them.
void clickButton(Button &button)
{
    QWidget *widget = button.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    testsupport::spinEventLoop(150);
}

// Grabs the sheet's own widget, so the picture shows the sheet without the layout window behind
// it.
void screenshotSheet(const WindowPtr &sheet, const QString &name)
{
    testsupport::spinEventLoop(100);
    const QString path = testsupport::screenshotPath(name);
    sheet->widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
}

// The dialog whose sheet shows on the layout window.
template <typename Dialog> std::shared_ptr<Dialog> shownDuplicateDialog(ToolWindow &window)
{
    // Gives null both when no sheet appears within three seconds and when the sheet's controller
    // is of another dialog type, so callers must check the result before using it.
    testsupport::spinUntil([&] { return window.shown->window->attachedSheet() != nullptr; }, 3000);
    const auto sheet = window.shown->window->attachedSheet();
    return sheet ? std::dynamic_pointer_cast<Dialog>(sheet->windowController()) : nullptr;
}

// Ignores order and does not use up a match, so the tests assert the number of copies separately.
// With the right count and distinct expected points, every copy is accounted for.
bool containsNear(const QList<Point> &points, const Point &p)
{
    return std::any_of(points.begin(), points.end(),
                       [&](const Point &q) { return near(q, p, 1e-3); });
}

// Null if the window could not be opened; each test asserts this first. The window is brought to
// the front with the canvas as first responder before any clicks or keys are sent.
std::unique_ptr<ToolWindow> openDuplicationWindow()
{
    auto window = openToolWindow();
    if (window) {
        window->shown->window->makeKeyAndOrderFront(nullptr);
        window->shown->window->makeFirstResponder(window->canvas);
        testsupport::spinEventLoop(50);
    }
    return window;
}

} // namespace

// A 40 x 30 frame, 2 rows of 3 columns at 50 and 40 pt: five copies in the
// cells other than the frame's own, made in one undo step that takes all of
// them back.
TEST(LayoutViewDuplication, RowsAndColumnsFromTheContextMenuFillTheGrid)
{
    const auto window = openDuplicationWindow();
    ASSERT_TRUE(window);
    const Point c = window->centre();
    const auto source = addFrame(*window, Rect(c + Point(-150, -100), Size(40, 30)));
    ASSERT_TRUE(source);
    const Point sourceCentre = duplicationCentreOf(*window, source);
    // A click away from the frame first, so that the selection under test comes from the click on
    // the source alone.
    click(*window, c + Point(0, 250));
    click(*window, sourceCentre);
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({source}));
    const auto before = duplicationLayerFrames(*window, sourceCentre);
    const auto undo = window->shown->document->undoManager();
    // Clearing the history drops whatever building the page registered. After the duplication and
    // a single undo, canUndo() must then be false, which shows that all the copies were one step.
    undo->removeAllActions();

    ASSERT_TRUE(chooseContextMenuEntry(*window, sourceCentre,
                                       QStringLiteral("Duplicate in Rows and Columns…")));
    const auto dialog = shownDuplicateDialog<VRNDuplicateWithRowAndColumn>(*window);
    ASSERT_TRUE(dialog) << "no sheet";
    // The distances are proposed from the selection: edge to edge.
    EXPECT_DOUBLE_EQ(dialog->horizontalDistance()->doubleValue(), 40);
    EXPECT_DOUBLE_EQ(dialog->verticalDistance()->doubleValue(), 30);
    typeIntoField(*dialog->numberOfColumns(), QStringLiteral("3"));
    typeIntoField(*dialog->numberOfRows(), QStringLiteral("2"));
    // Steps of 50 and 40 leave a 10 pt gap between the 40 x 30 copies in both directions.
    typeIntoField(*dialog->horizontalDistance(), QStringLiteral("50"));
    typeIntoField(*dialog->verticalDistance(), QStringLiteral("40"));
    EXPECT_EQ(dialog->numberOfColumns()->integerValue(), 3);
    EXPECT_DOUBLE_EQ(dialog->verticalDistance()->doubleValue(), 40);
    screenshotSheet(dialog->window(), QStringLiteral("duplicate-rows-columns-sheet.png"));
    clickButton(*dialog->okButton());
    EXPECT_FALSE(window->shown->window->attachedSheet());

    const auto frames = duplicationNewFrames(*window, sourceCentre, before);
    // 2 rows x 3 columns make 6 cells, less the one the source already fills.
    ASSERT_EQ(frames.size(), 5);
    QList<Point> centres;
    for (const auto &frame : frames)
        centres.append(duplicationCentreOf(*window, frame));
    // The cell in column i and row j lies at (50 * i, 40 * j) from the source, which itself holds
    // cell (0, 0). The last cell is at (2 * 50, 1 * 40) = (100, 40).
    for (const Point offset :
         {Point(50, 0), Point(100, 0), Point(0, 40), Point(50, 40), Point(100, 40)})
        EXPECT_TRUE(containsNear(centres, sourceCentre + offset)) << offset.x << ", " << offset.y;
    EXPECT_FALSE(selectedFrames(*window).contains(source)) << "the source is deselected";
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Duplicate in Rows and Columns"));
    window->screenshot(QStringLiteral("duplicate-rows-columns.png"));

    undo->undo();
    testsupport::spinEventLoop(100);
    // Equal only if the original frame objects are back alone and in their old order.
    EXPECT_EQ(duplicationLayerFrames(*window, sourceCentre), before);
    EXPECT_FALSE(undo->canUndo()) << "one step";
}

// Three copies at 20 x 0 from the context menu: at +20, +40 and +60, one
// undo step.
TEST(LayoutViewDuplication, OffsetSheetShiftsEachCopyFurther)
{
    const auto window = openDuplicationWindow();
    ASSERT_TRUE(window);
    const Point c = window->centre();
    const auto source = addFrame(*window, Rect(c + Point(-150, -60), Size(16, 16)));
    ASSERT_TRUE(source);
    const Point sourceCentre = duplicationCentreOf(*window, source);
    click(*window, c + Point(0, 250));
    click(*window, sourceCentre);
    const auto before = duplicationLayerFrames(*window, sourceCentre);
    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();

    ASSERT_TRUE(
        chooseContextMenuEntry(*window, sourceCentre, QStringLiteral("Duplicate with Offset…")));
    const auto dialog = shownDuplicateDialog<VRNDuplicateWithOffsetDialog>(*window);
    ASSERT_TRUE(dialog) << "no sheet";
    // The proposed distance is the width of the 16 pt frame.
    EXPECT_DOUBLE_EQ(dialog->horizontalDistance()->doubleValue(), 16);
    typeIntoField(*dialog->numberOfCopies(), QStringLiteral("3"));
    typeIntoField(*dialog->horizontalDistance(), QStringLiteral("20"));
    // Zero is typed rather than left to the proposal, so that the copies stay level with the
    // source.
    typeIntoField(*dialog->verticalDistance(), QStringLiteral("0"));
    screenshotSheet(dialog->window(), QStringLiteral("duplicate-offset-sheet.png"));
    clickButton(*dialog->okButton());

    const auto frames = duplicationNewFrames(*window, sourceCentre, before);
    ASSERT_EQ(frames.size(), 3);
    QList<Point> centres;
    for (const auto &frame : frames)
        centres.append(duplicationCentreOf(*window, frame));
    // Copy k lies k * 20 pt to the right, so the third is at 60. The offsets add up from copy to
    // copy instead of repeating.
    for (const double dx : {20.0, 40.0, 60.0})
        EXPECT_TRUE(containsNear(centres, sourceCentre + Point(dx, 0))) << dx;
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Duplicate with Offset"));
    undo->undo();
    testsupport::spinEventLoop(100);
    EXPECT_EQ(duplicationLayerFrames(*window, sourceCentre), before);
    EXPECT_FALSE(undo->canUndo()) << "one step";
}

// With the rotation tool's anchor placed by a click, 90 degrees in 4 steps
// gives copies turned by 22.5, 45, 67.5 and 90 degrees about the anchor, in
// one undo step. Cancel still changes what the sheet proposes next.
TEST(LayoutViewDuplication, RotationSheetTurnsStepwiseAboutTheToolAnchor)
{
    const auto window = openDuplicationWindow();
    ASSERT_TRUE(window);
    const Point c = window->centre();
    const auto source = addFrame(*window, Rect(c + Point(20, -25), Size(100, 50)));
    ASSERT_TRUE(source);
    const Point sourceCentre = duplicationCentreOf(*window, source);
    click(*window, c + Point(0, 250));
    click(*window, sourceCentre);
    ASSERT_EQ(selectedFrames(*window).size(), 1);
    // A bare menu item carrying just the action's name, enough to ask the canvas whether it would
    // enable that action for the current selection.
    auto item = create<MenuItem>(QStringLiteral("probe"),
                                 QStringLiteral("duplicateSelectedItemsWithRotation:"));
    EXPECT_TRUE(window->canvas->validateUserInterfaceItem(*item));

    ASSERT_TRUE(chooseTool(QStringLiteral("DDVRotationToolIdentifier")));
    // A click of the rotation tool places its anchor.
    const Point anchor = c + Point(-40, 0);
    // The anchor lies 60 pt left of the frame's left edge, so the click does not land on the
    // frame. The source's centre is at c + (70, 0), 110 pt from the anchor.
    click(*window, anchor);
    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();

    ASSERT_TRUE(window->canvas->tryToPerform(QStringLiteral("duplicateSelectedItemsWithRotation:"),
                                             nullptr));
    auto dialog = shownDuplicateDialog<VRNDuplicateWithRotationDialog>(*window);
    ASSERT_TRUE(dialog) << "no sheet";
    ASSERT_TRUE(near(dialog->center(), anchor)) << "the tool's anchor";
    // The click may be rounded to a pixel, so the expected positions are worked out from the
    // centre the dialog holds and not from the point asked for.
    const Point placed = dialog->center();
    const auto before = duplicationLayerFrames(*window, sourceCentre);
    typeIntoField(*dialog->rotateToField(), QStringLiteral("90"));
    typeIntoField(*dialog->rotateStepsField(), QStringLiteral("4"));
    // The mode is set explicitly instead of relying on what the sheet shows. In this mode 90 is
    // the total turn, shared among the steps: 90 / 4 = 22.5 degrees per copy.
    clickButton(*dialog->rotateModeCells().at(0));
    screenshotSheet(dialog->window(), QStringLiteral("duplicate-rotation-sheet.png"));
    clickButton(*dialog->okButton());

    const auto frames = duplicationNewFrames(*window, sourceCentre, before);
    QList<double> angles;
    QList<Point> centres;
    for (const auto &frame : frames) {
        angles.append(frame->transformPrefix()->rotationAngle());
        centres.append(duplicationCentreOf(*window, frame));
    }
    // Sorting makes the check independent of the order in which the copies were made. It also
    // breaks the pairing with the centres, so angles and centres are checked separately below.
    std::sort(angles.begin(), angles.end());
    const QList<double> expected = {22.5, 45, 67.5, 90};
    // Must stay ahead of the loop, which indexes four angles.
    ASSERT_EQ(angles.size(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(angles[k], expected[k], 1e-9);
        // A turn about a point: move the anchor to the origin, rotate, move back, in that order.
        // At 90 degrees the source's centre, 110 pt beside the anchor, ends up 110 pt from it
        // along the vertical.
        AffineTransform turn = AffineTransform::translation(-placed.x, -placed.y);
        turn.append(AffineTransform::rotationByDegrees(expected[k]));
        turn.append(AffineTransform::translation(placed.x, placed.y));
        EXPECT_TRUE(containsNear(centres, turn.transformPoint(sourceCentre))) << expected[k];
    }
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Duplicate with Rotation"));
    window->screenshot(QStringLiteral("duplicate-rotation.png"));
    undo->undo();
    testsupport::spinEventLoop(100);
    EXPECT_EQ(duplicationLayerFrames(*window, sourceCentre), before);
    EXPECT_FALSE(undo->canUndo()) << "one step";

    // Cancel makes nothing but remembers the values typed.
    ASSERT_TRUE(chooseTool(QStringLiteral("DDVSelectToolIdentifier")));
    // Selects the source afresh with the select tool, so this part does not depend on what the
    // undo left selected.
    click(*window, c + Point(0, 250));
    click(*window, sourceCentre);
    ASSERT_EQ(selectedFrames(*window).size(), 1);
    ASSERT_TRUE(window->canvas->tryToPerform(QStringLiteral("duplicateSelectedItemsWithRotation:"),
                                             nullptr));
    dialog = shownDuplicateDialog<VRNDuplicateWithRotationDialog>(*window);
    ASSERT_TRUE(dialog);
    // The 90 comes from the sheet confirmed earlier; undoing the copies did not reset it.
    EXPECT_DOUBLE_EQ(dialog->rotateToField()->doubleValue(), 90);
    typeIntoField(*dialog->rotateStepsField(), QStringLiteral("6"));
    clickButton(*dialog->cancelButton());
    EXPECT_EQ(duplicationLayerFrames(*window, sourceCentre), before);
    ASSERT_TRUE(window->canvas->tryToPerform(QStringLiteral("duplicateSelectedItemsWithRotation:"),
                                             nullptr));
    dialog = shownDuplicateDialog<VRNDuplicateWithRotationDialog>(*window);
    ASSERT_TRUE(dialog);
    // 6 was typed only in the cancelled sheet, while the confirmed one had 4, so this value can
    // only have come through Cancel.
    EXPECT_EQ(dialog->rotateStepsField()->integerValue(), 6);
    clickButton(*dialog->cancelButton());
    // The tool was chosen through calls that take no window, so the test returns to the fallback
    // tool before it ends.
    editModeManager()->fallbackToTool();
}

// Duplicate and Make Alias from the context menu: three frames give three
// copies 10 pt right of and below their sources in one undo step, the
// sources deselected; an alias of a text frame lands at the same offset.
TEST(LayoutViewDuplication, DuplicateAndAliasLandTenPointsRightAndDown)
{
    const auto window = openDuplicationWindow();
    ASSERT_TRUE(window);
    const Point c = window->centre();
    QList<Point> sources;
    for (int i = 0; i < 3; ++i) {
        // Left edges at -200, -120 and -40 leave 40 pt between the 40 pt wide frames, so a copy
        // shifted by 10 pt cannot be mistaken for a neighbouring source.
        const auto frame = addFrame(*window, Rect(c + Point(-200 + i * 80, -30), Size(40, 40)));
        ASSERT_TRUE(frame);
        sources.append(duplicationCentreOf(*window, frame));
    }
    click(*window, c + Point(0, 250));
    // The plain first click replaces the selection, and the Shift clicks add the other two frames
    // to it.
    for (int i = 0; i < 3; ++i)
        click(*window, sources[i], i ? Qt::ShiftModifier : Qt::NoModifier);
    ASSERT_EQ(selectedFrames(*window).size(), 3);
    const auto before = duplicationLayerFrames(*window, sources[0]);
    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();

    // The full title is compared, so this does not pick one of the longer entries that also begin
    // with Duplicate.
    ASSERT_TRUE(chooseContextMenuEntry(*window, sources[0], QStringLiteral("Duplicate")));
    auto frames = duplicationNewFrames(*window, sources[0], before);
    ASSERT_EQ(frames.size(), 3);
    QList<Point> centres;
    for (const auto &frame : frames)
        centres.append(duplicationCentreOf(*window, frame));
    for (const Point &s : sources)
        EXPECT_TRUE(containsNear(centres, s + Point(10, 10)));
    for (const auto &selected : selectedFrames(*window))
        EXPECT_FALSE(before.contains(selected)) << "a source stays selected";
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Duplicate"));
    undo->undo();
    testsupport::spinEventLoop(100);
    EXPECT_EQ(duplicationLayerFrames(*window, sources[0]), before);
    EXPECT_FALSE(undo->canUndo()) << "one step";

    // Only a frame with content can have aliases.
    const auto text = addFrame(*window, Rect(c + Point(-200, 60), Size(60, 40)), FrameKind::Text);
    ASSERT_TRUE(text);
    const Point textCentre = duplicationCentreOf(*window, text);
    // A new baseline is needed because the text frame was added after the first list was taken and
    // would otherwise count as new itself.
    const auto withText = duplicationLayerFrames(*window, textCentre);
    click(*window, c + Point(0, 250));
    click(*window, textCentre);
    ASSERT_TRUE(chooseContextMenuEntry(*window, textCentre, QStringLiteral("Make Alias")));
    frames = duplicationNewFrames(*window, textCentre, withText);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(near(duplicationCentreOf(*window, frames[0]), textCentre + Point(10, 10), 1e-3));
    // The history was not cleared after the text frame was added, so just the name of the latest
    // step is checked here.
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Make Alias"));
}
