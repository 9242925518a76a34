// The line group's own tools worked with real mouse events in a layout
// window on the X server: the single-line tool, the freehand tool and the
// polyline tool each turn what is drawn into one graphics frame, one undo
// step.

#include "CreationToolsWindow.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "EditModes/Generic/VRNCreationEditMode.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewController.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

#include "Foundation/UndoManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform;
using namespace creationtests;

namespace {

// Refreshes the selection descriptor, then maps each selected frame view to the frame its
// controller stands for. A view whose controller is no KPLRepresentationController is skipped, and
// with nothing selected the list is empty, which the single-line test relies on.
QList<KPLRepresentationPtr> selectedLineFrames(ToolWindow &window)
{
    QList<KPLRepresentationPtr> frames;
    auto descriptor = window.docView()->selectionDescriptor();
    descriptor->update();
    for (const auto &view : descriptor->selectedFrameViews())
        if (auto *controller = dynamic_cast<KPLRepresentationController *>(view->controller()))
            frames.append(controller->representation());
    return frames;
}

// Starts at element 1 because element 0 only moves to the starting point. ClosePath counts as
// straight, so a true result says nothing about whether the path is open; callers check the last
// element for that. A path of no or one element passes.
bool allStraight(const BezierPath &path)
{
    for (int i = 1; i < path.elementCount(); ++i)
        if (path.elementAt(i) != PathElement::LineTo && path.elementAt(i) != PathElement::ClosePath)
            return false;
    return true;
}

// The single-line tool's overlay while it is shown; null else.
std::shared_ptr<VRNOverlayViewController> shownLineOverlay(ToolWindow &window)
{
    // A null enclosing scroll view and one of another class both end as null here, so the caller
    // sees them as no overlay shown.
    auto *scroll = dynamic_cast<VRNScrollView *>(window.shown->view()->enclosingScrollView());
    if (!scroll)
        return nullptr;
    // The overlay is recognised by its class name, so a renamed class would make this return null
    // and fail the dragging check. One that is listed but not shown counts as absent, which is
    // what lets the same helper prove that it closed.
    for (const auto &overlay : scroll->overlayViewControllers())
        if (overlay->objectClass().name() ==
                QStringLiteral("DDVSingleLineCreationOverlayViewController") &&
            overlay->isShown())
            return overlay;
    return nullptr;
}

// The overlay's number fields, length first.
QList<std::shared_ptr<VRNNumberField>> overlayFields(VRNOverlayViewController &overlay)
{
    // Collects direct subviews only, in subview order. The test reads index 1 as the angle, so
    // that order is part of what it depends on.
    QList<std::shared_ptr<VRNNumberField>> fields;
    for (const auto &view : overlay.view()->subviews())
        if (auto field = std::dynamic_pointer_cast<VRNNumberField>(view))
            fields.append(field);
    return fields;
}

} // namespace

TEST(SingleLineCreationTool, EachDragDrawsOneLineFrameAndTheToolStays)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto tool = std::dynamic_pointer_cast<VRNCreationEditMode>(
        layoutTool(LineGroupIdentifier, SingleLineIdentifier));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->keyEquivalent(), QStringLiteral("L"));
    // A tool that is not one-shot stays active after a drawing; the active edit mode is compared
    // with it again after the first drag.
    EXPECT_FALSE(tool->oneShot());
    ASSERT_TRUE(window->activate(tool));
    const auto undo = window->shown->document->undoManager();
    const Point c = window->centre();
    // Every later count is relative to this one, so frames already in the document do not matter.
    // The newest frame is read as the last of the list.
    const qsizetype before = window->framesAt(c).size();

    // While dragging, the overlay shows the length and the angle.
    const Point from = c + Point(-120, -60), to = c + Point(80, 40);
    bool overlayShown = false;
    // No angle this test expects is near -1, so if the overlay or its two fields are missing the
    // angle check fails instead of passing on a leftover value.
    double shownAngle = -1;
    // The callback works while the drag is under way and only records what it sees; the
    // expectations follow once the drag has returned. By then the overlay must be gone, so it
    // could not be inspected any later.
    dragThrough(*window, {from, c, to}, {}, [&] {
        const auto overlay = shownLineOverlay(*window);
        overlayShown = overlay != nullptr;
        const auto fields =
            overlay ? overlayFields(*overlay) : QList<std::shared_ptr<VRNNumberField>>();
        // A missing overlay gives an empty list, so this size check also guards the index below
        // it. The expected angle comes from the drag vector (200, 100): atan2(100, 200) is about
        // 26.6 degrees, positive although the line runs down the page.
        if (fields.size() == 2)
            shownAngle = fields[1]->doubleValue();
        window->saveScreenshot(QStringLiteral("single-line-tool-dragging.png"));
    });
    EXPECT_TRUE(overlayShown);
    // Document coordinates run downwards: the angle is measured clockwise.
    EXPECT_NEAR(shownAngle, std::atan2(100.0, 200.0) * 180 / std::numbers::pi, 0.6);
    EXPECT_FALSE(shownLineOverlay(*window)) << "closed at mouse-up";

    const auto frames = window->framesAt(c);
    // Asserted rather than expected, since the lines below take the last frame and would have
    // nothing valid to read if none was made.
    ASSERT_EQ(frames.size(), before + 1);
    // A single line yields two points, the end of the opening move and the end of the one line
    // element, in the direction of the drag.
    const QList<Point> ends = elementEnds(window->outlineInDocument(frames.last()));
    ASSERT_EQ(ends.size(), 2);
    EXPECT_TRUE(isNear(ends[0], from)) << ends[0].x << "," << ends[0].y;
    EXPECT_TRUE(isNear(ends[1], to)) << ends[1].x << "," << ends[1].y;
    EXPECT_EQ(VRNEditModeManager::sharedEditModeManager()->activeEditMode(), tool);
    EXPECT_TRUE(selectedLineFrames(*window).isEmpty()) << "a line is not selected";

    // Shift keeps the line to 45 degree steps: a shallow drag becomes level.
    const Point start = c + Point(-100, 120);
    // The end lies at (150, 20) from the start, about 7.6 degrees, so the nearest 45 degree step
    // is level. The expected length is the dragged distance, hypot(150, 20) or about 151.3.
    dragThrough(*window, {start, start + Point(60, 10), start + Point(150, 20)}, Qt::ShiftModifier);
    const auto withShift = window->framesAt(c);
    ASSERT_EQ(withShift.size(), before + 2);
    const QList<Point> level = elementEnds(window->outlineInDocument(withShift.last()));
    ASSERT_EQ(level.size(), 2);
    EXPECT_NEAR(level[1].y, level[0].y, 0.01);
    EXPECT_NEAR(level[1].x - level[0].x, std::hypot(150.0, 20.0), 1.6);
    window->saveScreenshot(QStringLiteral("single-line-tool.png"));

    // A protected layer takes no line.
    const auto layer = window->layerAt(c)->layer();
    ASSERT_TRUE(layer);
    // The protection is set on the layer itself rather than by a command, and the event loop then
    // runs briefly before the drag. It is lifted again right after the drag, ahead of the undo
    // steps below.
    layer->setProtected(true);
    testsupport::spinEventLoop(50);
    dragThrough(*window, {c, c + Point(40, 40), c + Point(80, 60)});
    layer->setProtected(false);
    EXPECT_EQ(window->framesAt(c).size(), before + 2);

    // Each line is one undo step.
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("New Line"));
    // The name checked just above is still that of the last line, so neither the protection
    // changes nor the refused drag put a differently named step on top. Two undos then take back
    // the two lines, newest first.
    undo->undo();
    EXPECT_EQ(window->framesAt(c).size(), before + 1);
    undo->undo();
    EXPECT_EQ(window->framesAt(c).size(), before);
}

TEST(FreehandCreationTool, ACircleTracedByHandFitsItsBounds)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto tool = layoutTool(LineGroupIdentifier, FreehandIdentifier);
    ASSERT_TRUE(tool);
    ASSERT_TRUE(window->activate(tool));
    const auto undo = window->shown->document->undoManager();
    const Point c = window->centre();
    const qsizetype before = window->framesAt(c).size();

    QList<Point> circle;
    // 73 points, 5 degrees apart on a radius of 100. Both 0 and 72 are included, so the last point
    // falls on the first and the trace is a full turn. The fitted outline should therefore be
    // about 200 wide and high around the centre.
    for (int i = 0; i <= 72; ++i) {
        const double angle = i * 2 * std::numbers::pi / 72;
        circle.append(c + Point(100 * std::cos(angle), 100 * std::sin(angle)));
    }
    dragThrough(*window, circle);
    const auto frames = window->framesAt(c);
    ASSERT_EQ(frames.size(), before + 1);
    const BezierPath outline = window->outlineInDocument(frames.last());
    const Rect bounds = outline.bounds();
    EXPECT_NEAR(bounds.width(), 200, 6);
    EXPECT_NEAR(bounds.height(), 200, 6);
    EXPECT_NEAR(bounds.midX(), c.x, 3);
    EXPECT_NEAR(bounds.midY(), c.y, 3);
    // A fitted curve, far fewer segments than points.
    EXPECT_LT(outline.elementCount(), 40);
    // The new frame, and no other, is selected, unlike after the single-line tool, which leaves
    // the selection empty.
    EXPECT_EQ(selectedLineFrames(*window), QList<KPLRepresentationPtr>({frames.last()}));
    window->saveScreenshot(QStringLiteral("freehand-tool-circle.png"));

    EXPECT_EQ(undo->undoActionName(), QStringLiteral("New Path"));
    undo->undo();
    EXPECT_EQ(window->framesAt(c).size(), before);
}

TEST(PolylineCreationTool, ClicksAndADoubleClickDrawAnOpenPathAndAClickOnTheStartClosesIt)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto tool = layoutTool(LineGroupIdentifier, PolylineIdentifier);
    ASSERT_TRUE(tool);
    ASSERT_TRUE(window->activate(tool));
    const auto undo = window->shown->document->undoManager();
    const Point c = window->centre();
    const qsizetype before = window->framesAt(c).size();

    // Three clicks and a double click: an open path of four points.
    const QList<Point> corners = {c + Point(-150, -100), c + Point(100, -120), c + Point(130, 90),
                                  c + Point(-120, 110)};
    clickAt(*window, corners[0]);
    clickAt(*window, corners[1]);
    // Moving without a button pressed must place no corner; the check for exactly four points
    // below would catch a fifth.
    moveTo(*window, c + Point(50, 50)); // the rubber band follows
    clickAt(*window, corners[2]);
    // The double click places the fourth corner and ends the path. It must add that corner once,
    // although it consists of two clicks on the same spot.
    doubleClickAt(*window, corners[3]);
    auto frames = window->framesAt(c);
    ASSERT_EQ(frames.size(), before + 1);
    BezierPath outline = window->outlineInDocument(frames.last());
    QList<Point> ends = elementEnds(outline);
    // Stops the test before the loop indexes four points of a shorter list.
    ASSERT_EQ(ends.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(isNear(ends[i], corners[i])) << i;
    EXPECT_TRUE(allStraight(outline));
    // Needed beside the check for straight elements, which accepts a closing element as well.
    EXPECT_NE(outline.elementAt(outline.elementCount() - 1), PathElement::ClosePath);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("New Path"));
    window->saveScreenshot(QStringLiteral("polyline-tool-open.png"));

    // A click on the first point closes the path and makes the frame.
    const QList<Point> triangle = {c + Point(-60, 150), c + Point(60, 150), c + Point(0, 60)};
    // These three clicks leave the path under way; it is the next click, near the first corner,
    // that finishes it without a double click.
    for (const Point &p : triangle)
        clickAt(*window, p);
    // One unit off in each direction, so the start must be hit within a tolerance and not exactly.
    // The click closes the path instead of adding a fourth corner, hence three points and a
    // ClosePath as the last element.
    clickAt(*window, triangle[0] + Point(1, 1));
    frames = window->framesAt(c);
    ASSERT_EQ(frames.size(), before + 2);
    outline = window->outlineInDocument(frames.last());
    EXPECT_EQ(outline.elementAt(outline.elementCount() - 1), PathElement::ClosePath);
    EXPECT_EQ(elementEnds(outline).size(), 3);

    // One undo step each.
    undo->undo();
    EXPECT_EQ(window->framesAt(c).size(), before + 1);
    undo->undo();
    EXPECT_EQ(window->framesAt(c).size(), before);
}

TEST(PolylineCreationTool, ClicksAndDragsMixStraightSegmentsAndFittedCurves)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto tool = layoutTool(LineGroupIdentifier, PolylineIdentifier);
    ASSERT_TRUE(window->activate(tool));
    const Point c = window->centre();
    const qsizetype before = window->framesAt(c).size();

    clickAt(*window, c + Point(-150, 0));
    QList<Point> wave;
    // 31 points from x = -100 to x = 50 in steps of 5, one full sine period with a height of 40.
    // The wave starts and ends at y = 0, level with the click before it and the one after it.
    for (int i = 0; i <= 30; ++i)
        wave.append(c + Point(-100 + i * 5, 40 * std::sin(i * std::numbers::pi / 15)));
    // A drag in the middle of a polyline adds to the path under way: first a straight segment from
    // the click at (-150, 0) to the wave's start at (-100, 0), then the curve fitted to the wave.
    dragThrough(*window, wave);
    clickAt(*window, c + Point(150, 0));
    doubleClickAt(*window, c + Point(150, 100));
    const auto frames = window->framesAt(c);
    ASSERT_EQ(frames.size(), before + 1);
    const BezierPath outline = window->outlineInDocument(frames.last());
    // A line to the drag's start, then the fitted curve, then two lines.
    EXPECT_EQ(outline.elementAt(1), PathElement::LineTo);
    // Only the first curve element has a fixed index. How many the fit produces is left open, so
    // the closing line is addressed from the end of the path.
    EXPECT_EQ(outline.elementAt(2), PathElement::CurveTo);
    EXPECT_EQ(outline.elementAt(outline.elementCount() - 1), PathElement::LineTo);
    EXPECT_TRUE(isNear(outline.endPointOfElement(1), wave.first()));
    EXPECT_TRUE(isNear(outline.endPointOfElement(outline.elementCount() - 1), c + Point(150, 100)));
    window->saveScreenshot(QStringLiteral("polyline-tool-mixed.png"));
}

TEST(PolylineCreationTool, EscapeDropsThePathThenLeavesTheTool)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto tool = layoutTool(LineGroupIdentifier, PolylineIdentifier);
    ASSERT_TRUE(window->activate(tool));
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const Point c = window->centre();
    const qsizetype before = window->framesAt(c).size();

    // A double click as the very first input makes nothing.
    doubleClickAt(*window, c);
    // A single spot gives no segment, so no frame may appear and nothing may be left to join the
    // path started next.
    EXPECT_EQ(window->framesAt(c).size(), before);

    // Escape drops the points placed so far and keeps the tool: the next
    // path starts afresh.
    clickAt(*window, c + Point(-100, 0));
    clickAt(*window, c + Point(0, -80));
    // Two points are placed at this moment, so Escape has a path to drop and must not reach as far
    // as leaving the tool.
    typeKey(*window, Qt::Key_Escape);
    EXPECT_EQ(manager->activeEditMode(), tool) << "the first Escape keeps the tool";
    clickAt(*window, c + Point(-100, 100));
    doubleClickAt(*window, c + Point(100, 100));
    ASSERT_EQ(window->framesAt(c).size(), before + 1);
    const QList<Point> ends = elementEnds(window->outlineInDocument(window->framesAt(c).last()));
    // Had the two dropped points survived, the path would have four points and start at (-100, 0).
    ASSERT_EQ(ends.size(), 2);
    EXPECT_TRUE(isNear(ends[0], c + Point(-100, 100)));

    // With no polyline under way, Escape leaves the tool.
    typeKey(*window, Qt::Key_Escape);
    // The double click above finished its path, so this second Escape meets the tool with nothing
    // to drop.
    EXPECT_NE(manager->activeEditMode(), tool);
}

TEST(PolylineCreationTool, ShiftKeepsEachSegmentTo45Degrees)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->activate(layoutTool(LineGroupIdentifier, PolylineIdentifier)));
    const Point c = window->centre();
    const qsizetype before = window->framesAt(c).size();
    const Point a = c + Point(-120, -40);
    clickAt(*window, a);
    // The click lies about 16.7 degrees below level, nearer to 0 than to 45. The corner keeps the
    // clicked distance, hypot(100, 30) or about 104.4, rather than the horizontal part of 100, and
    // so ends up to the right of the pointer.
    clickAt(*window, a + Point(100, 30), Qt::ShiftModifier); // becomes level
    // Seen from the levelled corner at about (104.4, 0) from a, this click lies at (55.6, 90), or
    // 58 degrees, for which 45 is the nearest step. The test asks for equal horizontal and
    // vertical distances, not for the clicked point.
    clickAt(*window, a + Point(160, 90), Qt::ShiftModifier); // 45 degrees down
    // Clicked without Shift, so this segment is free. It serves to finish the path and is checked
    // only through the number of points.
    doubleClickAt(*window, a + Point(200, 200));
    ASSERT_EQ(window->framesAt(c).size(), before + 1);
    const QList<Point> ends = elementEnds(window->outlineInDocument(window->framesAt(c).last()));
    ASSERT_EQ(ends.size(), 4);
    EXPECT_NEAR(ends[1].y, a.y, 0.5);
    EXPECT_NEAR(ends[1].x - a.x, std::hypot(100.0, 30.0), 1.6);
    EXPECT_NEAR(ends[2].x - ends[1].x, ends[2].y - ends[1].y, 1.6);
}
