#pragma once

#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageResolutionWarning.h"

// The interface's side of the low-resolution warning: a modal warning that
// placed pictures were scaled down to the resolution threshold. The program
// installs one at launch; it is shown on the main thread only.
class VRNImageResolutionAlert : public KPLImageResolutionWarning
{
public:
    void picturesWereScaledToThreshold(double threshold) override;
};
