/*
 * Finds where a dragged point or object should snap on the sheet. The candidates come from the
 * sheet and bleed box edges, the page containers and, when smart guides are on, nearby shape
 * views. Each axis is decided separately by distance, in sheet coordinates, and the returned bits
 * name the axes that snapped. The dragged handles must be registered with setItemsToSnap() before
 * a snap, because shapes being dragged are kept from serving as targets by the sets built there.
 * The perform methods run the basic search first and then let smart guides win if they are at
 * least as near, drawing the guide lines on the way.
 */
#include "KPLSheetView.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameView.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKitExtensions/BezierPathHitTesting.h"

#include <cmath>
#include <limits>

namespace {

// Larger than any real distance, so the first answer on an axis is taken however far off it is;
// limiting the reach is left to the padding given to the searches.
constexpr double NoDistance = std::numeric_limits<double>::max();
// Search flags of the smart-guide search: descend, skip hidden views, all
// subviews, into master frames.
constexpr quint64 SmartGuideSearchFlags = 0xC09;

// Per axis, takes the answer when it is strictly nearer (or, with orEqual,
// as near) to the offered point than the best so far.
struct AxisBest
{
    // Initialised with the offered point, so an axis that finds no target keeps its coordinate.
    platform::Point point;
    double x = NoDistance;
    double y = NoDistance;
    // Collects the axes taken so far; an axis is never removed again, since later answers can just
    // improve it.
    unsigned bits = 0;

    // With x at 10 and a best distance of 3, an answer of 12 is 2 away and is taken. An answer of
    // 13 is 3 away and is taken with orEqual alone. The axes are judged independently, so x may
    // come from one target and y from another; the result is true if either was taken.
    bool take(const platform::Point &offered, const platform::Point &answer, unsigned answered,
              bool orEqual)
    {
        bool taken = false;
        if (answered & VRNSnapX) {
            const double d = std::abs(answer.x - offered.x);
            if (d < x || (orEqual && d <= x)) {
                x = d;
                point.x = answer.x;
                bits |= VRNSnapX;
                taken = true;
            }
        }
        if (answered & VRNSnapY) {
            const double d = std::abs(answer.y - offered.y);
            if (d < y || (orEqual && d <= y)) {
                y = d;
                point.y = answer.y;
                bits |= VRNSnapY;
                taken = true;
            }
        }
        return taken;
    }
};

// Gives null for a null view as well as for one whose controller is not a representation
// controller, so callers can pass unchecked pointers.
KPLRepresentation *representationOfView(const KPXAbstractView *view)
{
    const auto *controller =
        view ? dynamic_cast<const KPLRepresentationController *>(view->controller()) : nullptr;
    return controller ? controller->representation().get() : nullptr;
}

} // namespace

bool KPLSheetView::shouldShowSmartGuides() const
{
    // The snapping flag alone is not enough: at least one of the two guide kinds must be on as
    // well.
    return (m_snappingFlags & VRNSnapToSmartGuides) && (m_centerSmartGuides || m_edgeSmartGuides);
}

// Sorts the dragged handles into sets once, so that testing a possible target during the drag
// takes a few lookups. The sets hold raw pointers and describe just these items, so the method
// must be called again when the dragged handles change.
void KPLSheetView::setItemsToSnap(const QList<VRNGrabpointRepresentationPtr> &items)
{
    m_itemsToSnap = items;
    // Clears what the previous drag left; otherwise its views would still be refused as targets.
    m_dragged = {};
    for (const VRNGrabpointRepresentationPtr &item : items) {
        if (auto *service = dynamic_cast<VRNSnapToService *>(item.get()))
            m_dragged.services.insert(service);
        const auto user = std::dynamic_pointer_cast<KPXAbstractView>(item->user());
        if (!user || !user->isKindOf(KPLRepresentationView::staticClass())) {
            // Recorded as one flag for the whole drag: a single such handle makes
            // shouldSnapUsingSnapToService() refuse every service.
            m_dragged.userWithoutRepresentationView = true;
            if (user)
                m_dragged.users.insert(user.get());
            continue;
        }
        m_dragged.users.insert(user.get());
        if (const KPLRepresentation *representation = representationOfView(user.get()))
            m_dragged.representations.insert(representation);
    }
}

// Without dragged items any service may serve. Otherwise it must belong to a representation view
// that is not being dragged itself.
bool KPLSheetView::shouldSnapUsingSnapToService(VRNSnapToService &service) const
{
    if (m_itemsToSnap.isEmpty())
        return true;
    KPXAbstractView *associated = service.associatedView();
    if (m_dragged.services.contains(&service) || m_dragged.users.contains(associated) ||
        m_dragged.userWithoutRepresentationView || !associated ||
        !associated->isKindOf(KPLRepresentationView::staticClass()))
        return false;
    // A second view of a dragged representation is refused too, since it shows the very object
    // being moved. A view without a representation passes.
    const KPLRepresentation *theirs = representationOfView(associated);
    return !theirs || !m_dragged.representations.contains(theirs);
}

double KPLSheetView::catchPadding() const
{
    const auto view = std::dynamic_pointer_cast<KPLDocView>(superview());
    // Without a document view as superview the padding is zero.
    return view ? view->currentCatchPadding() : 0.0;
}

// ---- The sheet as a service

bool KPLSheetView::shouldSnap(const VRNSnapTo *, quint64 snappingFlags) const
{
    // One flag in common with the supported ones is enough.
    return (snappingFlags & supportedSnappingFlags()) != 0;
}

unsigned KPLSheetView::snapToSheetEdges(platform::Point &point, unsigned snapType,
                                        double padding) const
{
    // Both outlines are measured from the offered point, not from each other's answer. If the
    // sheet edge is 4 away and the bleed box 2, the bleed box wins that axis; on a tie the sheet
    // edge stays, because it comes first and the comparison is strict.
    AxisBest best{point};
    if (m_snappingFlags & 0x01) {
        // A copy, because snapPoint() writes the snapped position into its argument and the
        // offered point is needed again for the bleed box.
        platform::Point answer = point;
        const int bits = VRNAppKit::snapPoint(platform::BezierPath::withRect(pathBounds()), &answer,
                                              int(snapType), padding);
        best.take(point, answer, unsigned(bits), false);
    }
    if (m_bleedBoxShape && (m_snappingFlags & 0x20)) {
        platform::Point answer = point;
        const int bits = VRNAppKit::snapPoint(m_bleedBoxShape->transformedBezierPath(), &answer,
                                              int(snapType), padding);
        best.take(point, answer, unsigned(bits), false);
    }
    point = best.point;
    return best.bits;
}

unsigned KPLSheetView::findSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                     const platform::Rect *, unsigned snapType, double padding)
{
    // With smart guides showing, the same edges are offered through findSmartSnapPoint(), so the
    // basic search stays silent about them.
    if (performer.shouldShowSmartGuides())
        return 0;
    return snapToSheetEdges(point, snapType, padding);
}

unsigned KPLSheetView::findSmartSnapPoint(const VRNSnapTo &, platform::Point &point,
                                          const platform::Rect *, unsigned snapType, double padding)
{
    return snapToSheetEdges(point, snapType, padding);
}

// ---- The sheet as the performer

unsigned KPLSheetView::performSnapToPointWithPoint(platform::Point &point, unsigned snapType,
                                                   double padding)
{
    // Kept unchanged so that the sheet and the spreads are measured from the same position.
    const platform::Point offered = point;
    AxisBest sheet{offered};
    if (shouldSnap(this, m_snappingFlags)) {
        platform::Point answer = offered;
        // take() receives the answer by reference, and findSnapPoint() has written to it before
        // the body of take() runs. Passing it by value could hand over the position from before
        // the snap.
        sheet.take(offered, answer, findSnapPoint(*this, answer, nullptr, snapType, padding),
                   false);
    }
    AxisBest spreads{offered};
    for (const KPXAbstractViewPtr &view : pageContainerViews()) {
        auto *spread = static_cast<KPLPageContainerView *>(view.get());
        if (!spread->shouldSnap(this, m_snappingFlags))
            continue;
        // Each spread searches in its own coordinates. The answer is converted back before it is
        // compared, as distances are measured on the sheet.
        platform::Point inSpread = spread->convertPointFromView(offered, this);
        const unsigned bits = spread->findSnapPoint(*this, inSpread, nullptr, snapType, padding);
        spreads.take(offered, spread->convertPointToView(inSpread, this), bits, false);
    }
    // A spread's answer replaces the sheet's only when strictly nearer.
    if (spreads.bits & VRNSnapX)
        sheet.take(offered, {spreads.point.x, offered.y}, VRNSnapX, false);
    if (spreads.bits & VRNSnapY)
        sheet.take(offered, {offered.x, spreads.point.y}, VRNSnapY, false);
    // An axis with no answer still holds the offered coordinate, so the point can be assigned as a
    // whole.
    point = sheet.point;
    return sheet.bits;
}

// Lists nearby shapes first, then the spreads and finally the sheet. The order matters, because
// snapToSmartGuides() gives a tie to the service that comes later.
QList<VRNSnapToSmartGuidesService *>
KPLSheetView::smartGuidesServicesForPoint(const platform::Point &point, unsigned snapType,
                                          double padding)
{
    QList<VRNSnapToSmartGuidesService *> services;
    const SubviewTest test = [this](const KPXAbstractViewPtr &view, bool &) {
        // A dragged view never serves (its own service is refused below);
        // asking the set first spares a drag of many objects a cast each.
        if (m_dragged.users.contains(view.get()) ||
            !view->isKindOf(KPLShapeRepresentationView::staticClass()) ||
            view->isKindOf(KPLMasterFrameView::staticClass()))
            return false;
        // A shape must accept the current flags and must not be one of the dragged objects or
        // another view of them.
        auto *service = dynamic_cast<VRNSnapToSmartGuidesService *>(view.get());
        return service && service->shouldSnap(this, m_snappingFlags) &&
               shouldSnapUsingSnapToService(*service);
    };
    const auto addViews = [&services](const QList<KPXAbstractViewPtr> &views) {
        // A shape close to the point on both axes is found by both searches but must be asked
        // once.
        for (const KPXAbstractViewPtr &view : views)
            if (auto *service = dynamic_cast<VRNSnapToSmartGuidesService *>(view.get());
                service && !services.contains(service))
                services.append(service);
    };
    // Shapes are searched just along the axes the caller wants to snap.
    if (snapType & VRNSnapX)
        addViews(subviewsAtXPos(point.x, padding, SmartGuideSearchFlags, test));
    if (snapType & VRNSnapY)
        addViews(subviewsAtYPos(point.y, padding, SmartGuideSearchFlags, test));
    for (const KPXAbstractViewPtr &spread : pageContainerViews())
        if (auto *service = dynamic_cast<VRNSnapToSmartGuidesService *>(spread.get());
            service && !services.contains(service))
            services.append(service);
    // Placed last, so the sheet wins a tie against shapes and spreads.
    services.append(this);
    return services;
}

// On entry bestX and bestY hold the distances reached by earlier searches, and on return the
// improved ones. With 3 coming in on x, a guide 4 away is ignored and one 2 or 3 away is taken.
// The returned bits cover the axes taken here, not those that earlier searches found.
unsigned KPLSheetView::snapToSmartGuides(platform::Point &point, const platform::Rect *rect,
                                         unsigned snapType, double padding, double &bestX,
                                         double &bestY)
{
    const platform::Point offered = point;
    AxisBest best{offered, bestX, bestY};
    QList<KPXAbstractView *> alongX, alongY;
    for (VRNSnapToSmartGuidesService *service :
         smartGuidesServicesForPoint(offered, snapType, padding)) {
        KPXAbstractView *associated = service->associatedView();
        // The service works in the coordinates of its associated view, so the point and rectangle
        // go in converted and the answer comes back converted.
        platform::Point inService = associated->convertPointFromView(offered, this);
        std::optional<platform::Rect> rectInService;
        if (rect)
            rectInService = associated->convertRectFromView(*rect, this);
        const unsigned bits = service->findSmartSnapPoint(
            *this, inService, rectInService ? &*rectInService : nullptr, snapType, padding);
        const platform::Point answer = associated->convertPointToView(inService, this);
        // Ties go to the service offered later; every view taken stays listed.
        if (best.take(offered, answer, bits & VRNSnapX, true))
            alongX.append(associated);
        if (best.take(offered, answer, bits & VRNSnapY, true))
            alongY.append(associated);
    }
    if (rect) {
        // Runs after the loop, when the final position is known. The line has to span the dragged
        // rectangle and the listed views, so their bounds are united in sheet coordinates first.
        const auto guide = [&](const QList<KPXAbstractView *> &views, unsigned type) {
            if (views.isEmpty())
                return;
            platform::Rect bounds = *rect;
            for (KPXAbstractView *view : views)
                bounds = bounds.united(view->convertRectToView(view->pathBounds(), this));
            addSmartGuideForPoint(best.point, type, bounds);
        };
        guide(alongX, VRNSnapX);
        guide(alongY, VRNSnapY);
    }
    point = best.point;
    bestX = best.x;
    bestY = best.y;
    return best.bits;
}

// A snap on x draws a vertical line: x of 50 with bounds from 10 to 90 in height gives a line from
// 50, 10 to 50, 90. The type is compared as a whole, so a value with both bits draws nothing and
// each axis needs its own call.
void KPLSheetView::addSmartGuideForPoint(const platform::Point &point, unsigned type,
                                         const platform::Rect &bounds)
{
    platform::BezierPath line;
    if (type == VRNSnapX) {
        line.moveTo({point.x, bounds.minY()});
        line.lineTo({point.x, bounds.maxY()});
    } else if (type == VRNSnapY) {
        line.moveTo({bounds.minX(), point.y});
        line.lineTo({bounds.maxX(), point.y});
    } else {
        return;
    }
    addSmartGuidePath(line);
}

unsigned KPLSheetView::performSnapWithPoint(platform::Point &point, const platform::Rect *rect,
                                            unsigned snapType)
{
    const double padding = catchPadding();
    m_initialSnapPoint = point;
    // Must come before the search, which adds the new lines; clearing later would remove them.
    removeAllSmartGuides();
    const platform::Point offered = point;
    platform::Point basic = offered;
    const unsigned basicBits = performSnapToPointWithPoint(basic, snapType, padding);
    AxisBest best{offered};
    best.take(offered, basic, basicBits, false);
    if (rect && shouldShowSmartGuides()) {
        platform::Point smart = offered;
        // Copies of the distances are passed, so the basic result changes only through the take()
        // below. That call accepts ties, matching the rule used inside the guide search.
        double bestX = best.x, bestY = best.y;
        const unsigned bits = snapToSmartGuides(smart, rect, snapType, padding, bestX, bestY);
        best.take(offered, smart, bits, true);
    }
    point = best.point;
    return best.bits;
}

// Handles two cases: an area handle moves the whole object, so several of its points are tried;
// any other handle snaps by itself. In both, the point comes in as the wanted handle position and
// leaves corrected.
unsigned
KPLSheetView::performSnapOfGrabpointRepresentation(const VRNGrabpointRepresentationPtr &grabpoint,
                                                   platform::Point &point, unsigned snapType)
{
    const double padding = catchPadding();
    const auto user =
        grabpoint ? std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user()) : nullptr;
    // Leaves before the guides are cleared, so such a handle changes neither the point nor the
    // lines shown.
    if (!user || !user->isKindOf(KPLRepresentationView::staticClass()))
        return 0;
    const platform::Point position = user->convertPointToView(grabpoint->position(), this);
    // The move still to be made: a handle now at 100, 50 that is wanted at 112, 47 gives a shift
    // of 12, -3. Adding it to other points of the object shows where the drag would put them.
    const platform::Point shift{point.x - position.x, point.y - position.y};
    std::optional<platform::BezierPath> outline;
    if (const auto *shape =
            dynamic_cast<KPLShapeRepresentation *>(representationOfView(user.get())))
        if (const std::shared_ptr<KPLVectorShape> path = shape->shape())
            outline = path->transformedBezierPath();
    removeAllSmartGuides();

    const platform::Point offered = point;
    AxisBest best{offered};
    if (grabpoint->checkFlag(VRNGrabpointFlag::Area)) {
        // The object snaps as a whole: whichever of its points comes nearest
        // to a target moves it.
        const platform::BezierPath path =
            outline ? *outline : platform::BezierPath::withRect(grabpoint->bounds());
        const platform::Rect inSheet = user->convertRectToView(path.bounds(), this);
        // Snaps one point of the object and applies the same correction to the handle. If the
        // handle is wanted at x 100 and a corner at 130 snaps to 133, the handle goes to 103.
        const auto offer = [&](const platform::Point &candidate, bool smart) {
            platform::Point snapped = candidate;
            unsigned bits = 0;
            if (smart) {
                // The object's bounds as they would lie after the drag, so guide lines reach the
                // new place and not the old one.
                const platform::Rect area = inSheet.offsetBy(shift.x, shift.y);
                double bestX = best.x, bestY = best.y;
                bits = snapToSmartGuides(snapped, &area, snapType, padding, bestX, bestY);
            } else {
                bits = performSnapToPointWithPoint(snapped, snapType, padding);
            }
            const platform::Point moved{offered.x + snapped.x - candidate.x,
                                        offered.y + snapped.y - candidate.y};
            // Distances are those of the candidate to its target.
            AxisBest trial{candidate, best.x, best.y};
            if (trial.take(candidate, snapped, bits, smart)) {
                // Copied per axis, as the object may align in x by one of its points and in y by
                // another.
                if (trial.bits & VRNSnapX) {
                    best.x = trial.x;
                    best.point.x = moved.x;
                    best.bits |= VRNSnapX;
                }
                if (trial.bits & VRNSnapY) {
                    best.y = trial.y;
                    best.point.y = moved.y;
                    best.bits |= VRNSnapY;
                }
            }
        };
        // Room for the three points of a curve element.
        platform::Point points[3];
        for (int i = 0; i < path.elementCount(); ++i) {
            const platform::PathElement kind = path.elementAt(i, points);
            // Closing a path adds no point of its own.
            if (kind == platform::PathElement::ClosePath)
                continue;
            // The end point of a curve is its third entry. The two control points are not offered,
            // since they need not lie on the outline.
            const platform::Point on =
                kind == platform::PathElement::CurveTo ? points[2] : points[0];
            const platform::Point inView = user->convertPointToView(on, this);
            offer({inView.x + shift.x, inView.y + shift.y}, false);
        }
        const platform::Rect bounds = path.bounds();
        // The centre is taken in the view's coordinates and then converted, so it follows the
        // object's own transform.
        const platform::Point centre =
            user->convertPointToView({bounds.midX(), bounds.midY()}, this);
        offer({centre.x + shift.x, centre.y + shift.y}, false);
        // Guides come after the outline points, and since they win ties, a guide replaces an
        // equally near basic target. The centre and the four side midpoints of the upright bounds
        // are offered.
        if (shouldShowSmartGuides())
            for (const platform::Point &p : {platform::Point{inSheet.midX(), inSheet.midY()},
                                             platform::Point{inSheet.minX(), inSheet.midY()},
                                             platform::Point{inSheet.maxX(), inSheet.midY()},
                                             platform::Point{inSheet.midX(), inSheet.minY()},
                                             platform::Point{inSheet.midX(), inSheet.maxY()}})
                offer({p.x + shift.x, p.y + shift.y}, true);
        point = best.point;
        return best.bits;
    }
    platform::Point basic = offered;
    // As above, the snapped position reaches take() through the reference after the search has
    // written it.
    best.take(offered, basic, performSnapToPointWithPoint(basic, snapType, padding), false);
    if (shouldShowSmartGuides()) {
        // The outline's present bounds are used without the shift, as this handle does not move
        // the whole object. Without an outline, an empty rectangle at the point takes their place,
        // so guides can still be drawn.
        const platform::Rect area = outline ? user->convertRectToView(outline->bounds(), this)
                                            : platform::Rect{offered.x, offered.y, 0, 0};
        platform::Point smart = offered;
        double bestX = best.x, bestY = best.y;
        best.take(offered, smart, snapToSmartGuides(smart, &area, snapType, padding, bestX, bestY),
                  true);
    }
    point = best.point;
    return best.bits;
}
