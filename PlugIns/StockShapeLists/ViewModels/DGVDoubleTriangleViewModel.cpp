/*
 * Registers the class; its inset properties are those of DGVCornerViewModel.
 */
#include "DGVDoubleTriangleViewModel.h"

PLATFORM_DEFINE_CLASS(DGVDoubleTriangleViewModel, [](platform::Class &) {})
