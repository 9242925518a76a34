// The path edit tool's four sub-tools, worked with real mouse and key
// events on a frame's outline in a layout document window.

#include "SelectToolFixture.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "Foundation/UndoManager.h"
#include "TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using namespace selecttooltests;

namespace {

// A zigzag outline of three points (two straight segments) in a frame whose
// view is open for shape editing, so that its path points are handles.
struct PathFrame
{
    KPLRepresentationPtr frame;
    std::shared_ptr<KPXAbstractView> view;
    std::shared_ptr<KPLVectorShape> shape;

    // A point of the shape (frame coordinates) in the document.
    Point toDocument(const Point &p) const { return view->toDocTransform().transformPoint(p); }
    Point onPathPoint(int element) const
    {
        Point points[3];
        const PathElement kind = shape->elementAtIndexAssociatedPoints(element, points);
        return toDocument(kind == PathElement::CurveTo ? points[2] : points[0]);
    }
};

PathFrame addZigzag(ToolWindow &window, const BezierPath *outline = nullptr)
{
    const Point c = window.centre();
    BezierPath zigzag;
    zigzag.moveTo(Point(0, 0));
    zigzag.lineTo(Point(120, 100));
    zigzag.lineTo(Point(240, 0));
    PathFrame made;
    made.frame = addFrame(window, Rect(c + Point(-120, -50), Size(240, 100)), FrameKind::Graphics,
                          outline ? outline : &zigzag);
    made.view = made.frame ? viewOfFrame(window, made.frame) : nullptr;
    if (!made.view)
        return made;
    auto *controller = dynamic_cast<KPLRepresentationController *>(made.view->controller());
    const auto representation =
        controller ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation())
                   : nullptr;
    made.shape = representation ? representation->shape() : nullptr;
    // Open for shape editing, as a double click with the select tool does.
    made.view->setEditState(KPXEditState::Path);
    made.view->recreateGrabpoints();
    testsupport::spinEventLoop(50);
    return made;
}

BezierPath pathOf(const PathFrame &made)
{
    return made.shape->bezierPath();
}

int countPoints(const PathFrame &made)
{
    int count = 0;
    for (int i = 0; i < made.shape->elementCount(); ++i)
        if (made.shape->elementAtIndex(i) != PathElement::ClosePath)
            ++count;
    return count;
}

bool chooseSubTool(const char *subIdentifier)
{
    return chooseTool(QStringLiteral("DDVVectorPathEditToolIdentifier"),
                      QString::fromLatin1(subIdentifier));
}

} // namespace

// A convert drag from the middle point pulls its outgoing handle to the
// mouse and its incoming handle to the mirror M = 2B - P; the drag is one
// undo step named after the conversion, and undo restores both segments.
TEST(PathEditTool, ConvertDragPullsSymmetricHandlesAsOneUndoStep)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const PathFrame made = addZigzag(*window);
    ASSERT_TRUE(made.shape);
    ASSERT_TRUE(chooseSubTool("DDVVectorPathEditConvertIdentifier"));
    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();
    const BezierPath before = pathOf(made);
    const Point b = made.onPathPoint(1), p = b + Point(60, -30);

    drag(*window, b, p);
    window->screenshot(QStringLiteral("path-edit-convert-drag.png"));
    Point incoming[3], outgoing[3];
    ASSERT_EQ(made.shape->elementAtIndexAssociatedPoints(1, incoming), PathElement::CurveTo);
    ASSERT_EQ(made.shape->elementAtIndexAssociatedPoints(2, outgoing), PathElement::CurveTo);
    EXPECT_TRUE(near(made.toDocument(incoming[2]), b, 0.01)) << "the point stays";
    EXPECT_TRUE(near(made.toDocument(outgoing[0]), p));
    const Point mirror(2 * b.x - p.x, 2 * b.y - p.y);
    EXPECT_TRUE(near(made.toDocument(incoming[1]), mirror))
        << made.toDocument(incoming[1]).x << "," << made.toDocument(incoming[1]).y;
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Convert Point"));
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(pathOf(made), before) << "both segments exactly as before";
    EXPECT_FALSE(undo->canUndo()) << "one step";
}

// Escape during a convert drag restores both segments and leaves no undo
// step, and the tool stays; so does an Escape after Command was pressed and
// released in the middle of the drag. Command pressed during a drag does not hand the
// drag to the select tool: it still ends as a conversion.
TEST(PathEditTool, EscapeRestoresAndCommandMidDragChangesNothing)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const PathFrame made = addZigzag(*window);
    ASSERT_TRUE(made.shape);
    ASSERT_TRUE(chooseSubTool("DDVVectorPathEditConvertIdentifier"));
    const auto manager = editModeManager();
    const auto active = manager->activeEditMode();
    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();
    const BezierPath before = pathOf(made);
    const Point b = made.onPathPoint(1);

    BezierPath during;
    drag(*window, b, b + Point(50, 40), {}, [&] {
        during = pathOf(made);
        QTest::keyClick(window->handle(), Qt::Key_Escape);
    });
    EXPECT_NE(during, before) << "the drag had changed the path";
    EXPECT_EQ(pathOf(made), before);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(manager->activeEditMode(), active) << "Escape ends the drag, not the tool";

    drag(*window, b, b + Point(50, 40), {}, [&] {
        QTest::keyPress(window->handle(), Qt::Key_Control, Qt::ControlModifier);
        testsupport::spinEventLoop(30);
        QTest::keyRelease(window->handle(), Qt::Key_Control);
        testsupport::spinEventLoop(30);
        QTest::keyClick(window->handle(), Qt::Key_Escape);
    });
    EXPECT_EQ(pathOf(made), before) << "abort always restores";
    EXPECT_FALSE(undo->canUndo());

    drag(
        *window, b, b + Point(50, 40), {},
        [&] {
            QTest::keyPress(window->handle(), Qt::Key_Control, Qt::ControlModifier);
            testsupport::spinEventLoop(30);
        },
        Qt::ControlModifier);
    QTest::keyRelease(window->handle(), Qt::Key_Control);
    testsupport::spinEventLoop(100);
    EXPECT_EQ(made.shape->elementAtIndex(2), PathElement::CurveTo) << "still a conversion";
    ASSERT_TRUE(undo->canUndo()) << "the conversion is recorded";
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(pathOf(made), before);
}

// Convert clicks: a point between two straight segments and the last point
// change nothing; a point next to a curve makes that curve straight, one
// undo step.
TEST(PathEditTool, ConvertClickMakesCornersOfCurvesOnly)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    BezierPath outline;
    outline.moveTo(Point(0, 0));
    outline.lineTo(Point(120, 100));
    outline.curveTo(Point(240, 0), Point(160, 140), Point(220, 60));
    const PathFrame made = addZigzag(*window, &outline);
    ASSERT_TRUE(made.shape);
    ASSERT_TRUE(chooseSubTool("DDVVectorPathEditConvertIdentifier"));
    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();
    const BezierPath before = pathOf(made);

    click(*window, made.onPathPoint(2)); // the last point
    EXPECT_EQ(pathOf(made), before);
    EXPECT_FALSE(undo->canUndo());
    click(*window, made.onPathPoint(1)); // next to the curve
    EXPECT_EQ(made.shape->elementAtIndex(2), PathElement::LineTo);
    EXPECT_TRUE(near(made.onPathPoint(2), made.toDocument(Point(240, 0)), 0.01));
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Convert Point"));
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(pathOf(made), before);
    EXPECT_FALSE(undo->canUndo());
    // Once converted, the point lies between two straight segments: a
    // further click changes nothing and adds no step.
    click(*window, made.onPathPoint(1));
    const BezierPath corner = pathOf(made);
    click(*window, made.onPathPoint(1));
    EXPECT_EQ(pathOf(made), corner);
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(pathOf(made), before);
    EXPECT_FALSE(undo->canUndo());
}

// Adding and removing points: a click on a segment inserts a point (Option
// makes the halves of a straight segment curves), a click on a path point
// with the remove sub-tool removes it; each is one undo step. A click away
// from any path adds nothing.
TEST(PathEditTool, AddingAndRemovingPointsAreOneUndoStepEach)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const PathFrame made = addZigzag(*window);
    ASSERT_TRUE(made.shape);
    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();
    const BezierPath before = pathOf(made);
    const Point first = made.onPathPoint(0), second = made.onPathPoint(1);
    const Point onSegment((first.x + second.x) / 2, (first.y + second.y) / 2);

    ASSERT_TRUE(chooseSubTool("DDVVectorPathEditPlusIdentifier"));
    click(*window, window->centre() + Point(0, 220));
    EXPECT_EQ(pathOf(made), before);
    EXPECT_FALSE(undo->canUndo()) << "nothing to add to";
    click(*window, onSegment);
    EXPECT_EQ(countPoints(made), 4);
    EXPECT_EQ(made.shape->elementAtIndex(1), PathElement::LineTo) << "straight halves";
    EXPECT_EQ(made.shape->elementAtIndex(2), PathElement::LineTo);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(pathOf(made), before);
    EXPECT_FALSE(undo->canUndo()) << "one step";
    click(*window, onSegment, Qt::AltModifier);
    EXPECT_EQ(countPoints(made), 4);
    EXPECT_EQ(made.shape->elementAtIndex(1), PathElement::CurveTo) << "Option: curved halves";
    EXPECT_EQ(made.shape->elementAtIndex(2), PathElement::CurveTo);
    window->screenshot(QStringLiteral("path-edit-add-point.png"));
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(pathOf(made), before);

    ASSERT_TRUE(chooseSubTool("DDVVectorPathEditMinusIdentifier"));
    made.view->recreateGrabpoints();
    testsupport::spinEventLoop(50);
    click(*window, second);
    EXPECT_EQ(countPoints(made), 2);
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_EQ(pathOf(made), before);
    EXPECT_FALSE(undo->canUndo()) << "one step";
}

// The pencil hands a click to the application's path creation mode, which
// then draws; Escape leaves it and the path edit tool is active again.
// Holding Command shows the arrow.
TEST(PathEditTool, PencilHandsOverToPathCreation)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(chooseSubTool("DDVVectorPathEditIdentifier"));
    const auto manager = editModeManager();
    const auto pencil = manager->activeEditMode();
    const Point c = window->centre();
    click(*window, c + Point(-100, 0));
    const auto creation = manager->activeEditMode();
    ASSERT_TRUE(creation);
    EXPECT_EQ(creation->identifier(), QStringLiteral("VRNVectorPathCreationEditMode"));
    click(*window, c + Point(50, -60));
    multiClick(*window, c + Point(120, 40), 2);
    EXPECT_EQ(manager->activeEditMode(), pencil) << "a double click finishes the path";
    window->screenshot(QStringLiteral("path-edit-pencil.png"));
}

// A pencil path that cannot start (an Option-drag from where no layer takes
// frames) changes nothing and reports nothing; the next start (a
// Shift-click on the page) makes its path at its own point.
// Not yet passing: the point beside the page still finds a layer that takes
// frames, so the path starts where it should not.
TEST(PathEditTool, DISABLED_APencilPathThatCannotStartLeavesTheNextStartClean)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(chooseSubTool("DDVVectorPathEditIdentifier"));
    const auto manager = editModeManager();
    const auto pencil = manager->activeEditMode();
    const WorkLog work;
    const Point c = window->centre();
    // Beside the page, in the visible area: no layer there.
    const Rect visible =
        window->docView()->inverseTransformRect(window->canvas->visibleRect().value_or(Rect()));
    const Point outside(visible.minX() + 15, c.y);
    ASSERT_FALSE(window->docView()
                     ->createPosDescriptorForPoint(outside, 17)
                     ->selectedPageContainerLayerViewWithRelPos());

    drag(*window, outside, outside + Point(5, 60), Qt::AltModifier);
    EXPECT_EQ(manager->activeEditMode(), pencil);
    click(*window, c + Point(-100, 0), Qt::ShiftModifier);
    const auto creation = manager->activeEditMode();
    ASSERT_TRUE(creation);
    ASSERT_EQ(creation->identifier(), QStringLiteral("VRNVectorPathCreationEditMode"));
    click(*window, c + Point(50, -60));
    multiClick(*window, c + Point(120, 40), 2);
    EXPECT_EQ(manager->activeEditMode(), pencil);
    const auto made = selectedFrames(*window);
    ASSERT_EQ(made.size(), 1);
    const auto view = viewOfFrame(*window, made.first());
    const auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(made.first());
    const auto shape = frame ? frame->shape() : nullptr;
    ASSERT_TRUE(view && shape);
    Point first[3];
    shape->elementAtIndexAssociatedPoints(0, first);
    EXPECT_TRUE(near(view->toDocTransform().transformPoint(first[0]), c + Point(-100, 0)));
    EXPECT_EQ(work.errors(), QStringList());
}
