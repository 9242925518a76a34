/*
 * Maps rectangles and sizes between views, works out what part of a view shows, copies a view,
 * sorts subviews by position and finds enclosing views. Conversions go through document
 * coordinates when no other view is named, and a conversion from a view is answered by that view's
 * conversion to this one. A copy is not cloned from the view: the controlled representation builds
 * a fresh view tree. The two enclosing-view lookups share a pair of class pointers for the
 * process, which the static setters fill and which fall back to a lookup by class name while null.
 */
#include "KPXAbstractView.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPXViewGeometry.h"

#include <algorithm>

using namespace kplview;

// ---- Conversion

platform::Rect KPXAbstractView::convertRectToView(const platform::Rect &rect,
                                                  KPXAbstractView *other)
{
    return mapRect(toViewTransform(other), rect);
}

platform::Rect KPXAbstractView::convertRectFromView(const platform::Rect &rect,
                                                    KPXAbstractView *other)
{
    // The other view converts towards this one, so both directions rest on the same
    // toViewTransform().
    if (other)
        return other->convertRectToView(rect, this);
    // Without a document view there are no document coordinates to convert from, so the rectangle
    // comes back unchanged.
    if (!documentView())
        return rect;
    return mapRect(fromDocTransform(), rect);
}

platform::Size KPXAbstractView::convertSizeToView(const platform::Size &size,
                                                  KPXAbstractView *other)
{
    return toViewTransform(other).transformSize(size);
}

platform::Size KPXAbstractView::convertSizeFromView(const platform::Size &size,
                                                    KPXAbstractView *other)
{
    if (other)
        return other->convertSizeToView(size, this);
    return fromDocTransform().transformSize(size);
}

platform::Rect KPXAbstractView::unionOfSubviewsBounds() const
{
    platform::Rect result;
    for (const KPXAbstractViewPtr &sub : subviews()) {
        const platform::Rect bounds = sub->transformedBounds();
        // Subviews with empty bounds are left out, so they add nothing to the union; with no
        // others the result stays a default rectangle.
        if (!bounds.isEmpty())
            result = unite(result, bounds);
    }
    return result;
}

platform::Rect KPXAbstractView::visibleRect()
{
    if (isHiddenOrHasHiddenAncestor())
        return {};
    // A view without a superview counts as wholly visible, whatever the system view shows.
    if (!superview())
        return pathBounds();
    const KPLSystemView *system = systemView();
    const std::optional<platform::Rect> shown =
        system ? system->visibleDocumentRect() : std::nullopt;
    // Without a system view, or when it reports no visible rectangle, nothing counts as visible.
    if (!shown)
        return {};
    return mapRect(fromDocTransform(), *shown);
}

// ---- Copies

platform::ObjectPtr KPXAbstractView::copyWithZone(void *, QORReferenceTable &, QORCopySpec,
                                                  QORCopySpec)
{
    platform::ObjectPtr root;
    // The root is reached through an interface, hence the cast to an object; a view outside a
    // document passes null on.
    if (KPLDocumentViewRoot *shownIn = documentView()) {
        if (auto *object = dynamic_cast<platform::Object *>(shownIn))
            root = object->self();
    }
    return copyForDocumentView(root);
}

KPXAbstractViewPtr
KPXAbstractView::copyForDocumentView(const platform::ObjectPtr &documentView) const
{
    KPLController *owner = controller();
    const auto representation =
        owner ? std::dynamic_pointer_cast<KPLRepresentation>(owner->controlledObject()) : nullptr;
    if (!representation)
        return nullptr;
    return representation->createViewTreeForDocumentView(documentView, {});
}

// ---- Sorting and enclosing views

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsSortedBy(int mode) const
{
    QList<KPXAbstractViewPtr> sorted = subviews();
    // Mode 0 sorts by left edge and 1 by minimum y; with other values the subview order is kept.
    if (mode != 0 && mode != 1)
        return sorted;
    // Each frame is computed once here rather than in every comparison of the sort.
    QList<std::pair<double, KPXAbstractViewPtr>> keyed;
    keyed.reserve(sorted.size());
    for (const KPXAbstractViewPtr &sub : sorted) {
        const platform::Rect frame = sub->transformedBounds();
        keyed.append({mode == 0 ? frame.minX() : frame.minY(), sub});
    }
    // The sort is stable, so subviews with equal edges keep their order among themselves.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        sorted[i] = keyed.at(i).second;
    return sorted;
}

namespace {

struct EnclosingClasses
{
    const platform::Class *sheet = nullptr;
    const platform::Class *pageContainer = nullptr;
};

EnclosingClasses &enclosingClasses()
{
    // Built at first use, so a setter that runs during the static initialisation of another source
    // still finds it ready.
    static EnclosingClasses classes;
    return classes;
}

} // namespace

void KPXAbstractView::setSheetViewClass(const platform::Class *cls)
{
    enclosingClasses().sheet = cls;
}

void KPXAbstractView::setPageContainerViewClass(const platform::Class *cls)
{
    enclosingClasses().pageContainer = cls;
}

KPXAbstractViewPtr KPXAbstractView::enclosingViewOfKind(const platform::Class *cls) const
{
    if (!cls)
        return nullptr;
    // The walk starts at the superview, so the view itself is not a candidate, and the nearest
    // match wins.
    for (KPXAbstractViewPtr at = superview(); at; at = at->superview()) {
        if (at->isKindOf(*cls))
            return at;
    }
    return nullptr;
}

KPXAbstractViewPtr KPXAbstractView::enclosingSheetView() const
{
    const platform::Class *cls = enclosingClasses().sheet;
    return enclosingViewOfKind(cls ? cls : platform::Class::named(QStringLiteral("KPLSheetView")));
}

KPXAbstractViewPtr KPXAbstractView::enclosingPageContainerView() const
{
    const platform::Class *cls = enclosingClasses().pageContainer;
    return enclosingViewOfKind(
        cls ? cls : platform::Class::named(QStringLiteral("KPLPageContainerView")));
}
