#pragma once

#include "Runtime/Error.h"

#include <QString>

namespace platform {

// The error of data that cannot be read (FileReadCorruptFileError of the
// platform's domain), described by description.
inline Error corruptFileError(const QString &description)
{
    return Error::withDescription(PlatformErrorDomain, FileReadCorruptFileError, description);
}

} // namespace platform
