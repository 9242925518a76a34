/*
 * Walks a list of pieces and emits it as path segments. m_thiscurve is the piece to emit next; a
 * set m_prevcurve means that a connecting line or a close is due before it. prepareForNext updates
 * this pair after each emitted segment.
 */
#include "AppKit/Area/VRNBezierAreaIterator.h"

#include <algorithm>

VRNBezierAreaIterator::VRNBezierAreaIterator(VRNCurveList curves)
    : VRNBezierAreaIterator(std::move(curves), nullptr)
{
}

VRNBezierAreaIterator::VRNBezierAreaIterator(VRNCurveList curves,
                                             const platform::AffineTransform *transform)
    : m_curves(std::move(curves))
{
    if (transform)
        m_transform = *transform;
    if (!m_curves.empty())
        m_thiscurve = m_curves.front().get();
}

qint64 VRNBezierAreaIterator::nextWithCooBuffer(double *coords)
{
    qint64 kind;
    int numpoints;
    if (m_prevcurve) {
        // The junction between two pieces that do not meet.
        if (!m_thiscurve || m_thiscurve->getOrder() == 0) {
            // With m_prevcurve set, this clears only that pointer, so the next call emits the
            // following loop's move or the end.
            prepareForNext();
            return VRNPathSegmentClose;
        }
        coords[0] = m_thiscurve->getX0();
        coords[1] = m_thiscurve->getY0();
        kind = VRNPathSegmentLineTo;
        numpoints = 1;
    } else if (!m_thiscurve) {
        return VRNPathSegmentEnd;
    } else {
        kind = m_thiscurve->getSegment(coords);
        // A move has order 0 but still one point to transform; a cubic has three.
        numpoints = std::max(1, m_thiscurve->getOrder());
    }
    if (m_transform) {
        for (int i = 0; i < numpoints; ++i) {
            const platform::Point p =
                m_transform->transformPoint(platform::Point(coords[2 * i], coords[2 * i + 1]));
            coords[2 * i] = p.x;
            coords[2 * i + 1] = p.y;
        }
    }
    prepareForNext();
    return kind;
}

qint64 VRNBezierAreaIterator::nextWithPointBuffer(platform::Point *points)
{
    double coords[6];
    const qint64 kind = nextWithCooBuffer(coords);
    int count = 0;
    if (kind == VRNPathSegmentMoveTo || kind == VRNPathSegmentLineTo)
        count = 1;
    else if (kind == VRNPathSegmentCurveTo)
        count = 3;
    for (int i = 0; i < count; ++i)
        points[i] = platform::Point(coords[2 * i], coords[2 * i + 1]);
    return kind;
}

void VRNBezierAreaIterator::prepareForNext()
{
    // The line or close has just been emitted, so the index stays and m_thiscurve comes next.
    if (m_prevcurve) {
        m_prevcurve = nullptr;
        return;
    }
    m_prevcurve = m_thiscurve;
    ++m_index;
    if (m_index < static_cast<qint64>(m_curves.size())) {
        m_thiscurve = m_curves[m_index].get();
        // The comparison is exact and uses untransformed coordinates. A piece ending at (0, 2)
        // before one starting at (4, 2) keeps m_prevcurve set, which yields a line to (4, 2)
        // first.
        if (m_thiscurve->getOrder() != 0 && m_prevcurve->getX1() == m_thiscurve->getX0() &&
            m_prevcurve->getY1() == m_thiscurve->getY0())
            m_prevcurve = nullptr;
    } else {
        m_thiscurve = nullptr;
    }
}
