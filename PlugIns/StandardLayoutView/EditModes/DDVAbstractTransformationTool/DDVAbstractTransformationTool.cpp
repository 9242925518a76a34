/*
 * Transforms the selected objects around an anchor point that the user can click or drag into
 * place. A drag starts in prepareDragging, which either picks up the anchor or prepares a
 * grabpoint operation on the selected handles. Each mouse move then reaches
 * handleCreationDragging, which moves the anchor or hands the mouse position relative to the
 * anchor to the subclass's transformStep; finishing or aborting ends whichever drag is running.
 * Anchors are stored per sheet in sheet coordinates and converted to document coordinates for
 * drawing and hit testing.
 */
#include "DDVAbstractTransformationTool.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "VRNAppKit.h"

#include "AppKitExtensions/BezierPathDrawing.h"
#include "Documents/Document.h"
#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"

#include <cmath>
#include <map>

using namespace platform;

PLATFORM_DEFINE_CLASS(DDVAbstractTransformationTool, [](Class &c) { c.setVersion(1); })

namespace {

// The handles a transformation moves: those that move with their object.
constexpr quint64 TransformOperationMask = 12;
// The centre of the selected handles.
constexpr unsigned CentreReferencePoint = 8;
// The anchor ring's radius on the screen, in pixels.
constexpr double AnchorScreenRadius = 6.5;

// The weak pointer keeps the table from prolonging a sheet's life and shows whether the entry
// still belongs to a living sheet. The point is in the sheet's coordinates.
struct SheetAnchor
{
    std::weak_ptr<KPLSheetView> sheet;
    Point anchor;
};

// The anchors of the sheets, by sheet; an entry whose sheet is gone no
// longer counts (a new sheet at the same address starts without one).
std::map<const KPLSheetView *, SheetAnchor> &transformationAnchors()
{
    // One table for all tools built on this class, so the anchor of a sheet stays where it was
    // when the user changes from one such tool to another.
    static std::map<const KPLSheetView *, SheetAnchor> anchors;
    return anchors;
}

// The result points into the shared table and holds only until that entry is erased, so use it at
// once and do not keep it.
const SheetAnchor *anchorOfSheet(const std::shared_ptr<KPLSheetView> &sheet)
{
    if (!sheet)
        return nullptr;
    auto &anchors = transformationAnchors();
    const auto found = anchors.find(sheet.get());
    if (found == anchors.end())
        return nullptr;
    // An address can be reused by a new sheet. The old entry's weak pointer then locks to null,
    // which differs from the sheet asked for, and the entry is removed.
    if (found->second.sheet.lock() != sheet) {
        anchors.erase(found);
        return nullptr;
    }
    return &found->second;
}

} // namespace

std::shared_ptr<KPLSheetView> DDVAbstractTransformationTool::currentSheet() const
{
    const auto docView = hostedDocView();
    return docView ? docView->currentSheet() : nullptr;
}

bool DDVAbstractTransformationTool::isAnchorPointAvailable() const
{
    return anchorOfSheet(currentSheet()) != nullptr;
}

// Without an anchor this gives a default Point, which looks like a real position; ask
// isAnchorPointAvailable first, as anchorInDocument does.
Point DDVAbstractTransformationTool::anchorPoint() const
{
    const SheetAnchor *entry = anchorOfSheet(currentSheet());
    return entry ? entry->anchor : Point();
}

void DDVAbstractTransformationTool::setAnchorPoint(const Point &point)
{
    const auto sheet = currentSheet();
    if (!sheet)
        return;
    // The old rectangle must be taken before the new point is stored, since redrawAnchor needs
    // both places: one to clear the ring and one to draw it.
    const auto before = anchorRect();
    auto &anchors = transformationAnchors();
    // Drop entries of sheets that are gone.
    for (auto it = anchors.begin(); it != anchors.end();)
        it = it->second.sheet.expired() ? anchors.erase(it) : std::next(it);
    anchors[sheet.get()] = SheetAnchor{sheet, point};
    redrawAnchor(before);
}

std::optional<Point> DDVAbstractTransformationTool::anchorInDocument() const
{
    const auto docView = hostedDocView();
    const auto sheet = docView ? docView->currentSheet() : nullptr;
    if (!sheet || !isAnchorPointAvailable())
        return std::nullopt;
    return sheet->convertPointToView(anchorPoint(), docView.get());
}

void DDVAbstractTransformationTool::setAnchorInDocument(const Point &point)
{
    const auto docView = hostedDocView();
    const auto sheet = docView ? docView->currentSheet() : nullptr;
    if (sheet)
        setAnchorPoint(sheet->convertPointFromView(point, docView.get()));
}

// The name completes the two string keys and the image name: "Rotate" would give
// DDVToolRotateTitle, DDVToolRotateToolTip and ToolRotate.pdf. A missing title or tooltip is left
// empty.
void DDVAbstractTransformationTool::describeTool(const QString &identifier, quint64 order,
                                                 const QString &name, const QString &keyEquivalent,
                                                 const std::shared_ptr<platform::Cursor> &cursor)
{
    setIdentifier(identifier);
    setSubIdentifier(QString());
    setOwnerClass(&objectClass());
    setDisplayGroupNumber(0);
    setDisplayOrderInGroup(order);
    const QString table = QStringLiteral("Tool");
    setTitle(ddvLocalizedString(QStringLiteral("DDVTool%1Title").arg(name), table, QString()));
    setToolTip(ddvLocalizedString(QStringLiteral("DDVTool%1ToolTip").arg(name), table, QString()));
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("Tool%1.pdf").arg(name)));
    setKeyEquivalent(keyEquivalent);
    setKeyEquivalentModifierMask(0);
    setDefaultCursor(cursor);
}

// Puts the anchor at the centre of the selected handles, but only on a sheet that has none yet, so
// a place the user chose is kept.
void DDVAbstractTransformationTool::ensureAnchor()
{
    const auto docView = hostedDocView();
    if (!docView || !docView->currentSheet() || isAnchorPointAvailable())
        return;
    const auto selection = docView->selectionDescriptor();
    if (!selection)
        return;
    // The descriptor is updated before the centre is read from it, so the centre fits the present
    // selection.
    selection->update();
    setAnchorInDocument(
        selection->centerPointOfSelectedGrabs(CentreReferencePoint, TransformOperationMask, true));
}

// The anchor is ensured first so that the redraw has a rectangle to cover. No earlier ring is on
// show, hence no old rectangle.
bool DDVAbstractTransformationTool::becomeFirstResponder()
{
    ensureAnchor();
    redrawAnchor(std::nullopt);
    return true;
}

bool DDVAbstractTransformationTool::resignFirstResponder()
{
    // The ring goes with the tool.
    const auto shown = anchorRect();
    m_draggingAnchor = false;
    if (shown)
        setNeedsDisplayInDocRect(*shown);
    return true;
}

// A square around the anchor in document coordinates, used for redrawing and hit testing. Its size
// on the screen stays the same at every zoom.
std::optional<Rect> DDVAbstractTransformationTool::anchorRect() const
{
    const auto docView = hostedDocView();
    const auto anchor = anchorInDocument();
    if (!docView || !anchor)
        return std::nullopt;
    // Screen pixels per document point.
    const Point unit =
        docView->transformPoint(*anchor + Point(1, 0)) - docView->transformPoint(*anchor);
    // The length of one document unit after the transform; hypot keeps it right when the view is
    // rotated.
    const double scale = std::hypot(unit.x, unit.y);
    // The 3 adds a margin in pixels around the ring. At a scale of 2 the half width is 9.5 / 2 =
    // 4.75 document units. A scale of 0 is replaced by 1 to avoid dividing by zero.
    const double r = (AnchorScreenRadius + 3) / (scale > 0 ? scale : 1);
    return Rect(anchor->x - r, anchor->y - r, 2 * r, 2 * r);
}

void DDVAbstractTransformationTool::redrawAnchor(const std::optional<Rect> &before)
{
    if (before)
        setNeedsDisplayInDocRect(*before);
    if (const auto now = anchorRect())
        setNeedsDisplayInDocRect(*now);
}

// Tests the circle inside the anchor's square, not the square itself, so its corners do not count.
// The margin is included: a press up to 9.5 pixels from the centre still takes the anchor.
bool DDVAbstractTransformationTool::pointHitsAnchor(const Point &point) const
{
    const auto rect = anchorRect();
    if (!rect)
        return false;
    const double radius = rect->width() / 2;
    return std::hypot(point.x - rect->midX(), point.y - rect->midY()) <= radius;
}

void DDVAbstractTransformationTool::drawRect(const Rect &rect)
{
    VRNGenericEditMode::drawRect(rect);
    auto *context = GraphicsContext::current();
    const auto shown = anchorRect();
    if (!context || !shown || !isActiveEditMode())
        return;
    // Takes the margin off again to get the ring's own radius: at a scale of 2, 4.75 * 6.5 / 9.5 =
    // 3.25 units, which is 6.5 pixels.
    const double r = shown->width() / 2 * AnchorScreenRadius / (AnchorScreenRadius + 3);
    const Point c(shown->midX(), shown->midY());
    context->saveGState();
    BezierPath ring = BezierPath::withOvalInRect(Rect(c.x - r, c.y - r, 2 * r, 2 * r));
    context->fillPathInColor(ring, Color::calibratedGray(1.0, 0.8));
    context->setStrokeColor(Color::calibratedRGB(0.1, 0.35, 0.9, 1.0));
    VRNAppKit::strokeAsHelpPathWithLineWidth(ring, 0, false);
    BezierPath cross;
    cross.moveTo(Point(c.x - 1.6 * r, c.y));
    cross.lineTo(Point(c.x + 1.6 * r, c.y));
    cross.moveTo(Point(c.x, c.y - 1.6 * r));
    cross.lineTo(Point(c.x, c.y + 1.6 * r));
    VRNAppKit::strokeAsHelpPathWithLineWidth(cross, 0, false);
    context->restoreGState();
}

// Uses the position descriptor's point rather than the event's; without a descriptor the anchor
// stays where it is.
void DDVAbstractTransformationTool::handleFirstClick(const Event &)
{
    if (const auto position = posDescriptor())
        setAnchorInDocument(position->position());
}

void DDVAbstractTransformationTool::handleMultiClick(const Event &event)
{
    // A double click places the anchor as a click does.
    handleFirstClick(event);
}

bool DDVAbstractTransformationTool::prepareDragging(const Event &event, Error *error)
{
    m_draggingAnchor = false;
    const Point start = mouseDescriptor()->mouseDownPoint;
    // The anchor is tested before the selection, so a press on the ring moves the anchor even
    // where it lies over selected objects.
    if (const auto anchor = anchorInDocument(); anchor && pointHitsAnchor(start)) {
        m_draggingAnchor = true;
        // Keeps the anchor from jumping to the mouse. With the anchor at (100, 50) and a press at
        // (103, 52) the offset is (-3, -2); dragging to (110, 60) puts the anchor at (107, 58).
        m_anchorGrabOffset = *anchor - start;
        return true;
    }
    return prepareForCreationDragging(event, error);
}

// Succeeds only with a selection, an anchor, at least one handle to move and an operation that
// accepts its preparation. Dropping the previous operation first means that a failure leaves none
// for the drag steps to use.
bool DDVAbstractTransformationTool::prepareForCreationDragging(const Event &, Error *error)
{
    m_operation.reset();
    const auto docView = hostedDocView();
    const auto selection = docView ? docView->selectionDescriptor() : nullptr;
    if (!selection)
        return false;
    ensureAnchor();
    const auto anchor = anchorInDocument();
    if (!anchor)
        return false;
    selection->update();
    const auto grabpoints =
        selection->selectedGrabpointsForOperationMask(TransformOperationMask, true);
    if (grabpoints.isEmpty())
        return false;
    // The current document view acts as the operation's delegate if it implements that interface;
    // otherwise the delegate is null.
    auto delegate = std::dynamic_pointer_cast<VRNGrabpointOperationDelegate>(currentDocumentView());
    auto operation = VRNGrabpointOperation::operationWithType(
        TransformOperationMask, nullptr, grabpoints, selection.get(), delegate, true);
    if (!operation || !operation->prepareForGrabpointOperationWithModifierFlags(0, error))
        return false;
    // Stored only once prepared, because the drag, finish and abort methods take a set m_operation
    // as one that is ready.
    m_operation = operation;
    const Point start =
        posDescriptor() ? posDescriptor()->position() : mouseDescriptor()->mouseDownPoint;
    // The vector from the anchor to the start of the drag. It is set before beginTransform, so a
    // subclass can already read it there.
    m_startOffset = start - *anchor;
    beginTransform();
    return true;
}

void DDVAbstractTransformationTool::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    if (!descriptor)
        return;
    // Moving the anchor transforms nothing, so this path returns without telling the host of a
    // changed transform.
    if (m_draggingAnchor) {
        setAnchorInDocument(descriptor->mouseDraggedPoint + m_anchorGrabOffset);
        return;
    }
    const auto anchor = anchorInDocument();
    // The vector is measured from the anchor, as m_startOffset is, so a subclass can compare the
    // two: from (10, 0) to (0, 10) is a quarter turn at unchanged size.
    if (m_operation && anchor)
        transformStep(*m_operation, descriptor->mouseDraggedPoint - *anchor, *anchor,
                      descriptor->modifierFlags);
    if (auto *host = hostingDocViewHost())
        host->currentTransformDidChange();
}

void DDVAbstractTransformationTool::finishCreationDraggingWithDescriptor(
    VRNDraggingDescriptor *descriptor)
{
    // The exchange ends the anchor drag even when no descriptor is given; the anchor then stays at
    // its last dragged place.
    if (std::exchange(m_draggingAnchor, false)) {
        if (descriptor)
            setAnchorInDocument(descriptor->mouseDraggedPoint + m_anchorGrabOffset);
        return;
    }
    // Taken out of the member before finishing, so a later finish or abort finds no operation and
    // cannot end it twice.
    const auto operation = std::exchange(m_operation, nullptr);
    if (!operation)
        return;
    operation->finishOperation();
    const auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(currentDocumentView().get());
    const auto document = editor ? editor->document() : nullptr;
    // The undo name comes from the subclass's key and is set once the operation has finished.
    // Without a document or an undo manager this step is skipped.
    if (const auto undo = document ? document->undoManager() : nullptr)
        undo->setActionName(ddvLocalizedString(undoActionKey(), QStringLiteral("Tool"), QString()));
    if (auto *host = hostingDocViewHost())
        host->currentTransformDidChange();
}

// An aborted anchor drag leaves the anchor where it was last dragged; only a running operation is
// told to abort.
void DDVAbstractTransformationTool::abortCreationDragging(VRNDraggingDescriptor *)
{
    m_draggingAnchor = false;
    if (const auto operation = std::exchange(m_operation, nullptr))
        operation->abortOperation();
}

bool DDVAbstractTransformationTool::shouldDragGrabpoint(
    const std::shared_ptr<VRNGrabpointRepresentation> &)
{
    // Handles are not dragged one by one: every drag transforms the whole
    // selection or moves the anchor.
    return false;
}

// Both ways of ending a handle drag lead to the creation drag's methods, so the anchor flag and
// the operation are cleared in one place.
void DDVAbstractTransformationTool::abortGrabpointDragging(VRNDraggingDescriptor *descriptor)
{
    abortCreationDragging(descriptor);
}

void DDVAbstractTransformationTool::finishGrabpointDraggingWithDescriptor(
    VRNDraggingDescriptor *descriptor)
{
    finishCreationDraggingWithDescriptor(descriptor);
}

QList<std::shared_ptr<VRNGrabpointRepresentation>>
DDVAbstractTransformationTool::validateGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &)
{
    // No handle is passed on, whatever the input, in keeping with shouldDragGrabpoint, which
    // refuses each of them.
    return {};
}

// Changes nothing itself: the answer is false while the dragging descriptor is valid and true
// otherwise.
bool DDVAbstractTransformationTool::abort()
{
    return !draggingDescriptor()->valid;
}
