/*
 * Puts the pieces of a sweep in order. compareCurves sorts them by top beforehand, compareToEdge
 * then places active edges left to right and may shorten the band, and record and isActiveForY let
 * a group of coinciding edges stay with the one that bounded the result just above.
 */
#include "AppKit/Area/VRNEdge.h"

VRNEdge::VRNEdge(const VRNCurve *curve, qint64 curveTag, qint64 edgeTag)
    : m_curve(curve), m_curveTag(curveTag), m_edgeTag(edgeTag)
{
}

int VRNEdge::compareCurves(const VRNEdge &other) const
{
    double v1 = m_curve->getYTop();
    double v2 = other.m_curve->getYTop();
    if (v1 == v2) {
        v1 = m_curve->getXTop();
        v2 = other.m_curve->getXTop();
        if (v1 == v2)
            return 0;
    }
    return v1 < v2 ? -1 : 1;
}

int VRNEdge::compareToEdge(VRNEdge &other, double *yrange)
{
    // An answer that holds down to y 10 serves the range [4, 12] by cutting it to [4, 10]; a range
    // starting at 10 is compared afresh. Only the limit is checked, which relies on ranges moving
    // down.
    if (&other == m_lastEdge && yrange[0] < m_lastLimit) {
        if (yrange[1] > m_lastLimit)
            yrange[1] = m_lastLimit;
        return static_cast<int>(m_lastResult);
    }
    // The pair may have been compared the other way round, so the sign flips.
    if (this == other.m_lastEdge && yrange[0] < other.m_lastLimit) {
        if (yrange[1] > other.m_lastLimit)
            yrange[1] = other.m_lastLimit;
        return static_cast<int>(-other.m_lastResult);
    }
    const int result = m_curve->compareTo(*other.m_curve, yrange);
    m_lastEdge = &other;
    m_lastLimit = yrange[1];
    m_lastResult = result;
    return result;
}

void VRNEdge::record(double yend, qint64 edgeTag)
{
    m_activey = yend;
    m_edgeTag = edgeTag;
}

bool VRNEdge::isActiveForY(double y, qint64 edgeTag) const
{
    return m_edgeTag == edgeTag && m_activey >= y;
}

QString VRNEdge::description() const
{
    const QString side = m_curveTag == VRNCurveTagLeft ? QStringLiteral("L") : QStringLiteral("R");
    const QString tag = m_edgeTag == VRNEdgeTagEnter  ? QStringLiteral("I")
                        : m_edgeTag == VRNEdgeTagExit ? QStringLiteral("O")
                                                      : QStringLiteral("N");
    return QStringLiteral("Edge[%1,%2,%3]").arg(m_curve->description(), side, tag);
}
