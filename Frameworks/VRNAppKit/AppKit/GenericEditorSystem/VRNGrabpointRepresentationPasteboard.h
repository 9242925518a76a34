#pragma once

#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include <QList>

namespace platform {
class Pasteboard;
}

namespace VRNAppKit {

// Puts grab points on a pasteboard the way the platform writes objects that
// know their pasteboard types: the pasteboard is emptied, then every type a
// grab point offers (its delegate's answer; none without one) is set to the
// property list the grab point gives for it, as an XML property list. A type
// offered by several grab points holds the first one's list. Answers whether
// anything was written.
bool writeGrabpointsToPasteboard(platform::Pasteboard &pasteboard,
                                 const QList<VRNGrabpointRepresentationPtr> &grabpoints);

} // namespace VRNAppKit
