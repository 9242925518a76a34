#pragma once

#include "VRNStackingOrderCmd.h"

// Sends representations one step towards the back; one at the back stays.
class VRNSendBackwardCmd : public VRNStackingOrderCmd
{
    PLATFORM_OBJECT(VRNSendBackwardCmd, VRNStackingOrderCmd)

    VRNSendBackwardCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

protected:
    bool moves(qint64 index, qint64 count) const override;
    platform::IndexSet newIndexes(const platform::IndexSet &oldIndexes,
                                  qint64 remaining) const override;
};
