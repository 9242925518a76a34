/*
 * Gives the stroke provider interface its one virtual destructor definition, out of line.
 */
#include "Views/VRNStyleProviders/VRNStrokeStyleProvider.h"

VRNStrokeStyleProvider::~VRNStrokeStyleProvider() = default;
