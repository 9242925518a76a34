/*
 * Defines the runtime class; the inherited undo registers the frame again.
 */
#include "VRNUnregisterMediaCmd.h"

PLATFORM_DEFINE_CLASS(VRNUnregisterMediaCmd, [](platform::Class &) {})
