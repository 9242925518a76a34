#include "KPXAbstractView.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLView/KPXAbstractViewGrabpointController.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/Log.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPXAbstractView, [](platform::Class &c) { c.setVersion(1); })

namespace {

// View edit flags (recorded for KPXAbstractView).
constexpr quint64 EditTransform = 1;
constexpr quint64 EditPathBounds = 2;
constexpr quint64 EditEditState = 8;
constexpr quint64 EditViewFlags = 32;
constexpr quint64 EditAlpha = 64;
constexpr quint64 EditWithoutDisplay = 0x10000000;

const QString AlphaStateKey = QStringLiteral("alpha");

platform::Rect unite(const platform::Rect &a, const platform::Rect &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const double x1 = std::min(a.minX(), b.minX());
    const double y1 = std::min(a.minY(), b.minY());
    const double x2 = std::max(a.maxX(), b.maxX());
    const double y2 = std::max(a.maxY(), b.maxY());
    return {x1, y1, x2 - x1, y2 - y1};
}

platform::Rect mapRect(const platform::AffineTransform &t, const platform::Rect &r)
{
    const platform::Point corners[] = {
        t.transformPoint({r.minX(), r.minY()}), t.transformPoint({r.maxX(), r.minY()}),
        t.transformPoint({r.maxX(), r.maxY()}), t.transformPoint({r.minX(), r.maxY()})};
    double x1 = corners[0].x, x2 = x1, y1 = corners[0].y, y2 = y1;
    for (const platform::Point &p : corners) {
        x1 = std::min(x1, p.x);
        x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y);
        y2 = std::max(y2, p.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

bool overlaps(const platform::Rect &a, const platform::Rect &b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

bool insideRect(const platform::Rect &r, const platform::Point &p)
{
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

} // namespace

KPXAbstractView::KPXAbstractView() : m_transformPrefix(VRNTransformPrefix::prefix()) {}

KPXAbstractView::~KPXAbstractView() = default;

void KPXAbstractView::initWithBounds(const platform::Rect &bounds,
                                     const VRNTransformPrefixPtr &prefix)
{
    KPLObject::init();
    m_pathBounds = bounds;
    m_transformPrefix = prefix ? prefix->copy() : VRNTransformPrefix::prefix();
    m_viewFlags = 0;
    m_alpha = 1.0;
    m_editState = defaultEditState();
    m_editStateOptions = defaultEditStateOptionsForEditState(m_editState);
    invalidateOversizes();
}

void KPXAbstractView::initWithRect(const platform::Rect &rect)
{
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(rect.center());
    initWithBounds({-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()}, prefix);
}

void KPXAbstractView::init()
{
    initWithRect({});
}

// ---- Tree

KPXAbstractViewPtr KPXAbstractView::superview() const
{
    const KPLObjectList all = owners();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (auto view = std::dynamic_pointer_cast<KPXAbstractView>(*it))
            return view;
    }
    return nullptr;
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviews() const
{
    QList<KPXAbstractViewPtr> result;
    if (const KPLObjectList *listed = downlinks()) {
        for (const KPLObjectPtr &object : *listed) {
            if (auto view = std::dynamic_pointer_cast<KPXAbstractView>(object))
                result.append(view);
        }
    }
    return result;
}

void KPXAbstractView::addSubview(const KPXAbstractViewPtr &view)
{
    insertSubview(view, count());
}

void KPXAbstractView::insertSubview(const KPXAbstractViewPtr &view, qint64 index)
{
    insertObject(view, index);
    view->invalidateToDocTransform();
    invalidateOversizes();
}

void KPXAbstractView::removeFromSuperview()
{
    const KPXAbstractViewPtr parent = superview();
    if (!parent)
        return;
    const KPLObjectPtr keep = selfObject();
    parent->removeObjectIdenticalTo(this);
    invalidateToDocTransform();
    parent->invalidateOversizes();
}

bool KPXAbstractView::isDescendantOf(const KPXAbstractView *view) const
{
    for (KPXAbstractViewPtr at = std::const_pointer_cast<KPXAbstractView>(
             std::static_pointer_cast<const KPXAbstractView>(shared_from_this()));
         at; at = at->superview()) {
        if (at.get() == view)
            return true;
    }
    return false;
}

KPLDocumentViewRoot *KPXAbstractView::documentView() const
{
    if (platform::ObjectPtr root = m_documentView.lock())
        return dynamic_cast<KPLDocumentViewRoot *>(root.get());
    const KPXAbstractViewPtr parent = superview();
    return parent ? parent->documentView() : nullptr;
}

void KPXAbstractView::setDocumentView(const platform::ObjectPtr &documentView)
{
    m_documentView = documentView;
}

// ---- Accessors

void KPXAbstractView::processUnlessEditing()
{
    if (shouldProcessEditing())
        processEditing();
}

void KPXAbstractView::setPathBounds(const platform::Rect &bounds)
{
    if (bounds == m_pathBounds)
        return;
    addEditFlag(EditPathBounds, staticClass());
    m_pathBounds = bounds;
    processUnlessEditing();
}

void KPXAbstractView::setTransformPrefix(const VRNTransformPrefixPtr &prefix)
{
    if (prefix && prefix->isEqual(*m_transformPrefix))
        return;
    addEditFlag(EditTransform, staticClass());
    m_transformPrefix = prefix ? prefix->copy() : VRNTransformPrefix::prefix();
    processUnlessEditing();
}

void KPXAbstractView::translateRelativeBy(const platform::Point &delta)
{
    addEditFlag(EditTransform, staticClass());
    m_transformPrefix->translateRelativeBy(delta);
    processUnlessEditing();
}

void KPXAbstractView::rotateByAngle(double angle, const platform::Point &center)
{
    addEditFlag(EditTransform, staticClass());
    m_transformPrefix->rotateByAngle(angle, center);
    processUnlessEditing();
}

KPLController *KPXAbstractView::controller() const
{
    return dynamic_cast<KPLController *>(data().get());
}

bool KPXAbstractView::isSelectable() const
{
    if (KPLController *owner = controller())
        return owner->isSelectable();
    return m_selectable;
}

void KPXAbstractView::drawRect(const platform::Rect &rect, quint64 flags, int phase)
{
    if (KPLController *owner = controller())
        owner->drawRect(rect, flags, phase, this);
}

platform::Rect KPXAbstractView::recalcBoundsOversize()
{
    if (KPLController *owner = controller()) {
        if (const std::optional<platform::Rect> extent = owner->recalcBoundsOversize())
            return *extent;
    }
    return m_pathBounds;
}

void KPXAbstractView::setViewFlags(quint64 flags)
{
    if (flags == m_viewFlags)
        return;
    addEditFlag(EditViewFlags, staticClass());
    m_viewFlags = flags;
    if (KPLController *owner = controller())
        owner->viewFlagsSetTo(this, flags);
    processUnlessEditing();
}

void KPXAbstractView::setViewFlagsFromModel(quint64 flags)
{
    if (flags == m_viewFlags)
        return;
    addEditFlag(EditViewFlags, staticClass());
    m_viewFlags = flags;
    processUnlessEditing();
}

void KPXAbstractView::changeViewFlag(quint64 flag, bool state)
{
    if (flag == 0)
        return;
    if (flag == KPXViewSubviewsExtendEditOversize)
        m_editOversize.reset();
    if (flag == KPXViewSelected && state && !isSelectable())
        return;
    if (KPLController *owner = controller())
        owner->viewFlagChangedToState(this, flag, state);
    addEditFlag(EditViewFlags, staticClass());
    if (checkViewFlag(flag) != state) {
        if (state)
            m_viewFlags |= flag;
        else
            m_viewFlags &= ~flag;
    }
    processUnlessEditing();
}

void KPXAbstractView::setSelected(bool selected)
{
    if (selected && !isSelectable())
        platform::log(
            QStringLiteral("Trying to select a view that is not selectable:%1").arg(description()));
    changeViewFlag(KPXViewSelected, selected);
}

void KPXAbstractView::setAlpha(double alpha)
{
    if (alpha == m_alpha)
        return;
    addEditFlag(EditAlpha, staticClass());
    m_alpha = alpha;
    processUnlessEditing();
}

// ---- Transforms

platform::Rect KPXAbstractView::transformedBounds() const
{
    return mapRect(transform(), m_pathBounds);
}

platform::AffineTransform KPXAbstractView::toDocTransform()
{
    if (m_toDocTransform)
        return *m_toDocTransform;
    platform::AffineTransform result;
    if (const KPXAbstractViewPtr parent = superview()) {
        result = parent->toDocTransform();
        result.prepend(transform());
    }
    m_toDocTransform = result;
    return result;
}

void KPXAbstractView::invalidateToDocTransform()
{
    if (!m_toDocTransform)
        return;
    m_toDocTransform.reset();
    for (const KPXAbstractViewPtr &sub : subviews())
        sub->invalidateToDocTransform();
}

platform::AffineTransform KPXAbstractView::toViewTransform(KPXAbstractView *other)
{
    platform::AffineTransform mine = toDocTransform();
    if (!other)
        return mine;
    mine.append(other->toDocTransform().inverted());
    return mine;
}

platform::Point KPXAbstractView::convertPointToView(const platform::Point &point,
                                                    KPXAbstractView *other)
{
    return toViewTransform(other).transformPoint(point);
}

platform::Point KPXAbstractView::convertPointFromView(const platform::Point &point,
                                                      KPXAbstractView *other)
{
    if (other)
        return other->convertPointToView(point, this);
    return fromDocTransform().transformPoint(point);
}

// ---- Edits

void KPXAbstractView::addEditFlag(quint64 flags, const platform::Class &cls)
{
    if (&cls == &staticClass()) {
        const quint64 recorded = editFlagsForClass(cls);
        if ((recorded & flags) == flags)
            return;
        if ((flags & EditTransform) && !(recorded & EditTransform))
            m_oldTransformPrefix = m_transformPrefix->copy();
        if ((flags & EditPathBounds) && !(recorded & EditPathBounds))
            m_oldPathBounds = m_pathBounds;
        if ((flags & EditViewFlags) && !(recorded & EditViewFlags))
            m_oldViewFlags = m_viewFlags;
    }
    Super::addEditFlag(flags, cls);
}

void KPXAbstractView::beginEditingWithoutNeedingDisplay(bool withoutDisplay)
{
    beginEditing();
    if (withoutDisplay)
        addEditFlag(EditWithoutDisplay, staticClass());
}

void KPXAbstractView::processEditing()
{
    const quint64 f = editFlagsForClass(staticClass());
    bool selectionChanged = false;
    bool visibilityChanged = false;
    if (f & EditViewFlags) {
        const quint64 d = m_viewFlags ^ m_oldViewFlags;
        selectionChanged = d & KPXViewSelected;
        if (selectionChanged && !isSelected() && m_editState != 0)
            m_editState = 0;
        visibilityChanged = d & (KPXViewHidden | KPXViewSubviewsExtendEditOversize);
    }
    const bool geometry = f & (EditTransform | EditPathBounds);
    bool recreate = f & EditEditState;
    if (f & EditViewFlags) {
        const quint64 d = m_viewFlags ^ m_oldViewFlags;
        recreate = recreate ||
                   (d & (KPXViewProtected | KPXViewSelected | KPXViewHidden | KPXViewProportional));
    }
    if (recreate) {
        recreateGrabpoints();
        updateGrabpoints();
    } else if (geometry) {
        updateGrabpoints();
    }
    if (!(f & EditWithoutDisplay) && ((f & EditAlpha) || visibilityChanged || selectionChanged ||
                                      (f & EditEditState) || geometry)) {
        // One request per edit: where the view was and where it is now.
        platform::Rect area;
        const KPXAbstractViewPtr parent = superview();
        if (geometry && parent) {
            const VRNTransformPrefixPtr oldPrefix =
                m_oldTransformPrefix ? m_oldTransformPrefix : m_transformPrefix;
            const platform::Rect oldBounds = (f & EditPathBounds) ? m_oldPathBounds : m_pathBounds;
            area =
                mapRect(parent->toDocTransform(), mapRect(oldPrefix->transform()->transformStruct(),
                                                          unite(editOversize(), oldBounds)));
        }
        if (f & EditTransform)
            invalidateToDocTransform();
        if (geometry || (f & EditEditState) || selectionChanged)
            invalidateOversizes();
        if (parent || m_documentView.lock())
            area = unite(area, mapRect(toDocTransform(), editOversize()));
        if (KPLDocumentViewRoot *root = documentView(); root && !area.isEmpty())
            root->setNeedsDisplayInRect(area);
    } else {
        if (f & EditTransform)
            invalidateToDocTransform();
        if (geometry || (f & EditEditState) || selectionChanged)
            invalidateOversizes();
    }
    if ((f & EditEditState) || selectionChanged) {
        if (KPLDocumentViewRoot *root = documentView())
            root->selectionDidChange();
    }
    Super::processEditing();
    m_oldViewFlags = 0;
    m_oldPathBounds = {};
    m_oldTransformPrefix.reset();
}

// ---- Edit states

quint64 KPXAbstractView::defaultEditStateOptionsForEditState(quint64 state)
{
    switch (state) {
    case 0:
        return 4;
    case 1:
        return 8;
    case 2:
        return 6;
    case 3:
        return 14;
    case 4:
        return 5;
    case 5:
        return 13;
    default:
        return 0;
    }
}

void KPXAbstractView::setEditState(quint64 state, quint64 options)
{
    if (state == m_editState && options == m_editStateOptions)
        return;
    if ((options & 7) && !isSelectable()) {
        platform::log(
            QStringLiteral("Warning: trying to change edit state of non selectable view: %1")
                .arg(description()));
        return;
    }
    if (state != 0 && isSelectable() && !isSelected())
        setSelected(true);
    addEditFlag(EditEditState, staticClass());
    m_editState = state;
    m_editStateOptions = options;
    if (!(options & 8)) {
        for (const KPXAbstractViewPtr &sub : subviews()) {
            if (!sub->isSelectable())
                continue;
            sub->setEditState(0);
            sub->setSelected(false);
        }
    }
    processUnlessEditing();
}

// ---- Grab points

void KPXAbstractView::addForegroundGrabpoint(const platform::ObjectPtr &grabpoint)
{
    m_foregroundGrabpoints.append(grabpoint);
    m_editOversize.reset();
}

void KPXAbstractView::addBackgroundGrabpoint(const platform::ObjectPtr &grabpoint)
{
    m_backgroundGrabpoints.append(grabpoint);
    m_editOversize.reset();
}

void KPXAbstractView::removeAllGrabpoints()
{
    m_foregroundGrabpoints.clear();
    m_backgroundGrabpoints.clear();
    m_editOversize.reset();
    if (KPLDocumentViewRoot *root = documentView())
        root->invalidateGrabpointCache();
}

void KPXAbstractView::createGrabpoints()
{
    const auto *controllers = KPXGrabpointControllers::grabpointControllers(objectClass());
    if (controllers) {
        for (const auto &controller : *controllers)
            controller->addGrabpointsToView(*this);
    }
    m_editOversize.reset();
    if (KPLDocumentViewRoot *root = documentView())
        root->invalidateGrabpointCache();
}

void KPXAbstractView::recreateGrabpoints()
{
    removeAllGrabpoints();
    createGrabpoints();
}

void KPXAbstractView::updateGrabpoints()
{
    const auto *controllers = KPXGrabpointControllers::grabpointControllers(objectClass());
    if (controllers && !controllers->isEmpty()) {
        for (const platform::ObjectPtr &grabpoint : allGrabpoints())
            for (const auto &controller : *controllers)
                controller->updateGrabpointOfOwner(grabpoint, *this);
    }
    m_editOversize.reset();
}

void KPXAbstractView::showGrabpoints()
{
    if (m_hideGrabpoints == 0)
        return;
    if (--m_hideGrabpoints == 0)
        recreateGrabpoints();
}

// ---- Selection

QList<KPXAbstractViewPtr> KPXAbstractView::selectedSubviews() const
{
    QList<KPXAbstractViewPtr> result;
    for (const KPXAbstractViewPtr &sub : subviews()) {
        if (sub->isSelectable() && (sub->isSelected() || sub->editState() != 0))
            result.append(sub);
    }
    return result;
}

void KPXAbstractView::selectOneSubview(const KPXAbstractViewPtr &view)
{
    for (const KPXAbstractViewPtr &sub : selectedSubviews()) {
        if (sub != view)
            sub->setSelected(false);
    }
    if (view && !view->isSelected())
        view->setSelected(true);
}

// ---- Extents

platform::Rect KPXAbstractView::boundsOversize()
{
    if (!m_boundsOversize)
        m_boundsOversize = recalcBoundsOversize();
    return *m_boundsOversize;
}

platform::Rect KPXAbstractView::recalcEditOversize()
{
    platform::Rect result = boundsOversize();
    if (checkViewFlag(KPXViewSubviewsExtendEditOversize) ||
        !checkViewFlag(KPXViewClipToPathBounds)) {
        for (const KPXAbstractViewPtr &sub : subviews())
            result = unite(result, sub->transformedEditOversize());
    }
    return result;
}

platform::Rect KPXAbstractView::editOversize()
{
    if (!m_editOversize)
        m_editOversize = recalcEditOversize();
    return *m_editOversize;
}

void KPXAbstractView::invalidateOversizes()
{
    m_boundsOversize.reset();
    m_editOversize.reset();
    if (const KPXAbstractViewPtr parent = superview())
        parent->m_editOversize.reset();
}

platform::Rect KPXAbstractView::transformedEditOversize()
{
    return mapRect(transform(), editOversize());
}

void KPXAbstractView::setNeedsDisplay()
{
    setNeedsDisplayInRect(editOversize());
}

void KPXAbstractView::setNeedsDisplayInRect(const platform::Rect &rect)
{
    if (KPLDocumentViewRoot *root = documentView())
        root->setNeedsDisplayInRect(mapRect(toDocTransform(), rect));
}

// ---- Drawing

void KPXAbstractView::displayRect(const platform::Rect &rect, quint64 flags)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    if (!context->isDrawingToScreen())
        flags |= KPXDrawingOffScreen;
    platform::Rect area = rect;
    if (area == platform::Rect()) {
        if (flags & KPXDrawingOffScreen) {
            m_boundsOversize.reset();
            area = boundsOversize();
        } else {
            area = editOversize();
        }
    }
    displayView(area, flags);
}

void KPXAbstractView::addClip()
{
    if (checkViewFlag(KPXViewClipToPathBounds))
        platform::GraphicsContext::current()->clipToRect(m_pathBounds);
}

void KPXAbstractView::displayView(const platform::Rect &rect, quint64 flags)
{
    if (isHidden() || ((flags & KPXDrawingOffScreen) && checkViewFlag(KPXViewNonprinting)))
        return;
    platform::Rect extent = editOversize();
    // An extent without width or height still covers one unit there.
    if (extent.width() == 0)
        extent.size.width = 1;
    if (extent.height() == 0)
        extent.size.height = 1;
    if (!overlaps(extent, rect))
        return;
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    const std::shared_ptr<VRNContext> state = VRNContext::currentContext();
    if (state)
        state->saveContextState();
    gc->saveGState();
    gc->concatCTM(transform());
    if (state)
        setToContext(*state);
    if (m_alpha < 1 && state) {
        const QVariant inherited = state->stateForKey(AlphaStateKey);
        state->setObjectToStateForKey(
            inherited.isValid() ? m_alpha * inherited.toDouble() : m_alpha, AlphaStateKey);
    }
    displayWillBegin(flags, 0);
    platform::Rect area = rect;
    {
        const platform::Rect drawn = boundsOversize();
        const double x1 = std::max(area.minX(), drawn.minX());
        const double y1 = std::max(area.minY(), drawn.minY());
        const double x2 = std::min(area.maxX(), drawn.maxX());
        const double y2 = std::min(area.maxY(), drawn.maxY());
        area = {x1, y1, std::max(0.0, x2 - x1), std::max(0.0, y2 - y1)};
    }
    drawRect(area, flags, 0);
    const quint64 childFlags =
        (m_editStateOptions & 8) ? flags : flags | KPXDrawingInsideClosedView;
    gc->saveGState();
    addClip();
    for (const KPXAbstractViewPtr &sub : subviewsToDisplayWithFlags(childFlags))
        sub->displayView(mapRect(sub->transform().inverted(), rect), childFlags);
    gc->restoreGState();
    drawRect(area, flags, 1);
    displayDidEnd(flags, 1);
    gc->restoreGState();
    if (state)
        state->restoreContextState();
}

// ---- Hit testing

KPXAbstractViewPtr KPXAbstractView::hitTest(const platform::Point &point, platform::Point *relative)
{
    QList<platform::Point> positions;
    const QList<KPXAbstractViewPtr> hits =
        hitViewsOfClass(nullptr, point, &positions, KPXSearchDescend | KPXSearchClosedSelectable);
    if (relative)
        *relative = hits.isEmpty() ? platform::Point() : positions.last();
    return hits.isEmpty() ? nullptr : hits.last();
}

QList<KPXAbstractViewPtr> KPXAbstractView::hitViewsOfClass(const platform::Class *cls,
                                                           const platform::Point &point,
                                                           QList<platform::Point> *positions,
                                                           quint64 searchFlags)
{
    QList<KPXAbstractViewPtr> hits;
    QSet<const platform::Object *> met;
    hitViews(cls, point, hits, positions, searchFlags, met);
    return hits;
}

void KPXAbstractView::hitViews(const platform::Class *cls, const platform::Point &point,
                               QList<KPXAbstractViewPtr> &hits, QList<platform::Point> *positions,
                               quint64 searchFlags, QSet<const platform::Object *> &met)
{
    // Each controlled object once (views without a controller stand for
    // themselves).
    const platform::Object *controlled = data() ? data().get() : this;
    if (met.contains(controlled))
        return;
    met.insert(controlled);
    const platform::Rect area =
        (isSelected() || m_editState != 0) ? editOversize() : boundsOversize();
    if (isHidden() || !insideRect(area, point))
        return;
    const bool open = m_editStateOptions & 8;
    if ((!cls || isKindOf(*cls)) && !((searchFlags & KPXSearchSkipOpen) && open)) {
        hits.append(std::static_pointer_cast<KPXAbstractView>(shared_from_this()));
        if (positions)
            positions->append(point);
    }
    if (!(searchFlags & KPXSearchDescend) || !allowSearchInSubviewsWithSearchFlags(searchFlags))
        return;
    if ((searchFlags & KPXSearchClosedSelectable) && isSelectable() && m_editState == 0)
        return;
    for (const KPXAbstractViewPtr &sub : hitableSubviews())
        sub->hitViews(cls, sub->transform().inverted().transformPoint(point), hits, positions,
                      searchFlags, met);
}

QString KPXAbstractView::description() const
{
    return QStringLiteral("%1 \n     pathBounds:{{%2, %3}, {%4, %5}}")
        .arg(Super::description())
        .arg(m_pathBounds.minX())
        .arg(m_pathBounds.minY())
        .arg(m_pathBounds.width())
        .arg(m_pathBounds.height());
}
