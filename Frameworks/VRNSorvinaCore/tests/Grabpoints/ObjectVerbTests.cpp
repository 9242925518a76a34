#include "GrabpointScene.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationGrabpointController.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"

#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"

#include "Runtime/Range.h"

#include <gtest/gtest.h>

using namespace grabpointtests;
using platform::Point;
using platform::Rect;

TEST(GrabpointVerbs, DeleteDuplicateAndPasteboardThroughTheMover)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    scene->select({view});
    const VRNGrabpointRepresentationPtr mover = GrabpointScene::handleOf(view, 100);
    const VRNGrabpointRepresentationPtr corner = GrabpointScene::handleOf(view, 203);
    ASSERT_TRUE(mover && corner);
    const KPLObjectPtr layer = VRNRepresentationContainer::enclosingContainerOf(*scene->frame);
    const qint64 count = VRNRepresentationContainer(layer).count();
    // Each verb is one undo step (the test's undo manager groups by hand).
    const auto step = [&](const std::function<bool(platform::Error *)> &verb) {
        return coretests::TestDomainScope::step(scene->document, verb);
    };

    // Duplicating through the mover adds a merged full copy at the offset;
    // other handles do nothing and report success.
    platform::Error error;
    EXPECT_TRUE(step([&](platform::Error *e) { return corner->duplicateWithOffset({10, 10}, e); }));
    EXPECT_EQ(VRNRepresentationContainer(layer).count(), count);
    ASSERT_TRUE(step([&](platform::Error *e) { return mover->duplicateWithOffset({30, 40}, e); }));
    ASSERT_EQ(VRNRepresentationContainer(layer).count(), count + 1);
    const KPLRepresentationPtr copy = VRNRepresentationContainer(layer).at(count);
    EXPECT_EQ(copy->currentPosition(), scene->frame->currentPosition() + Point(30, 40));
    EXPECT_EQ(copy->pathBounds(), scene->frame->pathBounds());
    scene->undoManager()->undo();
    EXPECT_EQ(VRNRepresentationContainer(layer).count(), count);

    // The pasteboard object of frames: one full copy placed where the frame
    // sits on its spread, and the union widened by its bounds there.
    const auto board = platform::create<VRNPasteboardObject>();
    EXPECT_FALSE(corner->writeToPasteboardObject(board, VRNSorvinaFrameRepresentationsPboardType));
    ASSERT_TRUE(mover->writeToPasteboardObject(board, VRNSorvinaFrameRepresentationsPboardType));
    ASSERT_EQ(board->objects().size(), 1);
    const auto written = std::dynamic_pointer_cast<KPLRepresentation>(board->objects().first());
    ASSERT_NE(written, nullptr);
    EXPECT_NE(written, scene->frame);
    const platform::AffineTransform toSpread = scene->frame->toPageContainerTransform();
    EXPECT_EQ(written->currentPosition(), toSpread.transformPoint({0, 0}));
    const Rect b = scene->frame->pathBounds();
    EXPECT_EQ(board->unionRect(),
              Rect(toSpread.transformPoint(b.origin), b.size)); // no rotation: a translation
    // A frame without content writes no content types.
    EXPECT_FALSE(mover->writeToPasteboardObject(board, VRNSorvinaContentRepresentationsPboardType));
    EXPECT_FALSE(mover->convertAliasToCopy(&error));

    // Deleting through another handle than the mover is refused; through
    // the mover the frame goes, and one undo brings it back.
    EXPECT_FALSE(step([&](platform::Error *e) { return corner->deleteByOperation(nullptr, e); }));
    EXPECT_EQ(VRNRepresentationContainer(layer).count(), count);
    ASSERT_TRUE(step([&](platform::Error *e) { return mover->deleteByOperation(nullptr, e); }));
    EXPECT_EQ(VRNRepresentationContainer(layer).count(), count - 1);
    EXPECT_EQ(VRNRepresentationContainer(layer).indexOf(scene->frame.get()),
              platform::Range::NotFound);
    scene->undoManager()->undo();
    EXPECT_EQ(VRNRepresentationContainer(layer).count(), count);
    EXPECT_NE(VRNRepresentationContainer(layer).indexOf(scene->frame.get()),
              platform::Range::NotFound);
}

TEST(GrabpointVerbs, DropOutsideItsLayerIsRefusedAndRestored)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    QStringList shown;
    const auto previous = KPLRepresentationGrabpointController::setOutOfBoundsPresenter(
        [&](const QString &message, const QString &) { shown.append(message); });
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    const Placement before = placementOf(*scene->frame);
    scene->select({view});
    platform::Error error;
    auto operation = scene->view()->prepareGrabpointDragging(
        GrabpointScene::handleOf(view, 100), view, platform::ControlKeyMask, &error);
    ASSERT_NE(operation, nullptr);
    // Far to the left of every sheet: no sheet takes it, it lies outside.
    const Point start = GrabpointScene::handleOf(view, 100)->transformedPosition();
    scene->view()->masterGrabpointOfOperationHasBeenMovedTo(*operation, {start.x - 2000, start.y});
    scene->view()->finishGrabpointDragging(*operation);
    KPLRepresentationGrabpointController::setOutOfBoundsPresenter(previous);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(placementOf(*scene->frame), before);
    EXPECT_FALSE(scene->undoManager()->canUndo());
}

TEST(GrabpointVerbs, ARefusedPreparationLeavesNothingOpen)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    // A frame listed by the layer's representation rather than by its
    // content: no move command can take it from the content, so a drag that
    // includes it is refused.
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(
        scene->document->model()->layoutPageManager());
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy({-100, 100});
    const auto stray = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-20, -20, 40, 40})),
        prefix, scene->document->model());
    layout->pageContainerRepresentations()
        .first()
        ->pageContainer()
        ->containerLayerRepresentationForLayerIndex(0)
        ->addSubRepresentation(stray);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    const KPXAbstractViewPtr strayView = scene->viewOf(stray);
    ASSERT_TRUE(view && strayView);
    scene->select({view, strayView});
    platform::Error error;
    const auto operation = scene->view()->prepareGrabpointDragging(
        GrabpointScene::handleOf(view, 100), view, platform::ControlKeyMask, &error);
    EXPECT_EQ(operation, nullptr);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    // No edit bracket stays open and no ghost stays behind.
    EXPECT_FALSE(scene->frame->isEditing());
    EXPECT_FALSE(stray->isEditing());
    EXPECT_EQ(
        KPXAbstractView::viewsOfControlledRepresentation(*scene->frame, scene->view().get()).size(),
        1);
    EXPECT_EQ(VRNGrabpointOperation::currentOperation(), nullptr);
}
