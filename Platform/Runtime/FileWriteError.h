#pragma once

#include "Runtime/Error.h"

#include <QString>

namespace platform {

// Codes of the platform's domain for writes that failed for a known reason
// (beside FileWriteUnknownError and FileWriteFileExistsError).
enum FileWriteErrorCode : qint64 {
    FileWriteNoPermissionError = 513,
    FileWriteInvalidFileNameError = 514,
    FileWriteOutOfSpaceError = 640,
    FileWriteVolumeReadOnlyError = 642,
};

// The error of writing the file at path that failed with the system error
// errnum: a file-write code of the platform's domain, "The file “name”
// couldn’t be saved." and a failure reason that says what happened (a full
// disk, a missing permission, a read-only volume, a name too long ...), with
// the system error as underlying error.
Error fileWriteError(const QString &path, int errnum);

} // namespace platform
