/*
 * Makes a page a snap target in a document view. Both snap methods seed one set of candidates with
 * the requested point, let several sources propose positions, and write the winning point and axis
 * mask back at the end, so a source measures from the requested point and not from another's
 * result. Plain snapping draws on the page outline, the margin guide and the guide subviews; smart
 * snapping draws on the edges of the page bounds, the guide subviews and the page centre. The page
 * is reached through the view's controller and may be missing.
 */
#include "KPLPageController.h"

#include "KPLPageRepresentation.h"

#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeController.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKitExtensions/BezierPathHitTesting.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLPageController, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLPageView, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Snaps a copy of the point to the outline and weighs the snapped axes.
void weighOutline(VRNSnapCandidates &candidates, const platform::BezierPath &outline,
                  unsigned snapType, double padding)
{
    // The helper moves this copy, so the point the candidates were seeded with stays available to
    // the next source.
    platform::Point p = candidates.requested();
    const int mask = VRNAppKit::snapPoint(outline, &p, int(snapType), padding);
    candidates.weigh(p, unsigned(mask));
}

} // namespace

QString KPLPageController::viewClassName() const
{
    return KPLPageView::staticClass().name();
}

std::shared_ptr<KPLPageRepresentation> KPLPageController::pageRepresentation() const
{
    return platform::cachedPointerCast<KPLPageRepresentation>(representation());
}

std::shared_ptr<KPLPageRepresentation> KPLPageView::pageRepresentation() const
{
    const auto *c = platform::cachedCast<KPLPageController>(controller());
    return c ? c->pageRepresentation() : nullptr;
}

// One shared bit is enough. With the mask 14 (2 + 4 + 8), flags 9 give 8 and the view takes part,
// while flags 1 give 0 and it stays out.
bool KPLPageView::shouldSnap(const VRNSnapTo *, quint64 snappingFlags) const
{
    return (snappingFlags & supportedSnappingFlags()) != 0;
}

void KPLPageView::weighGuideSubviews(VRNSnapCandidates &candidates, unsigned snapType,
                                     double padding)
{
    for (const KPXAbstractViewPtr &sub : subviews()) {
        auto *guideView = platform::cachedCast<KPLHelplineShapeView>(sub.get());
        if (!guideView)
            continue;
        platform::Point p = candidates.requested();
        candidates.weigh(p, guideView->snapPointOfView(*this, p, snapType, padding));
    }
}

unsigned KPLPageView::findSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                    const platform::Rect *, unsigned snapType, double padding)
{
    const quint64 flags = performer.snappingFlags();
    const bool smart = performer.shouldShowSmartGuides();
    const auto page = pageRepresentation();
    VRNSnapCandidates candidates(point);
    // With smart guides on, page edges and page guides are skipped here because findSmartSnapPoint
    // weighs them. The margins below have no such test, as the smart method does not look at them.
    if ((flags & VRNSnapToPageEdges) && !smart && page) {
        if (const auto shape = page->shape(); shape && shape->isValid())
            weighOutline(candidates, shape->transformedBezierPath(), snapType, padding);
    }
    if ((flags & VRNSnapToMargins) && page) {
        const auto border = page->borderShape();
        const auto shape = border ? border->shape() : nullptr;
        if (shape && shape->isValid()) {
            // The border guide stands in the page's coordinates, placed by
            // its own transform.
            platform::Point p = border->inverseTransformPoint(point);
            const int mask =
                VRNAppKit::snapPoint(shape->transformedBezierPath(), &p, int(snapType), padding);
            // Without a snapped axis there is nothing to carry back through the border's
            // transform, so no candidate is weighed.
            if (mask)
                candidates.weigh(border->transformPoint(p), unsigned(mask));
        }
    }
    if ((flags & VRNSnapToPageGuides) && !smart)
        weighGuideSubviews(candidates, snapType, padding);
    point = candidates.point();
    return candidates.mask();
}

unsigned KPLPageView::findSmartSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                         const platform::Rect *rect, unsigned snapType,
                                         double padding)
{
    const quint64 flags = performer.snappingFlags();
    const auto page = pageRepresentation();
    const platform::Rect bounds = page ? page->pathBounds() : platform::Rect();
    VRNSnapCandidates candidates(point);
    if (flags & VRNSnapToPageEdges) {
        // Each edge starts from a new copy of the point; reusing one copy would measure the second
        // edge from where the first had moved it.
        for (const int edge : {0, 2, 1, 3}) {
            platform::Point p = point;
            (void)rect;
            const unsigned mask =
                KPLShapeRepresentationView::snapPointToEdge(p, edge, bounds, snapType, padding);
            candidates.weigh(p, mask);
        }
    }
    if (flags & VRNSnapToPageGuides)
        weighGuideSubviews(candidates, snapType, padding);
    if (performer.centerSmartGuidesEnabled()) {
        const double cx = bounds.minX() + bounds.width() * 0.5;
        const double cy = bounds.minY() + bounds.height() * 0.5;
        // The axes are tested apart, so x can take the centre while y stays free. The limit itself
        // is excluded: with the centre at 300 and a padding of 5, x = 296 snaps and x = 295 does
        // not.
        if ((snapType & VRNSnapX) && std::abs(cx - point.x) < padding)
            candidates.weighX(cx, std::abs(cx - point.x));
        if ((snapType & VRNSnapY) && std::abs(cy - point.y) < padding)
            candidates.weighY(cy, std::abs(cy - point.y));
    }
    point = candidates.point();
    return candidates.mask();
}
