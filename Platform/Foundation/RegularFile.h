#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

class Error;

// The code (of PlatformErrorDomain) of a file refused because it is larger
// than may be read.
constexpr qint64 FileReadTooLargeError = 263;

// Reading files that outside input names (a path stored in a document, a
// file the user drops): only regular files are read. A FIFO, a device, a
// socket or a folder is refused before anything is read from it, without
// blocking on it (the file is opened non-blocking and checked again once
// open), and no read goes past the size asked for.

// Whether path names a regular file (after symbolic links); never opens it.
bool isRegularFileAtPath(const QString &path);

// Opens path for reading when it is a regular file: a file descriptor
// (close-on-exec, blocking again once checked) and its size, or -1 with the
// error.
int openRegularFile(const QString &path, qint64 *size, Error *error = nullptr);

// The contents of the regular file at path, when it holds at most maxSize
// bytes; a larger file is refused from its size, before it is read. Empty
// with the error otherwise (error null for an empty file).
QByteArray readRegularFile(const QString &path, qint64 maxSize, Error *error = nullptr);

// Whether two regular files hold the same bytes: sizes are compared first,
// contents (in pieces) only when the sizes match. Nothing when one of them
// cannot be read or is no regular file.
std::optional<bool> regularFilesHaveSameContents(const QString &first, const QString &second);

} // namespace platform
