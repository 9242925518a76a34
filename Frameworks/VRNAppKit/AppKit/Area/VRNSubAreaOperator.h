#pragma once

#include "AppKit/Area/VRNCAGOperator.h"

// The difference (left minus right) of two areas.
class VRNSubAreaOperator : public VRNCAGOperator
{
public:
    static std::unique_ptr<VRNSubAreaOperator> createOperator()
    {
        return std::make_unique<VRNSubAreaOperator>();
    }

    bool newClassificationInLeft(bool inLeft, bool inRight) const override;
};
