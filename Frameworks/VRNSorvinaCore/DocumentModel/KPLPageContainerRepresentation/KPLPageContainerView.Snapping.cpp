/*
 * Finds the point of a spread that a dragged item should snap to. Pages, guides and the grid each
 * propose a point with a mask of the axes it holds for, and a candidates object built from the
 * requested point weighs the proposals and yields the final point and mask. Ordinary snapping
 * consults all three sources as the performer's flags allow, while smart snapping consults guides
 * only. Grid snapping depends on the view scale last stored by the span cycle adjustment, so it
 * follows the zoom.
 */
#include "KPLPageContainerView.h"

#include "KPLPageContainerRepresentation.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeController.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerView.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "AppKitExtensions/BezierPathHitTesting.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Log.h"

#include <cmath>

namespace {

// Keeps the order of the views. The callers' static casts to the guide view class rest on this
// filter.
QList<KPXAbstractViewPtr> guideViewsAmong(const QList<KPXAbstractViewPtr> &views)
{
    QList<KPXAbstractViewPtr> result;
    for (const KPXAbstractViewPtr &view : views)
        if (platform::cachedCast<KPLHelplineShapeView>(view.get()))
            result.append(view);
    return result;
}

// The guides of the master spread shown on this spread: those of the layer
// view inside the last master frame view of the guide layer.
QList<KPXAbstractViewPtr> masterGuideViews(const KPXAbstractView &guideLayer)
{
    // The class is looked up by name at run time; if none is registered under it, there are simply
    // no master guides.
    const platform::Class *masterFrameClass =
        platform::Class::named(QStringLiteral("KPLMasterFrameView"));
    if (!masterFrameClass)
        return {};
    const QList<KPXAbstractViewPtr> masters = guideLayer.subviewsOfKind(masterFrameClass);
    if (masters.isEmpty())
        return {};
    const QList<KPXAbstractViewPtr> layers =
        masters.last()->subviewsOfKind(&KPLPageContainerLayerView::staticClass());
    return layers.isEmpty() ? QList<KPXAbstractViewPtr>()
                            : guideViewsAmong(layers.last()->subviews());
}

// Grid snapping of one coordinate: the nearest multiple of the step, halves
// away from zero.
double snapToStep(double value, double step)
{
    // std::modf cuts towards zero and gives the fraction the sign of the value, so each side needs
    // its own test. With a step of 10, 17 splits into 1 and 0.7 and gives 20, 14 gives 10, and -15
    // splits into -1 and -0.5 and gives -20. The step must not be 0.
    double integral = 0;
    const double fraction = std::modf(value / step, &integral);
    if (fraction >= 0.5)
        return integral * step + step;
    if (fraction <= -0.5)
        return integral * step - step;
    return integral * step;
}

} // namespace

quint64 KPLPageContainerView::supportedSnappingFlags()
{
    return KPLPageView::supportedSnappingFlags() | VRNSnapToGrid | VRNSnapToGuides;
}

bool KPLPageContainerView::shouldSnap(const VRNSnapTo *, quint64 snappingFlags) const
{
    // One flag in common is enough; which sources are really consulted is decided in the search
    // itself.
    return (snappingFlags & supportedSnappingFlags()) != 0;
}

QList<KPXAbstractViewPtr>
KPLPageContainerView::guidesToSnapToWithProvider(const VRNSnapTo &performer) const
{
    // Collects the objects behind the handles being dragged, so that a moving guide is not offered
    // its own position to snap to.
    QSet<const platform::Object *> dragged;
    for (const VRNGrabpointRepresentationPtr &item : performer.itemsToSnap())
        if (const auto *handle = platform::cachedCast<VRNObjectGrabpointRepresentation>(item.get()))
            dragged.insert(handle->object().get());
    QList<KPXAbstractViewPtr> result;
    for (const KPXAbstractViewPtr &view : guideViewsAmong(guideLayerView()->subviews())) {
        const auto guide =
            static_cast<KPLHelplineShapeView *>(view.get())->helplineShapeRepresentation();
        // Both sides are compared as addresses of the same base class, because a pointer to a
        // derived class may hold a different address.
        if (!dragged.contains(static_cast<const platform::Object *>(guide.get())))
            result.append(view);
    }
    return result;
}

void KPLPageContainerView::weighGuides(VRNSnapCandidates &candidates, const VRNSnapTo &performer,
                                       unsigned snapType, double padding)
{
    QList<KPXAbstractViewPtr> views = guidesToSnapToWithProvider(performer);
    // Master guides are added after the filter for dragged guides, so they take part in every
    // case.
    views += masterGuideViews(*guideLayerView());
    for (const KPXAbstractViewPtr &view : views) {
        // Each guide starts from the requested point again, so the result of one is not the
        // starting point of the next.
        platform::Point p = candidates.requested();
        const unsigned mask = static_cast<KPLHelplineShapeView *>(view.get())
                                  ->snapPointOfView(*this, p, snapType, padding);
        candidates.weigh(p, mask);
    }
    const auto model = documentModelRoot();
    const VRNDocumentDomainPtr domain =
        model ? VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
                    model->documentDomainIdentifier())
              : nullptr;
    // Without a model or a domain, the guides weighed so far are the only proposals.
    if (!domain)
        return;
    for (const platform::ObjectPtr &object :
         domain->additionalHelplineShapesForPageContainerView(this)) {
        const auto shape = platform::cachedPointerCast<KPLShapeRepresentation>(object);
        const auto outline = shape ? shape->shape() : nullptr;
        if (!outline || !outline->isValid())
            continue;
        platform::Point p = candidates.requested();
        // The domain's extra shapes attract along their outline, taken with the shape's transform
        // applied. An outline that gives no mask is left out of the weighing.
        const int mask =
            VRNAppKit::snapPoint(outline->transformedBezierPath(), &p, int(snapType), padding);
        if (mask)
            candidates.weigh(p, unsigned(mask));
    }
}

unsigned KPLPageContainerView::findSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                             const platform::Rect *, unsigned snapType,
                                             double padding)
{
    const quint64 flags = performer.snappingFlags();
    VRNSnapCandidates candidates(point);
    if (flags & KPLPageView::supportedSnappingFlags()) {
        for (const KPXAbstractViewPtr &view : pageViews()) {
            auto *page = platform::cachedCast<KPLPageView>(view.get());
            if (!page || !page->shouldSnap(&performer, flags))
                continue;
            // A page searches in its own coordinates, so the point is converted on the way in, and
            // the hit is converted back before it is weighed against proposals in spread
            // coordinates.
            platform::Point p = convertPointToView(point, page);
            const unsigned mask = page->findSnapPoint(performer, p, nullptr, snapType, padding);
            if (mask)
                candidates.weigh(page->convertPointToView(p, this), mask);
        }
    }
    // While smart guides are shown, the guides are left out here; the smart search below weighs
    // them instead.
    if ((flags & VRNSnapToGuides) && !performer.shouldShowSmartGuides())
        weighGuides(candidates, performer, snapType, padding);
    if (flags & VRNSnapToGrid) {
        platform::Point p = point;
        const unsigned mask = snapPointToGrid(p);
        // The grid rounds both axes whatever was asked for, so the mask is cut down to the
        // requested ones. If only x is wanted, the y bit is dropped.
        candidates.weigh(p, mask & snapType);
    }
    // The caller's point is overwritten only now, because the page and grid searches above still
    // need the requested position.
    point = candidates.point();
    return candidates.mask();
}

unsigned KPLPageContainerView::findSmartSnapPoint(const VRNSnapTo &performer,
                                                  platform::Point &point, const platform::Rect *,
                                                  unsigned snapType, double padding)
{
    VRNSnapCandidates candidates(point);
    // Uses the same weighing as the ordinary search, including the guides of the master spread and
    // of the domain, but neither pages nor grid.
    if (performer.snappingFlags() & VRNSnapToGuides)
        weighGuides(candidates, performer, snapType, padding);
    point = candidates.point();
    return candidates.mask();
}

unsigned KPLPageContainerView::snapPointToGrid(platform::Point &point) const
{
    const auto model = documentViewModel();
    if (!model || !model->document()) {
        platform::log(QStringLiteral("Cannot snap to grid. No document model available"));
        // The point stays untouched, and the empty mask tells the caller that no axis snapped.
        return 0;
    }
    double sx = model->documentGridRectWidth();
    double sy = model->documentGridRectHeight();
    const quint64 nh = model->documentGridHorSubRects();
    const quint64 nv = model->documentGridVerSubRects();
    // From this scale on, the subdivisions count as grid lines too: a width of 20 with 4
    // subdivisions gives steps of 5. A count of 0 leaves the full size as the step and avoids
    // dividing by zero. The span cycle plays no part here.
    if (mCachedViewScale >= mDivsSupressionScale) {
        if (nh != 0)
            sx /= double(nh);
        if (nv != 0)
            sy /= double(nv);
    }
    // Multiples of the step are counted from the display origin, the same point the drawn grid
    // starts from, so the rounding is done in that system and the result converted back.
    platform::Point q = toDisplayOriginTransform().transformPoint(point);
    unsigned mask = 0;
    // An axis without grid lines (a size of 0) has nothing to snap to.
    if (sx > 0) {
        // With a step of 5, a coordinate of 23 is 4.6 steps and moves to 25, while 22 is 4.4 steps
        // and moves to 20.
        q.x = snapToStep(q.x, sx);
        mask |= VRNSnapX;
    }
    if (sy > 0) {
        q.y = snapToStep(q.y, sy);
        mask |= VRNSnapY;
    }
    point = fromDisplayOriginTransform().transformPoint(q);
    return mask;
}
