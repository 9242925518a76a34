#include "EditModeHost.h"

#include "ContentFixtures.h"
#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/Generic/VRNPipingEditMode.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameController/KPLFrameGrabpointController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include "Foundation/UndoManager.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using edittests::EditWindow;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The piping and frame creation modes, registered once for the process as
// the application registers them at launch.
std::shared_ptr<VRNPipingEditMode> pipingMode()
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    if (!manager->editModeWithIdentifier(VRNFrameCreationEditModeIdentifier))
        manager->addEditMode(platform::create<VRNFrameCreationEditMode>());
    auto mode = std::dynamic_pointer_cast<VRNPipingEditMode>(
        manager->editModeWithIdentifier(VRNPipingEditModeGroupIdentifier));
    if (!mode) {
        mode = platform::create<VRNPipingEditMode>();
        manager->addEditMode(mode);
    }
    return mode;
}

std::shared_ptr<KPLFrameView> frameViewOf(EditWindow &w, const KPLRepresentationPtr &frame)
{
    for (const auto &view :
         KPXAbstractView::viewsOfControlledRepresentation(*frame, w.host->docView.get()))
        if (auto frameView = std::dynamic_pointer_cast<KPLFrameView>(view);
            frameView && frameView->superview())
            return frameView;
    return nullptr;
}

VRNGrabpointRepresentationPtr flowHandle(EditWindow &w, const KPLRepresentationPtr &frame,
                                         quint64 identifier)
{
    auto view = frameViewOf(w, frame);
    if (!view)
        return nullptr;
    const auto *controller = KPLFrameGrabpointController::sharedController().get();
    for (const auto &handle : view->allGrabpoints())
        if (handle->identifier() == identifier && handle->grabpointOwner().get() == controller)
            return handle;
    return nullptr;
}

void select(EditWindow &w, const KPLRepresentationPtr &frame)
{
    w.host->docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    auto view = frameViewOf(w, frame);
    view->setSelected(true);
    view->recreateGrabpoints();
    w.host->docView->selectionDescriptor()->update();
}

void pipingClickAt(EditWindow &w, const Point &documentPoint)
{
    QTest::mouseClick(w.window->widget()->windowHandle(), Qt::LeftButton, {},
                      w.widget()->mapTo(w.window->widget(), w.toWidget(documentPoint)));
    testsupport::spinEventLoop(500);
}

KPLContentRepresentationPtr contentOf(const KPLFrameRepresentationPtr &frame)
{
    return frame->contentRepresentation();
}

} // namespace

// A selected text frame gets its two flow handles at the edges, showing the
// piping state; a protected or unselected one none. Their menu cuts only
// where the chain goes on, and its toggles show the automatic piping.
TEST(FrameGrabpoints, FlowHandlesShowThePipingStateAndOfferTheirMenu)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    pipingMode();
    const Rect page = w.firstPage();
    const Rect xRect(w.onPixel(Point(page.minX() + 80, page.minY() + 100)), Size(160, 120));
    const Rect yRect(w.onPixel(Point(page.minX() + 320, page.minY() + 100)), Size(160, 120));
    auto x = w.addFrame(xRect, QStringLiteral("Flowing text"));
    auto y = w.addFrame(yRect, QString());
    select(w, x);

    auto pipeTo = flowHandle(w, x, KPLPipeToGrabpointIdentifier);
    auto pipeFrom = flowHandle(w, x, KPLPipeFromGrabpointIdentifier);
    ASSERT_TRUE(pipeTo);
    ASSERT_TRUE(pipeFrom);
    const Rect b = frameViewOf(w, x)->pathBounds();
    EXPECT_EQ(pipeTo->position(), Point(b.maxX(), b.maxY() - b.height() / 4));
    EXPECT_EQ(pipeFrom->position(), Point(b.minX(), b.minY() + b.height() / 4));
    EXPECT_EQ(pipeFrom->image(), KPLFrameGrabpointController::imageNamed(VRNGrayPipeBallImage));
    EXPECT_EQ(pipeTo->operationMask(), 0u);
    // The ball images for every state.
    using C = KPLFrameGrabpointController;
    const auto F = [](unsigned state) { return KPLContentFlowState(state); };
    EXPECT_EQ(C::flowGrabImageForGrabpointIdentifier(0, F(3), 0),
              C::imageNamed(VRNRedPlusBallImage));
    EXPECT_EQ(C::flowGrabImageForGrabpointIdentifier(0, F(2), 0),
              C::imageNamed(VRNGreenMinusBallImage));
    EXPECT_EQ(C::flowGrabImageForGrabpointIdentifier(0, F(3), 2),
              C::imageNamed(VRNGrayForwardBallImage));
    EXPECT_EQ(C::flowGrabImageForGrabpointIdentifier(1, F(1), 1),
              C::imageNamed(VRNGrayForwardBallImage));
    EXPECT_EQ(C::flowGrabImageForGrabpointIdentifier(2, F(1), 1), nullptr);
    ASSERT_TRUE(C::imageNamed(VRNGrayPipeBallImage));

    // Alone in its pipe: nothing to cut; the toggles are offered unchecked.
    auto controller = KPLFrameGrabpointController::sharedController();
    bool checked = true;
    EXPECT_FALSE(controller->validateAction(QStringLiteral("cutPipe:"), pipeTo.get()));
    EXPECT_FALSE(controller->validateAction(QStringLiteral("cutPipeAndContent:"), pipeFrom.get()));
    EXPECT_TRUE(
        controller->validateAction(QStringLiteral("toggleAutoDischarge:"), pipeTo.get(), &checked));
    EXPECT_FALSE(checked);
    EXPECT_FALSE(controller->validateAction(QStringLiteral("toggleAutoSupply:"), pipeTo.get()));
    EXPECT_FALSE(controller->validateAction(QStringLiteral("cutPipe:"), nullptr));
    std::unique_ptr<QMenu> menu(controller->grabpointContextMenuForEvent(*pipeTo, nullptr));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[3]->isCheckable());

    // Toggling the discharge is one undo step.
    auto undo = w.document->undoManager();
    menu->actions()[3]->trigger();
    EXPECT_TRUE(contentOf(x)->hasAutoPipeDischarge());
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(contentOf(x)->hasAutoPipeDischarge());

    // Unselected and protected frames show no flow handles.
    select(w, y);
    EXPECT_FALSE(flowHandle(w, x, KPLPipeToGrabpointIdentifier));
    x->setIsProtected(true);
    select(w, x);
    EXPECT_FALSE(flowHandle(w, x, KPLPipeToGrabpointIdentifier));
}

// Clicking a frame's pipe-to handle enters the piping mode; clicking another
// frame then links it after the first as one undo step, ends the mode and
// selects the clicked frame; the handles show the chain; cutting after the
// first frame through the menu takes the link back.
TEST(PipingEditMode, ClicksLinkFramesIntoAChain)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    auto piping = pipingMode();
    auto manager = VRNEditModeManager::sharedEditModeManager();
    const Rect page = w.firstPage();
    const Rect xRect(w.onPixel(Point(page.minX() + 80, page.minY() + 100)), Size(160, 120));
    const Rect yRect(w.onPixel(Point(page.minX() + 320, page.minY() + 100)), Size(160, 120));
    auto x = w.addFrame(xRect, QStringLiteral("Flowing text"));
    auto y = w.addFrame(yRect, QString());
    select(w, x);
    auto pipeTo = flowHandle(w, x, KPLPipeToGrabpointIdentifier);
    ASSERT_TRUE(pipeTo);

    // Clicking the handle twice enters and leaves the mode.
    pipingClickAt(w, pipeTo->transformedPosition());
    auto active = manager->activeEditMode();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->subIdentifier(), VRNPipingToEditModeIdentifier);
    EXPECT_EQ(piping->startRepresentation(), x);
    w.screenshot(QStringLiteral("piping-mode.png"));
    manager->popEditModeFromStack();
    select(w, x);
    pipingClickAt(w, flowHandle(w, x, KPLPipeToGrabpointIdentifier)->transformedPosition());
    ASSERT_EQ(manager->activeEditMode()->subIdentifier(), VRNPipingToEditModeIdentifier);

    // Only the movers of frames that can take part are offered.
    auto xView = frameViewOf(w, x);
    EXPECT_TRUE(piping->validateGrabpoints(xView->allGrabpoints()).size() <= 1);

    auto undo = w.document->undoManager();
    pipingClickAt(w, yRect.center());
    testsupport::spinUntil([&] { return !contentOf(x)->isLastInPipe(); }, 3000);
    testsupport::spinEventLoop(100);
    ASSERT_FALSE(contentOf(x)->isLastInPipe());
    EXPECT_EQ(contentOf(x)->nextInPipe(), contentOf(y));
    EXPECT_NE(manager->activeEditMode()->identifier(), VRNPipingEditModeGroupIdentifier);
    EXPECT_TRUE(frameViewOf(w, y)->isSelected());

    // The chain shows: x's outflow and y's inflow carry the forward ball.
    select(w, x);
    EXPECT_EQ(flowHandle(w, x, KPLPipeToGrabpointIdentifier)->image(),
              KPLFrameGrabpointController::imageNamed(VRNGrayForwardBallImage));
    select(w, y);
    auto yFrom = flowHandle(w, y, KPLPipeFromGrabpointIdentifier);
    EXPECT_EQ(yFrom->image(), KPLFrameGrabpointController::imageNamed(VRNGrayForwardBallImage));
    w.screenshot(QStringLiteral("piping-linked.png"));

    // Undo takes the link back; redo links again; the menu cuts it.
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_TRUE(contentOf(x)->isLastInPipe());
    undo->redo();
    EXPECT_FALSE(contentOf(x)->isLastInPipe());
    select(w, y);
    yFrom = flowHandle(w, y, KPLPipeFromGrabpointIdentifier);
    auto controller = KPLFrameGrabpointController::sharedController();
    EXPECT_TRUE(controller->validateAction(QStringLiteral("cutPipe:"), yFrom.get()));
    controller->cutPipe(yFrom.get());
    EXPECT_TRUE(contentOf(x)->isLastInPipe());
}

// Dragging on empty paper in the piping mode makes a new frame from the
// start frame and links it after the start; the mode then ends.
TEST(PipingEditMode, ADragMakesANewLinkedFrame)
{
    EditWindow w;
    ASSERT_TRUE(w.document);
    pipingMode();
    auto manager = VRNEditModeManager::sharedEditModeManager();
    const Rect page = w.firstPage();
    const Rect xRect(w.onPixel(Point(page.minX() + 80, page.minY() + 100)), Size(160, 120));
    auto x = w.addFrame(xRect, QStringLiteral("Flowing text"));
    select(w, x);
    pipingClickAt(w, flowHandle(w, x, KPLPipeToGrabpointIdentifier)->transformedPosition());
    ASSERT_EQ(manager->activeEditMode()->subIdentifier(), VRNPipingToEditModeIdentifier);

    QWindow *handle = w.window->widget()->windowHandle();
    auto at = [&](const Point &p) { return w.widget()->mapTo(w.window->widget(), w.toWidget(p)); };
    const Point from = w.onPixel(Point(page.minX() + 100, page.minY() + 400));
    const Point to(from.x + 150, from.y + 100);
    bool released = false;
    QTest::mousePress(handle, Qt::LeftButton, {}, at(from));
    QTimer::singleShot(150, [&] { QTest::mouseMove(handle, at(Point(from.x + 60, from.y + 40))); });
    QTimer::singleShot(230, [&] { QTest::mouseMove(handle, at(to)); });
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(320, &timerScope, [&] {
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at(to));
        released = true;
    });
    QTest::mouseMove(handle, at(from) + QPoint(1, 1));
    testsupport::spinUntil([&] { return released; }, 5000);
    testsupport::spinEventLoop(100);

    const auto frames = w.framesOfFirstSpread();
    ASSERT_EQ(frames.size(), 2);
    auto made = std::dynamic_pointer_cast<KPLFrameRepresentation>(frames.last());
    ASSERT_TRUE(made);
    EXPECT_EQ(contentOf(x)->nextInPipe(), contentOf(made));
    EXPECT_NE(manager->activeEditMode()->identifier(), VRNPipingEditModeGroupIdentifier);
    EXPECT_NE(manager->activeEditMode()->identifier(), VRNFrameCreationEditModeIdentifier);
}
