/*
 * Exercises the handles that edit a frame's path, its mask and the box of a managed shape, from
 * their creation to drags, removal and undo. A test selects a view, sets its edit state and
 * rebuilds its handles before it looks for a point handle by path element. Drags then run through
 * the document view as prepare, move and finish or abort, while removals run inside one undo step.
 * The results are read back from the frame's shape, compared with the path taken before, and
 * compared again after undo.
 */
#include "GrabpointScene.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationGrabpointController.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"

#include "Commands/ApplicationCommands.h"
#include "Runtime/Range.h"

#include <gtest/gtest.h>

using namespace grabpointtests;
using platform::Point;
using platform::Rect;

namespace {

// The shared controller serves two purposes here: it is the owner by which a view's handles are
// filtered, and it counts the path commands that are open during a drag.
std::shared_ptr<KPLShapeRepresentationGrabpointController> shapeController()
{
    return KPLShapeRepresentationGrabpointController::sharedController();
}

// The identifiers of the shape controller's handles on the view, sorted.
QList<quint64> shapeHandleIds(const KPXAbstractViewPtr &view)
{
    // Asking by owner leaves out the mover, the resize handles and whatever else other controllers
    // put on the same view.
    QList<quint64> ids;
    for (const VRNGrabpointRepresentationPtr &handle :
         view->grabpointsOfOwner(shapeController().get()))
        ids.append(handle->identifier());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The point handle of the path element on the view.
VRNGrabpointRepresentationPtr pointHandle(const KPXAbstractViewPtr &view, qint64 element)
{
    // Several handles share the point identifier, so the element index decides. The cast is needed
    // to reach that index and skips handles of other kinds.
    for (const VRNGrabpointRepresentationPtr &handle : view->allGrabpoints()) {
        const auto *objectHandle = dynamic_cast<VRNObjectGrabpointRepresentation *>(handle.get());
        if (objectHandle && handle->identifier() == KPLShapeRepresentationVectorGrab &&
            objectHandle->index() == element)
            return handle;
    }
    // An element without a point handle, such as a close, gives null. Callers that use the result
    // at once must therefore name an element that has one.
    return nullptr;
}

// Opens the views for path editing (their movers go away) with the element's point handle
// selected on each.
void openWithSelectedPoint(const GrabpointScene &scene, const QList<KPXAbstractViewPtr> &views,
                           qint64 element)
{
    // The order matters: the views are selected first, then opened, then given new handles,
    // because the point handle does not exist while a view is closed. Selecting the point comes
    // last, as a rebuild after it could drop the selected handle.
    scene.select(views);
    for (const KPXAbstractViewPtr &view : views) {
        view->setEditState(KPXEditState::OpenPath); // open for path editing
        view->recreateGrabpoints();
        pointHandle(view, element)->setSelected(true);
    }
    // The descriptor is brought up to date once, after the points of all views are selected, so
    // that a following drag sees the whole selection.
    scene.view()->selectionDescriptor()->update();
}

// Returns the path by value, so a result kept from before an edit can be compared with the path
// after it.
platform::BezierPath pathOf(const KPLFrameRepresentationPtr &frame)
{
    return frame->shape()->transformedBezierPath();
}

} // namespace

TEST(ShapeHandles, PathMaskAndBoxHandlesFollowTheEditState)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    scene->select({view});
    EXPECT_TRUE(shapeHandleIds(view).isEmpty()); // closed: none

    // A rectangle: a point handle on its move and each line, none on the
    // close.
    view->setEditState(KPXEditState::Path);
    view->recreateGrabpoints();
    EXPECT_EQ(shapeHandleIds(view), (QList<quint64>{130, 130, 130, 130}));
    // Element 1 is the end of the first line. The frame measures 200 by 150 around its origin,
    // which puts that corner at x = 100 and y = -75.
    EXPECT_EQ(pointHandle(view, 1)->position(), Point(100, -75));

    // A curve gets its two control points; a path that ends with a move has
    // no handle for that last point.
    platform::BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({50, 0});
    path.curveTo({80, 40}, {60, 0}, {80, 20});
    path.moveTo({90, 90});
    // The path is replaced while the view stays open, so the handles on the view still belong to
    // the rectangle until they are rebuilt.
    scene->frame->shape()->setBezierPath(path);
    view->recreateGrabpoints();
    // The move, the line and the end of the curve give three times 130, the two control points
    // give 128 and 129, and the trailing move at (90, 90) adds nothing.
    EXPECT_EQ(shapeHandleIds(view), (QList<quint64>{128, 129, 130, 130, 130}));

    // The mask: eight handles on the path bounds; without height only the
    // left and right middle ones.
    view->setEditState(KPXEditState::Mask);
    view->recreateGrabpoints();
    EXPECT_EQ(shapeHandleIds(view), (QList<quint64>{265, 266, 267, 268, 269, 270, 271, 272}));
    const KPLFrameRepresentationPtr line = scene->addFrame(0, {300, 700}, {120, 0});
    const KPXAbstractViewPtr lineView = scene->viewOf(line);
    scene->select({lineView});
    lineView->setEditState(KPXEditState::Mask);
    lineView->recreateGrabpoints();
    // The frame is 120 wide and 0 high, so of the eight mask handles just these two remain.
    EXPECT_EQ(shapeHandleIds(lineView), (QList<quint64>{269, 270}));

    // A managed shape gets the box of nine, selected as a whole.
    const KPLFrameRepresentationPtr managed = scene->addFrame(0, {300, 500}, {80, 60});
    // Giving the shape a creator class name is what makes it managed in this test; its path is the
    // same kind of rectangle as before.
    managed->shape()->setCreatorClassName(QStringLiteral("NoSuchShapeCreator"));
    const KPXAbstractViewPtr managedView = scene->viewOf(managed);
    scene->select({managedView});
    managedView->setEditState(KPXEditState::Path);
    managedView->recreateGrabpoints();
    // The edit state is Path as for the plain rectangle above, yet no point handle (130) appears:
    // the nine box handles take their place.
    EXPECT_EQ(shapeHandleIds(managedView),
              (QList<quint64>{256, 257, 258, 259, 260, 261, 262, 263, 264}));
    // One handle of the box is selected, and the loop below expects the other eight to have
    // followed.
    managedView->grabpointsWithIdentifier(259, shapeController().get()).first()->setSelected(true);
    for (const VRNGrabpointRepresentationPtr &handle :
         managedView->grabpointsOfOwner(shapeController().get()))
        EXPECT_TRUE(handle->isSelected()) << handle->identifier();
}

TEST(ShapeHandles, PointDragsAreOneUndoStepAndAbortRestores)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    const platform::BezierPath before = pathOf(scene->frame);
    // The aborted drag comes first. It has to leave the path and the undo stack as they were,
    // since the second round starts from the same state and compares with the same path.
    for (const bool finish : {false, true}) {
        openWithSelectedPoint(*scene, {view}, 1);
        const VRNGrabpointRepresentationPtr handle = pointHandle(view, 1);
        platform::Error error;
        auto operation = scene->view()->prepareGrabpointDragging(
            handle, view, platform::ControlKeyMask | platform::CommandKeyMask, &error);
        ASSERT_NE(operation, nullptr);
        // The start is read before the first move, because the handle's position may change as
        // soon as the drag is under way.
        const Point start = handle->transformedPosition();
        scene->view()->masterGrabpointOfOperationHasBeenMovedTo(*operation,
                                                                {start.x + 10, start.y + 5});
        // Both targets are measured from the start, so the second move replaces the first. The
        // corner (100, -75) ends at (120, -65); adding up both moves would give (130, -60).
        scene->view()->masterGrabpointOfOperationHasBeenMovedTo(*operation,
                                                                {start.x + 20, start.y + 10});
        // Three points are the most that a path element has, a curve being the largest; a line
        // fills the first one.
        Point points[3];
        scene->frame->shape()->elementAtIndexAssociatedPoints(1, points);
        EXPECT_EQ(points[0], Point(120, -65)); // live, in the shape's coordinates
        if (!finish) {
            scene->view()->abortGrabpointDragging(*operation);
            EXPECT_EQ(pathOf(scene->frame), before);
            EXPECT_FALSE(scene->undoManager()->canUndo());
            continue;
        }
        scene->view()->finishGrabpointDragging(*operation);
        const platform::BezierPath after = pathOf(scene->frame);
        EXPECT_NE(after, before);
        // Two moves were made, but a single undo must restore the path and leave nothing more to
        // undo.
        scene->undoManager()->undo();
        EXPECT_EQ(pathOf(scene->frame), before);
        EXPECT_FALSE(scene->undoManager()->canUndo());
        scene->undoManager()->redo();
        EXPECT_EQ(pathOf(scene->frame), after);
    }
}

TEST(ShapeHandles, EqualPathsKeepTheirOwnCommandsAndAFailureLeavesNothingLive)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    // Two frames whose paths are equal point for point.
    const KPLFrameRepresentationPtr twin = scene->addFrame(0, {300, 600}, {200, 150});
    // The test depends on this: with different paths it could not show that commands are kept
    // apart for equal ones.
    ASSERT_EQ(pathOf(twin), pathOf(scene->frame));
    const platform::BezierPath original = pathOf(scene->frame);

    // Drags point 3 of both frames 15 to the right and calls the given function between the last
    // move and the finish, where a test can disturb the shapes.
    const auto drag = [&](const std::function<void()> &beforeFinish) {
        // (An undo may have given the frames new views and shapes.)
        const QList<KPXAbstractViewPtr> views = {scene->viewOf(scene->frame), scene->viewOf(twin)};
        openWithSelectedPoint(*scene, views, 3);
        platform::Error error;
        auto operation = scene->view()->prepareGrabpointDragging(pointHandle(views[0], 3), views[0],
                                                                 platform::ControlKeyMask, &error);
        // A failed assertion here leaves the lambda, not the whole test; the checks after the call
        // still run.
        ASSERT_NE(operation, nullptr);
        const Point start = pointHandle(views[0], 3)->transformedPosition();
        // The handle of the first view leads the drag, and the twin's point follows because it is
        // selected as well.
        scene->view()->masterGrabpointOfOperationHasBeenMovedTo(*operation,
                                                                {start.x + 15, start.y});
        // One command per path, though the paths are equal.
        EXPECT_EQ(shapeController()->pathCommandCount(), 2);
        EXPECT_NE(pathOf(scene->frame), original);
        EXPECT_NE(pathOf(twin), original);
        beforeFinish();
        scene->view()->finishGrabpointDragging(*operation);
    };

    drag([] {});
    EXPECT_EQ(pathOf(scene->frame), pathOf(twin));
    EXPECT_NE(pathOf(scene->frame), original);
    scene->undoManager()->undo();
    EXPECT_EQ(pathOf(scene->frame), original);
    EXPECT_EQ(pathOf(twin), original);
    // Clears what the first drag left on the stack, so that the check at the end speaks for the
    // failing drag alone.
    scene->undoManager()->removeAllActions();

    // Both paths lose the dragged element before the drag ends, so their
    // commands cannot be carried out: whatever failed and came after it is
    // taken back, and nothing stays changed without an undo step.
    QList<QString> presented;
    const auto hooks = VRNAppKit::commandEntryHooks();
    // The copy keeps the other hooks as they are and replaces error presentation, which then
    // collects messages instead of showing them.
    auto recording = hooks;
    recording.presentError = [&](const platform::Error &e) {
        presented.append(e.localizedDescription());
    };
    VRNAppKit::setCommandEntryHooks(recording);
    drag([&] {
        // The shorter path has elements 0 and 1, so element 3, which both drags are bound to, no
        // longer exists when the commands are carried out.
        platform::BezierPath shorter;
        shorter.moveTo({-100, -75});
        shorter.lineTo({100, -75});
        scene->frame->shape()->setBezierPath(shorter);
        twin->shape()->setBezierPath(shorter);
    });
    // The recording hook refers to the local list, so the earlier hooks have to be back before
    // that list goes out of scope.
    VRNAppKit::setCommandEntryHooks(hooks);
    // Two commands were pending, yet one message is expected for the whole drag.
    EXPECT_EQ(presented.size(), 1);
    // The expected path is the one from before the drag, not the shorter one set during it.
    EXPECT_EQ(pathOf(scene->frame), original);
    EXPECT_EQ(pathOf(twin), original);
    EXPECT_FALSE(scene->undoManager()->canUndo());
}

TEST(ShapeHandles, RemovingPointsTakesElementsOrTheWholeFrame)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    const platform::BezierPath before = pathOf(scene->frame);
    const int elements = scene->frame->shape()->elementCount();
    // Runs the work as one undo step on the scene's document, so that a single undo takes back all
    // of it.
    const auto step = [&](const std::function<bool(platform::Error *)> &work) {
        return coretests::TestDomainScope::step(scene->document, work);
    };

    // Deleting two selected points is one command on the path.
    openWithSelectedPoint(*scene, {scene->viewOf(scene->frame)}, 1);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    // Point 1 is already selected by the helper; this adds the second point on the same view
    // without rebuilding the handles.
    pointHandle(view, 2)->setSelected(true);
    QList<VRNGrabpointRepresentationPtr> selected = {pointHandle(view, 1), pointHandle(view, 2)};
    ASSERT_TRUE(step([&](platform::Error *e) {
        const auto operation = VRNGrabpointOperation::operationWithType(
            VRNGrabpointOperationType::Delete, nullptr, selected, nullptr, nullptr, false);
        // Preparation can refuse, and the step then reports failure. Deleting and finishing follow
        // just when it succeeded, in that order.
        if (!operation->prepareForGrabpointOperationWithModifierFlags(0, e))
            return false;
        operation->deleteOperation();
        operation->finishOperation();
        return true;
    }));
    EXPECT_EQ(scene->frame->shape()->elementCount(), elements - 2);
    scene->undoManager()->undo();
    EXPECT_EQ(pathOf(scene->frame), before);

    // Removing one point takes its element; the last drawing element takes
    // the frame with it, and undo brings it back.
    openWithSelectedPoint(*scene, {scene->viewOf(scene->frame)}, 1);
    // Here the handle's delegate is called directly, without an operation around it. The view is
    // fetched again since the undo above may have given the frame a new one.
    ASSERT_TRUE(step([&](platform::Error *e) {
        return pointHandle(scene->viewOf(scene->frame), 1)
            ->delegate()
            ->removeGrabpoint(*pointHandle(scene->viewOf(scene->frame), 1), e);
    }));
    EXPECT_EQ(scene->frame->shape()->elementCount(), elements - 1);
    scene->undoManager()->undo();
    EXPECT_EQ(pathOf(scene->frame), before);

    const KPLFrameRepresentationPtr line = scene->addFrame(0, {300, 650}, {120, 0});
    platform::BezierPath single;
    single.moveTo({-60, 0});
    single.lineTo({60, 0});
    // The path now has a move and one line. Taking element 1 away would leave a bare move that
    // draws nothing, which is why the frame itself has to go.
    line->shape()->setBezierPath(single);
    // The layer is looked up while the frame is still in it; after the removal the frame could not
    // lead to it any more.
    const KPLObjectPtr layer = VRNRepresentationContainer::enclosingContainerOf(*line);
    openWithSelectedPoint(*scene, {scene->viewOf(line)}, 1);
    ASSERT_TRUE(step([&](platform::Error *e) {
        const VRNGrabpointRepresentationPtr handle = pointHandle(scene->viewOf(line), 1);
        return handle->delegate()->removeGrabpoint(*handle, e);
    }));
    EXPECT_EQ(VRNRepresentationContainer(layer).indexOf(line.get()), platform::Range::NotFound);
    scene->undoManager()->undo();
    EXPECT_NE(VRNRepresentationContainer(layer).indexOf(line.get()), platform::Range::NotFound);
}
