/*
 * Pairs a path with bounds fixed at construction, so that ordering blocks by x or y compares
 * stored numbers and leaves the paths alone.
 */
#include "VRNNonFormattingBlock.h"

// The bounds must come from the member, since the parameter has been moved from; this relies on
// m_subPath being declared before m_cachedBounds.
VRNNonFormattingBlock::VRNNonFormattingBlock(platform::BezierPath subPath, bool invertedFlow)
    : m_subPath(std::move(subPath)), m_cachedBounds(m_subPath.bounds()),
      m_invertedFlow(invertedFlow)
{
}

VRNNonFormattingBlock::VRNNonFormattingBlock(const platform::Rect &rect, bool invertedFlow)
    : m_subPath(platform::BezierPath::withRect(rect)), m_cachedBounds(rect),
      m_invertedFlow(invertedFlow)
{
}

int VRNNonFormattingBlock::compareByXPosition(const VRNNonFormattingBlock &other) const
{
    const double mine = m_cachedBounds.minX(), theirs = other.m_cachedBounds.minX();
    return theirs > mine ? -1 : theirs < mine ? 1 : 0;
}

int VRNNonFormattingBlock::compareByYPosition(const VRNNonFormattingBlock &other) const
{
    const double mine = m_cachedBounds.minY(), theirs = other.m_cachedBounds.minY();
    return theirs > mine ? -1 : theirs < mine ? 1 : 0;
}
