#pragma once

#include "VRNStackingOrderCmd.h"

// Brings representations one step towards the front; one at the front
// stays.
class VRNBringForwardCmd : public VRNStackingOrderCmd
{
    PLATFORM_OBJECT(VRNBringForwardCmd, VRNStackingOrderCmd)

    VRNBringForwardCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

protected:
    bool moves(qint64 index, qint64 count) const override;
    platform::IndexSet newIndexes(const platform::IndexSet &oldIndexes,
                                  qint64 remaining) const override;
};
