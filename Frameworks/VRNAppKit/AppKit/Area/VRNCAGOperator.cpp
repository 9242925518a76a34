/*
 * Follows a band from edge to edge: an edge flips membership in its own operand and is reported
 * only if the combined result flips too. newRow must come before each band, as the flags carry
 * over between edges.
 */
#include "AppKit/Area/VRNCAGOperator.h"

#include "AppKit/Area/VRNEdge.h"

void VRNCAGOperator::newRow()
{
    m_inLeft = false;
    m_inRight = false;
    m_inResult = false;
}

qint64 VRNCAGOperator::classifyEdge(const VRNEdge &edge)
{
    if (edge.curveTag() == VRNCurveTagLeft)
        m_inLeft = !m_inLeft;
    else
        m_inRight = !m_inRight;
    const bool newClass = newClassificationInLeft(m_inLeft, m_inRight);
    if (m_inResult == newClass)
        return VRNEdgeTagNone;
    m_inResult = newClass;
    return newClass ? VRNEdgeTagEnter : VRNEdgeTagExit;
}

qint64 VRNCAGOperator::getState() const
{
    return m_inResult ? VRNAreaStateInside : VRNAreaStateOutside;
}

bool VRNCAGOperator::newClassificationInLeft(bool, bool) const
{
    return false;
}
