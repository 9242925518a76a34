/*
 * Runs one hit test of a document view at a point and answers questions about the views found
 * there. updateForPoint fills two parallel lists, the views from bottom to top and the point in
 * each view's own coordinates, and constrainViewArray trims both together, so one index serves
 * both. The searches scan these lists up or down; the accessors for sheet, spread, selection and
 * handle also cache what they find until the next update. The handle search walks down from the
 * selected view, wraps to the top and remembers where it stopped, so that
 * previousGrabpointWithBiasOffset can go on from there.
 */
#include "KPLDocViewPosDescriptor.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameView.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerView.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModel/KPLView/KPXViewGeometry.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Documents/Document.h"
#include "Foundation/UndoManager.h"

std::shared_ptr<KPLDocViewPosDescriptor>
KPLDocViewPosDescriptor::createForDocView(const std::shared_ptr<KPLDocView> &view,
                                          const platform::Point &point, quint64 searchFlags)
{
    auto descriptor = std::make_shared<KPLDocViewPosDescriptor>();
    // The view must be set before the update: updateForPoint locks this pointer to reach the view
    // tree, and without it both lists would stay empty.
    descriptor->m_docView = view;
    descriptor->updateForPoint(point, searchFlags);
    return descriptor;
}

// Can be called again to re-target an existing descriptor. The cached answers go first because
// they belong to the previous hit test. When the document view no longer exists, both lists stay
// empty and the searches find nothing.
void KPLDocViewPosDescriptor::updateForPoint(const platform::Point &point, quint64 searchFlags)
{
    m_sheet.reset();
    m_pageContainer.reset();
    m_selectedViews.reset();
    m_topSelectedView.reset();
    m_topSelectedViewPos = {};
    m_grabpoint.reset();
    m_grabpointBias = {};
    m_hitView.reset();
    // Has to be stored before constrainViewArray runs, which converts this point into sheet
    // coordinates.
    m_position = point;
    m_views.clear();
    m_positions.clear();
    if (const std::shared_ptr<KPLDocView> view = docView())
        m_views = view->hitViewsOfClass(nullptr, point, &m_positions, searchFlags);
    constrainViewArray();
}

// A sheet is hit through its edit oversize, which may reach over the next
// sheet: the views found through a sheet that was only grazed are dropped,
// unless a selected shape view was listed last before the next sheet.
void KPLDocViewPosDescriptor::constrainViewArray()
{
    // These three describe the sheet met last: its index (-1 before the first one), whether the
    // point lies outside its oversized bounds, and whether the latest view after it is a selected
    // shape. The third is set to true at each sheet, so a sheet with no views listed after it is
    // kept.
    qint64 lastSheet = -1;
    bool missed = false;
    bool selectedShape = true;
    for (qint64 i = 0; i < m_views.size(); ++i) {
        const KPXAbstractViewPtr &view = m_views[i];
        if (auto sheet = std::dynamic_pointer_cast<KPLSheetView>(view)) {
            // A sheet is judged only when the next one turns up, since its views have all been
            // seen by then. The last sheet in the list is therefore kept even when the point
            // misses its bounds.
            if (lastSheet >= 0 && missed && !selectedShape) {
                // Take [A, a1, a2, B, b1] with A missed and a2 not a selected shape: B is met at i
                // = 3, so three entries leave each list and B moves to index 0. Setting i back to
                // lastSheet makes the loop go on with b1. Both lists must lose the same range, or
                // the positions would belong to the wrong views.
                m_views.remove(lastSheet, i - lastSheet);
                m_positions.remove(lastSheet, i - lastSheet);
                i = lastSheet;
            }
            const platform::Point inSheet = sheet->fromDocTransform().transformPoint(m_position);
            missed = !kplview::insideRect(sheet->boundsOversize(), inSheet);
            lastSheet = i;
            selectedShape = true;
            continue;
        }
        // Overwritten by every view, so only the last one before the next sheet decides: a
        // selected shape followed by an unselected view does not keep the group.
        selectedShape =
            view->isKindOf(KPLShapeRepresentationView::staticClass()) && view->isSelected();
    }
}

// Compares by identity and answers -1 for a view that was not hit. relPosAt turns an index out of
// range into a default point, because QList::value tolerates it.
qint64 KPLDocViewPosDescriptor::indexOfView(const KPXAbstractView *view) const
{
    for (qint64 i = 0; i < m_views.size(); ++i)
        if (m_views[i].get() == view)
            return i;
    return -1;
}

// Compares the addresses of the class objects, so an instance of a subclass is not found. index
// and relPos are written only on a hit and keep the caller's values when the result is null.
KPXAbstractViewPtr KPLDocViewPosDescriptor::firstViewOfClass(const platform::Class &cls,
                                                             qint64 *index,
                                                             platform::Point *relPos) const
{
    for (qint64 i = 0; i < m_views.size(); ++i)
        if (&m_views[i]->objectClass() == &cls) {
            if (index)
                *index = i;
            if (relPos)
                *relPos = relPosAt(i);
            return m_views[i];
        }
    return nullptr;
}

KPXAbstractViewPtr KPLDocViewPosDescriptor::lastViewOfClass(const platform::Class &cls,
                                                            qint64 *index,
                                                            platform::Point *relPos) const
{
    for (qint64 i = m_views.size() - 1; i >= 0; --i)
        if (&m_views[i]->objectClass() == &cls) {
            if (index)
                *index = i;
            if (relPos)
                *relPos = relPosAt(i);
            return m_views[i];
        }
    return nullptr;
}

// Accepts subclasses, unlike the exact searches above, and keeps the bottom-to-top order of the
// hit list.
QList<KPXAbstractViewPtr> KPLDocViewPosDescriptor::viewsOfClass(const platform::Class &cls) const
{
    QList<KPXAbstractViewPtr> result;
    for (const KPXAbstractViewPtr &view : m_views)
        if (view->isKindOf(cls))
            result.append(view);
    return result;
}

KPXAbstractViewPtr KPLDocViewPosDescriptor::previousViewOfClass(const platform::Class &cls,
                                                                const KPXAbstractView *start,
                                                                platform::Point *relPos) const
{
    return previousViewOfClass(cls, start, QString(), QVariant(), nullptr, relPos);
}

namespace {

bool viewMatches(const KPXAbstractView &view, const platform::Class &cls, const QString &key,
                 const QVariant &value)
{
    // Checked first, so that valueForKey is asked only of views of the wanted kind.
    if (!view.isKindOf(cls))
        return false;
    return key.isEmpty() || !value.isValid() || view.valueForKey(key) == value;
}

} // namespace

KPXAbstractViewPtr KPLDocViewPosDescriptor::lastViewOfClass(const platform::Class &cls,
                                                            const QString &key,
                                                            const QVariant &value, qint64 *index,
                                                            platform::Point *relPos) const
{
    for (qint64 i = m_views.size() - 1; i >= 0; --i)
        if (viewMatches(*m_views[i], cls, key, value)) {
            if (index)
                *index = i;
            if (relPos)
                *relPos = relPosAt(i);
            return m_views[i];
        }
    return nullptr;
}

KPXAbstractViewPtr KPLDocViewPosDescriptor::previousViewOfClass(
    const platform::Class &cls, const KPXAbstractView *start, const QString &key,
    const QVariant &value, qint64 *index, platform::Point *relPos) const
{
    // Without a start view the scan begins at the top. A start view at index 0 has nothing below
    // it and leaves this value as it is, which gives the wrap.
    qint64 from = m_views.size() - 1;
    if (start) {
        const qint64 at = indexOfView(start);
        if (at < 0)
            return nullptr;
        if (at > 0)
            from = at - 1;
    }
    // Down to the bottom, then again from the top.
    for (qint64 step = 0; step < m_views.size(); ++step) {
        // Adding the size keeps the dividend positive, as % would give a negative index otherwise.
        // With four views and the start at index 1, from is 0 and the order is 0, 3, 2, 1. The
        // start view comes last, so it is itself the answer when it matches and no other view
        // does. With an empty list the loop body never runs, so there is no division by zero.
        const qint64 i = (from - step + m_views.size()) % m_views.size();
        if (viewMatches(*m_views[i], cls, key, value)) {
            if (index)
                *index = i;
            if (relPos)
                *relPos = relPosAt(i);
            return m_views[i];
        }
    }
    return nullptr;
}

std::shared_ptr<KPLDoc> KPLDocViewPosDescriptor::document() const
{
    const auto view = docView();
    return view ? view->documentModel() : nullptr;
}

platform::ObjectPtr KPLDocViewPosDescriptor::baseDocument() const
{
    const auto model = document();
    return model ? model->baseDocument() : nullptr;
}

platform::UndoManagerPtr KPLDocViewPosDescriptor::undoManager() const
{
    // A base document that is not a platform::Document also ends in a null undo manager, so
    // callers have to check the result.
    const auto base = std::dynamic_pointer_cast<platform::Document>(baseDocument());
    return base ? base->undoManager() : nullptr;
}

KPXAbstractViewPtr KPLDocViewPosDescriptor::previousViewOf(const KPXAbstractView *view,
                                                           platform::Point *relPos) const
{
    return previousViewOfClass(KPXAbstractView::staticClass(), view, relPos);
}

std::shared_ptr<KPLSheetView> KPLDocViewPosDescriptor::sheetViewWithRelPos(platform::Point *relPos)
{
    qint64 index = -1;
    // The optional tells "not searched yet" from "searched, no sheet": a miss is cached as a null
    // pointer and not searched again. The static cast relies on lastViewOfClass having matched the
    // exact class.
    if (!m_sheet)
        m_sheet = std::static_pointer_cast<KPLSheetView>(
            lastViewOfClass(KPLSheetView::staticClass(), &index));
    if (*m_sheet && relPos)
        *relPos = relPosAt(indexOfView(m_sheet->get()));
    return *m_sheet;
}

KPXAbstractViewPtr KPLDocViewPosDescriptor::pageContainerViewWithRelPos(platform::Point *relPos)
{
    // Cached like the sheet, a miss included, but taken from the bottom end of the list: with
    // several spreads hit, the lowest one is answered.
    if (!m_pageContainer)
        m_pageContainer = firstViewOfClass(KPLPageContainerView::staticClass());
    if (*m_pageContainer && relPos)
        *relPos = relPosAt(indexOfView(m_pageContainer->get()));
    return *m_pageContainer;
}

QList<KPXAbstractViewPtr> KPLDocViewPosDescriptor::pageContainerLayerViews() const
{
    return viewsOfClass(KPLPageContainerLayerView::staticClass());
}

KPXAbstractViewPtr
KPLDocViewPosDescriptor::selectedPageContainerLayerViewWithRelPos(platform::Point *relPos)
{
    const auto spread =
        std::static_pointer_cast<KPLPageContainerView>(pageContainerViewWithRelPos());
    const std::shared_ptr<KPLDocView> view = docView();
    const std::shared_ptr<KPLDoc> model = view ? view->documentModel() : nullptr;
    const std::shared_ptr<KPLLayerManager> layers = model ? model->layerManager() : nullptr;
    if (!spread || !layers)
        return nullptr;
    const KPXAbstractViewPtr layer =
        spread->documentLayerViewForLayerIndex(quint64(layers->selectedLayerIndex()));
    // A hidden or protected layer is an ordinary outcome and returns before the hit list is
    // consulted. The error below is thus reported only for a layer that is neither, yet was not
    // hit.
    if (!layer || layer->checkViewFlag(KPXViewHidden) || layer->checkViewFlag(KPXViewProtected))
        return nullptr;
    const qint64 index = indexOfView(layer.get());
    if (index < 0) {
        VRN_REPORT_ERROR(nullptr, nullptr,
                         QStringLiteral("Could not find a container layer view for layer."));
        return nullptr;
    }
    if (relPos)
        *relPos = relPosAt(index);
    return layer;
}

QList<KPXAbstractViewPtr> KPLDocViewPosDescriptor::selectedViews()
{
    // Asks the whole sheet and not the hit list, so the result can hold views that do not lie
    // under the point. Selection changes made after the first call show only after the next
    // updateForPoint.
    if (!m_selectedViews) {
        const std::shared_ptr<KPLSheetView> sheet = sheetViewWithRelPos();
        m_selectedViews = sheet ? sheet->selectedItemsWithSearchFlags(KPLSearchFlagsDeselect)
                                : QList<KPXAbstractViewPtr>();
    }
    return *m_selectedViews;
}

QList<KPXAbstractViewPtr>
KPLDocViewPosDescriptor::selectedViewsWithPromisedView(const KPXAbstractViewPtr &view)
{
    // Works on a copy, so the removal below leaves the cached selection untouched.
    QList<KPXAbstractViewPtr> result = selectedViews();
    const KPLController *controller = view ? view->controller() : nullptr;
    const KPLObjectPtr object = controller ? controller->controlledObject() : nullptr;
    // Drops other views of the same controlled object, so that the object is represented by the
    // given view alone. Without a view, controller or object nothing is removed.
    if (object)
        result.removeIf([&](const KPXAbstractViewPtr &other) {
            const KPLController *c = other->controller();
            return other != view && c && c->controlledObject() == object;
        });
    // A view that is already selected keeps its place in the list; only one that is missing is
    // appended at the end.
    if (view && !result.contains(view))
        result.append(view);
    return result;
}

// The cache holds a single view with its position, whichever class was asked for. A miss is not
// stored, so the next call scans again.
KPXAbstractViewPtr KPLDocViewPosDescriptor::topSelectedViewOfClass(const platform::Class *cls,
                                                                   platform::Point *relPos,
                                                                   bool closedViewsOnly)
{
    const platform::Class &kind = cls ? *cls : KPLRepresentationView::staticClass();
    // A cached view answers only a question it also meets: with closed
    // views only, an open view found before is not the answer.
    if (m_topSelectedView && m_topSelectedView->isKindOf(kind) &&
        (!closedViewsOnly || m_topSelectedView->isSelectedAndClosed())) {
        if (relPos)
            *relPos = m_topSelectedViewPos;
        return m_topSelectedView;
    }
    for (qint64 i = m_views.size() - 1; i >= 0; --i) {
        const KPXAbstractViewPtr &view = m_views[i];
        if (!view->isKindOf(kind))
            continue;
        if (closedViewsOnly ? view->isSelectedAndClosed() : view->isSelected()) {
            m_topSelectedView = view;
            m_topSelectedViewPos = relPosAt(i);
            if (relPos)
                *relPos = m_topSelectedViewPos;
            return view;
        }
    }
    return nullptr;
}

KPXAbstractViewPtr
KPLDocViewPosDescriptor::topmostViewInContentEditStateOfClass(const platform::Class *cls,
                                                              platform::Point *relPos)
{
    const platform::Class &kind = cls ? *cls : KPXAbstractView::staticClass();
    // Not cached, so each call sees the edit states as they are at that moment.
    for (qint64 i = m_views.size() - 1; i >= 0; --i)
        if (m_views[i]->isKindOf(kind) && (m_views[i]->editStateOptions() & 8)) {
            if (relPos)
                *relPos = relPosAt(i);
            return m_views[i];
        }
    return nullptr;
}

namespace {

// The content type of a frame view's frame, or null.
const KPLContentType *contentTypeOfFrameView(const KPXAbstractView &view)
{
    // A frame view whose controller is not a KPLShapeRepresentationController yields null, just as
    // a frame without content does, so a search for the null type finds both. The pointer serves
    // only for comparison by address.
    const auto *controller =
        dynamic_cast<const KPLShapeRepresentationController *>(view.controller());
    const auto shape = controller ? controller->shapeRepresentation() : nullptr;
    return shape ? shape->contentType().get() : nullptr;
}

} // namespace

KPXAbstractViewPtr KPLDocViewPosDescriptor::topmostFrameViewOfType(const KPLContentType *type,
                                                                   platform::Point *relPos) const
{
    for (qint64 i = m_views.size() - 1; i >= 0; --i) {
        const KPXAbstractViewPtr &view = m_views[i];
        if (view->isKindOf(KPLFrameView::staticClass()) &&
            !view->isKindOf(KPLMasterFrameView::staticClass()) &&
            contentTypeOfFrameView(*view) == type) {
            if (relPos)
                *relPos = relPosAt(i);
            return view;
        }
    }
    return nullptr;
}

QList<KPXAbstractViewPtr>
KPLDocViewPosDescriptor::frameViewsOfType(const KPLContentType *type) const
{
    QList<KPXAbstractViewPtr> result;
    for (qint64 i = m_views.size() - 1; i >= 0; --i)
        if (m_views[i]->isKindOf(KPLFrameView::staticClass()) &&
            contentTypeOfFrameView(*m_views[i]) == type)
            result.append(m_views[i]);
    return result;
}

KPXAbstractViewPtr KPLDocViewPosDescriptor::frameViewWithPreferredType(const KPLContentType *type,
                                                                       platform::Point *relPos)
{
    // The selected frame view wins whatever its content type, and master frame views are not
    // excluded at this step, as they are in the two fallbacks. relPos is written only by the step
    // that succeeds.
    if (KPXAbstractViewPtr selected =
            topSelectedViewOfClass(&KPLFrameView::staticClass(), relPos, false))
        return selected;
    if (KPXAbstractViewPtr preferred = topmostFrameViewOfType(type, relPos))
        return preferred;
    return topmostFrameViewOfType(nullptr, relPos);
}

KPXAbstractViewPtr KPLDocViewPosDescriptor::shapeRepresentationViewToUseForPathEditing() const
{
    const QVariantMap strokeOnly = {{QStringLiteral("StrokeHitTest"), true},
                                    {QStringLiteral("StrokeHitTestPadding"), 3.0f}};
    // Runs upwards, so where several strokes lie under the point the lowest shape is answered.
    // Each view is tested with the point in its own coordinates.
    for (qint64 i = 0; i < m_views.size(); ++i)
        if (const auto *shape = dynamic_cast<const KPLShapeRepresentationView *>(m_views[i].get()))
            if (shape->hitTestWithOptions(relPosAt(i), strokeOnly))
                return m_views[i];
    return nullptr;
}

VRNGrabpointRepresentationPtr
KPLDocViewPosDescriptor::grabpointWithBiasOffset(platform::Point *bias, KPXAbstractViewPtr *view,
                                                 const KPXAbstractViewPtr &startView)
{
    KPXAbstractViewPtr start = startView;
    platform::Point startPos;
    if (start) {
        // The start view's position comes from the hit list, since grabpointAtPoint expects the
        // point in that view's coordinates.
        const qint64 at = indexOfView(start.get());
        startPos = at >= 0 ? relPosAt(at) : platform::Point();
    } else {
        start = topSelectedViewOfClass(nullptr, &startPos, false);
    }
    if (!start) {
        if (bias)
            *bias = {};
        if (view)
            *view = nullptr;
        return nullptr;
    }
    // Passed to each view's grabpointAtPoint, so that the current edit mode can have its say on
    // the candidates. Without a shared manager they pass unchanged.
    const KPXAbstractView::GrabpointValidation validation =
        [](const QList<VRNGrabpointRepresentationPtr> &candidates) {
            if (const VRNEditModeManagerPtr manager = VRNEditModeManager::sharedEditModeManager())
                return manager->validateGrabpoints(candidates);
            return candidates;
        };
    platform::Point found;
    KPXAbstractViewPtr current = start;
    platform::Point currentPos = startPos;
    VRNGrabpointRepresentationPtr grabpoint =
        current->grabpointAtPoint(currentPos, &found, validation);
    while (!grabpoint && !m_views.isEmpty()) {
        current = previousViewOf(current.get(), &currentPos);
        // Null means that the start view is not among the hit views. Meeting the start view again
        // means a full circle: every hit view has been asked once, and the search ends without a
        // handle.
        if (!current || current == start)
            break;
        grabpoint = current->grabpointAtPoint(currentPos, &found, validation);
    }
    // Recorded even when no handle was found, as the place from which
    // previousGrabpointWithBiasOffset continues. After a full circle this is the start view again.
    if (current)
        m_hitView = current;
    if (grabpoint) {
        m_grabpoint = grabpoint;
        m_grabpointBias = found;
    }
    if (bias)
        *bias = grabpoint ? found : platform::Point();
    if (view)
        *view = grabpoint ? current : nullptr;
    return grabpoint;
}

VRNGrabpointRepresentationPtr
KPLDocViewPosDescriptor::grabpointWithBiasOffset(platform::Point *bias, KPXAbstractViewPtr *view)
{
    // Only a found handle short-circuits the search; after a miss the next call searches again
    // from the top selected view.
    if (m_grabpoint) {
        if (bias)
            *bias = m_grabpointBias;
        if (view)
            *view = m_hitView;
        return m_grabpoint;
    }
    return grabpointWithBiasOffset(bias, view, nullptr);
}

VRNGrabpointRepresentationPtr
KPLDocViewPosDescriptor::previousGrabpointWithBiasOffset(platform::Point *bias,
                                                         KPXAbstractViewPtr *view)
{
    // Nothing has been searched at this point yet, so the first call behaves like the plain
    // search.
    if (!m_hitView)
        return grabpointWithBiasOffset(bias, view);
    // With hit views 0 to 3 and handles on 3 and 1, a first answer from 3 is followed by a search
    // from 2 that finds 1. The next one starts at 0 and wraps to 3. If only one view has a handle,
    // the circle leads back to it and the same handle is answered again.
    const KPXAbstractViewPtr below = previousViewOf(m_hitView.get());
    // Cleared so that a search without a result does not leave the previous handle as the cached
    // answer.
    m_grabpoint.reset();
    return grabpointWithBiasOffset(bias, view, below ? below : m_hitView);
}
