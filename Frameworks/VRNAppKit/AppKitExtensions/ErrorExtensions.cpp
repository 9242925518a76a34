/*
 * Defines the framework's error domain and builds its PICT error from a description that the
 * caller has already localized.
 */
#include "ErrorExtensions.h"

namespace VRNAppKit {

const QString VRNAppKitErrorDomain = QStringLiteral("org.vrn.VRNAppKitErrorDomain");

platform::Error unsupportedPICTErrorWithDescription(const QString &description)
{
    return platform::Error::withDescription(VRNAppKitErrorDomain, VRNAppKitUnsupportedPICTError,
                                            description);
}

} // namespace VRNAppKit
