#pragma once

#include <QString>

namespace platform {

// Moves a file or folder to the user's trash (the freedesktop.org trash:
// the data home's "Trash", or the ".Trash-<uid>" of another volume).
// Answers false, leaving the item where it was, when it cannot be trashed.
//
// The data home may not exist yet on a fresh account (or in a test run);
// it is made first, since the trash inside it cannot be made otherwise.
// An item is never left in a trash that is not an absolute folder.
bool moveItemToTrash(const QString &path, QString *pathInTrash = nullptr);

} // namespace platform
