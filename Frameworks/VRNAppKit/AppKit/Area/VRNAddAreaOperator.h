/*
 * Supplies only the union rule; the state of the sweep is kept by the base class.
 */
#pragma once

#include "AppKit/Area/VRNCAGOperator.h"

// The union of two areas.
class VRNAddAreaOperator : public VRNCAGOperator
{
public:
    static std::unique_ptr<VRNAddAreaOperator> createOperator()
    {
        return std::make_unique<VRNAddAreaOperator>();
    }

    bool newClassificationInLeft(bool inLeft, bool inRight) const override;
};
