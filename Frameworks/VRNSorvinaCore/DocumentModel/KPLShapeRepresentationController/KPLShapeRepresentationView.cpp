/*
 * Answers for a shape's view which drawing is clipped, which points hit and where points snap. Hit
 * tests reach the outline through the controller and its representation on each call, so the view
 * holds no copy that could go stale. Clipping depends on the view's flags, its edit state and the
 * grabpoint operation in progress. The only state kept here is the shadow flag, which starts set
 * and is set again by invalidation together with a redraw request.
 */
#include "KPLShapeRepresentationView.h"

#include "KPLShapeRepresentationController.h"

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "Categories/GeometryExtensions.h"
#include "Runtime/CachedCast.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(KPLShapeRepresentationView, [](platform::Class &c) { c.setVersion(1); })

KPLShapeRepresentationController *KPLShapeRepresentationView::shapeController() const
{
    return platform::cachedCast<KPLShapeRepresentationController>(controller());
}

std::shared_ptr<KPLContentRepresentationView>
KPLShapeRepresentationView::contentRepresentationView() const
{
    for (const KPXAbstractViewPtr &sub : subviews()) {
        if (auto contentView = platform::cachedPointerCast<KPLContentRepresentationView>(sub))
            return contentView;
    }
    return nullptr;
}

void KPLShapeRepresentationView::invalidateShadowCache()
{
    m_hasInvalidShadows = true;
    setNeedsDisplay();
}

void KPLShapeRepresentationView::addClip()
{
    if (!shouldClipDrawings())
        return;
    // While an operation runs, the path-bounds flag is not consulted: a view without that flag
    // still gets the inherited clip. The one exception is a closed view among the affected users
    // of a contents-stay drag of type 3.
    if (const auto operation = VRNGrabpointOperation::currentOperation()) {
        // The frame moved without its content shows all of it while dragged.
        if (editState() == KPXEditState::Closed && operation->type() == 3 &&
            operation->operationMode() == VRNGrabpointOperationMode::ContentsStay) {
            for (const platform::ObjectPtr &user : operation->affectedUsers()) {
                if (user.get() == this)
                    return;
            }
        }
        Super::addClip();
        return;
    }
    if (checkViewFlag(KPXViewClipToPathBounds))
        Super::addClip();
}

bool KPLShapeRepresentationView::hitTestWithOptions(const platform::Point &point,
                                                    const QVariantMap &options) const
{
    KPLShapeRepresentationController *owner = shapeController();
    // A view without a controller ends up with a null shape here and counts as missed.
    const auto shape = owner ? owner->shapeRepresentation() : nullptr;
    if (!shape || shape->isProtected())
        return false;
    const auto outline = shape->shape();
    if (!outline || !outline->isValid() || outline->isEmpty())
        return false;
    if (options.value(KPLShapeRepresentationHitTestStroke).toBool()) {
        const QVariant padding = options.value(KPLShapeRepresentationHitTestStrokePadding);
        // The default of 3 applies only when the option is absent; a value that cannot be read as
        // a number becomes 0.
        return outline->strokeContainsPoint(point,
                                            padding.isValid() ? double(padding.toFloat()) : 3.0);
    }
    return outline->containsPoint(point);
}

unsigned KPLShapeRepresentationView::snapPointToEdge(platform::Point &point, int edge,
                                                     const platform::Rect &bounds,
                                                     unsigned snapType, double padding)
{
    // One call handles one edge, so a corner needs two calls and their results combined. The
    // comparison is strict: with min x at 100 and a padding of 3, a point at 98 moves to 100 and
    // answers 1, while one at 97 stays and answers 0. An edge outside 0 to 3 never snaps.
    const double coordinate = QORCoordinateForRectEdge(edge, bounds);
    const bool xEdge = edge == 0 || edge == 2;
    const bool yEdge = edge == 1 || edge == 3;
    if (xEdge && (snapType & 1) && std::abs(coordinate - point.x) < padding) {
        point.x = coordinate;
        return 1;
    }
    if (yEdge && (snapType & 2) && std::abs(coordinate - point.y) < padding) {
        point.y = coordinate;
        return 2;
    }
    return 0;
}
