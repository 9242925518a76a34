/*
 * Keeps a sorted list of disjoint y stretches, each with a running sum of directions, and answers
 * whether they cover a given y range. Two consecutive values in m_yRanges bound a stretch, and
 * half the index of the first is the index of its count, so insertAt and removeAt must shift both
 * arrays together. m_limit says how many y values are valid; storage past it is stale.
 * recordYStart does the merging and splitting, and coversYStart relies on the order it keeps.
 */
#include "AppKit/Area/VRNNonZeroCrossings.h"

#include <algorithm>

VRNNonZeroCrossings::VRNNonZeroCrossings(double xlo, double ylo, double xhi, double yhi)
    : VRNCrossings(xlo, ylo, xhi, yhi)
{
}

std::vector<qint64> VRNNonZeroCrossings::counts() const
{
    // m_limit counts y values, two per stretch: with m_limit 6, three counts are returned.
    return {m_crossCounts.begin(), m_crossCounts.begin() + m_limit / 2};
}

void VRNNonZeroCrossings::removeAt(qint64 cur)
{
    m_limit -= 2;
    // The y values behind the removed pair: with m_limit 6 and cur 2, m_limit drops to 4 and rem
    // is 2, so one pair and one count move down.
    const qint64 rem = m_limit - cur;
    if (rem > 0) {
        std::copy(m_yRanges.begin() + cur + 2, m_yRanges.begin() + cur + 2 + rem,
                  m_yRanges.begin() + cur);
        std::copy(m_crossCounts.begin() + cur / 2 + 1,
                  m_crossCounts.begin() + cur / 2 + 1 + rem / 2, m_crossCounts.begin() + cur / 2);
    }
}

void VRNNonZeroCrossings::insertAt(qint64 cur, double lo, double hi, qint64 dir)
{
    if (static_cast<qint64>(m_yRanges.size()) < m_limit + 2)
        m_yRanges.resize(m_limit + 2);
    if (static_cast<qint64>(m_crossCounts.size()) < m_limit / 2 + 1)
        m_crossCounts.resize(m_limit / 2 + 1);
    const qint64 rem = m_limit - cur;
    if (rem > 0) {
        // Source and target overlap and the data moves up, so the copy must run from the end; a
        // forward copy would overwrite values not yet moved.
        std::copy_backward(m_yRanges.begin() + cur, m_yRanges.begin() + m_limit,
                           m_yRanges.begin() + m_limit + 2);
        std::copy_backward(m_crossCounts.begin() + cur / 2, m_crossCounts.begin() + m_limit / 2,
                           m_crossCounts.begin() + m_limit / 2 + 1);
    }
    m_yRanges[cur] = lo;
    m_yRanges[cur + 1] = hi;
    m_crossCounts[cur / 2] = dir;
    m_limit += 2;
}

void VRNNonZeroCrossings::recordYStart(double ystart, double yend, qint64 direction)
{
    if (ystart >= yend)
        return;
    qint64 cur = 0;
    // Skip the pairs lying wholly above the new stretch.
    while (cur < m_limit && ystart > m_yRanges[cur + 1])
        cur += 2;
    if (cur < m_limit) {
        const qint64 rdir = m_crossCounts[cur / 2];
        const double yrlo = m_yRanges[cur];
        const double yrhi = m_yRanges[cur + 1];
        if (yrhi == ystart && rdir == direction) {
            // The new stretch continues this pair. Only the last pair can be
            // extended in place: the joined stretch may overlap the next one.
            if (cur + 2 == m_limit) {
                m_yRanges[cur + 1] = yend;
                return;
            }
            // With this pair gone, cur denotes the next one, and the loop below treats the joined
            // stretch as if it were new.
            removeAt(cur);
            ystart = yrlo;
        }
    }
    while (cur < m_limit && ystart < yend) {
        const qint64 rdir = m_crossCounts[cur / 2];
        double yrlo = m_yRanges[cur];
        const double yrhi = m_yRanges[cur + 1];
        if (yrhi <= ystart) {
            // Touching from above with another count: nothing in common.
            cur += 2;
            continue;
        }
        if (yend < yrlo) {
            insertAt(cur, ystart, yend, direction);
            return;
        }
        if (yend == yrlo && rdir == direction) {
            m_yRanges[cur] = ystart;
            return;
        }
        if (yend == yrlo) {
            // Touching from above with another count: insert before it.
            insertAt(cur, ystart, yend, direction);
            return;
        }
        // Overlapping: split off the part before the overlap.
        if (ystart < yrlo) {
            insertAt(cur, ystart, yrlo, direction);
            cur += 2;
            ystart = yrlo;
        } else if (yrlo < ystart) {
            // For a pair 0 to 10 with count 1 and a new stretch 4 to 6 of direction 1, this
            // inserts 0 to 4. The pair at cur then becomes 4 to 6 with count 2, and 6 to 10 goes
            // back in behind it with count 1.
            insertAt(cur, yrlo, ystart, rdir);
            cur += 2;
            yrlo = ystart;
        }
        const qint64 newdir = rdir + direction;
        const double newend = std::min(yend, yrhi);
        if (newdir == 0) {
            // cur stays put, because the following pair has moved into this place.
            removeAt(cur);
        } else {
            m_crossCounts[cur / 2] = newdir;
            m_yRanges[cur++] = ystart;
            m_yRanges[cur++] = newend;
        }
        if (yend < yrhi) {
            insertAt(cur, newend, yrhi, rdir);
            return;
        }
        ystart = yrhi;
    }
    // The rest lies beyond the last stretch, so it is appended.
    if (ystart < yend)
        insertAt(cur, ystart, yend, direction);
}

bool VRNNonZeroCrossings::coversYStart(double ystart, double yend) const
{
    qint64 i = 0;
    while (i < m_limit) {
        const double ylo = m_yRanges[i++];
        const double yhi = m_yRanges[i++];
        if (ystart >= yhi)
            continue;
        if (ystart < ylo)
            return false;
        if (yend <= yhi)
            return true;
        // Touching stretches cover together: for 2 to 8 over 0 to 4 and 4 to 10, the walk goes on
        // from 4.
        ystart = yhi;
    }
    // Holds just for an empty query; a covered one has returned above.
    return ystart >= yend;
}
