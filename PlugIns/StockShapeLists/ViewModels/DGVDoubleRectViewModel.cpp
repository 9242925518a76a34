/*
 * Registers the class; its inset properties are those of DGVCornerViewModel.
 */
#include "DGVDoubleRectViewModel.h"

PLATFORM_DEFINE_CLASS(DGVDoubleRectViewModel, [](platform::Class &) {})
