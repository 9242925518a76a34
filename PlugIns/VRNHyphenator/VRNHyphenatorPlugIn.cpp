#include "VRNHyphenatorPlugIn.h"

PLATFORM_DEFINE_CLASS(VRNHyphenatorPlugIn, [](platform::Class &c) {
    c.setClassSide<VRNPlugInClassProtocol>(
        std::make_shared<VRNPlugInSingletonClassSide<VRNHyphenatorPlugIn>>(VRNPlugInAlwaysLoaded));
})

void VRNHyphenatorPlugIn::init()
{
    VRNAbstractPlugIn::init();
    m_flags = VRNPlugInAlwaysLoaded;
}
