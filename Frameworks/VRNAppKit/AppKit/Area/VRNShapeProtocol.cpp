/*
 * Emits the protocol's out-of-line destructor, so shapes can be deleted through it.
 */
#include "AppKit/Area/VRNShapeProtocol.h"

VRNShapeProtocol::~VRNShapeProtocol() = default;
