/*
 * Keeps a view's grab points (the handles a user drags): builds them through the controllers
 * registered for the view's class, finds the one under a point, and draws them. They live in two
 * lists, background and foreground, inside the lazily made handling data, which may be null. A
 * change to the lists has to reach both the kept edit oversize and the document root's grab point
 * cache, which is what grabpointArrayChanged() does. Drawing walks the view tree and, as it goes,
 * hands each visited view's lists to the system view while that cache is not valid. Under a
 * drawing-only scope no grab points are created.
 */
#include "KPXAbstractView.h"

#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"
#include "DocumentModel/KPLView/KPXAbstractViewGrabpointController.h"
#include "DocumentModel/KPLView/KPXViewGeometry.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/VRNContext/VRNContext.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/Exception.h"
#include "Runtime/Range.h"

#include <atomic>

using namespace kplview;

namespace {

// The platform's mouse-in-rectangle rule: the minimum x edge and the edge
// nearer the top of the screen belong to the rectangle.
bool mouseInRect(const platform::Point &p, const platform::Rect &r, bool flipped)
{
    // Half open in x, so handles that touch do not both claim the shared edge: for x from 10 to
    // 20, 10 is inside and 20 is not.
    if (p.x < r.minX() || p.x >= r.maxX())
        return false;
    // In a flipped view the top of the screen is at minimum y, so that edge belongs; otherwise the
    // maximum y edge does.
    return flipped ? (p.y >= r.minY() && p.y < r.maxY()) : (p.y > r.minY() && p.y <= r.maxY());
}

qint64 indexIn(const QList<VRNGrabpointRepresentationPtr> &list,
               const VRNGrabpointRepresentation *grabpoint)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).get() == grabpoint)
            return i;
    return platform::Range::NotFound;
}

// How many drawing-only scopes live on this thread, and the number of the
// outermost of them.
thread_local int drawingOnlyScopes = 0;
// Zero means no scope is alive on this thread; real numbers start at 1 because the counter is
// incremented before it is read.
thread_local quint64 drawingOnlyEpoch = 0;
// Shared by the threads and atomic, so outermost scopes on different threads get different
// numbers.
std::atomic<quint64> lastDrawingOnlyEpoch{0};

void invalidateList(const QList<VRNGrabpointRepresentationPtr> &list)
{
    for (const VRNGrabpointRepresentationPtr &grabpoint : list) {
        // Others may still hold the grab point after the view lets go of it; cutting both links
        // keeps it from leading them back to its delegate or user.
        grabpoint->setDelegate(nullptr);
        grabpoint->setUser(nullptr);
    }
}

} // namespace

KPLDrawingOnlyViewScope::KPLDrawingOnlyViewScope()
{
    // Only the outermost scope takes a number. Scopes nested in it see the same epoch, so work
    // done anywhere within can be recognised as belonging to one pass.
    if (drawingOnlyScopes++ == 0)
        drawingOnlyEpoch = ++lastDrawingOnlyEpoch;
}

KPLDrawingOnlyViewScope::~KPLDrawingOnlyViewScope()
{
    // Relies on scopes ending on the thread that began them, since both the count and the epoch
    // are per thread.
    if (--drawingOnlyScopes == 0)
        drawingOnlyEpoch = 0;
}

quint64 KPLDrawingOnlyViewScope::epoch()
{
    return drawingOnlyEpoch;
}

bool KPLDrawingOnlyViewScope::isActive()
{
    return drawingOnlyScopes > 0;
}

// ---- Lists

void KPXAbstractView::addForegroundGrabpoint(const VRNGrabpointRepresentationPtr &grabpoint)
{
    if (!grabpoint)
        return;
    handling().foregroundGrabpoints.append(grabpoint);
    // The oversize depends on the handles, so it must be worked out again. The root's cache is not
    // told here: createGrabpoints() does that once, through grabpointArrayChanged(), after the
    // controllers have added theirs. Code that adds a grab point on its own has to make that call
    // itself.
    m_hasEditOversize = false;
}

void KPXAbstractView::addBackgroundGrabpoint(const VRNGrabpointRepresentationPtr &grabpoint)
{
    if (!grabpoint)
        return;
    handling().backgroundGrabpoints.append(grabpoint);
    m_hasEditOversize = false;
}

qint64
KPXAbstractView::indexOfForegroundGrabpoint(const VRNGrabpointRepresentation *grabpoint) const
{
    return indexIn(foregroundGrabpoints(), grabpoint);
}

qint64
KPXAbstractView::indexOfBackgroundGrabpoint(const VRNGrabpointRepresentation *grabpoint) const
{
    return indexIn(backgroundGrabpoints(), grabpoint);
}

VRNGrabpointRepresentationPtr KPXAbstractView::foregroundGrabpointAtIndex(qint64 index) const
{
    const QList<VRNGrabpointRepresentationPtr> list = foregroundGrabpoints();
    // An index out of range, including NotFound from the index lookups, gives null rather than an
    // assertion in the list.
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

VRNGrabpointRepresentationPtr KPXAbstractView::backgroundGrabpointAtIndex(qint64 index) const
{
    const QList<VRNGrabpointRepresentationPtr> list = backgroundGrabpoints();
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

void KPXAbstractView::invalidateForegroundGrabpoints()
{
    if (m_handling)
        invalidateList(m_handling->foregroundGrabpoints);
}

void KPXAbstractView::invalidateBackgroundGrabpoints()
{
    if (m_handling)
        invalidateList(m_handling->backgroundGrabpoints);
}

void KPXAbstractView::invalidateAllGrabpoints()
{
    invalidateBackgroundGrabpoints();
    invalidateForegroundGrabpoints();
}

void KPXAbstractView::removeForegroundGrabpoints()
{
    // Must come before the list is cleared, since it reaches the grab points through that list.
    invalidateForegroundGrabpoints();
    if (m_handling)
        m_handling->foregroundGrabpoints.clear();
    grabpointArrayChanged();
}

void KPXAbstractView::removeBackgroundGrabpoints()
{
    invalidateBackgroundGrabpoints();
    if (m_handling)
        m_handling->backgroundGrabpoints.clear();
    grabpointArrayChanged();
}

void KPXAbstractView::removeAllGrabpoints()
{
    // Each of the two calls reports the change, so the cache is dropped twice; that is harmless,
    // as dropping it again changes nothing for this view.
    removeBackgroundGrabpoints();
    removeForegroundGrabpoints();
}

void KPXAbstractView::createGrabpoints()
{
    // A view made only to be drawn is never handled by the user.
    if (KPLDrawingOnlyViewScope::isActive())
        return;
    const auto *controllers = KPXGrabpointControllers::grabpointControllers(objectClass());
    if (!controllers || controllers->isEmpty()) {
        // Even with nothing to add the root's cache is dropped, so that it gets filled again by
        // the next drawing.
        if (KPLDocumentViewRoot *root = documentView())
            root->invalidateGrabpointCache();
        return;
    }
    // Each controller appends to the view's lists, so calling this twice without removing first
    // would double the handles; recreateGrabpoints() does both in order.
    for (const auto &grabpointController : *controllers)
        grabpointController->addGrabpointsToView(*this);
    grabpointArrayChanged();
}

void KPXAbstractView::recreateGrabpoints()
{
    removeAllGrabpoints();
    createGrabpoints();
}

void KPXAbstractView::updateGrabpoints()
{
    // Needs the view to be owned by a shared pointer, so it cannot run from the constructor.
    const platform::ObjectPtr self = shared_from_this();
    for (const VRNGrabpointRepresentationPtr &grabpoint : allGrabpoints())
        if (const auto delegate = grabpoint->delegate())
            delegate->updateGrabpointOfOwner(*grabpoint, self);
    grabpointsUpdated();
}

void KPXAbstractView::grabpointArrayChanged()
{
    m_hasEditOversize = false;
    if (KPLDocumentViewRoot *root = documentView())
        root->invalidateGrabpointCache();
}

void KPXAbstractView::grabpointsUpdated()
{
    // The handles have moved but the lists are the same, so the tracking areas are renewed and the
    // root's cache is kept.
    m_hasEditOversize = false;
    if (KPLSystemView *system = systemView())
        system->invalidateTrackingAreas();
}

bool KPXAbstractView::needsGrabpointRecreation() const
{
    std::lock_guard guard(objectLock());
    return m_needsGrabpointRecreation;
}

void KPXAbstractView::setNeedsGrabpointRecreation(bool needs)
{
    std::lock_guard guard(objectLock());
    // Only the change from false to true schedules work, so many requests in one turn of the run
    // loop lead to a single recreation at its end.
    if (needs && !m_needsGrabpointRecreation) {
        // The scheduled block holds the view weakly: it does not keep the view alive, and does
        // nothing if the view has gone by then.
        const std::weak_ptr<platform::Object> weakSelf = weak_from_this();
        handling().recreation = platform::RunLoop::current().performAtEndOfTurn(
            [weakSelf] {
                const auto self = std::static_pointer_cast<KPXAbstractView>(weakSelf.lock());
                if (!self)
                    return;
                // Runs without the object lock, which is taken afterwards just to reset the flag.
                // While this runs the flag is still set, so a request made from within it
                // schedules nothing more.
                self->recreateGrabpoints();
                self->setNeedsDisplay();
                std::lock_guard inner(self->objectLock());
                self->m_needsGrabpointRecreation = false;
            },
            0, {platform::RunLoopCommonModes});
    }
    m_needsGrabpointRecreation = needs;
}

void KPXAbstractView::showGrabpoints()
{
    // Calls to show beyond the number of hides are ignored, so the count cannot drop below zero.
    if (!m_handling || m_handling->hideGrabpoints == 0)
        return;
    // Hiding nests: with a count of 2 the first call only lowers it to 1, and the second reaches 0
    // and builds the handles anew.
    if (--m_handling->hideGrabpoints == 0)
        recreateGrabpoints();
}

// ---- Selection and lookup

QList<VRNGrabpointRepresentationPtr> KPXAbstractView::selectedGrabpoints() const
{
    QList<VRNGrabpointRepresentationPtr> result;
    for (const VRNGrabpointRepresentationPtr &grabpoint : allGrabpoints())
        if (grabpoint->isSelected())
            result.append(grabpoint);
    return result;
}

void KPXAbstractView::deselectAllGrabpoints()
{
    // Iterates over a list of its own, so a change to the view's lists caused by deselecting does
    // not disturb the loop.
    for (const VRNGrabpointRepresentationPtr &grabpoint : selectedGrabpoints()) {
        const quint64 flags = grabpoint->flags();
        // A selected grab point with an empty operation mask keeps its selection.
        if ((flags & VRNGrabpointFlag::Selectable) && (flags & VRNGrabpointFlag::Selected) &&
            grabpoint->operationMask() != 0)
            grabpoint->setSelected(false);
    }
}

void KPXAbstractView::handleAutoselectGrabpoint(const VRNGrabpointRepresentationPtr &grabpoint,
                                                const std::function<void()> &deselectOthers)
{
    constexpr quint64 mask =
        VRNGrabpointFlag::AutoSelect | VRNGrabpointFlag::Selected | VRNGrabpointFlag::Selectable;
    constexpr quint64 wanted = VRNGrabpointFlag::AutoSelect | VRNGrabpointFlag::Selectable;
    // The masked comparison checks three flags at once: AutoSelect and Selectable must be set and
    // Selected must be clear. One that is already selected therefore leaves the other selections
    // alone.
    if (!grabpoint || (grabpoint->flags() & mask) != wanted)
        return;
    // Runs before the new selection is made, or the callback could undo it.
    if (deselectOthers)
        deselectOthers();
    grabpoint->setSelected(true);
}

QList<VRNGrabpointRepresentationPtr>
KPXAbstractView::grabpointsOfOwner(const platform::Object *owner) const
{
    QList<VRNGrabpointRepresentationPtr> result;
    // Compared by address; a null owner finds the grab points that have no owner.
    for (const VRNGrabpointRepresentationPtr &grabpoint : allGrabpoints())
        if (grabpoint->grabpointOwner().get() == owner)
            result.append(grabpoint);
    return result;
}

QList<VRNGrabpointRepresentationPtr> KPXAbstractView::grabpointsOfStyle(quint64 style) const
{
    QList<VRNGrabpointRepresentationPtr> result;
    for (const VRNGrabpointRepresentationPtr &grabpoint : allGrabpoints())
        if (grabpoint->style() == style)
            result.append(grabpoint);
    return result;
}

QList<VRNGrabpointRepresentationPtr>
KPXAbstractView::grabpointsWithIdentifier(quint64 identifier, const platform::Object *owner) const
{
    QList<VRNGrabpointRepresentationPtr> result;
    for (const VRNGrabpointRepresentationPtr &grabpoint : allGrabpoints())
        if (grabpoint->identifier() == identifier && grabpoint->grabpointOwner().get() == owner)
            result.append(grabpoint);
    return result;
}

KPXAbstractViewPtr KPXAbstractView::viewOfGrabpoint(const VRNGrabpointRepresentation &grabpoint)
{
    // Null when the user is not a view or was cut off by an invalidation.
    return std::dynamic_pointer_cast<KPXAbstractView>(grabpoint.user());
}

// ---- Hit testing

VRNGrabpointRepresentationPtr
KPXAbstractView::grabpointAtPoint(const platform::Point &point, platform::Point *biasOffset,
                                  const GrabpointValidation &validation)
{
    QList<VRNGrabpointRepresentationPtr> candidates = allGrabpoints();
    if (candidates.isEmpty())
        return nullptr;
    // The caller's validation replaces the candidates and may filter or reorder them; order
    // matters below, where it settles ties.
    if (validation)
        candidates = validation(candidates);
    const platform::Size pixel = screenPixelSize();
    // A scale of zero is taken as 1, because both scales are used as divisors below.
    const double sx = m_transformPrefix->xScale() != 0 ? m_transformPrefix->xScale() : 1;
    const double sy = m_transformPrefix->yScale() != 0 ? m_transformPrefix->yScale() : 1;
    const bool flipped = systemView() && systemView()->isSystemViewFlipped();
    const bool isProtected = checkViewFlag(KPXViewProtected);
    VRNGrabpointRepresentationPtr best;
    for (const VRNGrabpointRepresentationPtr &candidate : candidates) {
        const quint64 flags = candidate->flags();
        if (flags & (VRNGrabpointFlag::NotDrawn | VRNGrabpointFlag::Disabled))
            continue;
        // A grab point that can be selected stays in play even when it is fixed or the view is
        // protected; others are then skipped, as they could not be dragged.
        if (!(flags & VRNGrabpointFlag::Selectable) &&
            ((flags & VRNGrabpointFlag::Fixed) || isProtected))
            continue;
        // Style 1 is tested against its plain frame, other styles against the frame with its
        // oversize.
        platform::Rect area =
            candidate->style() == 1 ? candidate->frame() : candidate->frameOversize();
        const platform::Point centre = candidate->position();
        if (flags & (VRNGrabpointFlag::FixedScreenWidth | VRNGrabpointFlag::FixedScreenHeight)) {
            if (flags & VRNGrabpointFlag::FixedScreenWidth) {
                // Turns a width in screen pixels into view units and centres it on the handle.
                // With width 8, a pixel width of 0.5 and sx 2 it becomes 2, so a centre at x 10
                // gives 9 to 11.
                const double width = area.width() * pixel.width / sx;
                area = {centre.x - width / 2, area.minY(), width, area.height()};
            }
            if (flags & VRNGrabpointFlag::FixedScreenHeight) {
                const double height = area.height() * pixel.height / sy;
                area = {area.minX(), centre.y - height / 2, area.width(), height};
            }
        } else {
            // A handle is at least three units of the view's scale wide and high.
            if (area.width() < 3 / sx)
                area = {centre.x - 1.5 / sx, area.minY(), 3 / sx, area.height()};
            // With sy 2 the least height is 1.5: a handle 1 high centred at y 10 is tested from
            // 9.25 to 10.75.
            if (area.height() < 3 / sy)
                area = {area.minX(), centre.y - 1.5 / sy, area.width(), 3 / sy};
        }
        // Rounding outward can only enlarge the area, so a click on a partly covered pixel still
        // counts.
        area = backingAlignedRect(area, KPLAlignAllEdgesOutward);
        if (!mouseInRect(point, area, flipped))
            continue;
        // The current best stays only if it compares as descending against the candidate; on a tie
        // the later candidate replaces it.
        if (!best || best->compareByPriority(*candidate) != VRNOrderedDescending)
            best = candidate;
    }
    if (best && biasOffset) {
        const platform::AffineTransform toDoc = best->toDocTransform()->transformStruct();
        // The bias is taken in document coordinates and leads from the click to the handle's
        // position: a handle at x 100 clicked at 97 gives 3. Adding it to the mouse position keeps
        // the handle from jumping when a drag starts.
        const platform::Point handle = toDoc.transformPoint(best->position());
        const platform::Point click = toDoc.transformPoint(point);
        *biasOffset = {handle.x - click.x, handle.y - click.y};
    }
    return best;
}

// ---- The system view's grab point cache and drawing

void KPXAbstractView::registerGrabpoints(int layer)
{
    KPLSystemView *system = systemView();
    if (!system || system->isGrabpointCacheValid() || (layer != 0 && layer != 1))
        return;
    // The list is registered even when it is empty. Layer 0 stands for the background list and 1
    // for the foreground list.
    QList<platform::ObjectPtr> list;
    if (m_handling)
        for (const VRNGrabpointRepresentationPtr &grabpoint :
             layer == 0 ? m_handling->backgroundGrabpoints : m_handling->foregroundGrabpoints)
            list.append(grabpoint);
    system->registerGrabpoints(list, layer);
}

void KPXAbstractView::displayGrabpoints()
{
    displayGrabpointsRect(editOversize(), {1, 1});
}

void KPXAbstractView::displayGrabpointsRect(const platform::Rect &rect,
                                            const platform::Size &zoomFactors)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    // Handles belong to the screen; in printing or other output nothing is drawn and nothing is
    // registered.
    if (!gc || !gc->isDrawingToScreen() || isHidden())
        return;
    // Background grab points are registered before the subviews are visited and foreground ones
    // after them, so the cache receives them in stacking order.
    registerGrabpoints(0);
    // The rectangle is in this view's coordinates, like the edit oversize. A view outside it draws
    // nothing but still registers both lists.
    if (!overlaps(editOversize(), rect)) {
        registerGrabpoints(1);
        return;
    }
    const std::shared_ptr<VRNContext> state = VRNContext::currentContext();
    if (state)
        state->saveContextState();
    gc->saveGState();
    // From here on drawing happens in this view's coordinates; the matching restore below must be
    // reached on every path.
    gc->concatCTM(transform());
    if (state)
        setToContext(*state);
    if (shouldDisplayGrabpoints())
        drawGrabpointsRect(rect, zoomFactors);
    // A closed view that can be selected is handled as a whole, so the handles of its subviews
    // stay out of sight until it is opened.
    if (!isSelectable() || isOpen()) {
        gc->saveGState();
        // The inverse of the subview's transform brings the rectangle into its coordinates, which
        // the recursive call expects.
        for (const KPXAbstractViewPtr &sub : subviews())
            sub->displayGrabpointsRect(mapRect(sub->transform().inverted(), rect), zoomFactors);
        gc->restoreGState();
    }
    gc->restoreGState();
    if (state)
        state->restoreContextState();
    registerGrabpoints(1);
}

void KPXAbstractView::drawGrabpointsRect(const platform::Rect &rect, const platform::Size &)
{
    if (!hasGrabpoints())
        return;
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    std::optional<platform::Color> layerColor;
    if (const std::shared_ptr<VRNContext> state = VRNContext::currentContext()) {
        const QVariant layer =
            state->stateForKey(QStringLiteral("PageContainerLayerRepresentation"));
        if (layer.isValid()) {
            // The colour of the layer being drawn, when its representation
            // has one.
            if (const platform::ObjectPtr representation = platform::objectFromVariant(layer)) {
                try {
                    const QVariant colour =
                        representation->valueForKeyPath(QStringLiteral("layer.color"));
                    if (colour.canConvert<platform::Color>())
                        layerColor = colour.value<platform::Color>();
                } catch (const platform::Exception &) {
                    // A layer whose colour cannot be read shows the usual handles.
                }
            }
        }
    }
    for (const VRNGrabpointRepresentationPtr &grabpoint : allGrabpoints()) {
        if (grabpoint->checkFlag(VRNGrabpointFlag::Hidden))
            continue;
        // A saved state around each one keeps its clip, colours and transform from leaking into
        // the next.
        gc->saveGState();
        grabpoint->drawRect(rect, layerColor);
        gc->restoreGState();
    }
}

// ---- The grab points' view of this view

std::shared_ptr<VRNAffineTransform> KPXAbstractView::toDocTransform() const
{
    // The cast selects the non-const overload, which returns the plain transform; without it this
    // method would call itself without end.
    return VRNAffineTransform::transformWith(const_cast<KPXAbstractView *>(this)->toDocTransform());
}

std::shared_ptr<VRNAffineTransform> KPXAbstractView::fromDocTransform() const
{
    return VRNAffineTransform::transformWith(
        const_cast<KPXAbstractView *>(this)->fromDocTransform());
}
