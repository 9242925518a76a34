#pragma once

#include "Runtime/Error.h"

namespace QORFoundation {

// True for "no such file" errors: ENOENT in the POSIX domain, and the
// platform domain's no-such-file codes (4, and 260 when reading).
bool isFileNotFoundError(const platform::Error &error);

} // namespace QORFoundation
