/*
 * Emits the protocol's out-of-line destructor, so iterators can be deleted through it.
 */
#include "AppKit/Area/VRNPathIteratorProtocol.h"

VRNPathIteratorProtocol::~VRNPathIteratorProtocol() = default;
