/*
 * Gives the shadow fill provider interface its one virtual destructor definition, out of line.
 */
#include "Views/VRNStyleProviders/VRNShadowFillStyleProvider.h"

VRNShadowFillStyleProvider::~VRNShadowFillStyleProvider() = default;
