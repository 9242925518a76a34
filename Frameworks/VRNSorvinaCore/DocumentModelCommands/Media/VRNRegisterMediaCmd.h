#pragma once

#include "VRNMediaRegistrationCmd.h"

// Records a frame as an occurrence of a medium in the document's media index;
// undo takes the record back.
class VRNRegisterMediaCmd : public VRNMediaRegistrationCmd
{
    PLATFORM_OBJECT(VRNRegisterMediaCmd, VRNMediaRegistrationCmd)

    VRNRegisterMediaCmd() = default;

protected:
    bool registersWhenDone() const override { return true; }
};
