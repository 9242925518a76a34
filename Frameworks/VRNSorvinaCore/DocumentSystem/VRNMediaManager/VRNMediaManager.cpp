#include "VRNMediaManager.h"

PLATFORM_DEFINE_CLASS(VRNMediaManager, [](platform::Class &) {})
