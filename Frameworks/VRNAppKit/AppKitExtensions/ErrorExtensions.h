#pragma once

#include "Runtime/Error.h"

namespace VRNAppKit {

// The error domain of this framework: "org.vrn.VRNAppKitErrorDomain".
extern const QString VRNAppKitErrorDomain;

// An error (code 1) for image data in the PICT format, which cannot be read
// here; the description is the caller's localized text.
platform::Error unsupportedPICTErrorWithDescription(const QString &description);

} // namespace VRNAppKit
