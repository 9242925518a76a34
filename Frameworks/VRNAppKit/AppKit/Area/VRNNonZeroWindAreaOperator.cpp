#include "AppKit/Area/VRNNonZeroWindAreaOperator.h"

#include "AppKit/Area/VRNEdge.h"

void VRNNonZeroWindAreaOperator::newRow()
{
    m_count = 0;
}

qint64 VRNNonZeroWindAreaOperator::classifyEdge(const VRNEdge &edge)
{
    const qint64 type = m_count == 0 ? 1 : 0;
    m_count += edge.curve()->direction();
    return m_count == 0 ? -1 : type;
}

qint64 VRNNonZeroWindAreaOperator::getState() const
{
    return m_count != 0 ? 1 : -1;
}
