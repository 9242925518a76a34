/*
 * Records a drag as a list of points and a matching polyline, shows the polyline as feedback, and
 * at the end fits a curve that becomes a frame. The list feeds the fit and the polyline feeds
 * drawRect; both are filled from the same points and must be started, extended and cleared
 * together. Preparing a drag starts them, and finish, abort and mouseUpFinished clear them. While
 * the tool is active it keeps the document view's handles locked, also when the view changes.
 */
#include "DDVFreehandCreationTool.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVCreationToolSupport/DDVCreationToolSupport.h"
#include "EditModes/DDVLineCreationTool/DDVLineCreationTool.h"
#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKitExtensions/BezierApproximation.h"
#include "AppKitExtensions/BezierPathDrawing.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/View.h"

using platform::Point;
using platform::Rect;

const QString DDVFreehandFrameCreationToolIdentifier =
    QStringLiteral("DDVFreehandFrameCreationToolIdentifier");

PLATFORM_DEFINE_CLASS(DDVFreehandCreationTool, [](platform::Class &c) { c.setVersion(1); })

void DDVFreehandCreationTool::init()
{
    VRNGenericEditMode::init();
    changeEditModeFlag(VRNEditModeFlag::StandsForParent, false);
    setOwnerClass(&staticClass());
    // The identifier is that of the whole line group; the sub-identifier tells this tool from the
    // others in the group.
    setIdentifier(DDVLineCreationToolGroupIdentifier);
    setSubIdentifier(DDVFreehandFrameCreationToolIdentifier);
    setTitle(ddvLocalizedString(QStringLiteral("DDVFreehandFrameCreationTitle"),
                                QStringLiteral("Tool"), QString()));
    setToolTip(ddvLocalizedString(QStringLiteral("DDVFreehandFrameCreationToolTip"),
                                  QStringLiteral("Tool")));
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("ToolCreateFreehandFrame.pdf")));
    setDefaultCursor(VRNAppKit::createFreelineFrameCursor());
}

bool DDVFreehandCreationTool::prepareForCreationDragging(const platform::Event &, platform::Error *)
{
    // The result is not needed: without a document view the drag is still recorded, and the finish
    // makes nothing.
    ddvcreation::deselectAllBeforeStart(*this);
    const Point start = mouseDescriptor()->mouseDownPoint;
    // The start point counts as the first entry, so a single pointer move already gives the two
    // points that the finish asks for.
    m_pointArray = {start};
    m_draggingPath = platform::BezierPath();
    m_draggingPath->moveTo(start);
    return true;
}

void DDVFreehandCreationTool::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    // No path means that no recording is under way, and a stray move must not start one.
    if (!m_draggingPath)
        return;
    m_pointArray.append(descriptor->mouseDraggedPoint);
    m_draggingPath->lineTo(descriptor->mouseDraggedPoint);
    // The new segment may be exactly horizontal or vertical, so its rectangle may be empty and
    // still has to count. The margin of 2 on each side covers the width of the stroke: a segment
    // from x 10 to 30 at y 5 redraws x 8 to 32 and y 3 to 7.
    const Rect dirty = ddvcreation::unionCountingEmpty(descriptor->mouseDraggedRect,
                                                       descriptor->previousDraggingRect);
    setNeedsDisplayInDocRect(
        Rect(dirty.minX() - 2, dirty.minY() - 2, dirty.width() + 4, dirty.height() + 4));
}

void DDVFreehandCreationTool::finishCreationDraggingWithDescriptor(
    VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::finishCreationDraggingWithDescriptor(descriptor);
    const auto docView = hostedDocView();
    // A lone start point gives no curve. The recording is left as it is here and goes in
    // mouseUpFinished.
    if (!docView || m_pointArray.size() < 2)
        return;
    // The new frame is to be the only selected item, and it is selected when it is added below.
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    const std::vector<Point> points(m_pointArray.cbegin(), m_pointArray.cend());
    const platform::BezierPath curve =
        VRNAppKit::bezierPathApproximationFromPointArray(points, 80.0, 4.0);
    // Taken now because the path is reset before the redraw, which still needs to know where the
    // feedback was.
    const Rect feedback = m_draggingPath ? m_draggingPath->bounds() : curve.bounds();
    platform::Error error;
    const auto frame = ddvcreation::addGraphicsFrameForPath(
        *docView, curve,
        ddvLocalizedString(QStringLiteral("DDVFreehandFrameCreationUndo"),
                           QStringLiteral("UndoAction"), QStringLiteral("New Path")),
        true, &error);
    // A null frame without an error means that no editable layer lay under the curve's centre;
    // this ends quietly.
    if (!frame && !error.isNull())
        presentErrorOnHost(error);
    // The feedback goes in every case.
    m_pointArray.clear();
    m_draggingPath.reset();
    // The fitted curve need not keep within the polyline's bounds, so the redraw covers both, with
    // the same margin as during the drag.
    const Rect dirty = feedback.united(curve.bounds());
    setNeedsDisplayInDocRect(
        Rect(dirty.minX() - 2, dirty.minY() - 2, dirty.width() + 4, dirty.height() + 4));
}

void DDVFreehandCreationTool::abortCreationDragging(VRNDraggingDescriptor *descriptor)
{
    // The whole view is redrawn, so the bounds of the dropped feedback need not be kept.
    VRNGenericEditMode::abortCreationDragging(descriptor);
    m_pointArray.clear();
    m_draggingPath.reset();
    if (const auto view = hostingView())
        view->setNeedsDisplay(true);
}

// Catches the drags that finish left early, so that no old points or feedback outlive the
// mouse-up. Clearing twice does no harm.
void DDVFreehandCreationTool::mouseUpFinished()
{
    m_pointArray.clear();
    m_draggingPath.reset();
    VRNGenericEditMode::mouseUpFinished();
}

// Answers true only while no drag is valid; it doesn't touch the recording, which
// abortCreationDragging drops.
bool DDVFreehandCreationTool::abort()
{
    return !draggingDescriptor()->valid;
}

void DDVFreehandCreationTool::drawRect(const Rect &)
{
    auto *context = platform::GraphicsContext::current();
    // A valid drag alone is not enough, since the path may already have been reset.
    if (!draggingDescriptor()->valid || !m_draggingPath || !context)
        return;
    context->saveGState();
    context->setStrokeColor(platform::Color::black());
    VRNAppKit::strokeAsHelpPath(*m_draggingPath);
    context->restoreGState();
}

bool DDVFreehandCreationTool::becomeFirstResponder()
{
    // The handles are locked only if the base class accepted the change; a refused one must leave
    // them usable. resignFirstResponder mirrors this.
    const bool became = VRNGenericEditMode::becomeFirstResponder();
    if (became)
        ddvcreation::setGrabpointsEditable(*this, false);
    return became;
}

bool DDVFreehandCreationTool::resignFirstResponder()
{
    const bool resigned = VRNGenericEditMode::resignFirstResponder();
    if (resigned)
        ddvcreation::setGrabpointsEditable(*this, true);
    return resigned;
}

void DDVFreehandCreationTool::inspectDocumentView(const std::shared_ptr<platform::View> &view)
{
    // Locks the handles of a new view and gives them back to the one being left, which becoming
    // and resigning first responder alone would not do when the view changes under an active tool.
    VRNGenericEditMode::inspectDocumentView(view);
    ddvcreation::followDocumentView(*this, view);
}
