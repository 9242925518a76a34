#include "AppKit/Area/VRNEvenOddWindAreaOperator.h"

void VRNEvenOddWindAreaOperator::newRow()
{
    m_inside = false;
}

qint64 VRNEvenOddWindAreaOperator::classifyEdge(const VRNEdge &)
{
    m_inside = !m_inside;
    return m_inside ? 1 : -1;
}

qint64 VRNEvenOddWindAreaOperator::getState() const
{
    return m_inside ? 1 : -1;
}
