/*
 * Registers the class; its angle properties are those of DGVArcViewModel.
 */
#include "DGVArcLineViewModel.h"

PLATFORM_DEFINE_CLASS(DGVArcLineViewModel, [](platform::Class &) {})
