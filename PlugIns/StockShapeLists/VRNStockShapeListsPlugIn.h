#pragma once

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

// The principal class of the StockShapeLists plug-in: always loaded.
class VRNStockShapeListsPlugIn : public VRNAbstractPlugIn
{
    PLATFORM_OBJECT(VRNStockShapeListsPlugIn, VRNAbstractPlugIn)

    void init() override;
};
