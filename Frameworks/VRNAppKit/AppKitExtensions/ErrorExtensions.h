#pragma once

#include "Runtime/Error.h"

namespace VRNAppKit {

// The error domain of this framework: "org.vrn.VRNAppKitErrorDomain".
extern const QString VRNAppKitErrorDomain;

// Codes of VRNAppKitErrorDomain.
enum VRNAppKitErrorCode : qint64 {
    VRNAppKitUnsupportedPICTError = 1,
    // A command's do, undo or redo step failed without an error of its own.
    VRNAppKitCommandStepFailedError = 2,
};

// An error (code 1) for image data in the PICT format, which cannot be read
// here; the description is the caller's localized text.
platform::Error unsupportedPICTErrorWithDescription(const QString &description);

} // namespace VRNAppKit
