#include "AlbarindPlugIn.h"

PLATFORM_DEFINE_CLASS(AlbarindPlugIn, [](platform::Class &c) {
    c.setClassSide<VRNPlugInClassProtocol>(
        std::make_shared<VRNPlugInSingletonClassSide<AlbarindPlugIn>>(VRNPlugInAlwaysLoaded));
})

void AlbarindPlugIn::init()
{
    VRNAbstractPlugIn::init();
    m_flags = VRNPlugInAlwaysLoaded;
}
