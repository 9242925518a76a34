/*
 * Hands out the elements of a copied path by index, as points or as plain coordinates, transformed
 * when a transform was given. The coordinate form is built on the point form, so both advance the
 * same index. Past the last element they answer the end kind and the index stays.
 */
#include "AppKit/Area/VRNBezierPathIterator.h"

VRNBezierPathIterator::VRNBezierPathIterator(const platform::BezierPath &path)
    : VRNBezierPathIterator(path, nullptr)
{
}

VRNBezierPathIterator::VRNBezierPathIterator(const platform::BezierPath &path,
                                             const platform::AffineTransform *transform)
    : m_path(path)
{
    // Copied, so the caller's pointer is needed only during construction.
    if (transform)
        m_transform = *transform;
}

unsigned VRNBezierPathIterator::windingRule() const
{
    return m_path.windingRule() == platform::WindingRule::EvenOdd ? VRNWindingRuleEvenOdd
                                                                  : VRNWindingRuleNonZero;
}

qint64 VRNBezierPathIterator::nextWithPointBuffer(platform::Point *points)
{
    if (m_curIdx >= static_cast<quint64>(m_path.elementCount()))
        return VRNPathSegmentEnd;
    const int index = static_cast<int>(m_curIdx);
    const platform::PathElement kind =
        points ? m_path.elementAt(index, points) : m_path.elementAt(index);
    if (points && m_transform) {
        const int count = platform::BezierPath::pointCount(kind);
        for (int i = 0; i < count; ++i)
            points[i] = m_transform->transformPoint(points[i]);
    }
    ++m_curIdx;
    // The cast relies on the path's element values being equal to the VRNPathSegment constants.
    return static_cast<qint64>(kind);
}

qint64 VRNBezierPathIterator::nextWithCooBuffer(double *coords)
{
    platform::Point points[3];
    const qint64 kind = nextWithPointBuffer(points);
    int count = 0;
    if (kind == VRNPathSegmentMoveTo || kind == VRNPathSegmentLineTo)
        count = 1;
    else if (kind == VRNPathSegmentCurveTo)
        count = 3;
    // A close or the end writes nothing, so coords keeps its earlier contents.
    for (int i = 0; i < count; ++i) {
        coords[2 * i] = points[i].x;
        coords[2 * i + 1] = points[i].y;
    }
    return kind;
}
