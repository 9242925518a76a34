#include "ErrorExtensions.h"

namespace VRNAppKit {

const QString VRNAppKitErrorDomain = QStringLiteral("org.vrn.VRNAppKitErrorDomain");

platform::Error unsupportedPICTErrorWithDescription(const QString &description)
{
    return platform::Error::withDescription(VRNAppKitErrorDomain, 1, description);
}

} // namespace VRNAppKit
