#include "VRNStandardLayoutViewPlugIn.h"

PLATFORM_DEFINE_CLASS(VRNStandardLayoutViewPlugIn, [](platform::Class &c) {
    c.setClassSide<VRNPlugInClassProtocol>(
        std::make_shared<VRNPlugInSingletonClassSide<VRNStandardLayoutViewPlugIn>>(
            VRNPlugInAlwaysLoaded));
})

void VRNStandardLayoutViewPlugIn::init()
{
    VRNAbstractPlugIn::init();
    m_flags = VRNPlugInAlwaysLoaded;
}
