/*
 * Turns each mouse drag into a straight line frame while an overlay follows the mouse with the
 * measured values. A drag passes through preparation, which clears the selection, then the
 * repeated dragging step, then the check of the target layer, and at last finalization, which
 * builds the path and adds the frame. The generic creation mode does the rubber band and the
 * bookkeeping, so most steps here wrap its version. Becoming and resigning first responder switch
 * the handles off and on as a pair.
 */
#include "DDVSingleLineCreationTool.h"

#include "DDVSingleLineCreationOverlayViewController.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVCreationToolSupport/DDVCreationToolSupport.h"
#include "EditModes/DDVLineCreationTool/DDVLineCreationTool.h"
#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

#include "Interface/View.h"

#include <cmath>
#include <numbers>

using platform::Point;
using platform::Rect;

const QString DDVSingleLineCreationToolIdentifier =
    QStringLiteral("DDVSingleLineCreationToolIdentifier");

PLATFORM_DEFINE_CLASS(DDVSingleLineCreationTool, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Tested on the layer view that would receive the line; a layer view with this bit set refuses it.
constexpr quint64 kLineLayerViewProtected = 0x80;

} // namespace

DDVSingleLineCreationTool::DDVSingleLineCreationTool() = default;

void DDVSingleLineCreationTool::init()
{
    VRNCreationEditMode::init();
    m_creationOverlayViewController =
        platform::create<DDVSingleLineCreationOverlayViewController>();
    setShapeType(VRNCreationShapeLine);
    setOwnerClass(&staticClass());
    setDisplayOrderInGroup(10);
    setDisplayGroupNumber(1);
    setIdentifier(DDVLineCreationToolGroupIdentifier);
    setSubIdentifier(DDVSingleLineCreationToolIdentifier);
    setTitle(ddvLocalizedString(QStringLiteral("DDVSingleLineCreationTitle"),
                                QStringLiteral("Tool"), QString()));
    setToolTip(
        ddvLocalizedString(QStringLiteral("DDVSingleLineCreationToolTip"), QStringLiteral("Tool")));
    setKeyEquivalent(QStringLiteral("L"));
    setKeyEquivalentModifierMask(0);
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("ToolLineFrameCreate.pdf")));
    setDefaultCursor(VRNAppKit::createLineFrameCursor());
    setOneShot(false);
}

// The arc tangent gives -180 to 180 degrees, so negative results are moved up by a full turn. From
// (0, 0) to (10, -10) it yields -45, which becomes 315. Two equal points give 0.
double DDVSingleLineCreationTool::angleOfLine(const Point &start, const Point &end)
{
    const float radians = std::atan2(float(end.y - start.y), float(end.x - start.x));
    double degrees = double(radians) * 180.0 / std::numbers::pi;
    if (degrees >= 360)
        degrees -= 360;
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

bool DDVSingleLineCreationTool::prepareForCreationDragging(const platform::Event &event,
                                                           platform::Error *error)
{
    // Set again before the generic preparation, so each drag starts as a line whatever the shape
    // type was before.
    setShapeType(VRNCreationShapeLine);
    if (!VRNCreationEditMode::prepareForCreationDragging(event, error))
        return false;
    // Comes after the generic preparation, so a drag refused there leaves the selection alone. The
    // result of the deselection decides whether the drag may start.
    return ddvcreation::deselectAllBeforeStart(*this);
}

void DDVSingleLineCreationTool::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    const auto view = hostingView();
    const auto docView = hostedDocView();
    // Without an enclosing scroll view there is nowhere to show the overlay; the drag itself still
    // goes on below.
    auto *scrollView = view ? dynamic_cast<VRNScrollView *>(view->enclosingScrollView()) : nullptr;
    if (scrollView && docView) {
        const Point at = docView->transformPoint(descriptor->mouseDraggedPoint);
        const Rect dragged = docView->transformRect(descriptor->mouseDraggedRect);
        // The length is the diagonal of the transformed drag rectangle: 30 wide and 40 high gives
        // 50. The angle, in contrast, is taken from the descriptor's untransformed points.
        m_creationOverlayViewController->setLengthValue(
            std::sqrt(dragged.width() * dragged.width() + dragged.height() * dragged.height()));
        m_creationOverlayViewController->setAngleValue(
            angleOfLine(descriptor->mouseStartPoint, descriptor->mouseDraggedPoint));
        // An empty rectangle at the transformed mouse point serves as the anchor. The position
        // passed here differs from the top left hint the controller sets in its init.
        scrollView->showOverlay(m_creationOverlayViewController, Rect(at, platform::Size()),
                                VRNOverlayPositionBottomRight);
    }
    VRNCreationEditMode::handleCreationDragging(descriptor);
}

bool DDVSingleLineCreationTool::shouldFinalizeCreationDragging()
{
    const auto descriptor = posDescriptor();
    const auto layerView =
        descriptor ? descriptor->selectedPageContainerLayerViewWithRelPos() : nullptr;
    // A line with no page layer under it is refused in the same way as one over a layer with the
    // flag, before the generic check is asked.
    if (!layerView || layerView->checkViewFlag(kLineLayerViewProtected))
        return false;
    return VRNCreationEditMode::shouldFinalizeCreationDragging();
}

void DDVSingleLineCreationTool::finalizeCreationDragging(VRNDraggingDescriptor *descriptor)
{
    const auto docView = hostedDocView();
    if (!docView || !descriptor)
        return;
    // The path runs between the raw start and end points of the drag, not along the drag
    // rectangle, which would lose the direction.
    platform::BezierPath line;
    line.moveTo(descriptor->mouseStartPoint);
    line.lineTo(descriptor->mouseDraggedPoint);
    platform::Error error;
    const auto frame = ddvcreation::addGraphicsFrameForPath(
        *docView, line,
        ddvLocalizedString(QStringLiteral("DDVSingleLineCreationUndo"),
                           QStringLiteral("UndoAction"), QStringLiteral("New Line")),
        false, &error);
    // The generic finalization runs only once the frame exists; both ways of failing below return
    // without it.
    if (frame) {
        VRNCreationEditMode::finalizeCreationDragging(descriptor);
        return;
    }
    if (!error.isNull()) {
        presentErrorOnHost(error);
        return;
    }
    // Neither a frame nor an error came back: there is nothing to report, so only the rubber band
    // is displayed again.
    redisplayRubberBand(*descriptor, 1);
}

void DDVSingleLineCreationTool::cleanUp()
{
    const auto view = hostingView();
    auto *scrollView = view ? dynamic_cast<VRNScrollView *>(view->enclosingScrollView()) : nullptr;
    // The test for a shown overlay lets this run when no drag ever opened one, or when it is
    // already closed.
    if (scrollView && m_creationOverlayViewController->isShown())
        scrollView->closeOverlay(m_creationOverlayViewController);
}

bool DDVSingleLineCreationTool::abort()
{
    // False while a drag is valid, true otherwise.
    return !draggingDescriptor()->valid;
}

bool DDVSingleLineCreationTool::becomeFirstResponder()
{
    const bool became = VRNCreationEditMode::becomeFirstResponder();
    // The handles change only if the generic mode accepted the switch, so a refusal leaves them as
    // they were. The same holds in reverse when resigning.
    if (became)
        ddvcreation::setGrabpointsEditable(*this, false);
    return became;
}

bool DDVSingleLineCreationTool::resignFirstResponder()
{
    const bool resigned = VRNCreationEditMode::resignFirstResponder();
    if (resigned)
        ddvcreation::setGrabpointsEditable(*this, true);
    // Only a running drag is aborted: with none, the generic abort would pop
    // whatever mode is active by now.
    if (draggingDescriptor()->valid)
        abortCurrentAction();
    return resigned;
}

void DDVSingleLineCreationTool::inspectDocumentView(const std::shared_ptr<platform::View> &view)
{
    VRNCreationEditMode::inspectDocumentView(view);
    ddvcreation::followDocumentView(*this, view);
}
