#pragma once

#include "AppKit/Area/VRNCrossings.h"

#include <vector>

// Each recorded stretch carries a winding count; stretches whose count drops
// to 0 disappear.
class VRNNonZeroCrossings : public VRNCrossings
{
public:
    VRNNonZeroCrossings(double xlo, double ylo, double xhi, double yhi);

    void recordYStart(double ystart, double yend, qint64 direction) override;
    bool coversYStart(double ystart, double yend) const override;

    // The winding counts, one per valid stretch.
    std::vector<qint64> counts() const;

    // Drops the pair at index cur (an even index into the ranges).
    void removeAt(qint64 cur);
    // Inserts a pair and its count at index cur.
    void insertAt(qint64 cur, double lo, double hi, qint64 dir);

private:
    std::vector<qint64> m_crossCounts;
};
