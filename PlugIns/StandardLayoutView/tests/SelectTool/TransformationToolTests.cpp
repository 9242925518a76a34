// The rotation, scale and shear tools: the anchor, and drags that turn,
// scale and shear the selection about it, worked with real mouse events in
// a layout document window on the X server.

#include "SelectToolFixture.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolBoxPanel.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButton.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionView.h"

#include "Foundation/UndoManager.h"
#include "Interface/Hosts.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace platform;
using namespace selecttooltests;

namespace {

const QString RotationTool = QStringLiteral("DDVRotationToolIdentifier");
const QString ScaleTool = QStringLiteral("DDVScaleToolIdentifier");
const QString ShearTool = QStringLiteral("DDVShearToolIdentifier");

// The document point a pixel of the window stands for (the inverse of
// ToolWindow::at).
Point documentPointOfPixel(const ToolWindow &window, const QPoint &pixel)
{
    QWidget *content = window.shown->window->host()->contentArea();
    const QPoint inContent = content->mapFrom(window.shown->window->widget(), pixel);
    const Point inWindow(inContent.x(), content->height() - inContent.y());
    return window.docView()->inverseTransformPoint(
        window.canvas->convertPointFromView(inWindow, nullptr));
}

// A press at the first pixel, moves through the others (after the drag
// delay) and a release at the last; during runs before the release.
void dragThroughPixels(ToolWindow &window, const QList<QPoint> &pixels,
                       Qt::KeyboardModifiers modifiers = {},
                       const std::function<void()> &during = {})
{
    QWindow *handle = window.handle();
    bool released = false;
    QTest::mouseMove(handle, pixels.first());
    QTest::mousePress(handle, Qt::LeftButton, modifiers, pixels.first());
    const int firstMove = 150, step = 10;
    for (qsizetype i = 1; i < pixels.size(); ++i)
        QTimer::singleShot(firstMove + int(i) * step,
                           [handle, p = pixels.at(i)] { QTest::mouseMove(handle, p); });
    QTimer::singleShot(firstMove + int(pixels.size()) * step + 60, [&] {
        if (during)
            during();
        QTest::mouseRelease(handle, Qt::LeftButton, modifiers, pixels.last());
        released = true;
    });
    testsupport::spinUntil([&] { return released; }, 20000);
    testsupport::spinEventLoop(300);
}

// The frame's outline corners in document coordinates.
QList<Point> cornersOf(ToolWindow &window, const KPLRepresentationPtr &frame)
{
    const auto shape = std::dynamic_pointer_cast<KPLShapeRepresentation>(frame);
    const auto view = viewOfFrame(window, frame);
    QList<Point> corners;
    if (!shape || !shape->shape() || !view)
        return corners;
    const BezierPath outline = shape->shape()->bezierPath().transformed(view->toDocTransform());
    for (int i = 0; i < outline.elementCount(); ++i)
        if (outline.elementAt(i) != PathElement::ClosePath)
            corners.append(outline.endPointOfElement(i));
    return corners;
}

// The bounds of those corners.
Rect boundsOf(ToolWindow &window, const KPLRepresentationPtr &frame)
{
    const QList<Point> corners = cornersOf(window, frame);
    if (corners.isEmpty())
        return Rect();
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point &p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Point turned(const Point &p, const Point &about, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    const Point d = p - about;
    return about + Point(c * d.x - s * d.y, s * d.x + c * d.y);
}

double directionOf(const Point &offset)
{
    return std::atan2(offset.y, offset.x);
}

// A window with one frame of the size centred on a pixel's document point,
// selected, and the tool active. The anchor is placed on that pixel by a
// click, so the drags below (in whole pixels from it) are exact.
struct TransformFixture
{
    std::unique_ptr<ToolWindow> window;
    KPLRepresentationPtr frame;
    QPoint anchorPixel;
    Point anchor;

    bool open(const Size &size, const QString &tool)
    {
        window = openToolWindow();
        if (!window)
            return false;
        anchorPixel = window->at(window->centre());
        anchor = documentPointOfPixel(*window, anchorPixel);
        frame = addFrame(*window, Rect(anchor - Point(size.width / 2, size.height / 2), size));
        if (!frame)
            return false;
        click(*window, anchor);
        if (selectedFrames(*window) != QList<KPLRepresentationPtr>({frame}) || !chooseTool(tool))
            return false;
        testsupport::spinEventLoop(50);
        // A click puts the anchor where it is and changes nothing else.
        QTest::mouseClick(window->handle(), Qt::LeftButton, {}, anchorPixel);
        testsupport::spinEventLoop(450);
        return true;
    }
    Point at(int dx, int dy) const
    {
        return documentPointOfPixel(*window, anchorPixel + QPoint(dx, dy));
    }
};

} // namespace

// The three tools sit in the first tool-box group after the select tool,
// answer their keys, and are accepted by the layout view.
TEST(TransformationTools, TheyAreRegisteredInTheToolBoxAndAnswerTheirKeys)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto manager = editModeManager();
    const struct
    {
        QString identifier;
        QString className;
        quint64 order;
        Qt::Key key;
        QString title;
    } tools[] = {
        {RotationTool, QStringLiteral("DDVRotationTool"), 1, Qt::Key_R, QStringLiteral("Rotate")},
        {ScaleTool, QStringLiteral("VRNScaleTool"), 2, Qt::Key_S, QStringLiteral("Scale")},
        {ShearTool, QStringLiteral("VRNShearTool"), 3, Qt::Key_O, QStringLiteral("Shear")},
    };
    window->shown->window->makeKeyAndOrderFront(nullptr);
    window->shown->window->makeFirstResponder(window->canvas);
    testsupport::spinEventLoop(50);
    for (const auto &expected :
         {tools[0], tools[1], tools[0], tools[2], tools[1], tools[2], tools[0]}) {
        pressKey(*window, expected.key);
        const auto active = manager->activeEditMode();
        ASSERT_TRUE(active);
        EXPECT_EQ(active->identifier(), expected.identifier);
        // A picked tool takes the place of the one picked before.
        EXPECT_EQ(manager->editModeStack().size(), 2);
    }
    pressKey(*window, Qt::Key_V);
    EXPECT_EQ(manager->activeEditMode(), manager->defaultTool());
    auto panel = create<VRNToolBoxPanel>();
    const auto controller = panel->collectionViewController();
    panel->showWindow(nullptr);
    const auto panelWindow = panel->window();
    (void)QTest::qWaitForWindowExposed(panelWindow->widget());
    testsupport::spinEventLoop(50);
    for (const auto &expected : tools) {
        const auto tool = manager->editModeWithIdentifier(expected.identifier);
        ASSERT_TRUE(tool) << qPrintable(expected.identifier);
        EXPECT_EQ(tool->objectClass().name(), expected.className);
        EXPECT_TRUE(tool->isTool());
        EXPECT_FALSE(tool->isBaseTool());
        EXPECT_EQ(tool->displayGroupNumber(), 0u);
        EXPECT_EQ(tool->displayOrderInGroup(), expected.order);
        EXPECT_EQ(tool->title(), expected.title);
        EXPECT_TRUE(tool->toolTip().startsWith(expected.title + QStringLiteral(": ")))
            << qPrintable(tool->toolTip());
        EXPECT_FALSE(tool->toolImage().isNull());
        EXPECT_TRUE(tool->defaultCursor());
        EXPECT_TRUE(manager->validateEditMode(*tool));
        const auto button = controller->collectionView()->buttonForItemAtIndexPath(
            controller->indexPathForTool(tool));
        ASSERT_TRUE(button) << qPrintable(expected.identifier);
        EXPECT_TRUE(button->isEnabled());
    }
    // A click on the rotation tool's button picks it.
    const auto rotation = manager->editModeWithIdentifier(RotationTool);
    const auto rotationButton = controller->collectionView()->buttonForItemAtIndexPath(
        controller->indexPathForTool(rotation));
    QTest::mouseClick(rotationButton->widget(), Qt::LeftButton, {}, QPoint(10, 10));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(manager->activeEditMode(), rotation);
    const QString shot = testsupport::screenshotPath(QStringLiteral("transformation-toolbox.png"));
    panelWindow->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));

    panelWindow->close();
}

// With the anchor at the centre of a 100 x 50 frame, a drag from
// anchor + (100, 0) to anchor + (0, 100) turns the corners a quarter turn
// about the anchor, as one named undo step; a full turn in 10-degree steps
// brings them back.
TEST(TransformationTools, RotationTurnsTheSelectionAboutTheAnchor)
{
    TransformFixture f;
    ASSERT_TRUE(f.open(Size(100, 50), RotationTool));
    const auto undo = f.window->shown->document->undoManager();
    undo->removeAllActions();
    const QList<Point> before = cornersOf(*f.window, f.frame);
    ASSERT_EQ(before.size(), 4);
    EXPECT_TRUE(selectedFrames(*f.window).contains(f.frame)) << "the click kept the selection";

    const Point from = f.at(100, 0), to = f.at(0, -100);
    dragThroughPixels(*f.window, {f.anchorPixel + QPoint(100, 0), f.anchorPixel + QPoint(70, -70),
                                  f.anchorPixel + QPoint(0, -100)});
    const double angle = directionOf(to - f.anchor) - directionOf(from - f.anchor);
    EXPECT_NEAR(std::abs(angle), std::numbers::pi / 2, 1e-9) << "the pixels lie on the axes";
    const QList<Point> after = cornersOf(*f.window, f.frame);
    ASSERT_EQ(after.size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        const Point expected = turned(before[i], f.anchor, angle);
        EXPECT_NEAR(after[i].x, expected.x, 1e-3) << i;
        EXPECT_NEAR(after[i].y, expected.y, 1e-3) << i;
    }
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Rotate"));
    f.window->screenshot(QStringLiteral("rotation-tool-quarter-turn.png"));
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(undo->canUndo()) << "the whole drag was one step";
    EXPECT_NEAR(cornersOf(*f.window, f.frame)[2].x, before[2].x, 1e-6);

    // A full turn in 36 steps of 10 degrees.
    QList<QPoint> circle;
    for (int i = 0; i <= 36; ++i) {
        const double a = i * 10.0 * std::numbers::pi / 180;
        circle.append(f.anchorPixel + QPoint(int(std::lround(100 * std::cos(a))),
                                             int(std::lround(-100 * std::sin(a)))));
    }
    dragThroughPixels(*f.window, circle);
    const QList<Point> round = cornersOf(*f.window, f.frame);
    ASSERT_EQ(round.size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_NEAR(round[i].x, before[i].x, 1e-3) << i;
        EXPECT_NEAR(round[i].y, before[i].y, 1e-3) << i;
    }

    // Escape during a drag puts everything back.
    dragThroughPixels(*f.window, {f.anchorPixel + QPoint(100, 0), f.anchorPixel + QPoint(0, -100)},
                      {}, [&] { QTest::keyClick(f.window->handle(), Qt::Key_Escape); });
    EXPECT_NEAR(cornersOf(*f.window, f.frame)[0].x, round[0].x, 1e-9);
}

// Offset (50, 20) dragged to (100, 40) doubles the sides with the anchor
// fixed; a drag that starts level with the anchor leaves that axis alone
// instead of dividing by zero.
TEST(TransformationTools, ScaleFollowsThePointerAndFreezesALevelAxis)
{
    TransformFixture f;
    ASSERT_TRUE(f.open(Size(100, 50), ScaleTool));
    const Rect before = boundsOf(*f.window, f.frame);
    dragThroughPixels(*f.window, {f.anchorPixel + QPoint(50, -20), f.anchorPixel + QPoint(80, -30),
                                  f.anchorPixel + QPoint(100, -40)});
    const Rect doubled = boundsOf(*f.window, f.frame);
    EXPECT_NEAR(doubled.width(), 2 * before.width(), 1e-3);
    EXPECT_NEAR(doubled.height(), 2 * before.height(), 1e-3);
    EXPECT_NEAR(doubled.midX(), f.anchor.x, 1e-3);
    EXPECT_NEAR(doubled.midY(), f.anchor.y, 1e-3);
    EXPECT_EQ(f.window->shown->document->undoManager()->undoActionName(), QStringLiteral("Rotate"));
    f.window->shown->document->undoManager()->undo();
    testsupport::spinEventLoop(50);

    const struct
    {
        QPoint from, to;
        double widthFactor, heightFactor;
    } levelStarts[] = {
        {QPoint(50, 0), QPoint(100, -30), 2, 1},
        {QPoint(0, -25), QPoint(30, -50), 1, 2},
    };
    for (const auto &drag : levelStarts) {
        dragThroughPixels(*f.window, {f.anchorPixel + drag.from, f.anchorPixel + drag.to});
        const Rect now = boundsOf(*f.window, f.frame);
        ASSERT_TRUE(std::isfinite(now.width()) && std::isfinite(now.height()));
        EXPECT_NEAR(now.width(), drag.widthFactor * before.width(), 1e-3);
        EXPECT_NEAR(now.height(), drag.heightFactor * before.height(), 1e-3);
        f.window->shown->document->undoManager()->undo();
        testsupport::spinEventLoop(50);
    }
}

// -18 degrees of shear per start offset of movement; Shift shears one way
// only; a step is limited to 90 degrees, and the shear never reaches 90.
TEST(TransformationTools, ShearFollowsThePointerAndItsStepsAreLimited)
{
    TransformFixture f;
    ASSERT_TRUE(f.open(Size(100, 50), ShearTool));
    const auto selection = f.window->docView()->selectionDescriptor();
    ASSERT_TRUE(selection);
    // Half a start offset to the right: 9 degrees.
    dragThroughPixels(*f.window, {f.anchorPixel + QPoint(40, -40), f.anchorPixel + QPoint(60, -42)},
                      Qt::ShiftModifier);
    selection->update();
    EXPECT_NEAR(std::abs(selection->shearXAngleOfSelectedGrabsIgnoreFixed(true)), 9, 1e-3);
    EXPECT_NEAR(selection->shearYAngleOfSelectedGrabsIgnoreFixed(true), 0, 1e-9);
    EXPECT_EQ(f.window->shown->document->undoManager()->undoActionName(), QStringLiteral("Shear"));
    f.window->screenshot(QStringLiteral("shear-tool.png"));
    f.window->shown->document->undoManager()->undo();
    testsupport::spinEventLoop(50);

    // Six start offsets at once (-108 degrees) is applied as a step of 90,
    // which the frame takes short of 90; the way back applies in full.
    dragThroughPixels(*f.window,
                      {f.anchorPixel + QPoint(40, -40), f.anchorPixel + QPoint(280, -41),
                       f.anchorPixel + QPoint(240, -41)},
                      Qt::ShiftModifier);
    selection->update();
    const double shear = selection->shearXAngleOfSelectedGrabsIgnoreFixed(true);
    EXPECT_LT(std::abs(shear), 90);
    EXPECT_GT(std::abs(shear), 60);
    const Rect bounds = boundsOf(*f.window, f.frame);
    EXPECT_TRUE(std::isfinite(bounds.width()) && bounds.width() < 1000);
    f.window->shown->document->undoManager()->undo();
    testsupport::spinEventLoop(50);

    // A start level with the anchor horizontally: no horizontal shear, no
    // failure; the vertical half a start offset gives 9 degrees.
    dragThroughPixels(*f.window, {f.anchorPixel + QPoint(0, -40), f.anchorPixel + QPoint(20, -60)});
    selection->update();
    EXPECT_NEAR(selection->shearXAngleOfSelectedGrabsIgnoreFixed(true), 0, 1e-9);
    EXPECT_NEAR(std::abs(selection->shearYAngleOfSelectedGrabsIgnoreFixed(true)), 9, 1e-3);
    EXPECT_TRUE(std::isfinite(boundsOf(*f.window, f.frame).width()));
}

// Dragging the anchor moves only the anchor; the next drag turns about the
// new place. Each sheet keeps its anchor through tool changes.
TEST(TransformationTools, DraggingTheAnchorMovesOnlyTheAnchor)
{
    TransformFixture f;
    ASSERT_TRUE(f.open(Size(100, 50), RotationTool));
    const QList<Point> before = cornersOf(*f.window, f.frame);
    ASSERT_EQ(before.size(), 4);
    dragThroughPixels(
        *f.window, {f.anchorPixel, f.anchorPixel + QPoint(50, 0), f.anchorPixel + QPoint(100, 0)});
    EXPECT_EQ(cornersOf(*f.window, f.frame), before);
    f.window->screenshot(QStringLiteral("rotation-tool-anchor-moved.png"));
    // The scale tool shares the anchor: a drag from 50 to 100 pixels right
    // of the old anchor doubles about the new anchor (100 px right).
    ASSERT_TRUE(chooseTool(ScaleTool));
    testsupport::spinEventLoop(50);
    const Point newAnchor = f.at(100, 0);
    dragThroughPixels(*f.window, {f.anchorPixel + QPoint(50, -20), f.anchorPixel + QPoint(0, -40)});
    const Rect scaled = boundsOf(*f.window, f.frame);
    // Both factors are 2 about the anchor at +100 px: the frame's centre
    // moves from -100 px to -200 px from it.
    EXPECT_NEAR(scaled.width(), 200, 1e-3);
    EXPECT_NEAR(scaled.midX() - newAnchor.x, 2 * (f.anchor.x - newAnchor.x), 1e-3);
    pressKey(*f.window, Qt::Key_V);
}
