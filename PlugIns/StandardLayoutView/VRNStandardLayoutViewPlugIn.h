#pragma once

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

// The principal class of the StandardLayoutView plug-in: always loaded.
class VRNStandardLayoutViewPlugIn : public VRNAbstractPlugIn
{
    PLATFORM_OBJECT(VRNStandardLayoutViewPlugIn, VRNAbstractPlugIn)

    void init() override;
};
