#include "VRNStockShapeListsPlugIn.h"

PLATFORM_DEFINE_CLASS(VRNStockShapeListsPlugIn, [](platform::Class &c) {
    c.setClassSide<VRNPlugInClassProtocol>(
        std::make_shared<VRNPlugInSingletonClassSide<VRNStockShapeListsPlugIn>>(
            VRNPlugInAlwaysLoaded));
})

void VRNStockShapeListsPlugIn::init()
{
    VRNAbstractPlugIn::init();
    m_flags = VRNPlugInAlwaysLoaded;
}
