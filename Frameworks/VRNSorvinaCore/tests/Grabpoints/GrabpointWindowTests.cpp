#include "GrabpointScene.h"

#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"

#include "TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace grabpointtests;
using platform::Point;
using platform::Rect;

namespace {

// Presses at one document point, drags through to another in steps and,
// unless asked to stop there, releases (Qt's Alt is Option, Ctrl Command,
// Meta Control).
void dragHandleWithMouse(const GrabpointScene &scene, const Point &from, const Point &to,
                         Qt::KeyboardModifiers modifiers, bool release = true)
{
    QWidget *widget = scene.host->widget();
    const QPoint start = scene.hostPoint(from);
    const QPoint end = scene.hostPoint(to);
    QTest::mousePress(widget, Qt::LeftButton, modifiers, start);
    for (int step = 1; step <= 5; ++step) {
        const QPoint at = start + (end - start) * step / 5;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(widget, &move);
    }
    if (release)
        QTest::mouseRelease(widget, Qt::LeftButton, modifiers, end);
    QCoreApplication::processEvents();
}

Rect onDocument(const KPXAbstractViewPtr &view)
{
    return view->convertRectToView(view->pathBounds(), nullptr);
}

} // namespace

TEST(GrabpointWindow, MouseDragsMoveResizeDuplicateAliasAndEscape)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    // Snapping off, so that the pointer's way is the frame's.
    const Placement before = placementOf(*scene->frame);
    Rect frame = onDocument(scene->viewOf(scene->frame));
    const Point centre(frame.midX(), frame.midY());

    // A press on the frame selects it and a drag moves it: one undo step.
    dragHandleWithMouse(*scene, centre, {centre.x + 40, centre.y + 30}, Qt::MetaModifier);
    EXPECT_TRUE(scene->viewOf(scene->frame)->isSelected());
    EXPECT_NEAR(scene->frame->currentPosition().x, before.transform.tX + 40, 1);
    EXPECT_NEAR(scene->frame->currentPosition().y, before.transform.tY + 30, 1);
    scene->undoManager()->undo();
    EXPECT_EQ(placementOf(*scene->frame), before);

    // The selected frame shows its handles.
    testsupport::spinEventLoop(30);
    scene->host->setNeedsDisplay();
    testsupport::spinEventLoop(30);
    ASSERT_TRUE(scene->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("grabpoint-handles.png"))));

    // The right bottom handle resizes.
    QCoreApplication::processEvents(); // the selected frame remakes its handles
    frame = onDocument(scene->viewOf(scene->frame));
    dragHandleWithMouse(*scene, {frame.maxX(), frame.maxY()},
                        {frame.maxX() + 50, frame.maxY() + 20}, Qt::MetaModifier);
    // (Host points are whole pixels.)
    EXPECT_NEAR(scene->frame->pathBounds().width(), before.bounds.width() + 50, 1);
    EXPECT_NEAR(scene->frame->pathBounds().height(), before.bounds.height() + 20, 1);
    scene->undoManager()->undo();
    EXPECT_EQ(placementOf(*scene->frame), before);

    // A rotation zone, just outside the right bottom corner, rotates.
    QCoreApplication::processEvents();
    frame = onDocument(scene->viewOf(scene->frame));
    dragHandleWithMouse(*scene, {frame.maxX() + 6, frame.maxY() + 6},
                        {frame.minX() + 20, frame.maxY() + 120}, {});
    EXPECT_NE(scene->frame->rotationAngle(), 0);
    scene->undoManager()->undo();
    EXPECT_EQ(placementOf(*scene->frame), before);

    // Option duplicates, Option and Command make an alias: the frame stays.
    const KPLObjectPtr layer = VRNRepresentationContainer::enclosingContainerOf(*scene->frame);
    const qint64 count = VRNRepresentationContainer(layer).count();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::AltModifier | Qt::MetaModifier),
          Qt::KeyboardModifiers(Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)}) {
        QCoreApplication::processEvents();
        dragHandleWithMouse(*scene, centre, {centre.x + 60, centre.y + 200}, modifiers);
        // (An alias of an empty frame gives the frame a content to share,
        // which may change its content flags, never its place.)
        EXPECT_EQ(placementOf(*scene->frame).transform, before.transform);
        EXPECT_EQ(placementOf(*scene->frame).bounds, before.bounds);
        ASSERT_EQ(VRNRepresentationContainer(layer).count(), count + 1);
        EXPECT_NEAR(VRNRepresentationContainer(layer).at(count)->currentPosition().y,
                    before.transform.tY + 200, 1);
        scene->undoManager()->undo();
        EXPECT_EQ(VRNRepresentationContainer(layer).count(), count);
        EXPECT_EQ(placementOf(*scene->frame), before);
    }

    // Escape in the middle of a drag puts everything back, with no undo step.
    QCoreApplication::processEvents();
    scene->undoManager()->removeAllActions();
    dragHandleWithMouse(*scene, centre, {centre.x + 70, centre.y - 40}, Qt::MetaModifier, false);
    EXPECT_NE(placementOf(*scene->frame), before);
    testsupport::spinEventLoop(20);
    const QImage dragging = scene->window->widget()->grab().toImage();
    QTest::keyClick(scene->host->widget(), Qt::Key_Escape);
    EXPECT_EQ(placementOf(*scene->frame), before);
    EXPECT_FALSE(scene->undoManager()->canUndo());
    QTest::mouseRelease(scene->host->widget(), Qt::LeftButton, {},
                        scene->hostPoint({centre.x + 70, centre.y - 40}));
    EXPECT_EQ(placementOf(*scene->frame), before);
    ASSERT_TRUE(dragging.save(testsupport::screenshotPath(QStringLiteral("grabpoint-drag.png"))));
}
