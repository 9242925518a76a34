/*
 * Turns an errno value from a failed write into an Error that can be shown to the user. The switch
 * picks a platform code and a readable reason; the untouched errno goes along as an underlying
 * POSIX error. For ENOSPC on "/tmp/notes.txt" the result has code 640, a description naming
 * "notes.txt" and the reason about disk space.
 */
#include "FileWriteError.h"

#include <QFileInfo>
#include <QVariant>

#include <cerrno>
#include <cstring>

namespace platform {

Error fileWriteError(const QString &path, int errnum)
{
    // Stays in force for EIO, which sets just a reason, and for values without a case of their
    // own.
    qint64 code = FileWriteUnknownError;
    QString reason;
    switch (errnum) {
    case ENOSPC:
        code = FileWriteOutOfSpaceError;
        reason = QStringLiteral("There isn\u2019t enough space on the disk.");
        break;
    case EDQUOT:
        code = FileWriteOutOfSpaceError;
        reason = QStringLiteral("Your disk quota is used up.");
        break;
    case EACCES:
    case EPERM:
        code = FileWriteNoPermissionError;
        reason = QStringLiteral("You don\u2019t have permission to write to the folder.");
        break;
    case EROFS:
        code = FileWriteVolumeReadOnlyError;
        reason = QStringLiteral("The volume is read-only.");
        break;
    case ENAMETOOLONG:
        code = FileWriteInvalidFileNameError;
        reason = QStringLiteral("The file name is too long.");
        break;
    // Both mean that a part of the path leading to the file is missing or is no folder, hence a
    // reason that speaks of the folder.
    case ENOENT:
    case ENOTDIR:
        code = FileNoSuchFileError;
        reason = QStringLiteral("The folder doesn\u2019t exist.");
        break;
    case EEXIST:
        code = FileWriteFileExistsError;
        reason = QStringLiteral("A file of that name already exists.");
        break;
    case EIO:
        reason = QStringLiteral("The disk could not be written to (an input/output error).");
        break;
    default:
        // The system's own text has no closing full stop, so one is added to match the other
        // reasons.
        reason = QString::fromLocal8Bit(std::strerror(errnum)) + QLatin1Char('.');
        break;
    }
    // Keeps the exact errno, since several values share one platform code: ENOSPC and EDQUOT both
    // become FileWriteOutOfSpaceError.
    const Error underlying(
        POSIXErrorDomain, errnum,
        {{LocalizedDescriptionKey, QString::fromLocal8Bit(std::strerror(errnum))}});
    return Error(
        PlatformErrorDomain, code,
        {{FilePathErrorKey, path},
         {LocalizedDescriptionKey, QStringLiteral("The file \u201c%1\u201d couldn\u2019t be saved.")
                                       .arg(QFileInfo(path).fileName())},
         {LocalizedFailureReasonKey, reason},
         {UnderlyingErrorKey, QVariant::fromValue(underlying)}});
}

} // namespace platform
