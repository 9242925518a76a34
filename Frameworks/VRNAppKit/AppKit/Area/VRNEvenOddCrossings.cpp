/*
 * Keeps the covered y stretches as ascending pairs in the first m_limit entries of m_yRanges. Each
 * new stretch is merged in by exclusive or, so what is covered twice becomes uncovered.
 */
#include "AppKit/Area/VRNEvenOddCrossings.h"

void VRNEvenOddCrossings::recordYStart(double ystart, double yend, qint64)
{
    if (ystart >= yend)
        return;
    qint64 from = 0;
    // Skip the pairs lying wholly above the new stretch.
    while (from < m_limit && ystart > m_yRanges[from + 1])
        from += 2;
    // Pairs are rewritten in place: each round reads one pair and writes at most one, so the write
    // index cannot overtake the read index.
    qint64 to = from;
    while (from < m_limit) {
        const double yrlo = m_yRanges[from++];
        const double yrhi = m_yRanges[from++];
        if (yend < yrlo) {
            // Wholly below: write the stretch, carry the pair on.
            m_yRanges[to++] = ystart;
            m_yRanges[to++] = yend;
            ystart = yrlo;
            yend = yrhi;
            continue;
        }
        // Overlapping: sort the four ends; what lies in both cancels.
        double yll, ylh, yhl, yhh;
        if (ystart < yrlo) {
            yll = ystart;
            ylh = yrlo;
        } else {
            yll = yrlo;
            ylh = ystart;
        }
        if (yend < yrhi) {
            yhl = yend;
            yhh = yrhi;
        } else {
            yhl = yrhi;
            yhh = yend;
        }
        // End meets start: [0, 10] and [10, 15] join into [0, 15], carried on to the next pair.
        if (ylh == yhl) {
            ystart = yll;
            yend = yhh;
        } else {
            if (ylh > yhl) {
                ystart = yhl;
                yhl = ylh;
                ylh = ystart;
            }
            // With [0, 10] stored and [4, 6] new, [0, 4] is written and [6, 10] carried on.
            if (yll != ylh) {
                m_yRanges[to++] = yll;
                m_yRanges[to++] = ylh;
            }
            ystart = yhl;
            yend = yhh;
        }
        // Nothing is left to carry, as when both stretches are equal; the unread pairs stay as
        // they are.
        if (ystart >= yend)
            break;
    }
    if (to < from && from < m_limit)
        std::copy(m_yRanges.begin() + from, m_yRanges.begin() + m_limit, m_yRanges.begin() + to);
    to += m_limit - from;
    // A remainder here lies below every stored pair, so appending it keeps the order.
    if (ystart < yend) {
        if (static_cast<qint64>(m_yRanges.size()) < to + 2)
            m_yRanges.resize(to + 2);
        m_yRanges[to++] = ystart;
        m_yRanges[to++] = yend;
    }
    m_limit = to;
}

bool VRNEvenOddCrossings::coversYStart(double ystart, double yend) const
{
    return m_limit == 2 && m_yRanges[0] <= ystart && m_yRanges[1] >= yend;
}
