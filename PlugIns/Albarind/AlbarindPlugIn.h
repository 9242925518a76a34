#pragma once

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

// The principal class of the Albarind plug-in: always loaded.
class AlbarindPlugIn : public VRNAbstractPlugIn
{
    PLATFORM_OBJECT(AlbarindPlugIn, VRNAbstractPlugIn)

    void init() override;
};
