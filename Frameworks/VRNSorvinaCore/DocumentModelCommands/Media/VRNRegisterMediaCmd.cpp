/*
 * Defines the runtime class; do, undo and redo are inherited.
 */
#include "VRNRegisterMediaCmd.h"

PLATFORM_DEFINE_CLASS(VRNRegisterMediaCmd, [](platform::Class &) {})
