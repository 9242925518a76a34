/*
 * Changes a view's transform, maps points, sizes and rectangles through it, and finds direct
 * subviews by what their controllers control. The transform lives in m_transformPrefix, and a
 * change to it keeps a fixed order: record the edit flag, which saves the old prefix, then change
 * the prefix, then let processUnlessEditing() update and redraw. The KPLTransformMode arguments
 * are not read here. The path bounds operations that take a center or a resize mode log a warning
 * and leave the view as it is.
 */
#include "KPXAbstractView.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLView/KPXViewGeometry.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/Log.h"

#include <QSet>

using namespace kplview;

namespace {

// Must equal the bit of the same name in KPXAbstractView.cpp, where addEditFlag() and
// processEditing() test it to save the old prefix and to redraw.
constexpr quint64 EditTransform = 1;

} // namespace

// ---- Transform operations

void KPXAbstractView::applyTransformOperation(
    const std::function<void(VRNTransformPrefix &)> &operation)
{
    // Recorded before the operation runs: on the first transform change of an edit addEditFlag()
    // copies the current prefix, and processEditing() needs that copy to redraw the place the view
    // has left. Recorded afterwards, the copy would already hold the new transform.
    addEditFlag(EditTransform, staticClass());
    operation(*m_transformPrefix);
    processUnlessEditing();
}

void KPXAbstractView::translateRelativeBy(const platform::Point &delta, KPLTransformMode)
{
    // Goes to the overload in KPXAbstractView.cpp, which records the edit and changes the prefix
    // directly.
    translateRelativeBy(delta);
}

void KPXAbstractView::translateTo(const platform::Point &position, KPLTransformMode)
{
    applyTransformOperation([&](VRNTransformPrefix &prefix) { prefix.translateTo(position); });
}

void KPXAbstractView::rotateByAngle(double angle, const platform::Point &center, KPLTransformMode)
{
    rotateByAngle(angle, center);
}

void KPXAbstractView::rotateToAngle(double angle, const platform::Point &center, KPLTransformMode)
{
    applyTransformOperation(
        [&](VRNTransformPrefix &prefix) { prefix.rotateToAngle(angle, center); });
}

void KPXAbstractView::scaleXBy(double sx, double sy, const platform::Point &center,
                               KPLTransformMode)
{
    applyTransformOperation([&](VRNTransformPrefix &prefix) { prefix.scaleXBy(sx, sy, center); });
}

void KPXAbstractView::scaleXTo(double sx, double sy, const platform::Point &center,
                               KPLTransformMode)
{
    applyTransformOperation([&](VRNTransformPrefix &prefix) { prefix.scaleXTo(sx, sy, center); });
}

void KPXAbstractView::skewByXAngle(double angle, const platform::Point &center, KPLTransformMode)
{
    applyTransformOperation(
        [&](VRNTransformPrefix &prefix) { prefix.skewByXAngle(angle, center); });
}

void KPXAbstractView::skewToXAngle(double angle, const platform::Point &center, KPLTransformMode)
{
    applyTransformOperation(
        [&](VRNTransformPrefix &prefix) { prefix.skewToXAngle(angle, center); });
}

void KPXAbstractView::skewByYAngle(double angle, const platform::Point &center, KPLTransformMode)
{
    applyTransformOperation(
        [&](VRNTransformPrefix &prefix) { prefix.skewByYAngle(angle, center); });
}

void KPXAbstractView::skewToYAngle(double angle, const platform::Point &center, KPLTransformMode)
{
    applyTransformOperation(
        [&](VRNTransformPrefix &prefix) { prefix.skewToYAngle(angle, center); });
}

void KPXAbstractView::flipHorizontal(bool horizontal, bool vertical, const platform::Point &center,
                                     KPLTransformMode)
{
    applyTransformOperation(
        [&](VRNTransformPrefix &prefix) { prefix.flipHorizontal(horizontal, vertical, center); });
}

void KPXAbstractView::setTransform(const platform::AffineTransform &transform, KPLTransformMode)
{
    // An equal transform records no edit and so causes no redraw. Otherwise setTransformPrefix()
    // does the recording and stores its own copy of the prefix built here.
    if (transform == this->transform())
        return;
    setTransformPrefix(
        VRNTransformPrefix::prefixWithTransform(*VRNAffineTransform::transformWith(transform)));
}

void KPXAbstractView::reset(KPLTransformMode)
{
    // Puts in a fresh prefix object where the other operations change the existing one. The flag
    // still has to come first, so that the old prefix is copied before it is replaced.
    addEditFlag(EditTransform, staticClass());
    m_transformPrefix = VRNTransformPrefix::prefix();
    processUnlessEditing();
}

void KPXAbstractView::invert(KPLTransformMode)
{
    applyTransformOperation([](VRNTransformPrefix &prefix) { prefix.invert(); });
}

// Takes a point from the view's own coordinates to its superview's; the inverse functions below go
// the other way. In a view moved by (100, 0) the point (5, 5) gives (105, 5).
platform::Point KPXAbstractView::transformPoint(const platform::Point &point) const
{
    return transform().transformPoint(point);
}

platform::Size KPXAbstractView::transformSize(const platform::Size &size) const
{
    return transform().transformSize(size);
}

platform::Rect KPXAbstractView::transformRect(const platform::Rect &rect) const
{
    return mapRect(transform(), rect);
}

platform::Point KPXAbstractView::inverseTransformPoint(const platform::Point &point) const
{
    return inverseTransform().transformPoint(point);
}

platform::Size KPXAbstractView::inverseTransformSize(const platform::Size &size) const
{
    return inverseTransform().transformSize(size);
}

platform::Rect KPXAbstractView::inverseTransformRect(const platform::Rect &rect) const
{
    return mapRect(inverseTransform(), rect);
}

void KPXAbstractView::concat() const
{
    // Changes the current graphics context for whatever is drawn next and saves no state: a caller
    // that wants the old matrix back has to save and restore it around this call.
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->concatCTM(transform());
}

// ---- Geometry

double KPXAbstractView::pathProportionFactor() const
{
    // Flat bounds have no proportion: 1, as for representations.
    return m_pathBounds.size.height != 0 ? m_pathBounds.size.width / m_pathBounds.size.height : 1;
}

void KPXAbstractView::setHasParentDependentGeometry(bool)
{
    platform::log(QStringLiteral(
        "Warning: -setHasParentDependentGeometry: is currently not supported by KPXAbstractView."));
}

void KPXAbstractView::setPathBoundsPoint(unsigned, const platform::Point &, KPLTransformMode,
                                         unsigned)
{
    platform::log(QStringLiteral("Warning: -setPathBoundsPoint:toPosition:resizeMode:resizeFlags: "
                                 "is currently not supported by KPXAbstractView."));
}

void KPXAbstractView::changePathBoundsSizeBy(double, double, const platform::Point &,
                                             KPLTransformMode, unsigned)
{
    platform::log(QStringLiteral("Warning: -changePathBoundsSizeBy:center:resizeMode: is "
                                 "currently not supported by KPXAbstractView."));
}

void KPXAbstractView::changePathBoundsSizeTo(const platform::Size &, const platform::Point &,
                                             KPLTransformMode, unsigned)
{
    platform::log(QStringLiteral("Warning: -changePathBoundsSizeTo:center:resizeMode: is "
                                 "currently not supported by KPXAbstractView."));
}

void KPXAbstractView::setPathBounds(const platform::Rect &, const platform::Point &,
                                    KPLTransformMode)
{
    platform::log(QStringLiteral("Warning: -setPathBounds:centerPoint:resizeMode: is currently "
                                 "not supported by KPXAbstractView."));
}

// ---- Subview queries

QList<KPXAbstractViewPtr>
KPXAbstractView::subviewsWithControlledObjects(const QList<platform::ObjectPtr> &objects) const
{
    // Objects are compared by address, and the set spares a walk through the list for each
    // subview. A null entry matches nothing, because a controller without an object is passed over
    // below. Results come in subview order, not in the order of the objects.
    QSet<const platform::Object *> wanted;
    for (const platform::ObjectPtr &object : objects)
        wanted.insert(object.get());
    QList<KPXAbstractViewPtr> result;
    for (const KPXAbstractViewPtr &sub : subviews()) {
        KPLController *owner = sub->controller();
        if (owner && owner->controlledObject() && wanted.contains(owner->controlledObject().get()))
            result.append(sub);
    }
    return result;
}

QList<KPXAbstractViewPtr>
KPXAbstractView::subviewsWithControlledObjectOfType(const KPLObjectType *type) const
{
    QList<KPXAbstractViewPtr> result;
    for (const KPXAbstractViewPtr &sub : subviews()) {
        KPLController *owner = sub->controller();
        // The type must be the very same object, and a null type matches controllers that report
        // none.
        if (owner && owner->typeOfControlledObject().get() == type)
            result.append(sub);
    }
    return result;
}

KPLObjectEnumerator KPXAbstractView::subviewEnumerator() const
{
    return objectEnumeratorWithObjectsKindOfClass(&KPXAbstractView::staticClass());
}

KPLObjectEnumerator
KPXAbstractView::subviewEnumeratorForSubviewsKindOfClass(const platform::Class &cls) const
{
    return objectEnumeratorWithObjectsKindOfClass(&cls);
}

void KPXAbstractView::invalidateTrackingAreas()
{
    if (KPLSystemView *system = systemView())
        system->invalidateTrackingAreas();
}
