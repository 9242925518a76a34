/*
 * Looks at the domain before the code, since a number has its meaning only within its domain;
 * other domains give false.
 */
#include "Categories/ErrorExtensions.h"

#include <cerrno>

namespace QORFoundation {

bool isFileNotFoundError(const platform::Error &error)
{
    if (error.domain() == platform::POSIXErrorDomain)
        return error.code() == ENOENT;
    if (error.domain() == platform::PlatformErrorDomain)
        return error.code() == platform::FileNoSuchFileError || error.code() == 260;
    return false;
}

} // namespace QORFoundation
