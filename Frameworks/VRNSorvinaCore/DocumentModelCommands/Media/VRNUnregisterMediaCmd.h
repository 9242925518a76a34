#pragma once

#include "VRNMediaRegistrationCmd.h"

// Takes a frame's record as an occurrence of a medium out of the document's
// media index; undo puts it back.
class VRNUnregisterMediaCmd : public VRNMediaRegistrationCmd
{
    PLATFORM_OBJECT(VRNUnregisterMediaCmd, VRNMediaRegistrationCmd)

    VRNUnregisterMediaCmd() = default;

protected:
    bool registersWhenDone() const override { return false; }
};
