/*
 * Drives handle drags on a frame through the document view and checks what they leave behind. A
 * drag is prepared on a selected view's handle, moved through document points, and then either
 * finished or aborted. Aborting must restore the frame exactly and leave nothing to undo, while
 * finishing must leave one undo step. The tests compare the frame's placement, its container and
 * the undo manager before and after, so a drag left open or an undo step left over would disturb
 * the checks that follow it.
 */
#include "GrabpointScene.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationGrabpointController.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"

#include "Interface/Event.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace grabpointtests;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Combined into the flags of the move and resize drags, whose results are compared with exact
// distances. The rotations go without it.
constexpr quint64 NoSnap = platform::ControlKeyMask;

// Starts a drag of the view's handle, moves it through the document points
// with the modifier flags and leaves the operation running.
std::shared_ptr<VRNGrabpointOperation> startDrag(const GrabpointScene &scene,
                                                 const KPXAbstractViewPtr &view, quint64 identifier,
                                                 quint64 flags, const QList<Point> &offsets,
                                                 qint64 tag = -1)
{
    // The view is selected before its handle is looked up. A handle that is not found gives null,
    // which the callers assert against.
    scene.select({view});
    const VRNGrabpointRepresentationPtr handle = GrabpointScene::handleOf(view, identifier, tag);
    if (!handle)
        return nullptr;
    platform::Error error;
    auto operation = scene.view()->prepareGrabpointDragging(handle, view, flags, &error);
    if (!operation) {
        // The function returns a value, so a fatal assertion cannot be used here. The failure is
        // recorded with its reason and the null result lets the caller stop.
        ADD_FAILURE() << "no drag: " << error.localizedDescription().toStdString();
        return nullptr;
    }
    // Read once, before the first move. The offsets all count from this point and do not add up:
    // {10, 5} followed by {30, 20} ends 30 to the right and 20 down, not 40 and 25.
    const Point start = handle->transformedPosition();
    for (const Point &offset : offsets)
        scene.view()->masterGrabpointOfOperationHasBeenMovedTo(
            *operation, {start.x + offset.x, start.y + offset.y});
    // The caller has to finish or abort the operation it gets.
    return operation;
}

// The view's bounds in document coordinates.
Rect documentRectOf(const KPXAbstractViewPtr &view)
{
    return view->convertRectToView(view->pathBounds(), nullptr);
}

KPLObjectPtr containerOf(const KPLRepresentationPtr &representation)
{
    return VRNRepresentationContainer::enclosingContainerOf(*representation);
}

} // namespace

TEST(GrabpointDrags, EachDragIsOneUndoStepAndEscapeRestoresExactly)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    // Taken once for all cases, which works because a case puts the frame back before the next one
    // begins.
    const Placement before = placementOf(*scene->frame);
    struct Case
    {
        // The first word is also the undo action name expected below, so a new case has to begin
        // with the name of its kind of drag.
        const char *name;
        quint64 identifier;
        qint64 tag;
        quint64 flags;
        QList<Point> offsets;
        // Receives the placement after the finished drag and compares it with the one captured
        // before the cases.
        std::function<void(const Placement &)> check;
    };
    const Case cases[] = {
        {"move",
         100,
         -1,
         NoSnap,
         {{10, 5}, {30, 20}},
         [&](const Placement &after) {
             // A move changes the transform and leaves the bounds alone. The distance is that of
             // the last offset, 30 and 20.
             EXPECT_EQ(after.bounds, before.bounds);
             EXPECT_DOUBLE_EQ(after.transform.tX, before.transform.tX + 30);
             EXPECT_DOUBLE_EQ(after.transform.tY, before.transform.tY + 20);
         }},
        {"resize right bottom",
         203,
         -1,
         NoSnap,
         {{40, 30}},
         [&](const Placement &after) {
             EXPECT_DOUBLE_EQ(after.bounds.width(), before.bounds.width() + 40);
             EXPECT_DOUBLE_EQ(after.bounds.height(), before.bounds.height() + 30);
         }},
        {"resize with Shift keeps proportions",
         203,
         -1,
         NoSnap | platform::ShiftKeyMask,
         {{40, 0}},
         [&](const Placement &after) {
             // The pointer moves 40 to the right and not down, so the height has to follow the
             // width. The ratio is a quotient of doubles and is therefore compared with a
             // tolerance.
             EXPECT_NEAR(after.bounds.width() / after.bounds.height(),
                         before.bounds.width() / before.bounds.height(), 1e-9);
             EXPECT_GT(after.bounds.width(), before.bounds.width());
         }},
        {"resize left middle",
         204,
         -1,
         NoSnap,
         {{-25, 40}},
         [&](const Placement &after) {
             // Pulling the left edge 25 to the left widens the frame by 25. The 40 down must have
             // no effect, since this handle changes the width alone.
             EXPECT_DOUBLE_EQ(after.bounds.width(), before.bounds.width() + 25);
             EXPECT_DOUBLE_EQ(after.bounds.height(), before.bounds.height());
         }},
        {"rotate",
         101,
         6,
         0,
         {{0, 60}},
         [&](const Placement &after) {
             // Turning shows in the transform, while the frame's own bounds stay as they were.
             EXPECT_NE(after.transform, before.transform);
             EXPECT_EQ(after.bounds, before.bounds);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Escape: everything the drag changed comes back bit for bit.
        auto operation = startDrag(*scene, view, c.identifier, c.flags, c.offsets, c.tag);
        ASSERT_NE(operation, nullptr);
        // Makes sure the drag really changed something, as the comparison after the abort would
        // otherwise prove nothing.
        EXPECT_NE(placementOf(*scene->frame), before);
        scene->view()->abortGrabpointDragging(*operation);
        EXPECT_EQ(placementOf(*scene->frame), before);
        EXPECT_FALSE(scene->undoManager()->canUndo());

        // Finished: the change stays, one undo step takes it back exactly.
        operation = startDrag(*scene, view, c.identifier, c.flags, c.offsets, c.tag);
        ASSERT_NE(operation, nullptr);
        scene->view()->finishGrabpointDragging(*operation);
        // Kept for the comparison after redo, which must reach this same placement.
        const Placement after = placementOf(*scene->frame);
        c.check(after);
        ASSERT_TRUE(scene->undoManager()->canUndo());
        // The step is named after the drag in the Edit menu.
        const QString name = QString::fromLatin1(c.name).section(QLatin1Char(' '), 0, 0);
        // "resize right bottom" is cut at the first space to "resize". The action name is put in
        // lower case, so its capitals do not matter.
        EXPECT_EQ(scene->undoManager()->undoActionName().toLower(), name);
        scene->undoManager()->undo();
        EXPECT_EQ(placementOf(*scene->frame), before);
        // Nothing left to undo after one undo shows that the drag was a single step.
        EXPECT_FALSE(scene->undoManager()->canUndo());
        scene->undoManager()->redo();
        EXPECT_EQ(placementOf(*scene->frame), after);
        scene->undoManager()->undo();
        // The undo just done leaves a step that could be redone. Clearing the manager lets the
        // next case begin with an empty one, as its check after the abort expects.
        scene->undoManager()->removeAllActions();
    }
}

TEST(GrabpointDrags, RotationIsContinuousAndShiftGivesStandardAngles)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    scene->select({view});
    const VRNGrabpointRepresentationPtr zone = GrabpointScene::handleOf(view, 101, 6);
    ASSERT_NE(zone, nullptr);
    const Rect bounds = documentRectOf(view);
    const Point center(bounds.midX(), bounds.midY());
    const Point start = zone->transformedPosition();
    // The pointer is led around a circle through the handle's own position, centred on the frame.
    // The distance to the centre stays the same, so the angle is the one thing that changes.
    const double radius = std::hypot(start.x - center.x, start.y - center.y);
    const double startAngle = std::atan2(start.y - center.y, start.x - center.x);
    platform::Error error;
    auto operation = scene->view()->prepareGrabpointDragging(zone, view, 0, &error);
    ASSERT_NE(operation, nullptr);
    // A full turn in steps of 10 degrees: each step turns the frame by 10
    // degrees, also where the pointer's angle passes from 359 to 0.
    double previous = scene->frame->rotationAngle();
    for (int step = 1; step <= 36; ++step) {
        // Worked out from the start angle at each step, so rounding does not build up over the 36
        // steps.
        const double a = startAngle + step * 10 * M_PI / 180;
        scene->view()->masterGrabpointOfOperationHasBeenMovedTo(
            *operation, {center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
        const double now = scene->frame->rotationAngle();
        // Adding 720 keeps the remainder positive when the angle wraps. From 350 to 0 the
        // difference is -350, and -350 + 720 = 370 leaves 10.
        double turned = std::fmod(now - previous + 720, 360);
        EXPECT_NEAR(turned, 10, 1e-3) << "step " << step;
        previous = now;
    }
    // With Shift the absolute angle moves in 45 degree steps.
    scene->view()->grabpointOperationModifierFlagsChanged(*operation, platform::ShiftKeyMask);
    // 52 degrees is not a multiple of 45, so a frame that followed the pointer freely would fail
    // the check below.
    const double a = startAngle + 52 * M_PI / 180;
    scene->view()->masterGrabpointOfOperationHasBeenMovedTo(
        *operation, {center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
    // An angle a hair under a multiple of 45 leaves a remainder near 45 and not near 0, so both
    // ends are accepted. Adding 360 keeps a negative angle from giving a negative remainder.
    const double snapped = std::fmod(scene->frame->rotationAngle() + 360, 45);
    EXPECT_TRUE(std::abs(snapped) < 1e-3 || std::abs(snapped - 45) < 1e-3)
        << scene->frame->rotationAngle();
    scene->view()->abortGrabpointDragging(*operation);
    EXPECT_EQ(scene->frame->rotationAngle(), 0);
}

TEST(GrabpointDrags, ShiftConstrainsMovesToEightDirections)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    const Point origin = scene->frame->currentPosition();
    struct Case
    {
        Point offset;
        Point expected;
    };
    // A nearly level pull loses its vertical part and a nearly upright one its horizontal part.
    // Close to the diagonal both parts become their mean: (50 + 47) / 2 = 48.5.
    const Case cases[] = {{{60, 9}, {60, 0}}, {{8, -70}, {0, -70}}, {{50, 47}, {48.5, 48.5}}};
    for (const Case &c : cases) {
        auto operation = startDrag(*scene, view, 100, platform::ShiftKeyMask | NoSnap, {c.offset});
        ASSERT_NE(operation, nullptr);
        // Read while the drag is still running, since the constraint has to show during the move
        // and not just at its end.
        const Point moved = scene->frame->currentPosition();
        EXPECT_NEAR(moved.x - origin.x, c.expected.x, 1.0) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(moved.y - origin.y, c.expected.y, 1.0) << c.offset.x << "," << c.offset.y;
        if (c.expected.y == 0) {
            EXPECT_EQ(moved.y, origin.y); // the kept axis stays exact
        }
        // The abort puts the frame back at the origin read above, so the three offsets can share
        // it.
        scene->view()->abortGrabpointDragging(*operation);
    }
}

TEST(GrabpointDrags, OptionDuplicatesAndOptionCommandMakesAnAlias)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    const KPLObjectPtr layer = containerOf(scene->frame);
    // Both modifiers are measured against this count, as the undo at the end of a pass takes the
    // copy away again.
    const qint64 count = VRNRepresentationContainer(layer).count();
    const Placement before = placementOf(*scene->frame);
    for (const quint64 modifier :
         {quint64(platform::AlternateKeyMask),
          quint64(platform::AlternateKeyMask | platform::CommandKeyMask)}) {
        auto operation = startDrag(*scene, view, 100, modifier | NoSnap, {{50, 60}});
        ASSERT_NE(operation, nullptr);
        // Either bit will do here. Which modifier leads to which type is checked in the test of
        // the modifier keys.
        EXPECT_NE(operation->type() & (VRNGrabpointOperationType::CopyOnDrag |
                                       VRNGrabpointOperationType::AliasOnDrag),
                  0u);
        const bool aliasing = modifier & platform::CommandKeyMask;
        // Has to be read before the drag is finished, because finishing an alias may give an empty
        // frame its content.
        const bool hadContent = scene->frame->contentRepresentation() != nullptr;
        scene->view()->finishGrabpointDragging(*operation);
        // The dragged frame stays; the copy lies at the drop place. An alias
        // of an empty frame first gives the frame an image content to share,
        // which may change the frame's content flags, but never its place.
        const Placement after = placementOf(*scene->frame);
        EXPECT_EQ(after.transform, before.transform);
        EXPECT_EQ(after.bounds, before.bounds);
        if (!aliasing || hadContent) {
            EXPECT_EQ(after.flags, before.flags);
        }
        // Asserted, because the next line reads the entry at index count, which exists once the
        // container has grown by one.
        ASSERT_EQ(VRNRepresentationContainer(layer).count(), count + 1);
        // The copy is expected at the end of the layer, so its index is the old count.
        const KPLRepresentationPtr copy = VRNRepresentationContainer(layer).at(count);
        EXPECT_NE(copy, scene->frame);
        // The frame itself is back at its place, so the copy lies the whole offset of 50 and 60
        // away from it.
        EXPECT_DOUBLE_EQ(copy->currentPosition().x, scene->frame->currentPosition().x + 50);
        EXPECT_DOUBLE_EQ(copy->currentPosition().y, scene->frame->currentPosition().y + 60);
        const auto alias = std::dynamic_pointer_cast<KPLShapeRepresentation>(copy);
        if (aliasing && scene->frame->contentRepresentation()) {
            ASSERT_NE(alias->contentRepresentation(), nullptr);
            // The pointers are compared: an alias shares the frame's content object and does not
            // hold an equal one.
            EXPECT_EQ(alias->contentRepresentation()->content(),
                      scene->frame->contentRepresentation()->content());
        }
        // One undo step removes the copy (and any content the alias needed).
        scene->undoManager()->undo();
        EXPECT_EQ(VRNRepresentationContainer(layer).count(), count);
        // The whole placement is compared here, flags included, so a content given to the frame
        // for the alias must be undone in the same step.
        EXPECT_EQ(placementOf(*scene->frame), before);
    }
}

TEST(GrabpointDrags, DragsAcrossSpreadsCarryTheFrameAndUndo)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    const QList<KPLSheetViewPtr> sheets = scene->view()->sheetViews();
    // The test indexes sheets 0 and 1, so the scene must show two at least.
    ASSERT_GE(sheets.size(), 2);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    const KPLObjectPtr firstLayer = containerOf(scene->frame);
    const Placement before = placementOf(*scene->frame);
    const Rect frameOnScreen = documentRectOf(view);
    const Rect second = sheets[1]->transformedBounds();
    // From the frame's centre to a point well inside the second sheet.
    const Point from(frameOnScreen.midX(), frameOnScreen.midY());
    // The target is the horizontal middle of the second sheet, 200 below its top edge. Subtracting
    // the frame's centre turns it into an offset from the start.
    const Point offset(second.midX() - from.x, second.minY() + 200 - from.y);
    // Halfway first, then the full distance. Both are measured from the start of the drag.
    const QList<Point> path = {{offset.x / 2, offset.y / 2}, offset};

    // Aborted: the frame goes back into its layer, the first sheet is current.
    auto operation = startDrag(*scene, view, 100, NoSnap, path);
    ASSERT_NE(operation, nullptr);
    // The frame changes its container while the drag is still running, not just when it is
    // finished. That is why an abort has to bring it back.
    EXPECT_NE(containerOf(scene->frame), firstLayer);
    EXPECT_TRUE(view->isDescendantOf(sheets[1].get()));
    scene->view()->abortGrabpointDragging(*operation);
    EXPECT_EQ(containerOf(scene->frame), firstLayer);
    EXPECT_EQ(placementOf(*scene->frame), before);
    EXPECT_EQ(scene->view()->currentSheetIndex(), 0u);
    EXPECT_FALSE(scene->undoManager()->canUndo());

    // Finished: the frame lives on the second spread, that sheet is current;
    // one undo brings it back exactly, redo carries it over again.
    operation = startDrag(*scene, view, 100, NoSnap, path);
    ASSERT_NE(operation, nullptr);
    scene->view()->finishGrabpointDragging(*operation);
    // Read from the frame after the drop and kept, because the later steps look into this layer
    // when the frame is no longer in it.
    const KPLObjectPtr secondLayer = containerOf(scene->frame);
    EXPECT_NE(secondLayer, firstLayer);
    EXPECT_EQ(scene->view()->currentSheetIndex(), 1u);
    // The view is asked for again, since the frame now belongs to another layer.
    const Rect landed = documentRectOf(scene->viewOf(scene->frame));
    EXPECT_NEAR(landed.midX(), from.x + offset.x, 1e-6);
    EXPECT_NEAR(landed.midY(), from.y + offset.y, 1e-6);
    scene->undoManager()->undo();
    EXPECT_EQ(containerOf(scene->frame), firstLayer);
    EXPECT_EQ(placementOf(*scene->frame), before);
    // Undo must also take the frame out of the second layer, or it would be listed in both.
    EXPECT_EQ(VRNRepresentationContainer(secondLayer).indexOf(scene->frame.get()),
              platform::Range::NotFound);
    scene->undoManager()->redo();
    EXPECT_EQ(containerOf(scene->frame), secondLayer);
    // Brings the frame home once more, so the copy below starts from the first spread.
    scene->undoManager()->undo();

    // A copy dragged across: the original returns to its own layer
    // unchanged, the copy lands on the second spread.
    scene->view()->setCurrentSheetIndex(0);
    // Looked up afresh after the frame has gone back and forth between the layers, and after the
    // first sheet was made current.
    const KPXAbstractViewPtr again = scene->viewOf(scene->frame);
    const qint64 secondCount = VRNRepresentationContainer(secondLayer).count();
    operation = startDrag(*scene, again, 100, NoSnap | platform::AlternateKeyMask, path);
    ASSERT_NE(operation, nullptr);
    scene->view()->finishGrabpointDragging(*operation);
    EXPECT_EQ(containerOf(scene->frame), firstLayer);
    EXPECT_EQ(placementOf(*scene->frame), before);
    EXPECT_EQ(VRNRepresentationContainer(secondLayer).count(), secondCount + 1);
    // The next line goes through this view, so it is asserted before its place under the first
    // sheet is checked.
    ASSERT_NE(scene->viewOf(scene->frame), nullptr);
    EXPECT_TRUE(scene->viewOf(scene->frame)->isDescendantOf(sheets[0].get()));
    scene->undoManager()->undo();
    EXPECT_EQ(VRNRepresentationContainer(secondLayer).count(), secondCount);
    EXPECT_EQ(containerOf(scene->frame), firstLayer);
}

TEST(GrabpointDrags, ModifierKeysChooseCopyAliasAndWhetherContentsFollow)
{
    const std::unique_ptr<GrabpointScene> scene = showGrabpointScene();
    ASSERT_NE(scene, nullptr);
    const KPXAbstractViewPtr view = scene->viewOf(scene->frame);
    // This one drag stays open for the whole test. The keys are changed without moving the
    // pointer, so the differences below come from the modifiers alone.
    auto operation = startDrag(*scene, view, 100, NoSnap, {{20, 20}});
    ASSERT_NE(operation, nullptr);
    // The ghost left where the frame was: faint while the frame itself moves.
    const auto ghostOf = [&]() -> KPXAbstractViewPtr {
        // Of all the views showing the frame in this document view, the ghost is the one that is
        // not being dragged and still has a superview. Once it has been taken out of the tree, the
        // answer is null.
        for (const KPXAbstractViewPtr &each :
             KPXAbstractView::viewsOfControlledRepresentation(*scene->frame, scene->view().get()))
            if (each != view && each->superview())
                return each;
        return nullptr;
    };
    ASSERT_NE(ghostOf(), nullptr);
    EXPECT_DOUBLE_EQ(ghostOf()->alpha(), 0.25);
    const auto press = [&](quint64 flags) {
        // NoSnap is added to every key press, so the flags differ from those the drag began with
        // by the tested modifiers alone.
        scene->view()->grabpointOperationModifierFlagsChanged(*operation, flags | NoSnap);
    };
    struct Case
    {
        quint64 flags;
        quint64 type;
        double ghostAlpha;
        bool contentsStay;
    };
    // 3 is the type of the plain move, and copying or aliasing adds its own bit to it. The order
    // matters: the case without keys follows the alias, which shows that letting the keys go takes
    // the bit and the full alpha back.
    const Case cases[] = {
        {platform::AlternateKeyMask, VRNGrabpointOperationType::CopyOnDrag | 3, 1.0, false},
        {platform::AlternateKeyMask | platform::CommandKeyMask,
         VRNGrabpointOperationType::AliasOnDrag | 3, 1.0, false},
        {0, 3, 0.25, false},
        // Contents follow by default; Command keeps them in place for this
        // drag, and the ghost goes away.
        {platform::CommandKeyMask, 3, 0.25, true},
    };
    for (const Case &c : cases) {
        press(c.flags);
        EXPECT_EQ(operation->type(), c.type) << c.flags;
        EXPECT_EQ(operation->operationMode(), c.contentsStay
                                                  ? VRNGrabpointOperationMode::ContentsStay
                                                  : VRNGrabpointOperationMode::ContentsFollow)
            << c.flags;
        EXPECT_EQ(view->checkViewFlag(KPXViewSubviewsExtendEditOversize), c.contentsStay);
        // A hidden ghost stays in the view tree, so it is still found here while Command is held.
        EXPECT_EQ(ghostOf()->isHidden(), c.contentsStay) << c.flags;
        // The alpha is compared while the ghost is visible, so the value in the Command case is
        // not used.
        if (!c.contentsStay) {
            EXPECT_DOUBLE_EQ(ghostOf()->alpha(), c.ghostAlpha) << c.flags;
        }
    }
    // Aborted with Command still held from the last case, so the view flag must be cleared by the
    // abort itself and not by letting go of the key.
    scene->view()->abortGrabpointDragging(*operation);
    EXPECT_EQ(ghostOf(), nullptr);
    EXPECT_FALSE(view->checkViewFlag(KPXViewSubviewsExtendEditOversize));
}
