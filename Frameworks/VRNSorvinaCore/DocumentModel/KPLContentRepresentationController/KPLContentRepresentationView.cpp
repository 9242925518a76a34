/*
 * Finds the selected or open frame around a content view, decides whether the content outside that
 * frame must look pale, and paints the pale layer after the normal drawing. Drawing goes from the
 * frame's view to its controller, to the shape representation and to its outline, and ends without
 * a veil as soon as one of these is missing. The state shared with other views of the pipe is a
 * named link on the view, not a member.
 */
#include "KPLContentRepresentationView.h"

#include "KPLContentRepresentationController.h"
#include "KPLContentRepresentationViewSharing.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKitExtensions/BezierPathClipper.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLContentRepresentationView, [](platform::Class &c) { c.setVersion(1); })

const QString KPLContentRepresentationViewSharedDataLink = QStringLiteral("_SharedData");

KPLContentRepresentationController *
KPLContentRepresentationView::contentRepresentationController() const
{
    return platform::cachedCast<KPLContentRepresentationController>(controller());
}

KPXAbstractViewPtr KPLContentRepresentationView::shapeRepresentationView() const
{
    // The class is looked up by name at run time; if the name is not registered there is no
    // enclosing view and therefore no veil.
    const platform::Class *shapeViewClass =
        platform::Class::named(QStringLiteral("KPLShapeRepresentationView"));
    if (!shapeViewClass)
        return nullptr;
    // Not collected views are passed, only selected or open ones count, and
    // the nearest one ends the search.
    const QList<KPXAbstractViewPtr> found = superviewsOfKind(
        shapeViewClass, KPXSearchDescend | KPXSearchSelectedOnly | KPXSearchFirstOnly);
    return found.isEmpty() ? nullptr : found.first();
}

std::shared_ptr<KPLContentRepresentationViewSharing>
KPLContentRepresentationView::sharedData() const
{
    return platform::cachedPointerCast<KPLContentRepresentationViewSharing>(
        linkedObjectForKey(KPLContentRepresentationViewSharedDataLink));
}

void KPLContentRepresentationView::setSharedData(
    const std::shared_ptr<KPLContentRepresentationViewSharing> &sharing)
{
    // The comparison is by object identity, so a new sharing for the same pipe still replaces the
    // linked one. Null with nothing linked ends here too.
    const auto current = sharedData();
    if (sharing == current)
        return;
    if (sharing)
        overlinkObjectForKey(KPLContentRepresentationViewSharedDataLink, sharing);
    else if (current)
        unlinkObjectForKey(KPLContentRepresentationViewSharedDataLink);
}

bool KPLContentRepresentationView::shouldHaveSharedData() const
{
    const KPLContentRepresentationController *owner = contentRepresentationController();
    const auto representation = owner ? owner->contentRepresentation() : nullptr;
    return representation && representation->isPipeable();
}

bool KPLContentRepresentationView::veilDue(const KPXAbstractView &shapeView) const
{
    // A frame that clips hides the outside content itself, and empty path bounds leave nothing to
    // pale, so neither leads to a veil here.
    if (!shapeView.shouldClipDrawings() && !pathBounds().isEmpty())
        return true;
    // A frame dragged without its content shows the content outside it pale.
    const auto operation = VRNGrabpointOperation::currentOperation();
    if (!operation || editState() != KPXEditState::Closed || operation->type() != 3 ||
        operation->operationMode() != VRNGrabpointOperationMode::ContentsStay)
        return false;
    // The drag counts only if this very frame takes part in it; dragging another shape leaves this
    // content unveiled.
    for (const platform::ObjectPtr &user : operation->affectedUsers()) {
        if (user.get() == &shapeView)
            return true;
    }
    return false;
}

void KPLContentRepresentationView::drawRect(const platform::Rect &rect, quint64 flags, int phase)
{
    Super::drawRect(rect, flags, phase);
    // Testing for one phase keeps the half-transparent white from being laid on again in other
    // phases, which would make it denser.
    if (phase != 1 || (flags & KPXDrawingOffScreen))
        return;
    const KPXAbstractViewPtr shapeView = shapeRepresentationView();
    if (!shapeView || !veilDue(*shapeView))
        return;
    auto *shapeController = platform::cachedCast<KPLController>(shapeView->controller());
    const auto shape = shapeController ? platform::cachedPointerCast<KPLShapeRepresentation>(
                                             shapeController->controlledObject())
                                       : nullptr;
    const auto outline = shape ? shape->shape() : nullptr;
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!outline || !outline->isValid() || !gc)
        return;
    // The outline in this view's coordinates, cut out of the drawn extent.
    const platform::BezierPath inside =
        outline->transformedBezierPath().transformed(inverseTransform());
    // With a drawn extent from 0 to 100 both ways and an outline covering 20 to 80, the veil is
    // the band around that square; the content inside keeps its colours.
    const platform::BezierPath veil = VRNAppKit::bezierPathByDifferenceWithPath(
        platform::BezierPath::withRect(boundsOversize()), inside);
    gc->saveGState();
    gc->setFillColor(platform::Color::calibratedGray(1.0, 0.4));
    gc->fillPath(veil);
    gc->restoreGState();
}
