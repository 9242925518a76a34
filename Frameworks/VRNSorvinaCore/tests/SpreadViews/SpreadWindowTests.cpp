/*
 * Drives the guide handles of a spread view, partly with real mouse and key events in a window and
 * partly by calling the handles and operations directly. GuideWindow builds the scene, adds one
 * horizontal and one vertical guide, opens the view and puts it on screen. The tests then compare
 * guide positions in document points before and after an action, and use the document's undo
 * manager to see whether the action left a step behind. At the scale of 0.5, one screen pixel is
 * two points.
 */
#include "SpreadViewFixture.h"

#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerGrabpointController.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace spreadviews;

namespace {

// A spread of one page at half size in a real window, its guides editable
// and its view open, so the guide handles are there to drag.
struct GuideWindow
{
    GuideWindow() : scene(1, false, 0.5, {420, 520})
    {
        platform::Application::sharedApplication();
        scene.model->setAttribute(KPLDisplayHelplinesAttributeName, true);
        scene.model->setAttribute(KPLProtectHelplinesAttributeName, false);
        // The horizontal guide is added first, and the tests rely on this order: its handle is the
        // first in the list and the vertical guide's is the second.
        horizontal = scene.addGuide(true, scene.spread->bounds().minY() + 300);
        vertical = scene.addGuide(false, -100);
        // Builds a new view tree now that both guides exist and are unprotected, in place of the
        // one the scene came with.
        scene.view = std::dynamic_pointer_cast<KPLPageContainerView>(
            scene.spreadRepresentation->createViewTreeForDocumentView(scene.host, {}));
        scene.host->show(scene.view, scene.docController, 0.5);
        scene.view->setSelectableForTesting(true);
        scene.view->setSelected(true);
        // Comes after the view has been made selectable and then selected, since the handles
        // belong to an open view.
        scene.view->recreateGrabpoints();
        window = platform::create<platform::Window>(platform::Rect(0, 0, 420, 520),
                                                    platform::TitledWindowMask |
                                                        platform::ClosableWindowMask);
        window->setContentSize({420, 520});
        window->setContentView(scene.host);
        window->makeKeyAndOrderFront(nullptr);
        // Key events go to the first responder, so the host must have this role for Escape to
        // reach a running drag.
        window->makeFirstResponder(scene.host);
        (void)QTest::qWaitForWindowExposed(window->widget());
        testsupport::spinEventLoop(50);
    }
    ~GuideWindow() { window->close(); }

    // Where the guide's handle is on screen (widget pixels).
    QPoint handleOnScreen(const KPLHelplineShapeRepresentationPtr &guide, double along) const
    {
        // The guide's own zero point in spread coordinates. Adding along to x for a horizontal
        // guide, or to y for a vertical one, slides the point on the line without leaving it. At
        // half size, 60 points along are 30 pixels on screen.
        platform::Point p = guide->transformPoint({0, 0});
        if (guide->helplineFlags() & KPLHelplineHorizontalLineFlag)
            p.x += along;
        else
            p.y += along;
        const platform::Point v = scene.host->docToView().transformPoint(p);
        return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
    }
    void drag(QPoint from, QPoint by, bool escape = false)
    {
        QWidget *target = scene.host->widget();
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        // Six moves in equal parts make this a continuous drag: with by = (0, 30) the pointer is
        // at 5, 10 and so on up to 30. The last move reaches the full distance, so the release
        // adds no further movement.
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(target, from + by * step / 6);
        // Escape is sent after the last move and before the release. The guide has been dragged
        // all the way by then, and the release that follows must not bring the move back.
        if (escape) {
            QTest::keyClick(target, Qt::Key_Escape);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, from + by);
        testsupport::spinEventLoop(20);
    }

    SpreadScene scene;
    KPLHelplineShapeRepresentationPtr horizontal;
    KPLHelplineShapeRepresentationPtr vertical;
    // Declared last and so destroyed first, before the scene whose host is its content view.
    std::shared_ptr<platform::Window> window;
};

} // namespace

TEST(SpreadViewWindow, GuideHandlesAreMadeOnePerLineGuide)
{
    GuideWindow w;
    const auto handles = w.scene.view->backgroundGrabpoints();
    ASSERT_EQ(handles.size(), 2);
    EXPECT_EQ(handles.at(0)->identifier(), KPLHorizontalHelplineGrabpointIdentifier);
    EXPECT_EQ(handles.at(1)->identifier(), KPLVerticalHelplineGrabpointIdentifier);
    // The two masks agree above the lowest four bits. There the horizontal handle has 0xA and the
    // vertical one 0x5, which have no bit in common.
    EXPECT_EQ(handles.at(0)->operationMask(), 0x1400Au);
    EXPECT_EQ(handles.at(1)->operationMask(), 0x14005u);
    const QImage shot = w.window->widget()->grab().toImage();
    shot.save(testsupport::screenshotPath(QStringLiteral("spread-window.png")));
    // The page is white in the middle of the grey window.
    const QPoint middle(shot.width() / 2, shot.height() / 2 + 40);
    EXPECT_EQ(QColor(shot.pixel(middle)).lightness(), 255);
}

TEST(SpreadViewWindow, DraggingAGuideMovesItAlongOneAxisAsOneUndoStep)
{
    GuideWindow w;
    auto undo = w.scene.document->undoManager();
    const platform::Point before = w.horizontal->transformPoint({0, 0});
    // Moves in both directions on purpose, to show that only the part across the guide counts.
    w.drag(w.handleOnScreen(w.horizontal, 60), QPoint(15, 20));
    // Makes sure that the press hit the handle and a drag began. Otherwise the position checks
    // below would fail without showing why.
    ASSERT_GT(w.scene.host->drags, 0);
    const platform::Point after = w.horizontal->transformPoint({0, 0});
    // 20 pixels at half size are 40 points; the sideways move is dropped.
    EXPECT_NEAR(after.y - before.y, 40, 2.01);
    // Compared without the pixel tolerance, because the sideways part must be dropped and not just
    // be small.
    EXPECT_DOUBLE_EQ(after.x, before.x);
    // The handle followed the guide.
    EXPECT_NEAR(w.scene.view->backgroundGrabpoints().first()->position().y, after.y, 1e-9);
    w.window->widget()->grab().toImage().save(
        testsupport::screenshotPath(QStringLiteral("spread-window-dragged.png")));
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_DOUBLE_EQ(w.horizontal->transformPoint({0, 0}).y, before.y);
    // One undo has used up the whole history, so the six mouse moves were recorded as a single
    // step.
    EXPECT_FALSE(undo->canUndo());
    undo->redo();
    EXPECT_NEAR(w.horizontal->transformPoint({0, 0}).y, after.y, 1e-9);

    // A vertical guide moves sideways only.
    const platform::Point verticalBefore = w.vertical->transformPoint({0, 0});
    w.drag(w.handleOnScreen(w.vertical, -80), QPoint(15, 20));
    const platform::Point verticalAfter = w.vertical->transformPoint({0, 0});
    // 15 pixels sideways are 30 points, and the 20 pixels downwards are dropped. The tolerance of
    // 2.01 allows for one pixel of rounding.
    EXPECT_NEAR(verticalAfter.x - verticalBefore.x, 30, 2.01);
    EXPECT_DOUBLE_EQ(verticalAfter.y, verticalBefore.y);
}

TEST(SpreadViewWindow, EscapeDuringADragPutsTheGuideBack)
{
    GuideWindow w;
    auto undo = w.scene.document->undoManager();
    const platform::Point before = w.horizontal->transformPoint({0, 0});
    w.drag(w.handleOnScreen(w.horizontal, 60), QPoint(0, 30), true);
    EXPECT_DOUBLE_EQ(w.horizontal->transformPoint({0, 0}).y, before.y);
    // A cancelled drag must not leave an empty step that the user would have to undo.
    EXPECT_FALSE(undo->canUndo());
}

TEST(SpreadViewWindow, DuplicatingAndDeletingAGuideAreUndoable)
{
    GuideWindow w;
    auto undo = w.scene.document->undoManager();
    auto controller = KPLPageContainerGrabpointController::sharedController();
    // The controller exists only as the shared object, so asking for another one gives null.
    EXPECT_EQ(KPLPageContainerGrabpointController::alloc(), nullptr);
    const auto handle = w.scene.view->backgroundGrabpoints().at(1); // the vertical guide
    platform::Error error;
    // The edit runs inside a step of the document, which is what makes it undoable as a unit by
    // the single undo() below.
    ASSERT_TRUE(coretests::TestDomainScope::step(w.scene.document, [&](platform::Error *e) {
        return handle->duplicateWithOffset({10, 10}, e);
    }));
    auto guides = w.scene.spread->helplineShapeRepresentations();
    ASSERT_EQ(guides.size(), 3);
    // The offset is (10, 10), but only x changes: moving a vertical guide along its own line would
    // make no difference. The copy is the last entry in the list.
    EXPECT_NEAR(guides.last()->transformPoint({0, 0}).x, w.vertical->transformPoint({0, 0}).x + 10,
                1e-9);
    EXPECT_NEAR(guides.last()->transformPoint({0, 0}).y, w.vertical->transformPoint({0, 0}).y,
                1e-9);
    undo->undo();
    EXPECT_EQ(w.scene.spread->helplineShapeRepresentations().size(), 2);

    ASSERT_TRUE(coretests::TestDomainScope::step(w.scene.document, [&](platform::Error *e) {
        // The handle was fetched before the duplicate and its undo, and still stands for the
        // original vertical guide. No operation object is needed to delete it.
        return handle->deleteByOperation(nullptr, e);
    }));
    guides = w.scene.spread->helplineShapeRepresentations();
    ASSERT_EQ(guides.size(), 1);
    EXPECT_EQ(guides.first(), w.horizontal);
    undo->undo();
    EXPECT_EQ(w.scene.spread->helplineShapeRepresentations().size(), 2);
    (void)controller;
    (void)error;
}

TEST(SpreadViewWindow, OnlyMovesOfGuidesEndAsUndoSteps)
{
    GuideWindow w;
    auto undo = w.scene.document->undoManager();
    const auto handle = w.scene.view->backgroundGrabpoints().first(); // the horizontal guide
    const double y = w.horizontal->transformPoint({0, 0}).y;
    struct Case
    {
        quint64 type;
        double expectedMove;
        bool undoStep;
    };
    // A move with the copy-on-drag bit finishes as a move; a drag that is
    // not a move leaves the guide where it was, with its edit closed.
    for (const Case &c :
         {Case{VRNGrabpointOperationType::MoveVertically | VRNGrabpointOperationType::CopyOnDrag,
               25, true},
          Case{VRNGrabpointOperationType::DragHorizontally, 0, false}}) {
        auto operation = VRNGrabpointOperation::operationWithType(c.type, handle, {handle}, nullptr,
                                                                  nullptr, false);
        // No mouse events are involved here, so the test opens the undo group itself. Prepare,
        // translate and finish must all happen inside it.
        undo->beginUndoGrouping();
        ASSERT_TRUE(operation->prepareForGrabpointOperationWithModifierFlags(0, nullptr));
        // The distance is in document points and is not scaled by the view, so the guide moves by
        // exactly 25.
        operation->translateXBy(0, 25);
        operation->finishOperation();
        undo->endUndoGrouping();
        EXPECT_DOUBLE_EQ(w.horizontal->transformPoint({0, 0}).y, y + c.expectedMove) << c.type;
        // For the refused drag this also shows that an empty group does not count as an undo step.
        EXPECT_EQ(undo->canUndo(), c.undoStep) << c.type;
        if (undo->canUndo())
            undo->undo();
        EXPECT_DOUBLE_EQ(w.horizontal->transformPoint({0, 0}).y, y) << c.type;
        // The guide takes edits again: its bracket was closed.
        w.horizontal->translateRelativeBy({0, 1}, KPLTransformMode::Carry);
        EXPECT_DOUBLE_EQ(w.horizontal->transformPoint({0, 0}).y, y + 1) << c.type;
        // Takes the trial move back, because the next case uses the same guide and expects it to
        // start at y.
        w.horizontal->translateRelativeBy({0, -1}, KPLTransformMode::Carry);
    }
}
