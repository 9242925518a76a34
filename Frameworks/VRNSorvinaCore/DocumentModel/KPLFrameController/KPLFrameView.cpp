/*
 * Draws a frame's help lines over its ordinary picture and snaps points to the frame's edges and
 * centre. Drawing goes through the base class first, and phase 1 then adds the lines, coloured by
 * the layer found in the current drawing context. The model object is fetched anew through the
 * controller on each call; without one there are no help lines, no snapping and no enlarged edit
 * extent. Both the wrap and inflow paths shown here are read from the frame as they stand, and
 * nothing in the view rebuilds them.
 */
#include "KPLFrameView.h"

#include "KPLFrameController.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/VRNContext/VRNContext.h"
#include "AppKitExtensions/BezierPathDrawing.h"
#include "AppKitExtensions/BezierPathShapes.h"
#include "Categories/GeometryExtensions.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"

#include <cmath>
#include <limits>

PLATFORM_DEFINE_CLASS(KPLFrameView, [](platform::Class &c) { c.setVersion(1); })

KPLFrameController *KPLFrameView::frameController() const
{
    return platform::cachedCast<KPLFrameController>(controller());
}

std::shared_ptr<KPLFrameRepresentation> KPLFrameView::frameRepresentation() const
{
    // A null controller is passed on as a null frame, so callers need to test just this one
    // result.
    const KPLFrameController *owner = frameController();
    return owner ? owner->frameRepresentation() : nullptr;
}

void KPLFrameView::setToContext(VRNContext &context)
{
    Super::setToContext(context);
    if (const KPLController *owner = controller())
        context.setObjectToStateForKey(platform::toVariant(owner->controlledObject()),
                                       QStringLiteral("FrameRepresentation"));
}

QString KPLFrameView::description() const
{
    const auto frame = frameRepresentation();
    return QStringLiteral("%1 [%2]").arg(Super::description(), frame ? frame->name() : QString());
}

platform::Rect KPLFrameView::recalcEditOversize()
{
    platform::Rect extent = Super::recalcEditOversize();
    if (!isSelected())
        return extent;
    // The wrap path can reach beyond the frame by its distances and is stroked while the frame is
    // selected, so the extent has to cover it too.
    if (const auto frame = frameRepresentation())
        if (const auto path = frame->contentFlowPath(); path && !path->isEmpty())
            extent = QORUnionRect(extent, path->bounds());
    return extent;
}

void KPLFrameView::drawRect(const platform::Rect &rect, quint64 flags, int phase)
{
    // Other phases are dropped before the base class sees them.
    if (phase != 0 && phase != 1)
        return;
    Super::drawRect(rect, flags, phase);
    if (phase == 1)
        drawFrameHelpLines(flags);
}

namespace {

// Whether the running grab point operation drags this view.
bool isDraggedByCurrentOperation(const KPXAbstractView *view)
{
    const auto operation = VRNGrabpointOperation::currentOperation();
    if (!operation)
        return false;
    // The operation lists its users as objects, so the view is matched by identity.
    for (const platform::ObjectPtr &user : operation->affectedUsers())
        if (user.get() == view)
            return true;
    return false;
}

// The colour of the layer the frame stands on, from the drawing context.
platform::Color frameHelpLineColor()
{
    if (const auto context = VRNContext::currentContext()) {
        const auto representation =
            platform::objectFromVariant<KPLPageContainerLayerRepresentation>(
                context->stateForKey(QStringLiteral("PageContainerLayerRepresentation")));
        if (const auto layer = representation ? representation->layer() : nullptr)
            return layer->color();
    }
    // Two-thirds grey stands in when there is no context, no layer representation in it, or no
    // layer behind that.
    return platform::Color::deviceGray(2.0 / 3.0);
}

void setHelpLineColor(platform::GraphicsContext &gc, const platform::Color &color)
{
    gc.setStrokeColor(color);
    gc.setFillColor(color);
}

} // namespace

void KPLFrameView::drawFrameHelpLines(quint64 flags)
{
    // Tested before the show flag and the drag, so output wins over both.
    if (flags & KPXDrawingForOutput)
        return;
    if (!(flags & KPXDrawingShowsFrameHelpLines) && !isDraggedByCurrentOperation(this))
        return;
    const auto frame = frameRepresentation();
    const auto outline = frame ? frame->shape() : nullptr;
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!outline || !outline->isValid() || !gc)
        return;
    const platform::Color color = frameHelpLineColor();
    setHelpLineColor(*gc, color);
    const platform::BezierPath &path = outline->transformedBezierPath();
    VRNAppKit::strokeAsHelpPath(path);

    // An empty frame shows a cross, inside its outline.
    std::shared_ptr<KPLContent> content;
    KPLContentTypeHandler *handler = nullptr;
    frame->getContentInfo(&content, &handler, nullptr, nullptr);
    if (content && handler && handler->isContentEmpty(content.get())) {
        // The cross spans the bounding rectangle, so on an ellipse its ends would stick out.
        // Clipping with the path's own winding rule also keeps holes free. The saved state has to
        // be restored before the wrap path is drawn, since that path usually lies outside this
        // clip.
        gc->saveGState();
        gc->beginPath();
        gc->addPath(path);
        gc->clip(path.windingRule());
        VRNAppKit::strokeAsHelpPath(VRNAppKit::bezierPathWith45CrossInRect(path.bounds()));
        gc->restoreGState();
    }

    if (isSelected()) {
        const auto drawFaint = [&](const std::shared_ptr<KPLVectorPath> &derived) {
            if (!derived || derived->isEmpty())
                return;
            setHelpLineColor(*gc, color.withAlpha(0.5));
            VRNAppKit::strokeAsHelpPath(derived->bezierPath());
            // Back to full strength, because the curve handles further down are stroked in the
            // current colour.
            setHelpLineColor(*gc, color);
        };
        // Switching the wrap off leaves the last path linked, as the rebuild skips that mode; the
        // mode test keeps such a leftover from being drawn.
        if (frame->contentFlowMode() != KPLContentFlowNone)
            drawFaint(frame->contentFlowPath());
        drawFaint(frame->contentInflowPath());
    }

    // The handles of the outline's curves while its points are edited.
    if ((editStateOptions() & 2) && !outline->isManagedByCreator()) {
        platform::BezierPath handles;
        platform::Point current;
        for (int i = 0; i < path.elementCount(); ++i) {
            platform::Point points[3];
            switch (path.elementAt(i, points)) {
            case platform::PathElement::MoveTo:
            case platform::PathElement::LineTo:
                current = points[0];
                break;
            case platform::PathElement::CurveTo:
                // A curve from current with controls points[0] and points[1] and end points[2]
                // yields two separate strokes: start to first control, end to second control. The
                // end then becomes the start of the next element.
                handles.moveTo(current);
                handles.lineTo(points[0]);
                handles.moveTo(points[2]);
                handles.lineTo(points[1]);
                current = points[2];
                break;
            case platform::PathElement::ClosePath:
                break;
            }
        }
        if (!handles.isEmpty())
            VRNAppKit::strokeAsHelpPath(handles);
    }
}

// ---- Snapping

bool KPLFrameView::shouldSnap(const VRNSnapTo *, quint64 snappingFlags) const
{
    // One shared bit is enough: 64 alone passes against the supported 192.
    return (snappingFlags & supportedSnappingFlags()) != 0;
}

unsigned KPLFrameView::findSmartSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                          const platform::Rect *, unsigned snapType, double padding)
{
    const auto frame = frameRepresentation();
    if (!frame)
        return 0;
    const platform::Rect bounds = frame->pathBounds();
    // X and Y are tracked apart, so the result may take x from one edge and y from another. The
    // huge start values let the first candidate win.
    double bestX = std::numeric_limits<double>::max();
    double bestY = std::numeric_limits<double>::max();
    platform::Point best = point;
    unsigned snapped = 0;
    // Edge guides: the earlier edge keeps a tie.
    if (performer.shouldShowSmartGuides()) {
        for (const int edge : {0, 2, 1, 3}) {
            // Each edge starts from the original point; otherwise an earlier snap would distort
            // the distances measured for later edges.
            platform::Point candidate = point;
            const unsigned mask = snapPointToEdge(candidate, edge, bounds, snapType, padding);
            if ((mask & VRNSnapX) && std::abs(candidate.x - point.x) < bestX) {
                bestX = std::abs(candidate.x - point.x);
                best.x = candidate.x;
                snapped |= VRNSnapX;
            }
            if ((mask & VRNSnapY) && std::abs(candidate.y - point.y) < bestY) {
                bestY = std::abs(candidate.y - point.y);
                best.y = candidate.y;
                snapped |= VRNSnapY;
            }
        }
    }
    // The centre wins only when strictly nearer than the best edge.
    if (performer.centerSmartGuidesEnabled()) {
        const double cx = bounds.minX() + bounds.width() / 2;
        const double cy = bounds.minY() + bounds.height() / 2;
        const double dx = std::abs(cx - point.x);
        const double dy = std::abs(cy - point.y);
        // Take a frame from x 0 to 6 with padding 5. A point at x 1 is 1 from the left edge and 2
        // from the centre at 3, so the edge stays. At x 2 the centre is 1 away and the edge 2, so
        // the centre replaces it. With edge guides off, bestX is still the huge start value and
        // the padding alone decides.
        if ((snapType & VRNSnapX) && dx < padding && dx < bestX) {
            best.x = cx;
            snapped |= VRNSnapX;
        }
        if ((snapType & VRNSnapY) && dy < padding && dy < bestY) {
            best.y = cy;
            snapped |= VRNSnapY;
        }
    }
    // An axis missing from the returned mask keeps its coordinate, because best started as the
    // point itself.
    point = best;
    return snapped;
}
