/*
 * Registers the plate class with the runtime, without class setup of its own.
 */
#include "DDVSingleLineCreationOverlayBackgroundView.h"

PLATFORM_DEFINE_CLASS(DDVSingleLineCreationOverlayBackgroundView, [](platform::Class &) {})
