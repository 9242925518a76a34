/*
 * Checks how a document view turns registered grab points into tracking areas and hit tests them,
 * and how it keeps its size, creation counter and first-responder state. The first test needs a
 * shown window and a running event loop, because area rebuilds are put off until the loop turns;
 * the area counts are therefore read after a spin. The second works on a bare view without a
 * window, where the checked state changes at once.
 */
#include "EditorFixtures.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewController.h"
#include "Interface/Event.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Its 40 by 40 view, shown from an empty rectangle at (90, 90), is large enough to lie over the
// point (102, 102) that the test hits.
class CoverOverlay : public VRNOverlayViewController
{
    PLATFORM_OBJECT(CoverOverlay, VRNOverlayViewController)
    void loadView() override { setView(create<View>(Rect(0, 0, 40, 40))); }
};
PLATFORM_DEFINE_CLASS(CoverOverlay, [](Class &) {})

} // namespace

// Grab points that ask for hover tracking get one area each, rebuilt once per
// turn however often asked; the last added wins where they overlap, and an
// overlay over them hides them.
TEST(DocumentView, GrabpointTrackingAreasAreRebuiltOnceAndOverlaysWin)
{
    auto [window, scroll, document] =
        showDocumentInScrollView(Rect(50, 50, 400, 300), Size(400, 300), Color::white());

    auto manager = VRNEditModeManager::sharedEditModeManager();
    auto mode = VRNEditMode::baseTool();
    mode->setIdentifier("accepting");
    manager->registerDefaultTool(mode);
    manager->setBaseEditMode(mode);
    // The manager is shared by the whole process and outlives this test, so the document handed
    // over here is taken away again before the window closes.
    manager->inspectDocumentView(document);

    // x counts from the view's horizontal centre (200).
    auto lower = grabpoint({-100, 100}, 0x800);
    // Lands at (104, 104) in the view, 4 points from the first one's (100, 100). With extents
    // reaching 7 points each way they overlap from 97 to 107, so (102, 102) lies in both.
    auto upper = grabpoint({-96, 104}, 0x800);
    auto untracked = grabpoint({0, 50}, 0);
    // Lets rebuilds still pending from the setup run first, so that the count below grows only
    // through the calls that follow.
    testsupport::spinEventLoop(20);
    const int rebuildsBefore = document->trackingAreaRebuildCount();
    document->registerGrabpoints({lower, upper, untracked});
    document->setGrabpointCacheValid(true);
    document->invalidateTrackingAreas();
    document->invalidateTrackingAreas();
    testsupport::spinEventLoop(20);
    EXPECT_EQ(document->trackingAreaRebuildCount(), rebuildsBefore + 1);
    ASSERT_EQ(document->ownTrackingAreas().size(), 2);
    // The grab point's extent with its oversize, moved by half the width.
    Rect expected = lower->transformedBoundsOversizeForZoomFactors(Size(1, 1));
    expected.origin.x += 200;
    EXPECT_EQ(document->ownTrackingAreas()[0]->rect(), expected);
    EXPECT_TRUE(expected.containsRect(Rect(95, 95, 10, 10)));

    document->setGrabpointCacheValid(true); // unchanged: nothing happens
    testsupport::spinEventLoop(20);
    EXPECT_EQ(document->trackingAreaRebuildCount(), rebuildsBefore + 1);

    auto eventAt = [&](const Point &inView) {
        return Event::mouseEvent(EventType::MouseMoved,
                                 document->convertPointToView(inView, nullptr), 0, 0, window);
    };
    auto hit = document->trackingAreaWithEvent(eventAt({102, 102}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(objectFromVariant<VRNGrabpointRepresentation>(hit->userInfo().value("Grabpoint")),
              upper);
    EXPECT_FALSE(document->trackingAreaWithEvent(eventAt({200, 50})));

    auto overlay = create<CoverOverlay>();
    // The hit tests after showing and closing come without a spin between, so the overlay must not
    // still be animating.
    overlay->setAnimate(false);
    scroll->showOverlay(overlay, Rect(90, 90, 0, 0), VRNOverlayPositionTopLeft);
    EXPECT_FALSE(document->trackingAreaWithEvent(eventAt({102, 102})));
    overlay->close();
    EXPECT_TRUE(document->trackingAreaWithEvent(eventAt({102, 102})));

    // Invalidating the cache empties the list and its areas.
    document->setGrabpointCacheValid(false);
    EXPECT_TRUE(document->grabpoints().isEmpty());
    // The list empties at once, but the areas go only with the next rebuild.
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(document->ownTrackingAreas().isEmpty());
    manager->inspectDocumentView(nullptr);
    window->close();
}

TEST(DocumentView, SizesToTheDocumentAndCountsNestedCreations)
{
    auto view = create<SwatchDocumentView>(Rect(), Color::white());
    view->documentSizeChanged(Size(600, 800));
    EXPECT_EQ(view->frame(), Rect(0, 0, 600, 800));
    EXPECT_EQ(view->bounds().size, Size(600, 800));
    // A moved origin reveals whether a repeated size lays the view out again.
    view->setFrameOrigin(Point(10, 10));
    view->documentSizeChanged(Size(600, 800)); // same size: nothing moves
    EXPECT_EQ(view->frame().origin, Point(10, 10));

    // The counter goes 1, 2, then 1 after one end, so a creation is still open; the abort counts
    // down like an end and brings it to 0.
    view->beginObjectCreation(nullptr);
    view->beginObjectCreation(nullptr);
    view->endObjectCreation(nullptr);
    EXPECT_TRUE(view->isObjectCreationInProgress());
    view->abortObjectCreation(nullptr);
    view->endObjectCreation(nullptr); // at 0 it stays at 0
    EXPECT_FALSE(view->isObjectCreationInProgress());

    view->setEditable(false);
    EXPECT_FALSE(view->acceptsFirstResponder());
    EXPECT_FALSE(view->becomeFirstResponder());
    // Giving up first responder is allowed even when the view refuses to become it.
    EXPECT_TRUE(view->resignFirstResponder());
}
