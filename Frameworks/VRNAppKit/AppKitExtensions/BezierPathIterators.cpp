/*
 * Converts between paths and the iterators that walk their segments. In one direction an iterator
 * is drained into a new path, with appendElement and closePathOrLog taking care of segments that
 * come before any move-to. In the other, a path is wrapped in a VRNBezierPathIterator, flattened
 * or reversed first where asked, and VRNBezierPathShape offers its stored path in the same way
 * behind the protocol type.
 */
#include "AppKitExtensions/BezierPathIterators.h"

#include "AppKitExtensions/BezierPathConstruction.h"
#include "AppKitExtensions/BezierPathElements.h"

#include <cmath>

using platform::AffineTransform;
using platform::BezierPath;
using platform::PathElement;
using platform::Point;

namespace VRNAppKit {

BezierPath bezierPathWithPathIterator(VRNPathIteratorProtocol &iterator,
                                      const BezierPath *attributesFrom)
{
    BezierPath path =
        attributesFrom ? bezierPathWithAttributesFromPath(*attributesFrom) : BezierPath();
    Point points[3];
    for (;;) {
        // One buffer serves every segment; a curve-to fills all three points. The iterator must at
        // some time give VRNPathSegmentEnd, as nothing else ends the loop.
        const qint64 kind = iterator.nextWithPointBuffer(points);
        if (kind == VRNPathSegmentEnd)
            break;
        switch (kind) {
        case VRNPathSegmentMoveTo:
            path.moveTo(points[0]);
            break;
        case VRNPathSegmentLineTo:
            appendElement(path, PathElement::LineTo, points, "-bezierPathWithPathIterator:");
            break;
        case VRNPathSegmentCurveTo:
            appendElement(path, PathElement::CurveTo, points, "-bezierPathWithPathIterator:");
            break;
        case VRNPathSegmentClose:
            closePathOrLog(path, "-bezierPathWithPathIterator:");
            break;
        // An unknown kind is skipped and the walk goes on.
        default:
            break;
        }
    }
    return path;
}

std::unique_ptr<VRNBezierPathIterator> pathIterator(const BezierPath &path)
{
    return std::make_unique<VRNBezierPathIterator>(path);
}

std::unique_ptr<VRNBezierPathIterator> pathIteratorWithTransform(const BezierPath &path,
                                                                 const AffineTransform &transform)
{
    return std::make_unique<VRNBezierPathIterator>(path, &transform);
}

std::unique_ptr<VRNBezierPathIterator> pathIteratorWithTransform(const BezierPath &path,
                                                                 const AffineTransform &transform,
                                                                 double flatness, bool reversePath)
{
    BezierPath source = path;
    // A flatness of zero, NaN or infinity leaves the curves as they are.
    if (flatness != 0 && std::isfinite(flatness))
        source = path.bezierPathByFlatteningPath(flatness);
    // Reversal works on the flattened path if there is one, and the caller's path keeps its
    // direction.
    if (reversePath)
        source = source.bezierPathByReversingPath();
    return std::make_unique<VRNBezierPathIterator>(source, &transform);
}

std::unique_ptr<VRNPathIteratorProtocol>
VRNBezierPathShape::pathIteratorWithTransform(const AffineTransform *transform) const
{
    return std::make_unique<VRNBezierPathIterator>(m_path, transform);
}

std::unique_ptr<VRNPathIteratorProtocol>
VRNBezierPathShape::pathIteratorWithTransform(const AffineTransform *transform,
                                              double flatness) const
{
    // The namespace is needed because the member functions of this name hide the free ones. A null
    // transform becomes a default one, since the free function takes a reference.
    return VRNAppKit::pathIteratorWithTransform(m_path, transform ? *transform : AffineTransform(),
                                                flatness);
}

} // namespace VRNAppKit
