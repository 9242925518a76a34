#pragma once

#include "AppKit/Area/VRNCrossings.h"

// Each recorded stretch toggles coverage.
class VRNEvenOddCrossings : public VRNCrossings
{
public:
    using VRNCrossings::VRNCrossings;

    void recordYStart(double ystart, double yend, qint64 direction) override;
    // True only for exactly one stretch reaching over [ystart, yend].
    bool coversYStart(double ystart, double yend) const override;
};
