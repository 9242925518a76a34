/*
 * Combines the outlines of the selected frames by an area operation numbered 2 to 6, in two ways.
 * The direct way gives the combined outline to the first frame and removes the others, as one
 * command sequence. The group way keeps the frames, puts them into a new group and hands the
 * operation to the group's outline, inside one undo grouping. Both get their frames and the
 * content representation holding them from representationsForAreaOperation, and stop silently if
 * it yields fewer than two.
 */
#include "DDVDocView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentRepresentationControllerUndoables/KPLContentRepresentationControllerUndoables.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationControllerUndoables/KPLRepresentationControllerUndoables.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Geometry/AffineTransform.h"

#include "Interface/Responder.h"

using namespace platform;

namespace {

// The bounds guard the name lookup and both ways of applying. A further operation needs a higher
// upper bound and, in step, a new entry in the key table of actionNameForAreaOperation.
constexpr int FirstAreaOperation = 2;
constexpr int LastAreaOperation = 6;
// Representation flags: outline visible, outline clips.
constexpr quint64 AreaGroupOutlineVisible = 4;
constexpr quint64 AreaGroupOutlineClips = 1024;

} // namespace

// validateUserInterfaceItem goes by the spelling of these names: one that starts with CAG and ends
// in ToGroup: is tested as a group command, any other that starts with CAG as a direct one.
void DDVDocView::addAreaOperationActions(Class &c)
{
    c.addAction(QStringLiteral("applyCAGOperation:"), &DDVDocView::applyCAGOperation);
    c.addAction(QStringLiteral("CAGCombineShapes:"), &DDVDocView::CAGCombineShapes);
    c.addAction(QStringLiteral("CAGJoinShapes:"), &DDVDocView::CAGJoinShapes);
    c.addAction(QStringLiteral("CAGSubtractShapes:"), &DDVDocView::CAGSubtractShapes);
    c.addAction(QStringLiteral("CAGIntersectShapes:"), &DDVDocView::CAGIntersectShapes);
    c.addAction(QStringLiteral("CAGExclusiveOrShapes:"), &DDVDocView::CAGExclusiveOrShapes);
    c.addAction(QStringLiteral("groupFramesWithCAGOperation:"),
                &DDVDocView::groupFramesWithCAGOperation);
    c.addAction(QStringLiteral("CAGCombineShapesToGroup:"), &DDVDocView::CAGCombineShapesToGroup);
    c.addAction(QStringLiteral("CAGJoinShapesToGroup:"), &DDVDocView::CAGJoinShapesToGroup);
    c.addAction(QStringLiteral("CAGSubtractShapesToGroup:"), &DDVDocView::CAGSubtractShapesToGroup);
    c.addAction(QStringLiteral("CAGIntersectShapesToGroup:"),
                &DDVDocView::CAGIntersectShapesToGroup);
    c.addAction(QStringLiteral("CAGExclusiveOrShapesToGroup:"),
                &DDVDocView::CAGExclusiveOrShapesToGroup);
}

// The keys stand in the order of the operation numbers, so the index is the number less 2:
// operation 4 reads keys[2], the subtract key. A number outside 2 to 6 gives a null string instead
// of reading past the table.
QString DDVDocView::actionNameForAreaOperation(int operation)
{
    static const char *const keys[] = {"DDVCTMCAGCombineOperation", "DDVCTMCAGAddOperation",
                                       "DDVCTMCAGSubtractOperation", "DDVCTMCAGIntersectOperation",
                                       "DDVCTMCAGXorOperation"};
    if (operation < FirstAreaOperation || operation > LastAreaOperation)
        return QString();
    return ddvLocalizedString(QString::fromLatin1(keys[operation - FirstAreaOperation]),
                              QStringLiteral("ContextMenu"), QString());
}

// Returns a shape for each frame view in the descriptor's list or nothing at all, so an operation
// does not run on part of it. The container pointer is optional; when given, it must end up
// non-null for the list to be returned. The early exits leave it untouched, so callers pass a
// pointer that starts out null.
QList<KPLShapeRepresentationPtr>
DDVDocView::representationsForAreaOperation(KPLContentRepresentationPtr *container) const
{
    QList<KPLShapeRepresentationPtr> frames;
    const auto descriptor = selectionDescriptor();
    if (!descriptor)
        return frames;
    // Frames of different containers cannot be combined: the list is empty
    // then.
    const auto views = descriptor->selectedFrameViewsWithIdenticalSuperview();
    if (views.size() < 2 || !views.last()->superview())
        return frames;
    for (const auto &view : views) {
        auto *controller = dynamic_cast<KPLRepresentationController *>(view->controller());
        auto frame =
            controller
                ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation())
                : nullptr;
        // A single view without a shape representation voids the whole list, not just its own
        // entry.
        if (!frame)
            return {};
        frames.append(frame);
    }
    if (container) {
        // Only frames held by a content representation are combined or
        // grouped there.
        const KPXAbstractViewPtr superview = views.last()->superview();
        auto *containerController =
            dynamic_cast<KPLContentRepresentationView *>(superview.get())
                ? dynamic_cast<KPLRepresentationController *>(superview->controller())
                : nullptr;
        *container = containerController ? std::dynamic_pointer_cast<KPLContentRepresentation>(
                                               containerController->representation())
                                         : nullptr;
        if (!*container)
            return {};
    }
    return frames;
}

bool DDVDocView::canApplyAreaOperation() const
{
    return representationsForAreaOperation().size() > 1;
}

// The combined shape is worked out before any command is made, so a selection that yields no shape
// leaves the document as it was.
void DDVDocView::applyAreaOperationToSelection(int operation)
{
    if (operation < FirstAreaOperation || operation > LastAreaOperation)
        return;
    KPLContentRepresentationPtr container;
    const QList<KPLShapeRepresentationPtr> frames = representationsForAreaOperation(&container);
    const KPLContentPtr parent = container ? container->content() : nullptr;
    if (frames.size() < 2 || !parent)
        return;
    const auto combined =
        KPLShapeRepresentation::resultingShapeForShapeRepresentations(frames, operation);
    const auto prefix = frames.first()->transformPrefix();
    if (!combined || !prefix)
        return;
    // The outline comes in the first frame's outline coordinates; setting a
    // shape first moves the frame's origin to the centre of its bounds, so
    // the outline is given relative to that centre.
    const Rect bounds = frames.first()->transformedBounds();
    // The middle of the bounds goes back through the inverse of the frame's transform to reach
    // outline coordinates. With bounds from 100 to 300 across and 50 to 150 down, the middle is
    // (200, 100); if the transform only moves by (100, 50), the centre becomes (100, 50).
    const Point centre =
        prefix->composedTransform().inverted().transformPoint(Point(bounds.midX(), bounds.midY()));
    // Moves the path so that this centre lands on the origin: with a centre of (100, 50), the
    // outline point (0, 0) becomes (-100, -50).
    const auto shape = KPLVectorShape::shapeWithBezierPath(
        combined->bezierPath().transformed(AffineTransform::translation(-centre.x, -centre.y)));
    const QString name = actionNameForAreaOperation(operation);
    Error error;
    const bool done = VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *e) {
            sequence->setName(name);
            // Starts at 1 because frame 0 stays and takes the combined shape.
            for (qsizetype i = 1; i < frames.size(); ++i) {
                // The index is looked up afresh for each frame, since a removal moves the later
                // siblings down. With frames at 3, 5 and 7 and the first one kept, taking out 5
                // leaves the last at 6, so an index noted beforehand would hit the wrong place.
                const qint64 index = VRNRepresentationContainer(parent).indexOf(frames[i].get());
                if (!VRNAppKit::createAndProcessCommandOfClass(
                        VRNRemoveSubRepresentationCmd::staticClass(),
                        [&](const VRNCommandPtr &command, Error *inner) {
                            if (!name.isEmpty())
                                command->setName(name);
                            return std::static_pointer_cast<VRNRemoveSubRepresentationCmd>(command)
                                ->prepareWithDestination(parent, index, true, inner);
                        },
                        e))
                    return false;
            }
            return VRNAppKit::createAndProcessCommandOfClass(
                VRNSetShapeCmd::staticClass(),
                [&](const VRNCommandPtr &command, Error *inner) {
                    command->setName(name);
                    return std::static_pointer_cast<VRNSetShapeCmd>(command)->prepareWithShape(
                        shape, {frames.first()}, inner);
                },
                e);
        },
        &error);
    if (!done && !error.isNull())
        presentError(error);
}

// The item's tag is the operation number. A sender that is no user interface item is ignored, and
// a tag outside 2 to 6 is dropped by the range test in applyAreaOperationToSelection.
void DDVDocView::applyCAGOperation(Object *sender)
{
    const auto *item = dynamic_cast<const UserInterfaceItem *>(sender);
    if (item)
        applyAreaOperationToSelection(int(item->tag()));
}

void DDVDocView::CAGCombineShapes(Object *)
{
    applyAreaOperationToSelection(2);
}

void DDVDocView::CAGJoinShapes(Object *)
{
    applyAreaOperationToSelection(3);
}

void DDVDocView::CAGSubtractShapes(Object *)
{
    applyAreaOperationToSelection(4);
}

void DDVDocView::CAGIntersectShapes(Object *)
{
    applyAreaOperationToSelection(5);
}

void DDVDocView::CAGExclusiveOrShapes(Object *)
{
    applyAreaOperationToSelection(6);
}

// ---- To group

bool DDVDocView::canApplyAreaOperationToGroup() const
{
    const QList<KPLShapeRepresentationPtr> frames = representationsForAreaOperation();
    if (frames.size() < 2)
        return false;
    // One frame for which isEmpty() holds is enough to offer the group commands; if it holds for
    // none of them, the answer is false even with several shapes selected.
    for (const auto &frame : frames)
        if (frame->isEmpty())
            return true;
    return false;
}

// Unlike the direct way, this changes the document through undoable calls and not through
// commands. What they need is fetched and tested before the grouping opens, so no early return can
// leave an undo group without its end.
void DDVDocView::groupSelectedFramesWithAreaOperation(int operation)
{
    if (operation < FirstAreaOperation || operation > LastAreaOperation)
        return;
    const auto docView = documentView();
    const auto model =
        docView ? std::dynamic_pointer_cast<KPLDoc>(docView->documentModel()) : nullptr;
    const auto document =
        model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocument()) : nullptr;
    const auto undo = document ? document->undoManager() : nullptr;
    const auto groupType = model ? model->contentTypeForKey(KPLGroupContentType) : nullptr;
    const auto descriptor = selectionDescriptor();
    if (!undo || !groupType || !descriptor)
        return;
    KPLContentRepresentationPtr container;
    const QList<KPLShapeRepresentationPtr> frames = representationsForAreaOperation(&container);
    if (frames.size() < 2 || !container)
        return;
    // The grouping, the flags and the outline operation are one undo step,
    // whether or not the undo manager groups by event here.
    undo->beginUndoGrouping();
    // The operation goes in here already, and again to the type handler once the flags are set. A
    // null result skips the steps that follow.
    const auto group = KPLContentRepresentationControllerUndoables::groupSubRepresentations(
        *undo, document.get(), container, frames, groupType, KPLFrameRepresentation::staticClass(),
        operation, model);
    if (group) {
        // The flags are read once and passed both changed and unchanged, the old value being the
        // last argument. Flags of 1 become 1 + 4 + 1024 = 1029; bits already set stay set.
        const quint64 flags = group->representationFlags();
        KPLRepresentationControllerUndoables::setRepresentationFlags(
            *undo, document.get(), group, flags | AreaGroupOutlineVisible | AreaGroupOutlineClips,
            flags);
        // The members' own outlines go before the group takes the operation
        // (which hides them too, but not as an undoable change).
        for (const auto &frame : frames) {
            // Only the visible bit is cleared: 1029 becomes 1025, so a member keeps its clip bit.
            const quint64 memberFlags = frame->representationFlags();
            KPLRepresentationControllerUndoables::setRepresentationFlags(
                *undo, document.get(), frame, memberFlags & ~AreaGroupOutlineVisible, memberFlags);
        }
        const auto groupContent = group->contentRepresentation();
        if (auto *handler = dynamic_cast<KPLGroupFrameTypeHandler *>(group->contentTypeHandler());
            handler && groupContent)
            handler->setGroupOutlineAreaOperation(quint64(operation), groupContent.get());
        const QString name = actionNameForAreaOperation(operation);
        if (!name.isEmpty())
            undo->setActionName(name);
    }
    // Stands outside the test so that it also closes the grouping when no group came about.
    undo->endUndoGrouping();
}

void DDVDocView::groupFramesWithCAGOperation(Object *sender)
{
    if (const auto *item = dynamic_cast<const UserInterfaceItem *>(sender))
        groupSelectedFramesWithAreaOperation(int(item->tag()));
}

// These five use the same numbers as their direct counterparts, so both sets share one table of
// action names.
void DDVDocView::CAGCombineShapesToGroup(Object *)
{
    groupSelectedFramesWithAreaOperation(2);
}

void DDVDocView::CAGJoinShapesToGroup(Object *)
{
    groupSelectedFramesWithAreaOperation(3);
}

void DDVDocView::CAGSubtractShapesToGroup(Object *)
{
    groupSelectedFramesWithAreaOperation(4);
}

void DDVDocView::CAGIntersectShapesToGroup(Object *)
{
    groupSelectedFramesWithAreaOperation(5);
}

void DDVDocView::CAGExclusiveOrShapesToGroup(Object *)
{
    groupSelectedFramesWithAreaOperation(6);
}
