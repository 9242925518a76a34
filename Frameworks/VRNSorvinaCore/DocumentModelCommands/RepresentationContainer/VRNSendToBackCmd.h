#pragma once

#include "VRNStackingOrderCmd.h"

// Sends representations all the way to the back, as a block.
class VRNSendToBackCmd : public VRNStackingOrderCmd
{
    PLATFORM_OBJECT(VRNSendToBackCmd, VRNStackingOrderCmd)

    VRNSendToBackCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

protected:
    bool moves(qint64 index, qint64 count) const override;
    platform::IndexSet newIndexes(const platform::IndexSet &oldIndexes,
                                  qint64 remaining) const override;
};
