#pragma once

// The standard folders of the user and of the machine, and folders made on
// demand. Folder URLs are file URLs ending in "/"; an empty QUrl stands for
// "no such folder".

#include "Runtime/Error.h"

#include <QUrl>

namespace QORFoundation {

enum class SearchPathDirectory {
    Documents,          // the user's documents folder
    Users,              // the folder that holds the users' home folders
    ApplicationSupport, // data of programs: $XDG_DATA_HOME for the user,
                        // the first system data folder for the machine
};

// Where to look (combinable); the user's folder wins when both are asked.
enum SearchPathDomain : unsigned {
    UserDomain = 1,
    LocalDomain = 2,
};

QUrl documentsDirectory();
QUrl usersDirectory();
QUrl applicationSupportDirectory();     // the machine's
QUrl userApplicationSupportDirectory(); // the user's
QUrl temporaryFolder();

// The standard folder (with component appended, when given), made with every
// missing folder above it; a folder that exists counts as made. An empty QUrl
// with *error set when there is no such standard folder or it cannot be made
// (POSIX domain, the system's error number); otherwise *error is cleared.
QUrl findOrCreateDirectory(SearchPathDirectory directory, unsigned domainMask,
                           const QString &appendPathComponent, platform::Error *error);

} // namespace QORFoundation
