#pragma once

#include "Runtime/Error.h"
#include "Runtime/Log.h"

namespace platform {

// An error that reports a caller's mistake rather than anything the user can
// act on (a command refusing an argument it should never have been given)
// carries this key, true, in its user info. Presenting such an error logs it
// as a programming error and shows the user nothing: the caller is at fault.
inline const QString ProgrammingErrorKey = QStringLiteral("ProgrammingError");

inline bool isProgrammingError(const Error &error)
{
    return error.userInfo().value(ProgrammingErrorKey).toBool();
}

inline void logProgrammingError(const Error &error)
{
    log(QStringLiteral("Programming error (not shown to the user): %1")
            .arg(error.localizedDescription()));
}

} // namespace platform
