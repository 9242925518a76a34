#pragma once

#include <QString>

namespace platform {

// Temporary files of the program live in a folder of their own for each
// user and process, "<temporary folder>/sorvina-<user id>/<process id>",
// which only the user can enter. The process holds a lock on a file inside
// its folder for as long as it runs, so a later launch can tell the folders
// of processes that ended without clearing up (killed, crashed) from those
// of programs still running, and removes only the former.

// This process's folder, made on first use and removed when the process
// exits normally; empty when it cannot be made safely (then callers fall
// back to the system's temporary folder).
QString processTemporaryFolder();

// A path for a new temporary file inside this process's folder: the
// template's "XXXXXX" is kept for QTemporaryFile or QTemporaryDir to fill.
QString temporaryFileTemplate(const QString &nameTemplate);

// Removes the folders that ended processes of this user left behind (their
// lock is free); never a folder of a running process. Answers how many
// were removed.
int removeTemporaryFilesOfEndedProcesses();

// Removes this process's folder now (done at exit as well).
void removeProcessTemporaryFolder();

} // namespace platform
