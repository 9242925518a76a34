/*
 * Edits the points of vector paths through four sub-tools that share one mode: start a new path,
 * add a point, remove one, or convert one between corner and curve. Activating a sub-tool sets the
 * mode, and clicks, drags, handle checks and cursors then branch on it. A convert drag changes the
 * shape directly while the mouse moves, keeping the two original elements aside; finishing replays
 * the change through undo, aborting puts the originals back. With the select modifier held at its
 * start, a drag runs in the base select tool until it ends.
 */
#include "DDVVectorPathEditTool.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/VRNVectorPathCreationEditMode/VRNVectorPathCreationEditMode.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationGrabpointController.h"
#include "DocumentModel/KPLVectorPathUndoables/KPLVectorPathUndoables.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/VectorPaths/VRNAddVectorPathElementCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKitExtensions/BezierPathDrawing.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"

#include <algorithm>
#include <utility>

using namespace platform;

const QString DDVVectorPathEditToolIdentifier = QStringLiteral("DDVVectorPathEditToolIdentifier");
const QString DDVVectorPathEditIdentifier = QStringLiteral("DDVVectorPathEditIdentifier");
const QString DDVVectorPathEditPlusIdentifier = QStringLiteral("DDVVectorPathEditPlusIdentifier");
const QString DDVVectorPathEditMinusIdentifier = QStringLiteral("DDVVectorPathEditMinusIdentifier");
const QString DDVVectorPathEditConvertIdentifier =
    QStringLiteral("DDVVectorPathEditConvertIdentifier");

PLATFORM_DEFINE_CLASS(DDVVectorPathEditTool, [](Class &c) { c.setVersion(1); })

namespace {

// Modifier bit tested on a click in the add mode; it switches the type passed to the insert
// command from 0 to 3.
constexpr quint64 kOptionFlag = 0x80000;
// Must be set in a handle's operation mask before the remove mode takes the point away.
constexpr quint64 kRemovableOperation = 0x4000;
// Passed to the insert command with a point already converted to the view's coordinates, not the
// document's.
constexpr double kInsertTolerance = 3.0;
// Sub-modes that stand for their parent: the tool receives their events.
constexpr quint64 kStandsForParent = 0x2;

// One row per sub-tool. The texts are plain Latin-1 literals that init() turns into strings; the
// title is a key for toolString(), not the text shown. The cursor is a function, so it is fetched
// when asked for and not while the table is built.
struct SubTool
{
    const QString *identifier;
    const char *image;
    const char *key;
    const char *title;
    VRNAppKit::CursorPtr (*cursor)();
};

// The mode is used directly as the row index, so the rows must stay in the order of the mode
// values from Pencil to ConvertPoint. There is no range check here: callers test against
// ConvertPoint first or loop within that range.
const SubTool &subTool(quint64 mode)
{
    static const SubTool tools[] = {
        {&DDVVectorPathEditIdentifier, "ToolPath.pdf", "P", "DDVToolVectorPathDrawingPencil",
         &VRNAppKit::pathEditCursor},
        {&DDVVectorPathEditPlusIdentifier, "ToolPathPlus.pdf", "+", "DDVToolVectorPathAddBasePoint",
         &VRNAppKit::pathEditPlusCursor},
        {&DDVVectorPathEditMinusIdentifier, "ToolPathMinus.pdf", "-",
         "DDVToolVectorPathRemoveBasePoint", &VRNAppKit::pathEditMinusCursor},
        {&DDVVectorPathEditConvertIdentifier, "ToolPathConvert.pdf", "C",
         "DDVToolVectorPathConvertDirection", &VRNAppKit::pathConvertCursor},
    };
    return tools[mode];
}

QString toolString(const QString &key)
{
    return ddvLocalizedString(key, QStringLiteral("Tool"), QString());
}

// Null when the view's controller is not a representation controller or what it represents is not
// a shape; callers rely on this to leave other views alone.
std::shared_ptr<KPLVectorShape> shapeOfView(const KPXAbstractView &view)
{
    auto *controller = dynamic_cast<KPLRepresentationController *>(view.controller());
    const auto representation =
        controller ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation())
                   : nullptr;
    return representation ? representation->shape() : nullptr;
}

// The document the shape of the view belongs to, else the current one.
std::shared_ptr<VRNDocument> documentOfView(const KPXAbstractView &view)
{
    auto *controller = dynamic_cast<KPLRepresentationController *>(view.controller());
    const auto representation = controller ? controller->representation() : nullptr;
    if (representation)
        if (auto document =
                std::dynamic_pointer_cast<VRNDocument>(representation->baseDocumentOfModel()))
            return document;
    return std::dynamic_pointer_cast<VRNDocument>(
        VRNEditModeManager::sharedEditModeManager()->currentDocument());
}

// Replaces the element at the index directly (not undoable).
void replaceElement(KPLVectorShape &shape, const KPLPathElementDescriptor &descriptor, int index)
{
    if (shape.removePathElementAtIndex(index))
        shape.insertPathElementDesc(descriptor, index);
}

// Takes the corners in either order: (5, 2) and (1, 8) give origin (1, 2), width 4 and height 6.
Rect rectSpanning(const Point &a, const Point &b)
{
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// Grows the rectangle on all four sides, so the size increases by twice the margin: (1, 2) sized 4
// by 6, outset by 2, becomes (-1, 0) sized 8 by 10.
Rect outsetBy(const Rect &rect, double by)
{
    return Rect(rect.minX() - by, rect.minY() - by, rect.width() + 2 * by, rect.height() + 2 * by);
}

} // namespace

void DDVVectorPathEditTool::init()
{
    DDVSelectTool::init();
    setIdentifier(DDVVectorPathEditToolIdentifier);
    setSubIdentifier(QString());
    setOwnerClass(&objectClass());
    // The tool's own title, tip, image and key stay empty; the children added below carry them.
    setDisplayGroupNumber(1);
    setDisplayOrderInGroup(10);
    setTitle(QString());
    setToolTip(QString());
    setToolImage(QIcon());
    setKeyEquivalent(QString());
    m_mode = Pencil;
    // The children share this tool's identifier and differ in their sub-identifier, which is what
    // subEditModeBecomeFirstResponder() later maps back to a mode.
    for (quint64 mode = Pencil; mode <= ConvertPoint; ++mode) {
        const SubTool &tool = subTool(mode);
        auto child = VRNEditMode::baseTool<VRNGenericEditMode>();
        child->changeEditModeFlag(kStandsForParent, true);
        child->setOwnerClass(&staticClass());
        child->setIdentifier(DDVVectorPathEditToolIdentifier);
        child->setSubIdentifier(*tool.identifier);
        child->setToolImage(toolImageNamed(QString::fromLatin1(tool.image)));
        child->setKeyEquivalent(QString::fromLatin1(tool.key));
        child->setKeyEquivalentModifierMask(0);
        const QString text = toolString(QString::fromLatin1(tool.title));
        child->setTitle(text);
        child->setToolTip(text);
        child->setDefaultCursor(tool.cursor());
        addEditMode(child);
    }
}

// Linear search over the table; an identifier that matches no row gives NoMode, which callers must
// test before using the result as a mode.
quint64 DDVVectorPathEditTool::pathEditToolModeForIdentifier(const QString &identifier)
{
    for (quint64 mode = Pencil; mode <= ConvertPoint; ++mode)
        if (*subTool(mode).identifier == identifier)
            return mode;
    return NoMode;
}

// Reverse of pathEditToolModeForIdentifier(); a mode above ConvertPoint gives an empty string
// instead of reading past the table.
QString DDVVectorPathEditTool::identifierForPathEditToolMode(quint64 mode)
{
    return mode <= ConvertPoint ? *subTool(mode).identifier : QString();
}

std::shared_ptr<Cursor> DDVVectorPathEditTool::actionCursorForPathEditToolMode(quint64 mode,
                                                                               quint64 flags)
{
    // The select modifier wins over the mode, matching prepareForCreationDragging(), which would
    // hand a drag started now to the select tool. The range test also keeps the table lookup below
    // in bounds.
    if (isSelectToolModifier(flags) || mode > ConvertPoint)
        return Cursor::arrowCursor();
    return subTool(mode).cursor();
}

// ---- Sub-tools

bool DDVVectorPathEditTool::subEditModeBecomeFirstResponder(VRNEditMode &child)
{
    // The parent has to accept first: if it refuses, the mode stays as it was and the child is
    // refused too.
    if (!becomeFirstResponder())
        return false;
    const quint64 mode = pathEditToolModeForIdentifier(child.subIdentifier());
    // A child with an unknown sub-identifier still becomes active, but the previous mode is kept.
    if (mode != NoMode)
        m_mode = mode;
    return true;
}

bool DDVVectorPathEditTool::subEditModeResignsFirstResponder(VRNEditMode &)
{
    return resignFirstResponder();
}

void DDVVectorPathEditTool::flagsChanged(const Event &event)
{
    DDVSelectTool::flagsChanged(event);
    // The cursor goes on the active edit mode, which can be a sub-tool and not this object. The
    // low 16 bits of the flags are masked off before the modifier test.
    if (auto active = VRNEditModeManager::sharedEditModeManager()->activeEditMode())
        active->setCursor(
            actionCursorForPathEditToolMode(m_mode, quint64(event.modifierFlags()) & ~0xffffull));
}

// ---- Handles

bool DDVVectorPathEditTool::isGrabpointValid(const VRNGrabpointRepresentation &grabpoint) const
{
    // Handles count only while removing or converting; in the other two modes the test fails for
    // every handle, so validateGrabpoints() returns an empty list.
    return dynamic_cast<const VRNObjectGrabpointRepresentation *>(&grabpoint) &&
           grabpoint.grabpointOwner() ==
               KPLShapeRepresentationGrabpointController::sharedController() &&
           grabpoint.identifier() == KPLShapeRepresentationVectorGrab &&
           (m_mode == RemovePoint || m_mode == ConvertPoint);
}

QList<std::shared_ptr<VRNGrabpointRepresentation>> DDVVectorPathEditTool::validateGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints)
{
    // Keeps the order of the accepted handles and drops null entries.
    QList<std::shared_ptr<VRNGrabpointRepresentation>> valid;
    for (const auto &grabpoint : grabpoints)
        if (grabpoint && isGrabpointValid(*grabpoint))
            valid.append(grabpoint);
    return valid;
}

// ---- Clicks

bool DDVVectorPathEditTool::startPathCreation(const Event &event, bool drag, Error *error)
{
    // Hands the click or drag to the path creation mode. False means this tool keeps control,
    // either because that mode is not available or because it did not start.
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto creation = std::dynamic_pointer_cast<VRNVectorPathCreationEditMode>(
        manager->editModeWithIdentifier(VRNVectorPathCreationEditModeIdentifier));
    if (!creation)
        return false;
    // The creation mode takes over this tool's descriptors before it sees the event; the failure
    // path at the end has to give them back.
    creation->prepareStartUsingDesciptorsOf(*this);
    bool started = true;
    if (drag) {
        started = creation->prepareForCreationDragging(event, error);
    } else {
        creation->handleFirstClick(event);
        // No frame was made (no editable layer under the click): nothing to
        // continue.
        started = creation->shapeRepresentationView() != nullptr;
    }
    // The push is tried only after a successful start, so a creation mode without a frame does not
    // land on the stack.
    if (started && manager->pushEditModeToStack(creation, self()))
        return true;
    // The creation mode did not start: the click is this tool's again, and
    // the creation mode's next start finds its descriptors free.
    prepareStartUsingDesciptorsOf(*creation);
    return false;
}

void DDVVectorPathEditTool::addPointAtClick(const Event &event)
{
    // Without a descriptor, a view or a vector shape under the click, nothing happens and no error
    // is shown.
    const auto view =
        posDescriptor() ? posDescriptor()->shapeRepresentationViewToUseForPathEditing() : nullptr;
    const auto shape = view ? shapeOfView(*view) : nullptr;
    if (!shape)
        return;
    // The mouse position is in document coordinates while path points are in the view's, hence the
    // inverse. If the view is shifted by (100, 50), a click at (130, 70) becomes (30, 20).
    const Point point =
        view->toDocTransform().inverted().transformPoint(mouseDescriptor()->mouseDownPoint);
    const int type = (quint64(event.modifierFlags()) & kOptionFlag) ? 3 : 0;
    Error error;
    const bool done = VRNAppKit::createAndProcessCommandOfClass(
        VRNAddVectorPathElementCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *e) {
            auto add = std::static_pointer_cast<VRNAddVectorPathElementCmd>(command);
            // The command must accept the shape before a point is inserted; a refusal is reported
            // through the error and stops the command here.
            if (!add->prepareWithVectorPath(shape, e))
                return false;
            add->insertPointAtPoint(point, kInsertTolerance, type);
            return true;
        },
        &error);
    // A failed command shows its error and also takes this tool off the edit mode stack.
    if (!done) {
        presentErrorOnHost(error);
        popFromStack();
    }
}

void DDVVectorPathEditTool::handleFirstClick(const Event &event)
{
    // The default branch serves the remove and convert modes. In the pencil mode the result is
    // ignored: a creation that fails to start leaves this tool active.
    switch (m_mode) {
    case Pencil:
        startPathCreation(event, false, nullptr);
        break;
    case AddPoint:
        addPointAtClick(event);
        break;
    default:
        // Path points are never dragged, so a click on one arrives here.
        if (const auto grabpoint = grabpointUnderMouseDown();
            grabpoint && isGrabpointValid(*grabpoint))
            pathPointClicked(grabpoint);
        break;
    }
}

bool DDVVectorPathEditTool::handleClickOnGrabpointRepresentation(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, const Event &event)
{
    // True means the click is used up; anything else goes to the select tool's own handling.
    if (pathPointClicked(grabpoint))
        return true;
    return DDVSelectTool::handleClickOnGrabpointRepresentation(grabpoint, event);
}

void DDVVectorPathEditTool::grabpointClicked(const VRNEvent &event)
{
    const auto grabpoint = event.grabpoint();
    if (!pathPointClicked(grabpoint))
        DDVSelectTool::grabpointClicked(event);
}

// Applies the current mode to a clicked handle and tells whether the click is used up. True does
// not mean that something changed: a point that may not be removed still consumes the click.
bool DDVVectorPathEditTool::pathPointClicked(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint)
{
    const auto view =
        grabpoint ? std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user()) : nullptr;
    if (!view)
        return false;
    // Other kinds of handle are swallowed while removing or converting, so the select tool does
    // not act on them; in the remaining modes they are passed on.
    if (grabpoint->identifier() != KPLShapeRepresentationVectorGrab)
        return m_mode == RemovePoint || m_mode == ConvertPoint;
    if (m_mode == RemovePoint) {
        if (grabpoint->operationMask() & kRemovableOperation)
            grabpoint->remove();
        return true;
    }
    if (m_mode == ConvertPoint) {
        if (auto *point = dynamic_cast<VRNObjectGrabpointRepresentation *>(grabpoint.get()))
            convertPointToCorner(*view, point->index());
        return true;
    }
    return false;
}

// Straightens the segments on both sides of a point. Element i ends at point i and element i + 1
// leaves it, so both are looked at.
void DDVVectorPathEditTool::convertPointToCorner(KPXAbstractView &view, qint64 index)
{
    const auto shape = shapeOfView(view);
    const auto document = documentOfView(view);
    // The following element is read as well, so the index must leave room for it: with 4 elements,
    // 0 to 2 pass and 3 is turned away.
    if (!shape || !document || index < 0 || index >= shape->elementCount() - 1)
        return;
    const int at = int(index);
    const bool curveBefore = shape->elementAtIndex(at) == PathElement::CurveTo;
    const bool curveAfter = shape->elementAtIndex(at + 1) == PathElement::CurveTo;
    // Checked before the undo group is opened, so a point that is already a corner leaves no entry
    // in the undo history.
    if (!curveBefore && !curveAfter)
        return;
    const auto undo = document->undoManager();
    // One group for both replacements, so a single undo brings back both curves.
    if (undo)
        undo->beginUndoGrouping();
    // A straight segment to the curve's end point in place of each curve.
    for (int element : {at, at + 1}) {
        if (shape->elementAtIndex(element) != PathElement::CurveTo)
            continue;
        Point points[3];
        shape->elementAtIndexAssociatedPoints(element, points);
        KPLPathElementDescriptor line;
        line.elementType = quint64(PathElement::LineTo);
        // The third point of a curve is its end point; the two control points are dropped. A curve
        // ending at (30, 0) becomes a line to (30, 0), so the path still meets the next segment.
        line.points[0] = points[2];
        // The new line goes in only if the curve came out. One out and one in also keeps the
        // second index of the loop correct.
        if (KPLVectorPathUndoables::removePathElementAtIndex(*document, shape, element))
            KPLVectorPathUndoables::insertPathElementDesc(*document, shape, line, element);
    }
    if (undo) {
        undo->setActionName(toolString(QStringLiteral("DDVToolVectorPathPointConverted")));
        undo->endUndoGrouping();
    }
}

// ---- Drags

bool DDVVectorPathEditTool::prepareForCreationDragging(const Event &event, Error *error)
{
    // Clears a mark left by an earlier aborted drag, which would otherwise make the next abort()
    // return false.
    m_abortedDrag = false;
    // Who runs the drag is decided here, once: Command pressed or released
    // later does not hand a half-done drag over.
    m_dragLentToSelectTool = isSelectToolModifier(quint64(event.modifierFlags()));
    if (m_dragLentToSelectTool) {
        // The ignored flags are set just around the call into the select tool and reset to 0
        // afterwards, as in the other drag methods, so they do not affect this tool's own
        // handling.
        setModifierFlagsToIgnore(selectToolModifierFlags());
        const bool prepared = DDVSelectTool::prepareForCreationDragging(event, error);
        setModifierFlagsToIgnore(0);
        return prepared;
    }
    // The pencil's answer depends on the creation mode starting. The add and remove modes accept
    // the drag but do nothing while it runs.
    switch (m_mode) {
    case Pencil:
        return startPathCreation(event, true, error);
    case ConvertPoint:
        return prepareConvertDrag();
    default:
        return true;
    }
}

void DDVVectorPathEditTool::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    // Uses the decision stored at the start of the drag and not the current modifier keys.
    if (m_dragLentToSelectTool) {
        setModifierFlagsToIgnore(selectToolModifierFlags());
        DDVSelectTool::handleCreationDragging(descriptor);
        setModifierFlagsToIgnore(0);
        return;
    }
    if (m_mode == ConvertPoint && descriptor)
        updateConvertDrag(*descriptor);
}

void DDVVectorPathEditTool::finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor)
{
    // Reads and clears the loan in one step, so the next drag starts undecided even though this
    // branch returns early.
    if (std::exchange(m_dragLentToSelectTool, false)) {
        setModifierFlagsToIgnore(selectToolModifierFlags());
        DDVSelectTool::finishCreationDraggingWithDescriptor(descriptor);
        setModifierFlagsToIgnore(0);
        return;
    }
    if (m_mode == ConvertPoint)
        finishConvertDrag();
}

void DDVVectorPathEditTool::abortCreationDragging(VRNDraggingDescriptor *descriptor)
{
    // Unlike the finishing method this does not return after the select tool's part. For a lent
    // drag the clean-up below finds no saved elements and no tangent, and so changes nothing.
    if (std::exchange(m_dragLentToSelectTool, false)) {
        setModifierFlagsToIgnore(selectToolModifierFlags());
        DDVSelectTool::abortCreationDragging(descriptor);
        setModifierFlagsToIgnore(0);
    }
    // Whatever the keys say now, a convert drag under way is taken back.
    restoreSavedElements();
    endTangent();
}

bool DDVVectorPathEditTool::abortCurrentAction()
{
    VRNDraggingDescriptor *drag = draggingDescriptor();
    // With no drag under way the select tool decides what aborting means.
    if (!drag->valid)
        return DDVSelectTool::abortCurrentAction();
    // Every drag of this tool is a creation drag (handles are never dragged).
    abortCreationDragging(drag);
    // Set after the drag is undone and read once by abort(), which then answers false a single
    // time; the following abort ends the tool as usual.
    m_abortedDrag = true;
    mouseUpFinished();
    return true;
}

bool DDVVectorPathEditTool::abort()
{
    // Escape during a drag ends the drag, not the tool.
    return !std::exchange(m_abortedDrag, false);
}

std::shared_ptr<KPLVectorShape> DDVVectorPathEditTool::convertShape() const
{
    return m_convertView ? shapeOfView(*m_convertView) : nullptr;
}

bool DDVVectorPathEditTool::prepareConvertDrag()
{
    // Both marks are cleared first because each early exit below still returns true. The drag then
    // runs, but updating and finishing find nothing saved and leave the path alone.
    m_oldPathDesc1Valid = m_oldPathDesc2Valid = false;
    if (!posDescriptor())
        return true;
    Point bias;
    KPXAbstractViewPtr view;
    const auto grabpoint = posDescriptor()->grabpointWithBiasOffset(&bias, &view);
    // Kept for the whole drag: updating, finishing and restoring all find the shape through this
    // view, not through what is under the mouse later.
    m_convertView = view;
    auto *point = dynamic_cast<VRNObjectGrabpointRepresentation *>(grabpoint.get());
    const auto shape = convertShape();
    if (!point || point->identifier() != KPLShapeRepresentationVectorGrab || !shape)
        return true;
    const qint64 index = point->index();
    if (index < 0 || index >= shape->elementCount())
        return true;
    const int at = int(index);
    m_indexOfDraggingPoint = index;
    // The originals are copied before the shape is touched; they are what an abort puts back and
    // what undo returns to.
    m_oldPathDesc1 = shape->elementDescriptorAtIndex(at);
    m_oldPathDesc1Valid = true;
    // The last element has no successor, so just the incoming segment is saved and the second mark
    // stays false.
    if (at + 1 < shape->elementCount()) {
        m_oldPathDesc2 = shape->elementDescriptorAtIndex(at + 1);
        m_oldPathDesc2Valid = true;
    }
    // The live state the drag then shapes: both neighbouring segments become
    // curves whose handles start on the point (no undo yet).
    const Point base = shape->basePointAtIndex(at);
    if (m_oldPathDesc1.kind() == PathElement::CurveTo) {
        KPLPathElementDescriptor curve = m_oldPathDesc1;
        // Pulls the incoming control point onto the end point, giving a handle of zero length; the
        // first control point keeps its place.
        curve.points[1] = curve.points[2];
        shape->setElementDescriptor(curve, at);
    } else if (m_oldPathDesc1.kind() == PathElement::LineTo && at > 0) {
        // A line turned into a curve without changing its look: from (0, 0) to (10, 0) it gets
        // control points (0, 0) and (10, 0) and still ends at (10, 0). A subpath's first element
        // is not a line and stays as it is.
        KPLPathElementDescriptor curve;
        curve.elementType = quint64(PathElement::CurveTo);
        curve.points[0] = shape->basePointAtIndex(at - 1);
        curve.points[1] = curve.points[2] = m_oldPathDesc1.points[0];
        replaceElement(*shape, curve, at);
    }
    if (m_oldPathDesc2Valid) {
        if (m_oldPathDesc2.kind() == PathElement::CurveTo) {
            KPLPathElementDescriptor curve = m_oldPathDesc2;
            // On the outgoing side it is the first control point that belongs to the dragged
            // point, so that one moves and the far handle stays.
            curve.points[0] = base;
            shape->setElementDescriptor(curve, at + 1);
        } else if (m_oldPathDesc2.kind() == PathElement::LineTo) {
            KPLPathElementDescriptor curve;
            curve.elementType = quint64(PathElement::CurveTo);
            curve.points[0] = base;
            curve.points[1] = curve.points[2] = m_oldPathDesc2.points[0];
            replaceElement(*shape, curve, at + 1);
        }
    }
    return true;
}

// Runs for each mouse move. The outgoing handle follows the mouse and the incoming one mirrors it,
// which keeps the curve smooth through the point; the shape is changed directly, without undo.
void DDVVectorPathEditTool::updateConvertDrag(const VRNDraggingDescriptor &descriptor)
{
    const auto shape = convertShape();
    if ((!m_oldPathDesc1Valid && !m_oldPathDesc2Valid) || !shape)
        return;
    const int at = int(m_indexOfDraggingPoint);
    const AffineTransform toDoc = m_convertView->toDocTransform();
    const Point p = toDoc.inverted().transformPoint(descriptor.mouseDraggedPoint);
    Point points[3];
    const PathElement kind = shape->elementAtIndexAssociatedPoints(at, points);
    // The mirror of the mouse through the point; the first point of a
    // subpath has no incoming handle.
    const Point m = kind == PathElement::CurveTo
                        ? Point(2 * points[2].x - p.x, 2 * points[2].y - p.y)
                        : points[0];
    // The kind is tested again because preparing does not turn every element into a curve; those
    // that are not curves are left untouched.
    if (m_oldPathDesc1Valid) {
        KPLPathElementDescriptor element = shape->elementDescriptorAtIndex(at);
        if (element.kind() == PathElement::CurveTo) {
            element.points[1] = m;
            shape->setElementDescriptor(element, at);
        }
    }
    if (m_oldPathDesc2Valid) {
        KPLPathElementDescriptor element = shape->elementDescriptorAtIndex(at + 1);
        if (element.kind() == PathElement::CurveTo) {
            element.points[0] = p;
            shape->setElementDescriptor(element, at + 1);
        }
    }
    // The rectangle of the previous tangent is kept so that the redraw below covers both the old
    // line and the new one.
    m_oldTangentRect = m_tangentValuesValid ? rectSpanning(m_startTangent, m_endTangent) : Rect();
    // The tangent is stored in document coordinates, unlike the control points, because drawRect()
    // and the redraw request use those.
    m_startTangent = toDoc.transformPoint(p);
    m_endTangent = toDoc.transformPoint(m);
    m_tangentValuesValid = true;
    // The margin of 2 makes room for the stroke, which reaches beyond the line's end points.
    setNeedsDisplayInDocRect(
        outsetBy(m_oldTangentRect.united(rectSpanning(m_startTangent, m_endTangent)), 2));
}

void DDVVectorPathEditTool::finishConvertDrag()
{
    const auto shape = convertShape();
    const auto document = m_convertView ? documentOfView(*m_convertView) : nullptr;
    if (shape && document && (m_oldPathDesc1Valid || m_oldPathDesc2Valid)) {
        const auto undo = document->undoManager();
        if (undo)
            undo->beginUndoGrouping();
        // Back to the state before the drag, then the dragged segments again
        // as undoable changes: undo restores the segments as they were.
        const int at = int(m_indexOfDraggingPoint);
        const std::pair<bool, int> saved[] = {{m_oldPathDesc1Valid, at},
                                              {m_oldPathDesc2Valid, at + 1}};
        for (const auto &[valid, element] : saved) {
            // An element that was not saved, or whose index no longer exists in the shape, is
            // skipped.
            if (!valid || element >= shape->elementCount())
                continue;
            const KPLPathElementDescriptor dragged = shape->elementDescriptorAtIndex(element);
            const KPLPathElementDescriptor &old = element == at ? m_oldPathDesc1 : m_oldPathDesc2;
            // An unchanged element needs no undo step, for example the starting element of a
            // subpath, which the drag does not alter.
            if (dragged == old)
                continue;
            // The original goes back in directly so that the undoable removal that follows takes
            // out the original element and not the dragged one.
            replaceElement(*shape, old, element);
            if (KPLVectorPathUndoables::removePathElementAtIndex(*document, shape, element))
                KPLVectorPathUndoables::insertPathElementDesc(*document, shape, dragged, element);
        }
        if (undo) {
            undo->setActionName(toolString(QStringLiteral("DDVToolVectorPathPointConverted")));
            undo->endUndoGrouping();
        }
    }
    // Done even if the shape or document is gone, so that a later abort does not write these
    // elements into a path.
    m_oldPathDesc1Valid = m_oldPathDesc2Valid = false;
    endTangent();
}

// Takes a convert drag back without touching the undo history, as the live changes were not
// recorded there either. Calling it with nothing saved is harmless, and clearing the marks makes a
// second call do nothing.
void DDVVectorPathEditTool::restoreSavedElements()
{
    const auto shape = convertShape();
    if (shape) {
        const int at = int(m_indexOfDraggingPoint);
        if (m_oldPathDesc1Valid && at < shape->elementCount())
            replaceElement(*shape, m_oldPathDesc1, at);
        if (m_oldPathDesc2Valid && at + 1 < shape->elementCount())
            replaceElement(*shape, m_oldPathDesc2, at + 1);
    }
    m_oldPathDesc1Valid = m_oldPathDesc2Valid = false;
}

void DDVVectorPathEditTool::endTangent()
{
    if (!m_tangentValuesValid)
        return;
    // Cleared before the redraw is requested, so the coming repaint leaves the tangent out and
    // thereby erases it.
    m_tangentValuesValid = false;
    // Covers the last two positions of the line, in case the earlier one has not been repainted
    // yet.
    m_oldTangentRect = m_oldTangentRect.united(rectSpanning(m_startTangent, m_endTangent));
    setNeedsDisplayInDocRect(outsetBy(m_oldTangentRect, 2));
}

void DDVVectorPathEditTool::drawRect(const Rect &rect)
{
    // The select tool draws only while a drag is lent to it; the tangent check after it is
    // independent of that.
    if (m_dragLentToSelectTool)
        DDVSelectTool::drawRect(rect);
    auto *context = GraphicsContext::current();
    if (!m_tangentValuesValid || !context)
        return;
    // Saving and restoring the state keeps the blue stroke colour from reaching whatever is drawn
    // next.
    context->saveGState();
    context->setStrokeColor(Color::calibratedRGB(0, 0, 1.0, 0.8));
    BezierPath tangent;
    tangent.moveTo(m_startTangent);
    tangent.lineTo(m_endTangent);
    VRNAppKit::strokeAsHelpPathWithLineWidth(tangent, 0.5, true);
    context->restoreGState();
}
