#include "DDVDocView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"

#include "Geometry/AffineTransform.h"

#include "Interface/Responder.h"

using namespace platform;

namespace {

constexpr int FirstAreaOperation = 2;
constexpr int LastAreaOperation = 6;

} // namespace

void DDVDocView::addAreaOperationActions(Class &c)
{
    c.addAction(QStringLiteral("applyCAGOperation:"), &DDVDocView::applyCAGOperation);
    c.addAction(QStringLiteral("CAGCombineShapes:"), &DDVDocView::CAGCombineShapes);
    c.addAction(QStringLiteral("CAGJoinShapes:"), &DDVDocView::CAGJoinShapes);
    c.addAction(QStringLiteral("CAGSubtractShapes:"), &DDVDocView::CAGSubtractShapes);
    c.addAction(QStringLiteral("CAGIntersectShapes:"), &DDVDocView::CAGIntersectShapes);
    c.addAction(QStringLiteral("CAGExclusiveOrShapes:"), &DDVDocView::CAGExclusiveOrShapes);
}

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

QList<KPLShapeRepresentationPtr> DDVDocView::representationsForAreaOperation() const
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
        if (!frame)
            return {};
        frames.append(frame);
    }
    return frames;
}

bool DDVDocView::canApplyAreaOperation() const
{
    return representationsForAreaOperation().size() > 1;
}

void DDVDocView::applyAreaOperationToSelection(int operation)
{
    if (operation < FirstAreaOperation || operation > LastAreaOperation)
        return;
    const QList<KPLShapeRepresentationPtr> frames = representationsForAreaOperation();
    if (frames.size() < 2)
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
    const Point centre =
        prefix->composedTransform().inverted().transformPoint(Point(bounds.midX(), bounds.midY()));
    const auto shape = KPLVectorShape::shapeWithBezierPath(
        combined->bezierPath().transformed(AffineTransform::translation(-centre.x, -centre.y)));
    const QString name = actionNameForAreaOperation(operation);
    Error error;
    const bool done = VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *e) {
            sequence->setName(name);
            for (qsizetype i = 1; i < frames.size(); ++i)
                if (!VRNRemoveSubRepresentationCmd::processRemovalOf(frames[i], true, e))
                    return false;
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
