#pragma once

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

// The principal class of the StockStrokeStyles plug-in: always loaded.
class StockStrokeStylesPlugIn : public VRNAbstractPlugIn
{
    PLATFORM_OBJECT(StockStrokeStylesPlugIn, VRNAbstractPlugIn)

    void init() override;
};
