/*
 * Supplies the inside test of a two-area combination that keeps their common part; createOperator
 * gives the caller sole ownership.
 */
#pragma once

#include "AppKit/Area/VRNCAGOperator.h"

// The intersection of two areas.
class VRNIntAreaOperator : public VRNCAGOperator
{
public:
    static std::unique_ptr<VRNIntAreaOperator> createOperator()
    {
        return std::make_unique<VRNIntAreaOperator>();
    }

    bool newClassificationInLeft(bool inLeft, bool inRight) const override;
};
