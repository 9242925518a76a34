/*
 * Moves, resizes and transforms a representation, and decides what this does to its
 * sub-representations. Path bounds live in the representation's own space, and the transform
 * prefix maps that space into the owner's. A typical edit reads the old state, raises an edit
 * flag, changes the bounds or the prefix, drops cached page-container transforms, adjusts the
 * sub-representations and ends in processUnlessEditing(). In Keep mode the sub-representations are
 * moved back to where they stood, while in Carry mode they follow. The transform up to the page
 * container is worked out on demand and cached, and marks left on the owners tell a later edit
 * which subtrees hold such caches.
 */
#include "KPLRepresentation.h"

#include "DocumentModel/KPLList/KPLList.h"

#include "Categories/GeometryExtensions.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

// Classes at which the way up from a representation ends. The list holds bare pointers, so a
// registered class object has to outlive its use here. The lock is held just long enough to change
// or copy the list, not during the walks that use it.
struct StopClasses
{
    std::mutex lock;
    QList<const platform::Class *> classes{&KPLList::staticClass()};
};

StopClasses &stopClasses()
{
    // Allocated once and not deleted, so code that still runs while statics are being destroyed
    // finds a live list and mutex.
    static StopClasses *stops = new StopClasses;
    return *stops;
}

// Applies first and then second, and the order matters: doubling and then moving by 5 takes x = 1
// to 7, while moving first and doubling after takes it to 12.
platform::AffineTransform then(platform::AffineTransform first,
                               const platform::AffineTransform &second)
{
    first.append(second);
    return first;
}

// The reference point across the bounds (8, the centre, is its own).
unsigned oppositePoint(unsigned point)
{
    // As setPathBoundsPoint reads the numbers, 0 to 3 are edge middles (min Y, min X, max Y, max
    // X) and 4 to 7 are corners (min X/min Y, max X/min Y, max X/max Y, min X/max Y). So 5 is
    // answered by 7, and 0 by 2.
    switch (point) {
    case 0:
        return 2;
    case 1:
        return 3;
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 6;
    case 5:
        return 7;
    case 6:
        return 4;
    case 7:
        return 5;
    default:
        return 8;
    }
}

// The owners from the object up to the first stop (or the top), nearest
// first, when each object on the way has one owner of the model; nothing
// when the way forks or loops, which the general structure walk answers.
std::optional<KPLObjectList> singleWayUp(const KPLObject &start,
                                         const QList<const platform::Class *> &stops)
{
    KPLObjectList way;
    const KPLObject *current = &start;
    for (;;) {
        KPLObjectPtr next;
        for (const KPLObjectPtr &owner : current->owners()) {
            // Owners outside the model layer do not count as a fork; they are passed over.
            if (owner->classLayer() != KPLObjectModelClassLayer)
                continue;
            // A second model owner means two ways up, and there is no telling here which one leads
            // to the page container.
            if (next)
                return std::nullopt;
            next = owner;
        }
        // The top was reached without meeting a stop. What was gathered is still an answer, and it
        // is empty for an object with no model owner.
        if (!next)
            return way;
        // The start is compared separately because it is not part of the way itself. Without both
        // tests an owner cycle would keep this loop running forever.
        if (next.get() == &start ||
            std::any_of(way.cbegin(), way.cend(),
                        [&next](const KPLObjectPtr &passed) { return passed == next; }))
            return std::nullopt;
        // Added before the stop test, so the stop itself belongs to the way, and its transform
        // counts if it is a representation.
        way.append(next);
        if (std::any_of(stops.cbegin(), stops.cend(), [&next](const platform::Class *cls) {
                return cls && next->isKindOf(*cls);
            }))
            return way;
        current = next.get();
    }
}

// The scale that takes dimension to grown: 100 to 150 gives 1.5. A zero dimension cannot be scaled
// to another size, so it gives 1 instead of a division by zero.
double factor(double dimension, double grown)
{
    return dimension == 0 ? 1.0 : grown / dimension;
}

} // namespace

// Adding a class twice has no effect. Transforms already cached are not recalculated here, so a
// class is best registered before the first transform that depends on it is asked for.
void KPLRepresentation::addPageContainerStopClass(const platform::Class &cls)
{
    StopClasses &stops = stopClasses();
    std::lock_guard guard(stops.lock);
    if (!stops.classes.contains(&cls))
        stops.classes.append(&cls);
}

// Only a move that keeps the sub-representations where they stand asks
// whether any of them follows its owner: a carrying move takes them along
// either way, and need not read them at all.
static bool keepsSubRepresentationsDependingOnIt(const KPLRepresentation &representation,
                                                 KPLTransformMode mode)
{
    return mode == KPLTransformMode::Keep &&
           representation.hasSubRepresentationsWithParentDependentGeometry();
}

// Sub-representations with parent-dependent geometry are refitted to the owner in either mode, so
// Keep cannot hold for the whole set. With one of them present, Keep turns into Carry and the
// others are scaled along too.
KPLTransformMode KPLRepresentation::effectiveMode(KPLTransformMode mode) const
{
    return mode == KPLTransformMode::Keep && hasSubRepresentationsWithParentDependentGeometry()
               ? KPLTransformMode::Carry
               : mode;
}

// ---- Geometry

void KPLRepresentation::setPathBounds(const platform::Rect &newBounds, KPLTransformMode resizeMode)
{
    // Read before setBounds() overwrites it; the ratio of new to old size is what scales the
    // carried sub-representations.
    const platform::Rect old = bounds();
    if (newBounds == old)
        return;
    const KPLTransformMode mode = effectiveMode(resizeMode);
    addEditFlag(KPLRepresentationEditPathBounds, KPLRepresentation::staticClass());
    if (mode == KPLTransformMode::Carry)
        addEditFlag(KPLRepresentationEditCarriedSubRepresentations,
                    KPLRepresentation::staticClass());
    setBounds(newBounds, mode);
    // The bounds are read again, so the sub-representations are fitted to what was actually
    // stored, not to what was asked for.
    geometryChangedToBounds(bounds(), old, mode);
    processUnlessEditing();
}

void KPLRepresentation::geometryChangedToBounds(const platform::Rect &newBounds,
                                                const platform::Rect &oldBounds,
                                                KPLTransformMode resizeMode)
{
    if (newBounds != oldBounds)
        updateSubRepresentationsGeometry(newBounds, oldBounds, resizeMode);
}

void KPLRepresentation::updateSubRepresentationsGeometry(const platform::Rect &newBounds,
                                                         const platform::Rect &oldBounds,
                                                         KPLTransformMode resizeMode)
{
    // Modes other than Keep and Carry leave the sub-representations untouched, the
    // parent-dependent ones included.
    if (resizeMode != KPLTransformMode::Keep && resizeMode != KPLTransformMode::Carry)
        return;
    for (const KPLRepresentationPtr &sub : subRepresentations()) {
        if (sub->hasParentDependentGeometry()) {
            // The bracket makes one edit of the resize and the shift that follows; each of those
            // calls would otherwise finish with its own processing.
            sub->beginEditingWithoutNeedingDisplay(true);
            // The dependent one takes over the same rectangle in its own space. Keep is turned
            // into Carry inside the call if it has dependents of its own, so the change passes
            // further down.
            sub->setPathBounds(newBounds, KPLTransformMode::Keep);
            // Its own transform may still place that rectangle elsewhere. If it offsets by 5 and
            // the new origin is 0, the origin lands on 5 and the shift is -5.
            const platform::Point origin = sub->transformPoint(sub->bounds().origin);
            if (origin != newBounds.origin)
                sub->translateRelativeBy(newBounds.origin - origin, KPLTransformMode::Carry);
            sub->endEditing();
        } else if (resizeMode == KPLTransformMode::Carry) {
            // The scaling is appended after the sub-representation's transform, so it works about
            // the origin of this representation's space. When the width grows from 100 to 200,
            // something placed at x = 10 ends up at 20 and twice as wide.
            sub->beginEditingWithoutNeedingDisplay(true);
            const platform::AffineTransform scaling =
                platform::AffineTransform::scaling(factor(oldBounds.width(), newBounds.width()),
                                                   factor(oldBounds.height(), newBounds.height()));
            sub->setTransform(then(sub->transform(), scaling), KPLTransformMode::Carry);
            sub->endEditing();
        }
    }
}

double KPLRepresentation::pathProportionFactor() const
{
    const platform::Rect b = bounds();
    // Flat bounds (a horizontal line) have no proportion: 1 keeps the
    // callers' products and quotients finite.
    return b.height() != 0 ? b.width() / b.height() : 1;
}

// Drags one reference point of the bounds to position, given in the owner's space. The drag is
// turned into a growth for each axis the point controls, then into scale factors and a point that
// stays put, and changePathBoundsSizeBy() does the resizing. Point 8, the centre, controls no side
// and moves the representation instead.
void KPLRepresentation::setPathBoundsPoint(unsigned point, const platform::Point &position,
                                           KPLTransformMode resizeMode, unsigned resizeFlags)
{
    const KPLTransformMode m = resizeMode;
    if (point == 8) {
        translateTo(position, m);
        return;
    }
    // Bounds, reference points and the target are taken before any mirroring below. Mirroring
    // changes the transform, so converting position afterwards would give a different target.
    const platform::Rect b = bounds();
    const double w = b.width();
    const double h = b.height();
    const platform::Point g = QORGetPointOfRect(point, b);
    const platform::Point o = QORGetPointOfRect(oppositePoint(point), b);
    const platform::Point p = inverseTransformPoint(position);
    const bool minX = point == 1 || point == 4 || point == 7;
    const bool maxX = point == 3 || point == 5 || point == 6;
    const bool minY = point == 0 || point == 4 || point == 5;
    const bool maxY = point == 2 || point == 6 || point == 7;
    const bool controlsX = minX || maxX;
    const bool controlsY = minY || maxY;
    const bool corner = controlsX && controlsY;
    const bool proportionalFlag = resizeFlags & KPLResizeProportional;
    const bool symmetric = resizeFlags & KPLResizeSymmetric;

    const double targetX = p.x;
    double targetY = p.y;
    // On a proportional corner drag x leads and the pointer's y is ignored. With bounds of 100 by
    // 50, pulling the max X/max Y corner 20 outwards puts the target y 50 / 100 * 20 = 10 below or
    // above the old corner, on its outer side. A zero width gives no ratio, so y is then used as
    // it came.
    if (corner && proportionalFlag && w != 0) {
        const double growthX = minX ? g.x - p.x : p.x - g.x;
        targetY = g.y + (minY ? -1.0 : 1.0) * (h / w) * growthX;
    }

    // Growth along one axis; a target past the opposite side mirrors the
    // representation about the middle of the opposite edge first.
    auto growth = [&](bool onMin, double target, double gCoordinate, double lower, double upper,
                      double dimension, bool yAxis) {
        // Crossed means that the dragged side has passed the side facing it. Short of that, growth
        // is simply the distance the side moved outwards, negative when it moved inwards.
        const bool crossed = onMin ? target >= upper : target < lower;
        if (!crossed)
            return onMin ? gCoordinate - target : target - gCoordinate;
        const platform::Point pivot = yAxis
                                          ? platform::Point(b.midX(), onMin ? b.maxY() : b.minY())
                                          : platform::Point(onMin ? b.maxX() : b.minX(), b.midY());
        flip(yAxis, !yAxis, pivot, m);
        rotateToAngle(180 - rotationAngle(), pivot, m);
        const double beyond = onMin ? target - upper : lower - target;
        // Chosen so that dimension plus growth is the distance past the opposite side. With x from
        // 0 to 100 and the max side dragged to -30, beyond is 30 and the growth is -70, which
        // leaves a width of 30 after mirroring.
        return beyond - dimension;
    };
    double dx = 0;
    double dy = 0;
    if (controlsX)
        dx = growth(minX, targetX, g.x, b.minX(), b.maxX(), w, false);
    if (controlsY)
        dy = growth(minY, targetY, g.y, b.minY(), b.maxY(), h, true);

    double sx = 1;
    double sy = 1;
    platform::Point center;
    if (!symmetric) {
        // An axis the point does not control keeps its factor of 1 here, so dragging a side leaves
        // the other dimension alone unless the resize is proportional.
        if (controlsX)
            sx = factor(w, w + dx);
        if (controlsY)
            sy = factor(h, h + dy);
        if (!corner && proportionalFlag) {
            if (controlsX)
                sy = factor(h, h + dx);
            else
                sx = factor(w, w + dy);
        }
        // The point opposite the dragged one stays where it is.
        center = o;
    } else {
        // Both sides move by the same amount about the centre, so the growth counts twice: a width
        // of 100 with dx = 10 becomes 120, a factor of 1.2.
        if (controlsX)
            sx = factor(w, w + 2 * dx);
        if (controlsY)
            sy = factor(h, h + 2 * dy);
        if (!corner) {
            if (controlsX)
                sy = factor(h, h + 2 * dx);
            else
                sx = factor(w, w + 2 * dy);
        }
        center = b.center();
    }
    changePathBoundsSizeBy(sx, sy, center, resizeMode, resizeFlags);
}

namespace {

// A negative factor turns the edges round, so they are sorted again and the size stays
// non-negative: x from 10 to 20 scaled by -1 becomes an origin of -20 with a width of 10.
platform::Rect scaledAboutOrigin(const platform::Rect &b, double sx, double sy)
{
    const double x1 = b.minX() * sx;
    const double x2 = b.maxX() * sx;
    const double y1 = b.minY() * sy;
    const double y2 = b.maxY() * sy;
    return {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
}

} // namespace

// Resizes by scaling the bounds about the origin of the representation's own space, then makes up
// for the drift of center with a translation. center is given in own space, before the resize.
void KPLRepresentation::changePathBoundsSizeBy(double sx, double sy, const platform::Point &center,
                                               KPLTransformMode resizeMode, unsigned resizeFlags)
{
    const platform::Rect b = bounds();
    platform::Rect scaled = scaledAboutOrigin(b, sx, sy);
    const double w = b.width();
    const double h = b.height();
    // The width leads if it changed: 100 by 50 widened to 200 becomes 100 high, whatever sy was.
    // The height leads when the width stayed the same. The tests for zero keep the ratios finite.
    if (resizeFlags & KPLResizeProportional) {
        if (scaled.width() != 0 && w != 0 && scaled.width() != w)
            scaled.size.height = h * (scaled.width() / w);
        else if (scaled.height() != 0 && h != 0 && scaled.height() != h)
            scaled.size.width = w * (scaled.height() / h);
    }
    // Taken from the final rectangle, since the proportional step may have replaced a requested
    // size.
    const double gx = factor(w, scaled.width());
    const double gy = factor(h, scaled.height());
    // Scaling takes center to (gx * center.x, gy * center.y), and the difference of the two
    // transformed points is the owner-space move that brings it back. With no transform, center.x
    // = 100 and gx = 1.5, it would land on 150, so the move is -50.
    const platform::Point moved =
        transformPoint(center) - transformPoint(platform::Point(gx * center.x, gy * center.y));
    translateRelativeBy(moved, resizeMode);
    setPathBounds(scaled, resizeMode);
}

// Takes a target size instead of factors. With the proportional flag the requested width decides
// if it differs from the present one, and the requested height is then replaced.
void KPLRepresentation::changePathBoundsSizeTo(const platform::Size &size,
                                               const platform::Point &center,
                                               KPLTransformMode resizeMode, unsigned resizeFlags)
{
    const platform::Rect b = bounds();
    const double w = b.width();
    const double h = b.height();
    // The difference is split evenly between the two sides: bounds from 0 to 100 resized to a
    // width of 200 run from -50 to 150.
    platform::Rect grown(b.minX() - (size.width - w) / 2, b.minY() - (size.height - h) / 2,
                         size.width, size.height);
    if (resizeFlags & KPLResizeProportional) {
        if (grown.width() != 0 && w != 0 && grown.width() != w)
            grown.size.height = h * (grown.width() / w);
        else if (grown.height() != 0 && h != 0 && grown.height() != h)
            grown.size.width = w * (grown.height() / h);
    }
    const double gx = factor(w, grown.width());
    const double gy = factor(h, grown.height());
    const platform::Point moved =
        transformPoint(center) - transformPoint(platform::Point(gx * center.x, gy * center.y));
    translateRelativeBy(moved, resizeMode);
    setPathBounds(grown, resizeMode);
}

void KPLRepresentation::setPathBoundsKeepingPoint(unsigned point, KPLTransformMode resizeMode,
                                                  const platform::Rect &newBounds)
{
    // Empty bounds are refused before anything is read or flagged.
    if (newBounds.isEmpty())
        return;
    const platform::Point oldPoint = QORGetPointOfRect(point, bounds());
    // Settled once at the start, so the resize, the move and the final fitting use the same mode.
    const KPLTransformMode mode = effectiveMode(resizeMode);
    setPathBounds(newBounds, mode);
    const platform::Point newPoint = QORGetPointOfRect(point, bounds());
    translateRelativeBy(inverseTransformPoint(oldPoint) - inverseTransformPoint(newPoint),
                        mode == KPLTransformMode::Carry ? KPLTransformMode::Carry
                                                        : KPLTransformMode::Keep);
    // Equal rectangles give scale factors of 1, so ordinary sub-representations keep their
    // transforms and this realigns the parent-dependent ones. It is called directly because
    // geometryChangedToBounds() does nothing for equal rectangles.
    updateSubRepresentationsGeometry(bounds(), bounds(), mode);
}

// ---- Transform

platform::AffineTransform KPLRepresentation::transform() const
{
    // Read as the prefix keeps it composed: the prefix's transform() is a
    // copy, an object made at every call, and this is asked all the time
    // (every edit, every way up to the spread).
    return m_transformPrefix->composedTransform();
}

platform::AffineTransform KPLRepresentation::inverseTransform() const
{
    return transform().inverted();
}

platform::Point KPLRepresentation::transformPoint(const platform::Point &point) const
{
    return transform().transformPoint(point);
}

platform::Point KPLRepresentation::inverseTransformPoint(const platform::Point &point) const
{
    return inverseTransform().transformPoint(point);
}

// For distances and not positions: the offset of the transform plays no part, as the translations
// below need.
platform::Size KPLRepresentation::inverseTransformSize(const platform::Size &size) const
{
    return inverseTransform().transformSize(size);
}

platform::Rect KPLRepresentation::transformRect(const platform::Rect &rect) const
{
    return m_transformPrefix->transformRect(rect);
}

// Empty bounds give a default rectangle instead of going through the transform.
platform::Rect KPLRepresentation::transformedBounds() const
{
    const platform::Rect b = bounds();
    return b.isEmpty() ? platform::Rect() : transformRect(b);
}

void KPLRepresentation::setTransformPrefix(const VRNTransformPrefixPtr &prefix)
{
    keepOldTransformPrefix();
    m_transformPrefix = prefix ? prefix : VRNTransformPrefix::prefix();
    m_toPageContainerTransform.reset();
}

// The prefix is copied, so later changes to the caller's object do not reach this representation
// behind the edit flags and caches. A null prefix stands for a fresh one. An equal prefix returns
// early and raises no edit flag.
void KPLRepresentation::setTransformPrefix(const VRNTransformPrefixPtr &prefix,
                                           KPLTransformMode transformMode)
{
    if (prefix && prefix->isEqual(*m_transformPrefix))
        return;
    addEditFlag(KPLRepresentationEditTransform, KPLRepresentation::staticClass());
    // The old transform is composed only to keep the sub-representations
    // where they stand: carried along, they need none.
    const bool keep = transformMode == KPLTransformMode::Keep;
    const platform::AffineTransform old = keep ? transform() : platform::AffineTransform();
    m_transformPrefix = prefix ? prefix->copy() : VRNTransformPrefix::prefix();
    // Has to come after the new prefix is in place, since a transform asked for in between would
    // be cached from the old one.
    invalidateToPageContainerTransform();
    if (keep)
        transformSubRepresentationsForOldTransform(old);
    processUnlessEditing();
}

void KPLRepresentation::setTransform(const platform::AffineTransform &newTransform,
                                     KPLTransformMode transformMode)
{
    // Without this test an unchanged matrix would still count as an edit and invalidate the caches
    // below.
    if (newTransform == transform())
        return;
    setTransformPrefix(VRNTransformPrefix::prefixWithTransform(VRNAffineTransform(newTransform)),
                       transformMode);
}

// The common course for rotating, scaling, skewing and flipping; the callers differ in the edit
// flag and in the prefix operation they pass. The operation changes the prefix in place, so
// whatever is needed of the old state has to be read before it runs.
void KPLRepresentation::applyTransformOperation(
    quint64 editFlag, KPLTransformMode transformMode,
    const std::function<void(VRNTransformPrefix &)> &operation)
{
    const bool dependent = keepsSubRepresentationsDependingOnIt(*this, transformMode);
    // As in setTransformPrefix: the old transform only for what stays put.
    const bool keep = transformMode == KPLTransformMode::Keep && !dependent;
    const platform::AffineTransform old = keep ? transform() : platform::AffineTransform();
    addEditFlag(editFlag, KPLRepresentation::staticClass());
    if (transformMode == KPLTransformMode::Carry ||
        (transformMode == KPLTransformMode::Keep && dependent))
        addEditFlag(KPLRepresentationEditCarriedSubRepresentations,
                    KPLRepresentation::staticClass());
    operation(*m_transformPrefix);
    invalidateToPageContainerTransform();
    if (keep)
        transformSubRepresentationsForOldTransform(old);
    processUnlessEditing();
}

// delta is in the owner's space. A zero delta returns early and leaves no edit flag.
void KPLRepresentation::translateRelativeBy(const platform::Point &delta,
                                            KPLTransformMode transformMode)
{
    if (delta.x == 0 && delta.y == 0)
        return;
    const bool dependent = keepsSubRepresentationsDependingOnIt(*this, transformMode);
    addEditFlag(KPLRepresentationEditTranslation, KPLRepresentation::staticClass());
    if (transformMode == KPLTransformMode::Carry ||
        (transformMode == KPLTransformMode::Keep && dependent))
        addEditFlag(KPLRepresentationEditCarriedSubRepresentations,
                    KPLRepresentation::staticClass());
    m_transformPrefix->translateRelativeBy(delta);
    invalidateToPageContainerTransform();
    if (transformMode == KPLTransformMode::Keep && !dependent) {
        // The owner-space move, seen from inside: the sub-representations
        // move back by it.
        const platform::Size inside = inverseTransformSize(platform::Size(delta.x, delta.y));
        for (const KPLRepresentationPtr &sub : subRepresentations())
            sub->translateRelativeBy(platform::Point(-inside.width, -inside.height),
                                     KPLTransformMode::Carry);
    }
    processUnlessEditing();
}

void KPLRepresentation::translateTo(const platform::Point &position, KPLTransformMode transformMode)
{
    const platform::Point current = currentPosition();
    if (current == position)
        return;
    const bool dependent = keepsSubRepresentationsDependingOnIt(*this, transformMode);
    // Worked out as current minus target, so it already points backwards and is applied below
    // without a change of sign, unlike in translateRelativeBy(). Going from 0 to 10 under a
    // doubling transform gives -5.
    const platform::Size inside =
        inverseTransformSize(platform::Size(current.x - position.x, current.y - position.y));
    addEditFlag(KPLRepresentationEditTranslation, KPLRepresentation::staticClass());
    if (transformMode == KPLTransformMode::Carry ||
        (transformMode == KPLTransformMode::Keep && dependent))
        addEditFlag(KPLRepresentationEditCarriedSubRepresentations,
                    KPLRepresentation::staticClass());
    m_transformPrefix->translateTo(position);
    invalidateToPageContainerTransform();
    if (transformMode == KPLTransformMode::Keep && !dependent) {
        for (const KPLRepresentationPtr &sub : subRepresentations())
            sub->translateRelativeBy(platform::Point(inside.width, inside.height),
                                     KPLTransformMode::Carry);
    }
    processUnlessEditing();
}

// center is handed to the prefix as it comes; no conversion between spaces happens on the way.
void KPLRepresentation::rotateByAngle(double angle, const platform::Point &center,
                                      KPLTransformMode mode)
{
    applyTransformOperation(KPLRepresentationEditRotation, mode,
                            [&](VRNTransformPrefix &p) { p.rotateByAngle(angle, center); });
}

void KPLRepresentation::rotateToAngle(double angle, const platform::Point &center,
                                      KPLTransformMode mode)
{
    applyTransformOperation(KPLRepresentationEditRotation, mode,
                            [&](VRNTransformPrefix &p) { p.rotateToAngle(angle, center); });
}

// Scales through the transform and leaves the path bounds as they are. To change the bounds
// themselves, use changePathBoundsSizeBy().
void KPLRepresentation::scaleBy(double sx, double sy, const platform::Point &center,
                                KPLTransformMode mode)
{
    applyTransformOperation(KPLRepresentationEditScale, mode,
                            [&](VRNTransformPrefix &p) { p.scaleXBy(sx, sy, center); });
}

void KPLRepresentation::scaleTo(double sx, double sy, const platform::Point &center,
                                KPLTransformMode mode)
{
    applyTransformOperation(KPLRepresentationEditScale, mode,
                            [&](VRNTransformPrefix &p) { p.scaleXTo(sx, sy, center); });
}

void KPLRepresentation::skewByXAngle(double angle, const platform::Point &center,
                                     KPLTransformMode mode)
{
    applyTransformOperation(KPLRepresentationEditSkew, mode,
                            [&](VRNTransformPrefix &p) { p.skewByXAngle(angle, center); });
}

void KPLRepresentation::skewByYAngle(double angle, const platform::Point &center,
                                     KPLTransformMode mode)
{
    applyTransformOperation(KPLRepresentationEditSkew, mode,
                            [&](VRNTransformPrefix &p) { p.skewByYAngle(angle, center); });
}

void KPLRepresentation::skewToXAngle(double angle, const platform::Point &center,
                                     KPLTransformMode mode)
{
    applyTransformOperation(KPLRepresentationEditSkew, mode,
                            [&](VRNTransformPrefix &p) { p.skewToXAngle(angle, center); });
}

void KPLRepresentation::skewToYAngle(double angle, const platform::Point &center,
                                     KPLTransformMode mode)
{
    applyTransformOperation(KPLRepresentationEditSkew, mode,
                            [&](VRNTransformPrefix &p) { p.skewToYAngle(angle, center); });
}

// Also used by setPathBoundsPoint(), together with rotateToAngle(), when a side is dragged past
// the one opposite.
void KPLRepresentation::flip(bool horizontal, bool vertical, const platform::Point &center,
                             KPLTransformMode mode)
{
    applyTransformOperation(KPLRepresentationEditFlip, mode, [&](VRNTransformPrefix &p) {
        p.flipHorizontal(horizontal, vertical, center);
    });
}

// The sub-representations' own transforms are left alone whatever the mode, so they follow the
// change; the same holds for invert().
void KPLRepresentation::reset(KPLTransformMode)
{
    addEditFlag(KPLRepresentationEditTransform, KPLRepresentation::staticClass());
    m_transformPrefix = VRNTransformPrefix::prefix();
    invalidateToPageContainerTransform();
    processUnlessEditing();
}

void KPLRepresentation::invert(KPLTransformMode)
{
    addEditFlag(KPLRepresentationEditTransform, KPLRepresentation::staticClass());
    m_transformPrefix->invert();
    invalidateToPageContainerTransform();
    processUnlessEditing();
}

void KPLRepresentation::transformSubRepresentationsWithAffineTransform(
    const platform::AffineTransform &affine)
{
    for (const KPLRepresentationPtr &sub : subRepresentations())
        sub->transformUsingAffineTransform(affine);
}

// Appended after the present transform, so affine works in the owner's space. Carry leaves the
// transforms further down unchanged, as they follow through this one.
void KPLRepresentation::transformUsingAffineTransform(const platform::AffineTransform &affine)
{
    setTransform(then(transform(), affine), KPLTransformMode::Carry);
}

void KPLRepresentation::transformSubRepresentationsForOldTransform(
    const platform::AffineTransform &oldTransform)
{
    // Each keeps its owner-space placement: its own transform, then the old
    // one, then back through the new one.
    const platform::AffineTransform back = then(oldTransform, inverseTransform());
    for (const KPLRepresentationPtr &sub : subRepresentations())
        sub->setTransform(then(sub->transform(), back), KPLTransformMode::Carry);
}

// ---- Page-container transform

platform::AffineTransform KPLRepresentation::toPageContainerTransform()
{
    if (!m_toPageContainerTransform)
        recalcToPageContainerTransform();
    // The representation's own transform stands in if the recalculation stored nothing.
    return m_toPageContainerTransform.value_or(transform());
}

// Stores a transform worked out elsewhere, or drops the cached one when given nothing. A stored
// one needs the same marks on the owners as one calculated here.
void KPLRepresentation::setToPageContainerTransform(
    const std::optional<platform::AffineTransform> &transformToContainer)
{
    if (!transformToContainer) {
        m_toPageContainerTransform.reset();
        return;
    }
    QList<const platform::Class *> stops;
    {
        StopClasses &registered = stopClasses();
        std::lock_guard guard(registered.lock);
        // Copied so that the lock is released before the walk up the owners.
        stops = registered.classes;
    }
    keepToPageContainerTransform(*transformToContainer, stops);
}

void KPLRepresentation::keepToPageContainerTransform(const platform::AffineTransform &transform,
                                                     const QList<const platform::Class *> &stops)
{
    // Storing and marking belong together. invalidateToPageContainerTransform() stops at a
    // representation without a mark, so an edit further up would otherwise leave this value stale.
    m_toPageContainerTransform = transform;
    noteTransformKeptBelow(*this, stops, 0);
}

void KPLRepresentation::noteTransformKeptBelow(const KPLObject &object,
                                               const QList<const platform::Class *> &stops,
                                               int depth)
{
    // Every owner up to the page container is marked, not only the way the
    // transform was worked out along: any of them may be invalidated. What
    // stands above the page container does not change a transform relative
    // to it. A representation marked already has its owners marked (marks
    // are cleared from the top of a subtree down). The depth bound only
    // guards against an owner cycle in a damaged model.
    if (depth > MaximumOwnerDepth)
        return;
    for (const KPLObjectPtr &owner : object.owners()) {
        if (!owner)
            continue;
        // An owner that is not a representation carries no mark, so the walk simply goes on
        // through it.
        auto *representation = platform::cachedCast<KPLRepresentation>(owner.get());
        if (representation && std::atomic_ref<bool>(representation->m_transformKeptBelow)
                                  .exchange(true, std::memory_order_relaxed))
            continue;
        // Tested after the marking, so a stop that is a representation is marked too, though
        // nothing above it is visited from here.
        if (std::none_of(stops.cbegin(), stops.cend(), [&owner](const platform::Class *cls) {
                return cls && owner->isKindOf(*cls);
            }))
            noteTransformKeptBelow(*owner, stops, depth + 1);
    }
}

void KPLRepresentation::hasBecomeSubObjectOf(KPLObject *owner, int mode)
{
    Super::hasBecomeSubObjectOf(owner, mode);
    // A new owner changes the way up, so the cached transform here and those cached further down
    // no longer hold.
    invalidateToPageContainerTransform();
}

void KPLRepresentation::hasBeenRemovedFromOwner(KPLObject *owner)
{
    Super::hasBeenRemovedFromOwner(owner);
    invalidateToPageContainerTransform();
}

void KPLRepresentation::invalidateToPageContainerTransform()
{
    // Dropped before the mark is looked at: the mark speaks for caches further down, not for this
    // representation's own.
    m_toPageContainerTransform.reset();
    // Only a subtree where a transform was worked out since the last walk
    // is walked; the mark goes before the walk, so that one worked out
    // meanwhile marks it again.
    if (!std::atomic_ref<bool>(m_transformKeptBelow).exchange(false, std::memory_order_relaxed))
        return;
    // Over a copy of the live list (shared, not copied element by element).
    const KPLObjectList *listed = downlinks();
    if (!listed)
        return;
    for (const KPLObjectList subs = *listed; const KPLObjectPtr &object : subs)
        if (auto *sub = platform::cachedCast<KPLRepresentation>(object.get()))
            sub->invalidateToPageContainerTransform();
}

// Composes the transforms from this representation up to the page container and caches the result.
// The direct way up is tried first, and the general structure walk is used when that way forks or
// loops.
void KPLRepresentation::recalcToPageContainerTransform()
{
    QList<const platform::Class *> stops;
    {
        StopClasses &registered = stopClasses();
        std::lock_guard guard(registered.lock);
        stops = registered.classes;
    }
    // Asked again after every edit: where each object up to the spread has
    // one owner (nearly always), the way up is followed directly.
    if (const std::optional<KPLObjectList> way = singleWayUp(*this, stops)) {
        platform::AffineTransform result;
        // The way lists the nearest owner first, so it is read backwards and each transform is put
        // in front of those above it. The representation's own goes in last and is therefore
        // applied first: an offset of 5 under an owner that doubles takes x = 1 to 6 and then to
        // 12.
        for (auto it = way->crbegin(); it != way->crend(); ++it)
            if (auto *representation = platform::cachedCast<KPLRepresentation>(it->get()))
                result.prepend(representation->transform());
        result.prepend(transform());
        keepToPageContainerTransform(result, stops);
        return;
    }
    const QList<KPLStructurePath> paths =
        structurePathsWithObjectsOfKind(KPLRepresentation::staticClass(), stops);
    // Several paths could each give a different transform, and the cache holds one value, so this
    // is reported and raised as an error instead of picking a path.
    if (paths.size() > 1) {
        platform::log(QStringLiteral("paths:%1").arg(paths.size()));
        VRN_REPORT_ERROR(shared_from_this(), &objectClass(),
                         QStringLiteral("document structure error! Page container contains more "
                                        "than a single instance of representations!"));
        platform::raise(
            QStringLiteral("document structure error"),
            QStringLiteral("-recalcToPageContainerTransform: %1 is shared within a page "
                           "container!")
                .arg(description()));
    }
    platform::AffineTransform result;
    // With no path found, the result is the representation's own transform alone.
    if (paths.size() == 1) {
        for (const KPLObjectPtr &object : paths.first()) {
            if (auto *representation = platform::cachedCast<KPLRepresentation>(object.get()))
                result.prepend(representation->transform());
        }
    }
    result.prepend(transform());
    keepToPageContainerTransform(result, stops);
}

// Goes from this space up to the page container and down again into the other's space, which makes
// sense when both stand in the same container. If this one is offset by 30 there and the other by
// 10, x = 0 becomes 30 and then 20. Without another representation the result stays in the
// container's space.
platform::AffineTransform KPLRepresentation::toRepresentationTransform(KPLRepresentation *other)
{
    const platform::AffineTransform mine = toPageContainerTransform();
    if (!other)
        return mine;
    return then(mine, other->toPageContainerTransform().inverted());
}
