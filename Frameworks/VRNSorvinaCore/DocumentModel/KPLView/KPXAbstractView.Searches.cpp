#include "KPXAbstractView.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLView/KPXViewGeometry.h"

using namespace kplview;

namespace {

// What stands for a view in the each-object-once rule: its controlled
// object, or the view itself without one.
const platform::Object *identityOf(const KPXAbstractView &view)
{
    if (KPLController *controller = view.controller())
        if (const KPLObjectPtr object = controller->controlledObject())
            return object.get();
    return &view;
}

// Adds the identity to those met; false when it was met before.
bool meetsFirstTime(QSet<const platform::Object *> &met, const platform::Object *identity)
{
    const qsizetype before = met.size();
    met.insert(identity);
    return met.size() != before;
}

// A point of a view's coordinates in those of its subview: the inverse of
// the subview's transform (a transform that cannot be inverted is applied as
// it is). The prefix's composed transform is read in place; composing it (a
// copy) is left to the view's transform() when it is invalid.
platform::Point pointInSubview(const KPXAbstractView &sub, const platform::Point &point)
{
    const VRNTransformPrefixPtr prefix = sub.transformPrefix();
    if (const VRNAffineTransformPtr composed = prefix->cachedTransform())
        return composed->transformStruct().inverted().transformPoint(point);
    return sub.transform().inverted().transformPoint(point);
}

} // namespace

// ---- Selection

QList<KPXAbstractViewPtr>
KPXAbstractView::selectedSubviewsWithSearchFlags(quint64 searchFlags) const
{
    return subviewsWithSearchFlags(searchFlags | KPXSearchSelectedOnly | KPXSearchEachObjectOnce);
}

void KPXAbstractView::setSelectStateOfViews(const QList<KPXAbstractViewPtr> &views, bool state)
{
    for (const KPXAbstractViewPtr &view : views)
        view->setSelected(state);
}

void KPXAbstractView::setSelectStateOfAllSubviews(quint64 searchFlags, bool state)
{
    setSelectStateOfViews(subviewsWithSearchFlags(searchFlags | KPXSearchSelectableOnly), state);
}

void KPXAbstractView::selectOneSubview(const KPXAbstractViewPtr &view)
{
    for (const KPXAbstractViewPtr &sub : selectedSubviewsWithSearchFlags(0))
        if (sub != view)
            sub->setSelected(false);
    if (view && !view->isSelected())
        view->setSelected(true);
}

namespace {

// Sets the edit state of each view whose state differs and redisplays it.
void setEditStateOfViews(const QList<KPXAbstractViewPtr> &views, quint64 state)
{
    for (const KPXAbstractViewPtr &view : views) {
        if (view->editState() == state)
            continue;
        view->setEditState(state);
        view->setNeedsDisplay();
    }
}

} // namespace

void KPXAbstractView::setEditStateOfSelectedSubviewsTo(quint64 state)
{
    setEditStateOfViews(selectedSubviewsWithSearchFlags(0), state);
}

void KPXAbstractView::setEditStateOfAllSubviewsTo(quint64 state)
{
    setEditStateOfViews(subviewsWithSearchFlags(0), state);
}

void KPXAbstractView::selectionDidChange()
{
    if (KPLDocumentViewRoot *root = documentView())
        root->selectionDidChange();
}

void KPXAbstractView::contentDidChange()
{
    if (KPLDocumentViewRoot *root = documentView())
        root->contentDidChange();
}

void KPXAbstractView::currentTransformDidChange()
{
    if (KPLDocumentViewRoot *root = documentView())
        root->currentTransformDidChange();
}

void KPXAbstractView::currentGeometryDidChange()
{
    if (KPLDocumentViewRoot *root = documentView())
        root->currentGeometryDidChange();
}

// ---- Searches

platform::Rect KPXAbstractView::searchArea(quint64 searchFlags)
{
    if (searchFlags & KPXSearchWorkArea)
        return boundsWithWorkArea();
    if (isSelected() || m_editState != 0 || isOpen())
        return editOversize();
    for (auto it = m_foregroundGrabpoints.crbegin(); it != m_foregroundGrabpoints.crend(); ++it)
        if ((*it)->style() == 1)
            return (*it)->frameOversize();
    for (auto it = m_backgroundGrabpoints.crbegin(); it != m_backgroundGrabpoints.crend(); ++it)
        if ((*it)->style() == 1)
            return (*it)->frameOversize();
    return boundsOversizeWithWorkArea();
}

void KPXAbstractView::searchSubviews(const platform::Class *cls, quint64 flags,
                                     const SubviewTest &test, Position mode,
                                     const platform::Point &at, double padding,
                                     QList<KPXAbstractViewPtr> &result,
                                     QSet<const platform::Object *> &met)
{
    if (!allowSearchInSubviewsWithSearchFlags(flags))
        return;
    if ((flags & KPXSearchEachObjectOnce) && !meetsFirstTime(met, identityOf(*this)))
        return;
    const QList<KPXAbstractViewPtr> scanned =
        (flags & KPXSearchAllSubviews) ? subviews() : subviewsInFocus();
    if (!(flags & KPXSearchDescend))
        result.reserve(result.size() + scanned.size());
    for (const KPXAbstractViewPtr &sub : scanned) {
        bool accepted = true;
        if (test) {
            bool stop = false;
            accepted = test(sub, stop);
            if (stop)
                break;
        }
        if (cls && !sub->isKindOf(*cls))
            accepted = false;
        // Asked only of searches whose flags depend on it.
        const bool selectable = (flags & (KPXSearchSelectedOnly | KPXSearchSelectableOnly |
                                          KPXSearchClosedSelectable)) &&
                                sub->isSelectable();
        if ((flags & KPXSearchSelectedOnly) && selectable && !sub->isSelected() &&
            sub->editState() == 0)
            continue;
        if ((flags & KPXSearchSkipProtected) && sub->checkViewFlag(KPXViewProtected))
            continue;
        if ((flags & KPXSearchSkipHidden) && sub->isHidden())
            continue;
        if ((flags & KPXSearchSelectableOnly) && !selectable)
            continue;
        platform::Point inside = at;
        if (mode != Position::None) {
            inside = pointInSubview(*sub, at);
            platform::Rect area = sub->searchArea(flags);
            bool passes = false;
            switch (mode) {
            case Position::X:
                passes = area.minX() - padding <= inside.x && inside.x < area.maxX() + padding;
                break;
            case Position::Y:
                passes = area.minY() - padding <= inside.y && inside.y < area.maxY() + padding;
                break;
            case Position::Point:
                if (padding > 0)
                    area = area.insetBy(-padding, -padding);
                passes = insideRect(area, inside);
                break;
            case Position::None:
                break;
            }
            if (!passes)
                continue;
        }
        if (accepted && (!(flags & KPXSearchSelectedOnly) || selectable) &&
            (!(flags & KPXSearchSkipOpen) || !sub->isOpen()))
            result.append(sub);
        if ((flags & KPXSearchDescend) &&
            !((flags & KPXSearchClosedSelectable) && selectable && !sub->isOpen()))
            sub->searchSubviews(cls, flags, test, mode, inside, padding, result, met);
    }
}

QList<KPXAbstractViewPtr> KPXAbstractView::search(const platform::Class *cls, quint64 flags,
                                                  const SubviewTest &test, Position mode,
                                                  const platform::Point &at, double padding) const
{
    QList<KPXAbstractViewPtr> result;
    QSet<const platform::Object *> met;
    const_cast<KPXAbstractView *>(this)->searchSubviews(cls, flags, test, mode, at, padding, result,
                                                        met);
    return result;
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsOfKind(const platform::Class *cls,
                                                          quint64 searchFlags) const
{
    return search(cls, searchFlags, {}, Position::None, {}, 0);
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsOfKindAtPoint(const platform::Class *cls,
                                                                 const platform::Point &point,
                                                                 quint64 searchFlags) const
{
    return search(cls, searchFlags, {}, Position::Point, point, 0);
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsOfKindAtXPos(const platform::Class *cls,
                                                                double x, double padding,
                                                                quint64 searchFlags) const
{
    return search(cls, searchFlags, {}, Position::X, {x, 0}, padding);
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsOfKindAtYPos(const platform::Class *cls,
                                                                double y, double padding,
                                                                quint64 searchFlags) const
{
    return search(cls, searchFlags, {}, Position::Y, {0, y}, padding);
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsAtXPos(double x, double padding,
                                                          quint64 searchFlags,
                                                          const SubviewTest &test) const
{
    return search(nullptr, searchFlags, test, Position::X, {x, 0}, padding);
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsAtYPos(double y, double padding,
                                                          quint64 searchFlags,
                                                          const SubviewTest &test) const
{
    return search(nullptr, searchFlags, test, Position::Y, {0, y}, padding);
}

QList<KPXAbstractViewPtr> KPXAbstractView::superviewsOfKind(const platform::Class *cls,
                                                            quint64 searchFlags) const
{
    QList<KPXAbstractViewPtr> result;
    for (KPXAbstractViewPtr at = superview(); at; at = at->superview()) {
        if ((searchFlags & KPXSearchSkipProtected) && at->checkViewFlag(KPXViewProtected))
            break;
        if ((searchFlags & KPXSearchSkipHidden) && at->isHidden())
            break;
        const bool open = at->isOpen();
        const bool matches = (!cls || at->isKindOf(*cls)) &&
                             (!(searchFlags & KPXSearchSkipOpen) || !open) &&
                             (!(searchFlags & KPXSearchSelectedOnly) || at->isSelected() || open);
        const bool goOn = (searchFlags & KPXSearchDescend) &&
                          (!(searchFlags & KPXSearchClosedSelectable) || open);
        if (matches) {
            result.append(at);
            if (!goOn || (searchFlags & KPXSearchFirstOnly))
                break;
        } else if (!goOn) {
            break;
        }
    }
    return result;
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
    // A click on a busy page meets hundreds of views: room for them at once.
    met.reserve(1024);
    hitViews(cls, point, hits, positions, searchFlags, met);
    return hits;
}

void KPXAbstractView::hitViews(const platform::Class *cls, const platform::Point &point,
                               QList<KPXAbstractViewPtr> &hits, QList<platform::Point> *positions,
                               quint64 searchFlags, QSet<const platform::Object *> &met)
{
    if (!meetsFirstTime(met, identityOf(*this)))
        return;
    if (isHidden() || !insideRect(searchArea(searchFlags), point))
        return;
    if ((!cls || isKindOf(*cls)) && !((searchFlags & KPXSearchSkipOpen) && isOpen())) {
        hits.append(std::static_pointer_cast<KPXAbstractView>(shared_from_this()));
        if (positions)
            positions->append(point);
    }
    if (!(searchFlags & KPXSearchDescend) || !allowSearchInSubviewsWithSearchFlags(searchFlags))
        return;
    if ((searchFlags & KPXSearchClosedSelectable) && isSelectable() && m_editState == 0)
        return;
    for (const KPXAbstractViewPtr &sub : hitableSubviews())
        sub->hitViews(cls, pointInSubview(*sub, point), hits, positions, searchFlags, met);
}
