/*
 * Flips between outside and inside at each crossing, so a row's first crossing enters and its
 * second exits.
 */
#include "AppKit/Area/VRNEvenOddWindAreaOperator.h"

void VRNEvenOddWindAreaOperator::newRow()
{
    m_inside = false;
}

qint64 VRNEvenOddWindAreaOperator::classifyEdge(const VRNEdge &)
{
    m_inside = !m_inside;
    return m_inside ? VRNEdgeTagEnter : VRNEdgeTagExit;
}

qint64 VRNEvenOddWindAreaOperator::getState() const
{
    return m_inside ? VRNAreaStateInside : VRNAreaStateOutside;
}
