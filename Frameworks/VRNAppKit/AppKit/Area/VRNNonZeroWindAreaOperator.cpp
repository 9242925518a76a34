/*
 * Sums the edge directions along a row and tags the edges at which the sum leaves 0 or returns to
 * it.
 */
#include "AppKit/Area/VRNNonZeroWindAreaOperator.h"

#include "AppKit/Area/VRNEdge.h"

void VRNNonZeroWindAreaOperator::newRow()
{
    m_count = 0;
}

qint64 VRNNonZeroWindAreaOperator::classifyEdge(const VRNEdge &edge)
{
    const qint64 tag = m_count == 0 ? VRNEdgeTagEnter : VRNEdgeTagNone;
    m_count += edge.curve()->direction();
    // Directions 1, 1, -1, -1 yield enter, none, none, exit.
    return m_count == 0 ? VRNEdgeTagExit : tag;
}

qint64 VRNNonZeroWindAreaOperator::getState() const
{
    return m_count != 0 ? VRNAreaStateInside : VRNAreaStateOutside;
}
