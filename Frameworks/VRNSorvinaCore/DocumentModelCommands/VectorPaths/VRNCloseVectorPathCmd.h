#pragma once

#include "VRNVectorPathOperationCmd.h"

// Closes the current (last) sub-path of each path; an empty path is logged and stays empty.
class VRNCloseVectorPathCmd : public VRNVectorPathOperationCmd
{
    PLATFORM_OBJECT(VRNCloseVectorPathCmd, VRNVectorPathOperationCmd)

    VRNCloseVectorPathCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

protected:
    platform::BezierPath apply(const platform::BezierPath &path) const override;
};
