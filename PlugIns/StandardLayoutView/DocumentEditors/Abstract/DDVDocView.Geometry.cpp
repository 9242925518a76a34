/*
 * Feeds the geometry inspector pane and applies what is entered there. Reading picks its source in
 * turn: the drag of an object being created, the selected grab points, or the pointer position.
 * Writing compares the new value with the current one, has beginGeometryEdit set up and prepare an
 * operation in m_grabpointOperation, applies one change and closes with finishGeometryEdit, which
 * also names the undo step. The angle dial spreads that same sequence over several calls, so the
 * shared m_grabpointOperation must survive from its first call to its last. Positions are shown
 * relative to the current display origin and mapped back before an edit.
 */
#include "DDVDocView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "AppKit/VRNReferencePointSelector/VRNReferencePointSelector.h"
#include "AppKit/Windows/VRNWindow/VRNWindow.h"

#include "VRNSorvinaCore.h"

#include "Documents/Document.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Control.h"
#include "Interface/Window.h"

#include <cmath>

using namespace platform;

namespace {

// Operation types of grab-point operations.
constexpr quint64 MoveOperation = 12;
// From here on each operation type is a single bit, because the value serves both as the
// operation's type and as the mask that picks the matching grab points.
constexpr quint64 RotateOperation = 16;
constexpr quint64 ShearXOperation = 32;
constexpr quint64 ShearYOperation = 64;
constexpr quint64 FlipOperation = 128;
constexpr quint64 ScaleOperation = 256;
constexpr quint64 SizeOperation = 512;

// Tracking states of the angle dial.
constexpr unsigned DialBegan = 1;
constexpr unsigned DialContinues = 2;
constexpr unsigned DialEnded = 3;

// Null when the pane has no such control or the control is of another class, so callers test the
// result before using it.
VRNReferencePointSelector *referencePointSelector(VRNInspectorPaneController &pane)
{
    return dynamic_cast<VRNReferencePointSelector *>(
        pane.inspectorControls().value(DDVGeometryInspectorPaneRefPointField).get());
}

// Without a selector in the pane the reference point is 0, and edits still go ahead with that
// value.
unsigned referencePointOf(VRNInspectorPaneController &pane)
{
    const auto *selector = referencePointSelector(pane);
    return selector ? unsigned(selector->referencePoint()) : 0;
}

// The value a scale box shows; 1 when the pane has none.
double scaleShownIn(VRNInspectorPaneController &pane, const QString &key)
{
    const auto *box = dynamic_cast<Control *>(pane.inspectorControls().value(key).get());
    return box ? float(box->doubleValue()) : 1.0;
}

// An angle difference brought into 0 to 360 once, as the angle fields do.
double wrappedDelta(double delta)
{
    // Corrects by one turn at most: from 350 to 10 the difference is -340 and becomes 20. Exactly
    // 360 is left as it is, since the test is strict.
    if (delta > 360)
        return delta - 360;
    if (delta < 0)
        return delta + 360;
    return delta;
}

// The two corners may come in either order, as a drag can run in any direction. From (50, 80) to
// (20, 100) the result starts at (20, 80) and measures 30 by 20, never a negative size.
Rect spannedRect(const Point &a, const Point &b)
{
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// Readings leave as float, the same precision in which the edits below read typed numbers back.
QVariant number(double value)
{
    return QVariant(float(value));
}

// A variant that holds no point gives (0, 0), as QVariant returns a default value when it cannot
// convert.
Point pointOf(const QVariant &value)
{
    return Point::fromQPointF(value.toPointF());
}

} // namespace

// What every edit works on: the selection, its grab points of the
// operation's kind (fixed ones left out) and the reference point's position.
struct DDVDocView::GeometryEdit
{
    std::shared_ptr<KPLDocViewSelectionDescriptor> selection;
    // Pivot of the change, or the starting point of a move, taken before the operation alters
    // anything.
    Point centre;
};

// Read afresh at the start of each edit, so a changed preference takes effect with the next one.
bool DDVDocView::geometryTransformContent()
{
    return UserDefaults::standardUserDefaults()->boolForKey(VRNSVGeometryTransformContent);
}

// An invalid QVariant means there is no value to show for the key. Reading is not free of side
// effects: the angle and flip keys also bring the pane's reference point selector into the same
// state.
QVariant DDVDocView::getValueForKeyForGeometryInspectorPane(const QString &key,
                                                            VRNInspectorPaneController &pane)
{
    const auto root = documentView();
    const AffineTransform toDisplay =
        root ? root->toCurrentDisplayOriginTransform().value_or(AffineTransform())
             : AffineTransform();
    auto *selector = referencePointSelector(pane);

    // Creation is tested first, so while an object is being drawn the pane shows the drag even if
    // something is still selected.
    if (isObjectCreationInProgress()) {
        const auto mode = activeEditMode();
        const VRNDraggingDescriptor *drag = mode ? mode->draggingDescriptor() : nullptr;
        if (!drag || !drag->valid)
            return {};
        // Display origins move and flip, never turn: the mapped corners span
        // the mapped rectangle.
        const Rect dragged = spannedRect(toDisplay.transformPoint(drag->mouseStartPoint),
                                         toDisplay.transformPoint(drag->mouseDraggedPoint));
        if (key == QLatin1String("xPos"))
            return number(dragged.minX());
        if (key == QLatin1String("yPos"))
            return number(dragged.minY());
        if (key == QLatin1String("width"))
            return number(dragged.width());
        if (key == QLatin1String("height"))
            return number(dragged.height());
        // Only a line has an angle while it is being drawn. It comes from the unmapped drag points
        // and lies between -180 and 180 degrees: a drag from (0, 0) to (10, 10) gives 45.
        if (key == QLatin1String("angle") && m_creationEditMode &&
            m_creationEditMode->shapeType() == VRNCreationShapeLine) {
            const VRNDraggingDescriptor *line = m_creationEditMode->draggingDescriptor();
            const float angle =
                std::atan2(float(line->mouseDraggedPoint.y - line->mouseStartPoint.y),
                           float(line->mouseDraggedPoint.x - line->mouseStartPoint.x)) *
                float(180 / M_PI);
            if (selector)
                selector->setAngle(angle);
            return QVariant(angle);
        }
        return {};
    }

    // Readings in this branch pass false for the ignore-fixed argument, while the edits further
    // down pass true.
    const auto selection = selectionDescriptor();
    if (selection && !selection->selectedGrabpoints().isEmpty()) {
        const unsigned reference = referencePointOf(pane);
        if (key == QLatin1String("xPos") || key == QLatin1String("yPos")) {
            // The origin comes from the selection's own document view here, not from the root used
            // for the other two sources.
            const auto docView = selection->docView();
            const AffineTransform toOrigin =
                docView ? docView->toCurrentDisplayOriginTransform().value_or(AffineTransform())
                        : AffineTransform();
            const Point centre = toOrigin.transformPoint(
                selection->centerPointOfSelectedGrabs(reference, MoveOperation, false));
            return number(key == QLatin1String("xPos") ? centre.x : centre.y);
        }
        // The size shown includes the scaling: a width of 100 at a scaling of 0.5 reads 50. The
        // width and height edits divide by the scale again.
        if (key == QLatin1String("width"))
            return number(selection->sizeOfSelectedGrabsIgnoreFixed(false).width *
                          selection->scalingOfSelectedGrabsIgnoreFixed(false).width);
        if (key == QLatin1String("height"))
            return number(selection->sizeOfSelectedGrabsIgnoreFixed(false).height *
                          selection->scalingOfSelectedGrabsIgnoreFixed(false).height);
        if (key == QLatin1String("angle")) {
            const double angle = selection->angleOfSelectedGrabsIgnoreFixed(false);
            if (selector)
                selector->setAngle(angle);
            return number(angle);
        }
        if (key == QLatin1String("shearAngle"))
            return number(selection->shearXAngleOfSelectedGrabsIgnoreFixed(false));
        if (key == QLatin1String("yShearAngle"))
            return number(selection->shearYAngleOfSelectedGrabsIgnoreFixed(false));
        if (key == QLatin1String("protected"))
            return selection->protectedStateOfSelectedGrabs();
        if (key == QLatin1String("proportional"))
            return selection->proportionalStateOfSelectedGrabsIgnoreFixed(false);
        if (key == QLatin1String("hFlip")) {
            const bool flipped = selection->hFlipStateOfSelectedGrabsIgnoreFixed(false);
            if (selector)
                selector->setHorizontalFlipped(flipped);
            return flipped;
        }
        if (key == QLatin1String("vFlip")) {
            const bool flipped = selection->vFlipStateOfSelectedGrabsIgnoreFixed(false);
            if (selector)
                selector->setVerticalFlipped(flipped);
            return flipped;
        }
        if (key == QLatin1String("hScale"))
            return number(selection->scalingOfSelectedGrabsIgnoreFixed(false).width);
        if (key == QLatin1String("vScale"))
            return number(selection->scalingOfSelectedGrabsIgnoreFixed(false).height);
        return {};
    }

    // Nothing selected: the pointer position, while it is over the pages.
    if (key != QLatin1String("xPos") && key != QLatin1String("yPos"))
        return {};
    const auto main = Application::sharedApplication()->mainWindow();
    if (!std::dynamic_pointer_cast<VRNWindow>(main) || !window() || !root)
        return {};
    // The pointer is first brought into this view's coordinates for the test against the visible
    // area, and only then into document and display coordinates.
    const Point pointer =
        convertPointFromView(window()->mouseLocationOutsideOfEventStream(), nullptr);
    const std::optional<Rect> visible = visibleRect();
    if (!visible || !visible->containsPoint(pointer))
        return {};
    const Point shown = toDisplay.transformPoint(root->inverseTransformPoint(pointer));
    return number(key == QLatin1String("xPos") ? shown.x : shown.y);
}

// On true, m_grabpointOperation is prepared and the caller must apply its change and then call
// finishGeometryEdit. On false there is nothing to finish. With no selection it returns before
// touching m_grabpointOperation, so an operation already stored there stays.
bool DDVDocView::beginGeometryEdit(GeometryEdit &edit, quint64 type,
                                   VRNInspectorPaneController &pane, bool reportFailure)
{
    edit.selection = selectionDescriptor();
    if (!edit.selection)
        return false;
    // The grab points and the centre below are taken with the same type, so the pivot belongs to
    // the points that will really change.
    const QList<VRNGrabpointRepresentationPtr> grabpoints =
        edit.selection->selectedGrabpointsForOperationMask(type, true);
    edit.centre = edit.selection->centerPointOfSelectedGrabs(referencePointOf(pane), type, true);
    // The delegate pointer shares ownership with self() but points at this view's delegate
    // interface.
    auto operation = VRNGrabpointOperation::operationWithType(
        type, nullptr, grabpoints, edit.selection.get(),
        std::shared_ptr<VRNGrabpointOperationDelegate>(self(), this), true);
    m_grabpointOperation = operation;
    if (!operation)
        return false;
    // Decides whether the contents of a frame change along with it or stay as they are.
    operation->setOperationMode(geometryTransformContent()
                                    ? VRNGrabpointOperationMode::ContentsFollow
                                    : VRNGrabpointOperationMode::ContentsStay);
    Error error;
    if (!operation->prepareForGrabpointOperationWithModifierFlags(0, &error)) {
        // Dropping the unprepared operation matters for the dial: its later calls take a null
        // operation as a sign that there is nothing to do.
        m_grabpointOperation.reset();
        if (reportFailure)
            presentError(error);
        return false;
    }
    return true;
}

// Does nothing without an operation, so the end of a dial drag whose start failed leaves the undo
// name alone.
void DDVDocView::finishGeometryEdit(const QString &undoKey)
{
    if (!m_grabpointOperation)
        return;
    m_grabpointOperation->finishOperation();
    const auto shown = document();
    if (const auto undo = shown ? shown->undoManager() : nullptr)
        undo->setActionName(ddvLocalizedString(undoKey, QStringLiteral("Tool"), QString()));
    m_grabpointOperation.reset();
}

// Values equal to the current one return before an operation is created, so confirming a field
// without changing it adds no undo step.
void DDVDocView::setValueForKeyOfGeometryInspectorPane(const QVariant &value, const QString &key,
                                                       VRNInspectorPaneController &pane,
                                                       Object *sender)
{
    const auto selection = selectionDescriptor();
    GeometryEdit edit;
    if (key == QLatin1String("xPos") || key == QLatin1String("yPos")) {
        const auto root = documentView();
        const AffineTransform toDisplay =
            root ? root->toCurrentDisplayOriginTransform().value_or(AffineTransform())
                 : AffineTransform();
        // For both position keys the value is a whole point in display coordinates, not a single
        // number. The inverse transform brings it back to the coordinates in which the centre is
        // measured.
        const Point target = toDisplay.inverted().transformPoint(pointOf(value));
        const Point centre =
            selection
                ? selection->centerPointOfSelectedGrabs(referencePointOf(pane), MoveOperation, true)
                : Point();
        if (!selection || target == centre || !beginGeometryEdit(edit, MoveOperation, pane, true))
            return;
        // The reference point, not the corner of the selection, lands on the target.
        m_grabpointOperation->translateTo(target, edit.centre);
        finishGeometryEdit(QStringLiteral("DDVGenericPosChangeUndo"));
    } else if (key == QLatin1String("angle")) {
        handleRotation(value, pane, sender);
    } else if (key == QLatin1String("width") || key == QLatin1String("height")) {
        const bool width = key == QLatin1String("width");
        const double scale = scaleShownIn(pane, width ? DDVGeometryInspectorPaneHScaleBox
                                                      : DDVGeometryInspectorPaneVScaleBox);
        // A scale of 0 would give an infinite size: the edit is ignored.
        if (!selection || scale == 0 || !std::isfinite(scale))
            return;
        const Size current = selection->sizeOfSelectedGrabsIgnoreFixed(true);
        // Undoes the scaling contained in the shown size: 60 typed at a scale of 0.5 asks for an
        // unscaled 120. The other dimension is passed on unchanged.
        const double typed = float(value.toFloat() / scale);
        if (typed == (width ? current.width : current.height) ||
            !beginGeometryEdit(edit, SizeOperation, pane, true))
            return;
        m_grabpointOperation->changeSizeTo(
            width ? Size(typed, current.height) : Size(current.width, typed), edit.centre);
        finishGeometryEdit(width ? QStringLiteral("DDVGenericWidthChangeUndo")
                                 : QStringLiteral("DDVGenericHeightChangeUndo"));
    } else if (key == QLatin1String("hScale") || key == QLatin1String("vScale")) {
        const bool horizontal = key == QLatin1String("hScale");
        if (!selection)
            return;
        const Size current = selection->scalingOfSelectedGrabsIgnoreFixed(true);
        const double typed = value.toFloat();
        const double now = horizontal ? current.width : current.height;
        // A factor of 0 would collapse the selection for good (no later scale
        // edit could divide by it): the edit is ignored, as is one from 0.
        if (typed == now || now == 0 || typed == 0 || !std::isfinite(typed) ||
            !beginGeometryEdit(edit, ScaleOperation, pane, true))
            return;
        // scaleBy takes a factor relative to the present scaling, not the new scaling itself:
        // going from 0.5 to 1.5 passes 3. The other axis gets 1 and keeps its scaling.
        m_grabpointOperation->scaleBy(horizontal ? Size(typed / now, 1) : Size(1, typed / now),
                                      edit.centre);
        finishGeometryEdit(horizontal ? QStringLiteral("DDVGenericWidthScalingUndo")
                                      : QStringLiteral("DDVGenericHeightScalingUndo"));
    } else if (key == QLatin1String("shearAngle") || key == QLatin1String("yShearAngle")) {
        const bool xShear = key == QLatin1String("shearAngle");
        if (!selection)
            return;
        // A shear grows with the tangent of its angle, which has no finite value at 90 degrees,
        // hence the limit. An entry of 95 counts as 89.
        const double typed = std::clamp(double(value.toFloat()), -89.0, 89.0);
        const double current = xShear ? selection->shearXAngleOfSelectedGrabsIgnoreFixed(true)
                                      : selection->shearYAngleOfSelectedGrabsIgnoreFixed(true);
        if (typed == current ||
            !beginGeometryEdit(edit, xShear ? ShearXOperation : ShearYOperation, pane, true))
            return;
        // Shearing adds to what is there, so the difference is passed: 30 typed over a current 10
        // shears by 20.
        if (xShear)
            m_grabpointOperation->shearXByAngle(typed - current, edit.centre);
        else
            m_grabpointOperation->shearYByAngle(typed - current, edit.centre);
        finishGeometryEdit(xShear ? QStringLiteral("DDVGenericXShearChangeUndo")
                                  : QStringLiteral("DDVGenericYShearChangeUndo"));
    } else if (key == QLatin1String("hFlip") || key == QLatin1String("vFlip")) {
        const bool horizontal = key == QLatin1String("hFlip");
        const bool flip = value.toBool();
        if (auto *selector = referencePointSelector(pane))
            horizontal ? selector->setHorizontalFlipped(flip) : selector->setVerticalFlipped(flip);
        // Flips pass the wanted state rather than a difference. The selection needs no test of its
        // own here because beginGeometryEdit makes it.
        if (!beginGeometryEdit(edit, FlipOperation, pane, true))
            return;
        if (horizontal)
            m_grabpointOperation->flipHorizontal(flip, edit.centre);
        else
            m_grabpointOperation->flipVertical(flip, edit.centre);
        finishGeometryEdit(horizontal ? QStringLiteral("DDVGenericHFlipUndo")
                                      : QStringLiteral("DDVGenericVFlipUndo"));
    } else if (key == QLatin1String("referencePoint")) {
        // Choosing another reference point changes nothing in the document, but the position
        // fields are measured at that point and have to be read again.
        VRNInspectorRegistry::sharedRegistry()->updateInspectorPanels();
    }
}

// A dial as sender delivers one drag as a series of calls, told apart by its tracking state; any
// other sender means one complete edit with the angle in value.
void DDVDocView::handleRotation(const QVariant &value, VRNInspectorPaneController &pane,
                                Object *sender)
{
    GeometryEdit edit;
    if (const auto *dial = dynamic_cast<VRNCircleSlider *>(sender)) {
        const double angle = float(dial->doubleValue());
        switch (dial->trackingState()) {
        case DialBegan:
            // beginGeometryEdit may return early and leave the member as it was. Clearing it first
            // keeps the following dial calls from turning an earlier operation.
            m_grabpointOperation.reset();
            // A failed start is not reported here, unlike with the typed angle.
            if (!beginGeometryEdit(edit, RotateOperation, pane, false))
                return;
            // The pivot and the last angle live in the operation's dictionary because edit is gone
            // once this call returns. A pivot fixed at the start also keeps the centre from
            // wandering during the drag.
            m_grabpointOperation->operationDictionary().insert(QStringLiteral("RotationPoint"),
                                                               edit.centre.toQPointF());
            m_grabpointOperation->operationDictionary().insert(QStringLiteral("LastAngle"), angle);
            return;
        case DialContinues: {
            if (!m_grabpointOperation)
                return;
            // Must be a reference, so that the new angle is stored in the operation itself and not
            // in a copy.
            QVariantMap &state = m_grabpointOperation->operationDictionary();
            const Point centre = pointOf(state.value(QStringLiteral("RotationPoint")));
            // Each call turns only by the step since the previous one. When the dial passes zero
            // from 350 to 10, the step is 20 and not -340.
            const double delta =
                wrappedDelta(angle - state.value(QStringLiteral("LastAngle")).toDouble());
            state.insert(QStringLiteral("LastAngle"), angle);
            m_grabpointOperation->rotateByAngle(delta, centre);
            return;
        }
        case DialEnded:
            // The whole drag is finished and named once, at its end.
            finishGeometryEdit(QStringLiteral("DDVGenericAngleChangeUndo"));
            return;
        default:
            return;
        }
    }
    const auto selection = selectionDescriptor();
    if (!selection)
        return;
    const double typed = value.toFloat();
    const double current = selection->angleOfSelectedGrabsIgnoreFixed(true);
    if (typed == current)
        return;
    const double delta = wrappedDelta(typed - current);
    // The difference can become 0 only through wrapping: 0 typed over a current 360 gives -360,
    // which wraps to 0, and the selection already stands that way.
    if (delta == 0 || !beginGeometryEdit(edit, RotateOperation, pane, true))
        return;
    m_grabpointOperation->rotateByAngle(delta, edit.centre);
    finishGeometryEdit(QStringLiteral("DDVGenericAngleChangeUndo"));
}
