#pragma once

#include "VRNStackingOrderCmd.h"

// Brings representations all the way to the front, as a block.
class VRNBringToFrontCmd : public VRNStackingOrderCmd
{
    PLATFORM_OBJECT(VRNBringToFrontCmd, VRNStackingOrderCmd)

    VRNBringToFrontCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

protected:
    bool moves(qint64 index, qint64 count) const override;
    platform::IndexSet newIndexes(const platform::IndexSet &oldIndexes,
                                  qint64 remaining) const override;
};
