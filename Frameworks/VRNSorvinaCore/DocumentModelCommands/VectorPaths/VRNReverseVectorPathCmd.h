/*
 * Fits path reversal into the shared path operation command: this class gives the name and apply,
 * while recording, undo and redo are inherited.
 */
#pragma once

#include "VRNVectorPathOperationCmd.h"

// Reverses the direction of each path.
class VRNReverseVectorPathCmd : public VRNVectorPathOperationCmd
{
    PLATFORM_OBJECT(VRNReverseVectorPathCmd, VRNVectorPathOperationCmd)

    VRNReverseVectorPathCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

protected:
    platform::BezierPath apply(const platform::BezierPath &path) const override;
};
