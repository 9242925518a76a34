#pragma once

#include "VRNCommandSequence.h"

// A command sequence that differs only by its default name.
class VRNCompoundCommandSequence : public VRNCommandSequence
{
    PLATFORM_OBJECT(VRNCompoundCommandSequence, VRNCommandSequence)

    VRNCompoundCommandSequence() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }
};
