#include "VRNContentPipeManager.h"

PLATFORM_DEFINE_CLASS(VRNContentPipeManager, [](platform::Class &) {})
