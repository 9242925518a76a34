#pragma once

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

// The principal class of the VRNHyphenator plug-in: always loaded.
class VRNHyphenatorPlugIn : public VRNAbstractPlugIn
{
    PLATFORM_OBJECT(VRNHyphenatorPlugIn, VRNAbstractPlugIn)

    void init() override;
};
