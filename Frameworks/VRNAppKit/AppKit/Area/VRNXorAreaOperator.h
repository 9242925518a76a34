/*
 * Declares the operator that keeps regions covered by one area only; createOperator hands sole
 * ownership to the caller.
 */
#pragma once

#include "AppKit/Area/VRNCAGOperator.h"

// The exclusive-or of two areas.
class VRNXorAreaOperator : public VRNCAGOperator
{
public:
    static std::unique_ptr<VRNXorAreaOperator> createOperator()
    {
        return std::make_unique<VRNXorAreaOperator>();
    }

    bool newClassificationInLeft(bool inLeft, bool inRight) const override;
};
