/*
 * Builds one path out of clicks and drags and turns it into a graphics frame. Three paths run side
 * by side: m_creationPath is the result with its fitted curves, m_tempPath is the preview with the
 * raw drag points, and m_tempDrawPath is that preview plus the band to the pointer. Clicks and
 * drags extend the first two together, while mouse moves rebuild the third. A path ends in
 * createFrame() or abortCreationDragging(), and both clear it through releasePaths(), so a path
 * that could not be added stays for further gestures.
 */
#include "DDVPolylineCreationTool.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVCreationToolSupport/DDVCreationToolSupport.h"
#include "EditModes/DDVLineCreationTool/DDVLineCreationTool.h"
#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKitExtensions/BezierApproximation.h"
#include "AppKitExtensions/BezierPathConstruction.h"
#include "AppKitExtensions/BezierPathDrawing.h"
#include "AppKitExtensions/BezierPathShapes.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Event.h"
#include "Interface/View.h"

#include <cmath>
#include <vector>

using platform::Point;
using platform::Rect;

const QString DDVPolylineFrameCreationToolIdentifier =
    QStringLiteral("DDVPolylineFrameCreationToolIdentifier");

PLATFORM_DEFINE_CLASS(DDVPolylineCreationTool, [](platform::Class &c) { c.setVersion(1); })

namespace {

constexpr quint64 kPolylineShiftFlag = 0x20000;
// How near (in screen points) a click must come to the first point to
// close the path.
constexpr double kCloseDistance = 5;

// Grows the rectangle by the outset on all four sides: (10, 10, 20, 20) with outset 2 becomes (8,
// 8, 24, 24). A stroke reaches past the bounds of its path, so without the margin its edges could
// stay on screen.
Rect polylineOutset(const Rect &rect, double outset)
{
    return Rect(rect.minX() - outset, rect.minY() - outset, rect.width() + 2 * outset,
                rect.height() + 2 * outset);
}

} // namespace

void DDVPolylineCreationTool::init()
{
    // The base setup runs first so that the values below win. The identifier is that of the whole
    // line group; the sub-identifier tells this tool from the others in it.
    VRNGenericEditMode::init();
    changeEditModeFlag(VRNEditModeFlag::StandsForParent, false);
    setOwnerClass(&staticClass());
    setIdentifier(DDVLineCreationToolGroupIdentifier);
    setSubIdentifier(DDVPolylineFrameCreationToolIdentifier);
    setTitle(ddvLocalizedString(QStringLiteral("DDVPolylineFrameCreationTitle"),
                                QStringLiteral("Tool"), QString()));
    setToolTip(ddvLocalizedString(QStringLiteral("DDVPolylineFrameCreationToolTip"),
                                  QStringLiteral("Tool")));
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("ToolCreatePolylineFrame.pdf")));
    setDefaultCursor(VRNAppKit::createPolylineFrameCursor());
}

// Shift counts only once a path exists, because m_lastPoint still holds a point of the previous
// path, or none, before that. The first point is therefore taken exactly as clicked.
Point DDVPolylineCreationTool::constrained(const Point &point, quint64 modifierFlags) const
{
    if (m_tempPath && (modifierFlags & kPolylineShiftFlag))
        return VRNAppKit::QORSnapPointToStandardAngles(m_lastPoint, point);
    return point;
}

bool DDVPolylineCreationTool::hitsFirstPoint(const Point &point) const
{
    const auto docView = hostedDocView();
    // Clicks at A, B and C place three points, so the fourth click is the first that can close the
    // path. A click followed by a drag also reaches three, as a drag counts its start and its end.
    if (!docView || !m_tempPath || m_placedPoints < 3)
        return false;
    // Both points are converted to view coordinates before measuring, so the reach stays the same
    // on screen whatever the zoom; at double size it covers 2.5 document units.
    const Point a = docView->transformPoint(point), b = docView->transformPoint(m_firstPoint);
    return std::hypot(a.x - b.x, a.y - b.y) <= kCloseDistance;
}

void DDVPolylineCreationTool::invalidate(const Rect &rect) const
{
    setNeedsDisplayInDocRect(polylineOutset(rect, 2));
}

void DDVPolylineCreationTool::releasePaths()
{
    // The bounds must be read before the paths are reset, or the old preview would not be erased.
    // m_tempDrawPath exists only while m_tempPath does, which is why the first branch may
    // dereference both.
    const Rect shown = m_tempDrawPath ? m_tempDrawPath->bounds().united(m_tempPath->bounds())
                       : m_tempPath   ? m_tempPath->bounds()
                                      : Rect();
    m_tempPath.reset();
    m_creationPath.reset();
    m_tempDrawPath.reset();
    m_pointArray.clear();
    m_placedPoints = 0;
    invalidate(shown);
}

bool DDVPolylineCreationTool::createFrame(bool close)
{
    const auto docView = hostedDocView();
    if (!docView || !m_creationPath)
        return false;
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    // Closing works on a copy: if the frame cannot be added, m_creationPath is still open and can
    // be extended.
    platform::BezierPath path = *m_creationPath;
    if (close)
        path.closePath();
    platform::Error error;
    const auto frame = ddvcreation::addGraphicsFrameForPath(
        *docView, path,
        ddvLocalizedString(QStringLiteral("DDVFreehandFrameCreationUndo"),
                           QStringLiteral("UndoAction"), QStringLiteral("New Path")),
        true, &error);
    if (!frame) {
        if (!error.isNull())
            presentErrorOnHost(error);
        return false;
    }
    releasePaths();
    return true;
}

void DDVPolylineCreationTool::handleFirstClick(const platform::Event &event)
{
    const Point point =
        constrained(mouseDescriptor()->mouseDownPoint, quint64(event.modifierFlags()));
    // Tested before the point is appended, so the closing click leaves no extra segment. With
    // Shift it is the snapped point that has to hit, not the pointer. After a failed createFrame()
    // m_tempPath still exists, so its bounds can be read.
    if (m_tempPath && hitsFirstPoint(point)) {
        // Closing ends the polyline like a double click does.
        m_actionIsRunning = false;
        if (!createFrame(true))
            invalidate(m_tempPath->bounds());
        return;
    }
    if (m_tempPath) {
        m_tempPath->lineTo(point);
        m_creationPath->lineTo(point);
    } else {
        ddvcreation::deselectAllBeforeStart(*this);
        m_tempPath = platform::BezierPath();
        m_creationPath = platform::BezierPath();
        m_tempPath->moveTo(point);
        m_creationPath->moveTo(point);
        m_firstPoint = point;
        m_placedPoints = 0;
    }
    ++m_placedPoints;
    m_lastPoint = point;
    m_actionIsRunning = true;
    invalidate(m_tempPath->bounds());
}

void DDVPolylineCreationTool::handleMouseMoved(const platform::Event &event)
{
    if (!m_tempPath)
        return;
    const Point point =
        constrained(mouseDescriptor()->currentMousePoint, quint64(event.modifierFlags()));
    const Rect before = m_tempDrawPath ? m_tempDrawPath->bounds() : m_tempPath->bounds();
    // The band starts from a fresh copy of m_tempPath on each move, so earlier pointer positions
    // do not pile up. The bounds taken before this go into the redraw as well, to erase the
    // previous band.
    m_tempDrawPath = *m_tempPath;
    m_tempDrawPath->lineTo(point);
    invalidate(ddvcreation::unionCountingEmpty(before, m_tempDrawPath->bounds()));
}

bool DDVPolylineCreationTool::prepareForCreationDragging(const platform::Event &, platform::Error *)
{
    const Point start = mouseDescriptor()->mouseDownPoint;
    if (m_tempPath) {
        m_tempPath->lineTo(start);
        m_creationPath->lineTo(start);
        // The preview starts a new subpath for the raw drag points. m_creationPath gets no such
        // moveTo, since that would split the path just where the fitted curve is to be joined on.
        m_tempPath->moveTo(start);
    } else {
        ddvcreation::deselectAllBeforeStart(*this);
        m_tempPath = platform::BezierPath();
        m_creationPath = platform::BezierPath();
        m_tempPath->moveTo(start);
        m_creationPath->moveTo(start);
        m_tempPath->moveTo(start);
        m_firstPoint = start;
        m_placedPoints = 0;
    }
    ++m_placedPoints;
    // The list begins with the start point so that the fitted curve begins where m_creationPath
    // ends.
    m_pointArray = {start};
    m_tempDrawPath.reset();
    m_actionIsRunning = true;
    return true;
}

void DDVPolylineCreationTool::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    if (!m_tempPath)
        return;
    m_pointArray.append(descriptor->mouseDraggedPoint);
    m_tempPath->lineTo(descriptor->mouseDraggedPoint);
    // The end of the drag becomes the pivot for Shift in the next click or mouse move.
    m_lastPoint = descriptor->mouseDraggedPoint;
    invalidate(ddvcreation::unionCountingEmpty(descriptor->mouseDraggedRect,
                                               descriptor->previousDraggingRect));
}

void DDVPolylineCreationTool::finishCreationDraggingWithDescriptor(
    VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::finishCreationDraggingWithDescriptor(descriptor);
    m_tempDrawPath.reset();
    // The start is already in the list, so a single drag step is enough for a curve. Its initial
    // moveTo is removed to keep m_creationPath in one piece. m_tempPath is left alone, so the
    // preview goes on showing the raw points instead of the curve.
    if (m_creationPath && m_pointArray.size() >= 2) {
        const std::vector<Point> points(m_pointArray.cbegin(), m_pointArray.cend());
        VRNAppKit::appendBezierPathRemovingInitialMoveToPoint(
            *m_creationPath, VRNAppKit::bezierPathApproximationFromPointArray(points, 80.0, 4.0));
        ++m_placedPoints;
    }
    m_pointArray.clear();
    if (m_tempPath)
        invalidate(m_tempPath->bounds());
}

void DDVPolylineCreationTool::handleMultiClick(const platform::Event &event)
{
    if (event.clickCount() != 2)
        return;
    // After one click the path holds just its moveTo, one element; a second point makes it two and
    // gives a segment to add.
    if (m_tempPath && m_tempPath->elementCount() > 1)
        createFrame(false);
    else if (m_tempPath)
        releasePaths(); // a lone point makes no path
    m_actionIsRunning = false;
    if (const auto view = hostingView())
        view->setNeedsDisplay(true);
}

bool DDVPolylineCreationTool::abortCurrentAction()
{
    // A running drag is ended by the base class. Otherwise the path made by earlier gestures is
    // dropped directly, as there may be one even though no drag is valid.
    if (draggingDescriptor()->valid)
        return VRNGenericEditMode::abortCurrentAction();
    abortCreationDragging(draggingDescriptor());
    return true;
}

void DDVPolylineCreationTool::abortCreationDragging(VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::abortCreationDragging(descriptor);
    if (m_tempPath)
        releasePaths();
    if (const auto view = hostingView())
        view->setNeedsDisplay(true);
}

bool DDVPolylineCreationTool::abort()
{
    // Refuses while a drag or a path is in progress and clears the flag, so that the next call,
    // with no drag valid, lets the tool go.
    if (draggingDescriptor()->valid || m_actionIsRunning) {
        m_actionIsRunning = false;
        return false;
    }
    return true;
}

void DDVPolylineCreationTool::drawRect(const Rect &)
{
    auto *context = platform::GraphicsContext::current();
    // During a drag the band is ignored, as the raw points are added to m_tempPath only.
    const std::optional<platform::BezierPath> &shown =
        draggingDescriptor()->valid || !m_tempDrawPath ? m_tempPath : m_tempDrawPath;
    if (!shown || !context)
        return;
    context->saveGState();
    context->setStrokeColor(platform::Color::black());
    VRNAppKit::strokeAsHelpPath(*shown);
    context->restoreGState();
}

bool DDVPolylineCreationTool::becomeFirstResponder()
{
    m_actionIsRunning = false;
    if (const auto view = currentDocumentView()) {
        // The tool itself is the owner of the area, which asks for the mouse moves that feed the
        // rubber band. The view is remembered weakly, so that the area can later be removed from
        // the same view even if another one is current by then.
        m_mouseMovedTrackingArea = platform::create<platform::TrackingArea>(
            Rect(),
            platform::TrackingMouseMoved | platform::TrackingActiveInKeyWindow |
                platform::TrackingInVisibleRect,
            std::static_pointer_cast<platform::Responder>(self()));
        view->addTrackingArea(m_mouseMovedTrackingArea);
        m_trackedView = view;
    }
    const bool became = VRNGenericEditMode::becomeFirstResponder();
    if (became)
        ddvcreation::setGrabpointsEditable(*this, false);
    return became;
}

bool DDVPolylineCreationTool::resignFirstResponder()
{
    if (const auto view = m_trackedView.lock(); view && m_mouseMovedTrackingArea)
        view->removeTrackingArea(m_mouseMovedTrackingArea);
    m_mouseMovedTrackingArea.reset();
    m_trackedView.reset();
    // Drops an unfinished path before the base class resigns, so none is left over when the tool
    // is next activated.
    abortCurrentAction();
    const bool resigned = VRNGenericEditMode::resignFirstResponder();
    if (resigned)
        ddvcreation::setGrabpointsEditable(*this, true);
    return resigned;
}

void DDVPolylineCreationTool::inspectDocumentView(const std::shared_ptr<platform::View> &view)
{
    VRNGenericEditMode::inspectDocumentView(view);
    ddvcreation::followDocumentView(*this, view);
}
