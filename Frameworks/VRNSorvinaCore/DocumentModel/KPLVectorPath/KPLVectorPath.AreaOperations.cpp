// Boolean area operations of vector paths, in shown coordinates.

#include "KPLVectorPath.h"

#include "AppKit/Area/VRNBezierArea.h"
#include "AppKitExtensions/BezierPathConstruction.h"
#include "AppKitExtensions/BezierPathIterators.h"

#include "Runtime/Exception.h"

#include <algorithm>

namespace {

// The smallest rectangle holding both; unlike Rect::united, an empty
// rectangle (the bounds of a straight line) still counts.
platform::Rect spanningRect(const platform::Rect &a, const platform::Rect &b)
{
    // For a flat line {0, 5, 10, 0} and a square {2, 0, 4, 4} this gives {0, 0, 10, 5}: the line
    // takes part although its height is 0.
    const double minX = std::min(a.minX(), b.minX());
    const double minY = std::min(a.minY(), b.minY());
    const double maxX = std::max(a.maxX(), b.maxX());
    const double maxY = std::max(a.maxY(), b.maxY());
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace

void KPLVectorPath::areaOperation(int operation, const KPLVectorPath &other,
                                  const platform::AffineTransform &transform)
{
    // The check leans on the bounding-rectangle and exclusive-or constants being the lowest and
    // highest operations, and it runs before anything is changed.
    if (operation < KPLAreaOperationBoundingRect || operation > KPLAreaOperationExclusiveOr)
        throw platform::Exception(platform::InvalidArgumentException,
                                  QStringLiteral("Unknown area operation %1.").arg(operation));
    // Both operands are taken as shown, each with its own point transform applied; the extra
    // transform moves only the other path.
    const platform::BezierPath first = transformedBezierPath();
    const platform::BezierPath second = other.transformedBezierPath().transformed(transform);
    const platform::Rect firstBounds = first.bounds();
    const platform::Rect secondBounds = second.bounds();

    platform::BezierPath result;
    if (operation == KPLAreaOperationBoundingRect) {
        result = VRNAppKit::bezierPathWithAttributesFromPath(m_path);
        result.appendRect(spanningRect(firstBounds, secondBounds));
    } else if (operation == KPLAreaOperationCombine || !firstBounds.intersects(secondBounds)) {
        platform::BezierPath combined = first;
        combined.appendPath(second);
        result = VRNAppKit::bezierPathWithPathIterator(*VRNAppKit::pathIterator(combined), &m_path);
    } else {
        VRNBezierArea area(first);
        const VRNBezierArea otherArea(second);
        bool done = false;
        switch (operation) {
        case KPLAreaOperationAdd:
            done = area.add(otherArea);
            break;
        case KPLAreaOperationSubtract:
            done = area.subtract(otherArea);
            break;
        case KPLAreaOperationIntersect:
            done = area.intersect(otherArea);
            break;
        // Whatever value reaches this point runs as exclusive-or, so an operation added within the
        // checked range needs its own case above.
        default:
            done = area.exclusiveOr(otherArea);
            break;
        }
        // The area engine has logged why; the path stays as it was.
        if (!done)
            return;
        result = VRNAppKit::bezierPathWithPathIterator(*area.pathIteratorWithTransform(nullptr),
                                                       &m_path);
    }
    // One edit: the new path and the identity transform are announced together.
    KPLEditingScope scope(*this);
    // The result is already in shown coordinates, so the point transform has to go back to
    // identity. With a scale of 2 left in place, a stored x of 10, shown and computed as 20, would
    // appear at 40.
    setBezierPath(result);
    setPointTransform(VRNAffineTransform::transform());
}
