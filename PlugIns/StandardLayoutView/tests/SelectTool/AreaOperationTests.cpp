// Boolean area operations on the selected frames of the layout view: the
// first frame takes the combined outline and the others go, one named undo
// step.

#include "SelectToolFixture.h"

#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "Foundation/UndoManager.h"
#include "Interface/Menu.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using namespace selecttooltests;

namespace {

// Hit-tests the point to find the page container layer under it and returns how many
// representations that layer holds. The result is -1 when no layer lies there, so that case cannot
// pass for an empty layer, which gives 0. The test compares counts taken at the same point before
// and after a step.
qsizetype framesOnLayerAt(ToolWindow &window, const Point &point)
{
    const auto position = window.docView()->createPosDescriptorForPoint(point, 17);
    const auto layerView =
        position ? position->selectedPageContainerLayerViewWithRelPos() : nullptr;
    const auto layer = VRNGenericEditMode::pageContainerLayerOfView(layerView);
    return layer ? layer->subRepresentations().size() : -1;
}

// The outline's corner points in document coordinates.
QList<Point> outlinePoints(ToolWindow &window, const KPLRepresentationPtr &frame)
{
    const auto shape = std::dynamic_pointer_cast<KPLShapeRepresentation>(frame);
    const auto view = viewOfFrame(window, frame);
    QList<Point> points;
    // An empty list covers a frame that is no shape, has no path or has no view on the window;
    // shoelaceArea turns that list into 0, which fails the area checks.
    if (!shape || !shape->shape() || !view)
        return points;
    const BezierPath outline = shape->shape()->bezierPath().transformed(view->toDocTransform());
    // A close element adds no corner of its own. If the path also draws a line back to its start,
    // that point comes twice, which adds nothing to the area; hence the test asks for at least 4
    // points, not exactly 4.
    for (int i = 0; i < outline.elementCount(); ++i)
        if (outline.elementAt(i) != PathElement::ClosePath)
            points.append(outline.endPointOfElement(i));
    return points;
}

// Sums the cross products of neighbouring corners, the last one wrapping round to the first, and
// halves the sum. For (0,0), (50,0), (50,100), (0,100) the terms are 0, 5000, 5000 and 0, so the
// area is 5000. The absolute value makes the winding direction irrelevant. Curves would count as
// their chords.
double shoelaceArea(const QList<Point> &points)
{
    double twice = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const Point &p = points[i], &q = points[(i + 1) % points.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return std::abs(twice) / 2;
}

bool validates(ToolWindow &window, const QString &action, long tag = 0)
{
    auto item = create<MenuItem>(QStringLiteral("probe"), action);
    item->setTag(tag);
    return window.canvas->validateUserInterfaceItem(*item);
}

} // namespace

// Two 100 x 100 squares offset by (50, 0), subtract: one frame whose
// outline encloses 5,000 pt2 within 50 x 100, in one step named Subtract;
// undo brings both squares back.
TEST(AreaOperations, SubtractLeavesTheFirstFrameWithTheCutOutline)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const Point c = window->centre();
    const auto first = addFrame(*window, Rect(c + Point(-100, -50), Size(100, 100)));
    const auto second = addFrame(*window, Rect(c + Point(-50, -50), Size(100, 100)));
    ASSERT_TRUE(first && second);
    const qsizetype before = framesOnLayerAt(*window, c);

    // This point lies below both squares, which end 50 points under the centre, so the next click
    // starts from a click on empty ground. The squares overlap from -50 to 0, therefore -90 hits
    // just the first and +40 just the second.
    click(*window, c + Point(0, 200));
    click(*window, c + Point(-90, 0));
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({first}));
    EXPECT_FALSE(validates(*window, QStringLiteral("CAGSubtractShapes:"))) << "one frame";
    click(*window, c + Point(40, 0), Qt::ShiftModifier);
    ASSERT_EQ(selectedFrames(*window).size(), 2);
    for (const char *action : {"CAGCombineShapes:", "CAGJoinShapes:", "CAGSubtractShapes:",
                               "CAGIntersectShapes:", "CAGExclusiveOrShapes:"})
        EXPECT_TRUE(validates(*window, QString::fromLatin1(action))) << action;

    // Codes below 2 from a foreign sender change nothing.
    auto foreign =
        create<MenuItem>(QStringLiteral("foreign"), QStringLiteral("applyCAGOperation:"));
    foreign->setTag(1);
    window->canvas->tryToPerform(QStringLiteral("applyCAGOperation:"), foreign.get());
    EXPECT_EQ(framesOnLayerAt(*window, c), before);

    const auto undo = window->shown->document->undoManager();
    // Empties the stack of the steps that added the squares, so that canUndo being false after one
    // undo proves the subtraction was a single step.
    undo->removeAllActions();
    ASSERT_TRUE(window->canvas->tryToPerform(QStringLiteral("CAGSubtractShapes:"), nullptr));
    testsupport::spinEventLoop(100);
    EXPECT_EQ(framesOnLayerAt(*window, c), before - 1);
    const QList<Point> outline = outlinePoints(*window, first);
    ASSERT_GE(outline.size(), 4);
    EXPECT_NEAR(shoelaceArea(outline), 5000, 1e-3);
    double minX = outline[0].x, maxX = minX, minY = outline[0].y, maxY = minY;
    for (const Point &p : outline) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The area alone would also fit another 5,000 pt2 shape; the extents and the left edge pin it
    // to the half of the first square that the second does not cover.
    EXPECT_NEAR(maxX - minX, 50, 1e-3);
    EXPECT_NEAR(maxY - minY, 100, 1e-3);
    EXPECT_NEAR(minX, c.x - 100, 1e-3);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Subtract"));
    window->screenshot(QStringLiteral("area-operation-subtract.png"));

    undo->undo();
    testsupport::spinEventLoop(100);
    EXPECT_FALSE(undo->canUndo()) << "one step";
    EXPECT_EQ(framesOnLayerAt(*window, c), before);
    EXPECT_NEAR(shoelaceArea(outlinePoints(*window, first)), 10000, 1e-3);
    // Reads the second square through the old pointer, so undo has to bring back this very object
    // with a view; a new copy in its place would give no points here and an area of 0.
    EXPECT_NEAR(shoelaceArea(outlinePoints(*window, second)), 10000, 1e-3);
}
