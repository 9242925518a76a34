/*
 * Checks which handles a frame's view offers in different states, where they sit, and what
 * selecting one does to the view. The tests put frames into a scene, select their views or change
 * their edit state, and compare the sorted handle identifiers with fixed lists. A change of state
 * is followed by a rebuild of the handles, so handles are looked up again by identifier
 * afterwards. The priority and modifier rules are asked of the grabpoint controller directly,
 * without a drag.
 */
#include "GrabpointScene.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationGrabpointController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"

#include <gtest/gtest.h>

using namespace grabpointtests;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Lists the identifiers of the view's handles in ascending order. Repeated identifiers are kept,
// so the four rotation zones show up as 101 four times and a missing zone makes the comparison
// fail.
QList<quint64> identifiersOf(const KPXAbstractViewPtr &view)
{
    QList<quint64> ids;
    for (const VRNGrabpointRepresentationPtr &handle : view->allGrabpoints())
        ids.append(handle->identifier());
    // Sorting makes the comparison independent of the order in which the view holds its handles.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST(RepresentationHandles, HandlesFollowTheShapeStateAndProtection)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    // One shape of frame with the handles it must offer once it is selected; the expected list has
    // to be sorted, as identifiersOf sorts the actual one.
    struct Case
    {
        const char *name;
        Size size;
        quint64 flags; // representation flags to set
        QList<quint64> expected;
    };
    // Frames open for content editing: an unprotected selected one also
    // gets the open-object handle (102).
    const QList<quint64> all = {100, 101, 101, 101, 101, 102, 200,
                                201, 202, 203, 204, 205, 206, 207};
    QList<quint64> allButOpen = all;
    allButOpen.removeAll(102);
    const Case cases[] = {
        {"plain", {80, 60}, 0, all},
        {"zero height", {80, 0}, 0, {100, 102, 204, 205}},
        {"zero width", {0, 60}, 0, {100, 102, 206, 207}},
        {"zero size", {0, 0}, 0, {100, 102}},
        {"proportional",
         {80, 60},
         KPLRepresentationProportional,
         {100, 101, 101, 101, 101, 102, 200, 201, 202, 203}},
        {"protected", {80, 60}, KPLRepresentationProtected, allButOpen},
    };
    // Each case gets a frame of its own, so a flag or size from one case cannot affect the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KPLFrameRepresentationPtr frame = scene->addFrame(0, {300, 600}, c.size);
        frame->changeRepresentationFlag(c.flags, true);
        const KPXAbstractViewPtr view = scene->viewOf(frame);
        ASSERT_NE(view, nullptr);
        // Unselected: the mover alone, not selected.
        view->setSelected(false);
        // The handles are rebuilt here so that the list read next reflects the deselection just
        // made.
        view->recreateGrabpoints();
        ASSERT_EQ(identifiersOf(view), QList<quint64>{100});
        EXPECT_FALSE(view->allGrabpoints().first()->isSelected());
        // No rebuild follows this call, so selecting through the scene must itself leave the view
        // with the handles of a selected object.
        scene->select({view});
        EXPECT_EQ(identifiersOf(view), c.expected);
        // The masked bits turn into true when the protection flag is among them, and every
        // handle's Fixed flag must then agree with it.
        const bool isProtected = c.flags & KPLRepresentationProtected;
        for (const VRNGrabpointRepresentationPtr &handle : view->allGrabpoints())
            EXPECT_EQ(handle->checkFlag(VRNGrabpointFlag::Fixed), isProtected)
                << handle->identifier();
    }

    // Where the handles sit: the resize handles on their bounds points, the
    // rotation zones just outside the corners (8 screen points at 100 %).
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    scene->select({view});
    // The expected positions are derived from the view's own path bounds, so they hold whatever
    // size the scene gives its frame.
    const Rect b = view->pathBounds();
    EXPECT_EQ(GrabpointScene::handleOf(view, 203)->position(), Point(b.maxX(), b.maxY()));
    EXPECT_EQ(GrabpointScene::handleOf(view, 206)->position(), Point(b.midX(), b.minY()));
    EXPECT_EQ(GrabpointScene::handleOf(view, 101, 4)->position(),
              Point(b.minX() - 8, b.minY() - 8));
    // Identifier 101 is shared by four handles, so the third argument picks one of them: 4 is the
    // corner at the minimum x and y, 6 the one at the maximum.
    EXPECT_EQ(GrabpointScene::handleOf(view, 101, 6)->position(),
              Point(b.maxX() + 8, b.maxY() + 8));
    EXPECT_TRUE(GrabpointScene::handleOf(view, 100)->isSelected());
    EXPECT_EQ(GrabpointScene::handleOf(view, 100)->bounds(), b);

    // Overlapping handles of one controller: the higher identifier wins;
    // against another controller's handle the other wins.
    const auto controller = KPLRepresentationGrabpointController::sharedController();
    const VRNGrabpoint &mover = *controller->grabpointForIdentifier(100);
    const VRNGrabpoint &rotation = *controller->grabpointForIdentifier(101);
    const VRNGrabpoint &resize = *controller->grabpointForIdentifier(203);
    // 203 against 101 is descending because the first argument has the higher identifier; 100
    // against 101 is ascending for the opposite reason.
    EXPECT_EQ(controller->compareGrabpointByPriority(resize, rotation), VRNOrderedDescending);
    EXPECT_EQ(controller->compareGrabpointByPriority(mover, rotation), VRNOrderedAscending);
    const auto foreign = platform::create<VRNGrabpoint>();
    // 1 is lower than 203, yet the foreign handle must still win, which shows that identifiers are
    // not compared across controllers.
    foreign->setIdentifier(1);
    EXPECT_EQ(controller->compareGrabpointByPriority(resize, *foreign), VRNOrderedAscending);

    // The open-object handle opens the frame for its content and closes it
    // again; opened, the frame shows the handle selected and no mover or
    // resize handles.
    const VRNGrabpointRepresentationPtr opener = GrabpointScene::handleOf(view, 102);
    ASSERT_NE(opener, nullptr);
    ASSERT_TRUE(
        std::static_pointer_cast<KPLRepresentationView>(view)->shouldOpenForContentEditing());
    // Selecting this handle is itself the command: it changes the edit state of the view instead
    // of merely marking the handle.
    opener->setSelected(true);
    EXPECT_EQ(view->editState(), KPXEditState::OpenPath);
    view->recreateGrabpoints();
    EXPECT_TRUE(identifiersOf(view).contains(102));
    EXPECT_FALSE(identifiersOf(view).contains(100));
    EXPECT_FALSE(identifiersOf(view).contains(203));
    EXPECT_TRUE(GrabpointScene::handleOf(view, 102)->isSelected());
    // The handle is looked up anew because the rebuild above may have replaced the one held in
    // opener.
    GrabpointScene::handleOf(view, 102)->setSelected(false);
    EXPECT_EQ(view->editState(), KPXEditState::Closed);
    view->recreateGrabpoints();

    // Selecting and deselecting the mover selects and deselects the view.
    GrabpointScene::handleOf(view, 100)->setSelected(false);
    EXPECT_FALSE(view->isSelected());
    GrabpointScene::handleOf(view, 100)->setSelected(true);
    EXPECT_TRUE(view->isSelected());
}

TEST(RepresentationHandles, ResizeFlagsComeFromShiftAndOption)
{
    using C = KPLRepresentationGrabpointController;
    // Bit 1 stands for keeping the proportions and bit 2 follows Option. For a proportional object
    // Shift clears bit 1 instead of setting it, so Shift with Option gives 2 there, not 3.
    EXPECT_EQ(C::resizeFlagsForModifierFlags(0, false), 0u);
    EXPECT_EQ(C::resizeFlagsForModifierFlags(platform::ShiftKeyMask, false), 1u);
    EXPECT_EQ(C::resizeFlagsForModifierFlags(platform::AlternateKeyMask, false), 2u);
    // A proportional object keeps its proportions unless Shift frees them.
    EXPECT_EQ(C::resizeFlagsForModifierFlags(0, true), 1u);
    EXPECT_EQ(
        C::resizeFlagsForModifierFlags(platform::ShiftKeyMask | platform::AlternateKeyMask, true),
        2u);
}
