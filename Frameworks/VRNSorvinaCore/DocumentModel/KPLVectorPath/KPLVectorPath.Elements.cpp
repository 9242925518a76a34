// Element editing of vector paths in shown coordinates: points handed in are
// mapped back through the inverted point transform before they are written.

#include "KPLVectorPath.h"

#include "VRNSorvinaCore.h"

#include "AppKitExtensions/BezierPathConstruction.h"
#include "AppKitExtensions/BezierPathEditing.h"

#include "Runtime/Log.h"

namespace {

using platform::PathElement;

// Appends one element; a close on a still empty path is skipped with the
// log line "<operation> Cannot close an empty path.".
void appendElement(platform::BezierPath &path, PathElement kind, const platform::Point *points,
                   const char *operation)
{
    // The points arrive in associated-points order, with a curve's end last, while curveTo wants
    // the end first; hence points[2] leads in the curve case.
    switch (kind) {
    case PathElement::MoveTo:
        path.moveTo(points[0]);
        break;
    case PathElement::LineTo:
        path.lineTo(points[0]);
        break;
    case PathElement::CurveTo:
        path.curveTo(points[2], points[0], points[1]);
        break;
    case PathElement::ClosePath:
        if (path.isEmpty())
            platform::log(
                QStringLiteral("%1 Cannot close an empty path.").arg(QLatin1String(operation)));
        else
            path.closePath();
        break;
    }
}

bool needsCurrentPoint(PathElement kind)
{
    return kind == PathElement::LineTo || kind == PathElement::CurveTo;
}

// Only reports: the text goes to the log and into the caller's error with code 0. The caller still
// has to return false itself.
void refuse(platform::Error *error, const QString &description)
{
    platform::log(description);
    platform::setError(error,
                       platform::Error::withDescription(VRNSorvinaCoreErrorDomain, 0, description));
}

} // namespace

KPLPathElementDescriptor KPLVectorPath::elementDescriptorAtIndex(int index) const
{
    // Starting from the empty descriptor keeps unused points at zero, so two descriptors of the
    // same element compare equal. The points are in shown coordinates, and an index out of range
    // throws.
    KPLPathElementDescriptor descriptor = KPLEmptyPathElementDescriptor;
    platform::Point points[3];
    const PathElement kind = elementAtIndexAssociatedPoints(index, points);
    descriptor.elementType = quint64(kind);
    switch (kind) {
    case PathElement::MoveTo:
    case PathElement::LineTo:
        descriptor.points[0] = points[0];
        break;
    case PathElement::CurveTo:
        std::copy(points, points + 3, descriptor.points);
        break;
    case PathElement::ClosePath:
        break;
    }
    return descriptor;
}

// Walks backwards to the nearest element that has an end point. For move, line, close, close,
// index 3 passes both closes and returns the line's point. A negative index gives the zero point;
// one past the end throws.
platform::Point KPLVectorPath::basePointAtIndex(int index) const
{
    // A run of closes takes the point of the element before the run.
    for (int i = index; i >= 0; --i) {
        const KPLPathElementDescriptor descriptor = elementDescriptorAtIndex(i);
        switch (descriptor.kind()) {
        case PathElement::MoveTo:
        case PathElement::LineTo:
            return descriptor.points[0];
        case PathElement::CurveTo:
            return descriptor.points[2];
        case PathElement::ClosePath:
            if (i < 2)
                return {};
            break;
        }
    }
    return {};
}

void KPLVectorPath::bakeDegeneratePointTransform()
{
    if (!m_pointTransform)
        return;
    const VRNAffineTransform &transform = *m_pointTransform;
    // A scale of (0, 1) shows every x as 0, so no inverse could recover x. Once baked, the stored
    // x is 0 itself, the path looks the same, and a point (3, 4) handed in later is stored as it
    // is.
    if (transform.isIdentity() || (transform.scaleXFactor() != 0 && transform.scaleYFactor() != 0))
        return;
    // The transform cannot be inverted: it goes into the path, so points
    // handed in can be mapped back. Recorded as a change of the points (the
    // path is saved for an abort first) and of the transform; the caller
    // processes the edit.
    lockEditing();
    // Raised before the points change, because raising it is what saves the old path and the old
    // transform with it.
    addEditFlag(KPLVectorPathEditPoints, staticClass());
    m_path.transformUsingAffineTransform(transform.transformStruct());
    // This replaces the object that the local reference named transform points into, so the
    // reference must not be used after this step. It would also process the edit at once if
    // editing were not locked here.
    setPointTransform(VRNAffineTransform::transform());
    unlockEditing();
    pathDidChange();
}

// Without a transform object this is the identity. A caller that may meet a zero scale bakes it
// first, since such a transform has no inverse.
platform::AffineTransform KPLVectorPath::invertedPointTransform() const
{
    return pointTransformStruct().inverted();
}

void KPLVectorPath::setAssociatedPoints(const platform::Point points[3], int index)
{
    const PathElement kind = elementAtIndex(index); // range check before any change
    // Comes before the bake so that the state saved for an abort is the one before either change.
    // The bake raises the same flag again, which then saves nothing new.
    addEditFlag(KPLVectorPathEditPoints, staticClass());
    bakeDegeneratePointTransform();
    // Has to follow the bake, which may have replaced the transform. With a scale of 2, a point
    // handed in as (10, 6) is stored as (5, 3).
    const platform::AffineTransform inverse = invertedPointTransform();
    platform::Point mapped[3] = {points[0], points[1], points[2]};
    const int count = kind == PathElement::CurveTo  ? 3
                      : kind == PathElement::LineTo ? 2
                      : kind == PathElement::MoveTo ? 1
                                                    : 0;
    for (int i = 0; i < count; ++i)
        mapped[i] = inverse.transformPoint(points[i]);
    m_path.setAssociatedPoints(mapped, index);
    // Saving the old bounds under the flag may have rebuilt the transformed path from the old
    // points, so it is dropped again after the write.
    pathDidChange();
    processEditingIfAllowed();
}

void KPLVectorPath::moveControlPointPartcode(int partcode, const platform::Point &point,
                                             int options)
{
    // Apart from a bake, nothing here raises an edit flag, so no old state for an abort is saved
    // by this call.
    bakeDegeneratePointTransform();
    const platform::Point target = invertedPointTransform().transformPoint(point);
    VRNAppKit::moveControlPointPartcode(m_path, partcode, target, options);
    // The edit is announced by the caller ("bezierPath.elements"); the cache
    // must not show the old points until then.
    pathDidChange();
}

// Changes points, never the kind: a line descriptor aimed at a curve is ignored without an error.
// An index out of range still throws.
void KPLVectorPath::setElementDescriptor(const KPLPathElementDescriptor &descriptor, int index)
{
    if (descriptor.kind() != elementAtIndex(index))
        return;
    setAssociatedPoints(descriptor.points, index);
}

bool KPLVectorPath::canInsertPathElementDesc(const KPLPathElementDescriptor &descriptor,
                                             int index) const
{
    // The type is a raw number that kind() merely casts, so unknown values are turned away before
    // the kind is used.
    if (descriptor.elementType > quint64(PathElement::ClosePath))
        return false;
    // Inserted before element index: the elements before it give the start
    // point a line or curve needs. Beyond the end nothing is inserted.
    if (needsCurrentPoint(descriptor.kind()) && index <= elementCount())
        return index > 0;
    return true;
}

// Only the new element is mapped back to stored coordinates; the existing ones are copied as
// stored. The path itself stays untouched until the finished copy is set as one edit.
bool KPLVectorPath::insertPathElementDesc(const KPLPathElementDescriptor &descriptor, int index,
                                          platform::Error *error)
{
    if (!canInsertPathElementDesc(descriptor, index)) {
        refuse(error, descriptor.elementType > quint64(PathElement::ClosePath)
                          ? QStringLiteral("-insertPathElementDesc:atIndex: Unknown element "
                                           "type %1.")
                                .arg(descriptor.elementType)
                          : QStringLiteral("-insertPathElementDesc:atIndex: No point before "
                                           "index %1 to draw from.")
                                .arg(index));
        return false;
    }
    const char *operation = "-insertPathElementDesc:atIndex:";
    const platform::AffineTransform inverse = invertedPointTransform();
    platform::Point mapped[3];
    const int pointCount = platform::BezierPath::pointCount(descriptor.kind());
    for (int i = 0; i < pointCount; ++i)
        mapped[i] = inverse.transformPoint(descriptor.points[i]);

    platform::BezierPath rebuilt = VRNAppKit::bezierPathWithAttributesFromPath(m_path);
    platform::Point points[3];
    const int count = m_path.elementCount();
    for (int i = 0; i < count; ++i) {
        if (i == index)
            appendElement(rebuilt, descriptor.kind(), mapped, operation);
        const PathElement kind = m_path.elementAt(i, points);
        appendElement(rebuilt, kind, points, operation);
    }
    // The loop ends before reaching the end position, so appending is handled here: in a path of 3
    // elements, index 3 lands behind the last one.
    if (index == count)
        appendElement(rebuilt, descriptor.kind(), mapped, operation);
    setBezierPath(rebuilt);
    return true;
}

bool KPLVectorPath::canRemovePathElementAtIndex(int index) const
{
    if (index < 0 || index >= elementCount())
        return true; // nothing is removed
    if (m_path.elementAt(index) != PathElement::MoveTo || index + 1 >= elementCount())
        return true;
    // In move, line, close the move at 0 must stay, as the line starts from it. In move, move,
    // line the first move can go, since the second supplies the start.
    return !needsCurrentPoint(m_path.elementAt(index + 1));
}

bool KPLVectorPath::removePathElementAtIndex(int index, platform::Error *error)
{
    if (!canRemovePathElementAtIndex(index)) {
        refuse(error, QStringLiteral("-removePathElementAtIndex: The move at index %1 starts "
                                     "a subpath; its elements would lose their start point.")
                          .arg(index));
        return false;
    }
    const char *operation = "-removePathElementAtIndex:";
    platform::BezierPath rebuilt = VRNAppKit::bezierPathWithAttributesFromPath(m_path);
    platform::Point points[3];
    // An index out of range matches no element, so everything is copied and the call still reports
    // success.
    for (int i = 0; i < m_path.elementCount(); ++i) {
        if (i == index)
            continue;
        const PathElement kind = m_path.elementAt(i, points);
        appendElement(rebuilt, kind, points, operation);
    }
    setBezierPath(rebuilt);
    return true;
}
