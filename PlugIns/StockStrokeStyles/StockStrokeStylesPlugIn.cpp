#include "StockStrokeStylesPlugIn.h"

PLATFORM_DEFINE_CLASS(StockStrokeStylesPlugIn, [](platform::Class &c) {
    c.setClassSide<VRNPlugInClassProtocol>(
        std::make_shared<VRNPlugInSingletonClassSide<StockStrokeStylesPlugIn>>(
            VRNPlugInAlwaysLoaded));
})

void StockStrokeStylesPlugIn::init()
{
    VRNAbstractPlugIn::init();
    m_flags = VRNPlugInAlwaysLoaded;
}
