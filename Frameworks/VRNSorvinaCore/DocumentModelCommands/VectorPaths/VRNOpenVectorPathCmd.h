#pragma once

#include "VRNVectorPathOperationCmd.h"

// Opens each path that holds a close element by taking its last two elements away; other paths stay
// as they are.
class VRNOpenVectorPathCmd : public VRNVectorPathOperationCmd
{
    PLATFORM_OBJECT(VRNOpenVectorPathCmd, VRNVectorPathOperationCmd)

    VRNOpenVectorPathCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

protected:
    platform::BezierPath apply(const platform::BezierPath &path) const override;
};
