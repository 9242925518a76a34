#pragma once

#include <QString>
#include <QUrl>

// The desktop's services for files and addresses. Paths and addresses reach
// the desktop as data (a URL handed to the desktop's opener, a D-Bus
// argument), never through a shell.
namespace qor {

// Opens the URL with the desktop's default application for it (through the
// platform's desktop services, else the desktop's opener, xdg-open); false
// when the URL is empty or invalid or nothing could open it.
bool openURL(const QUrl &url);

// Shows the file or folder at the path selected in the file manager: through
// the freedesktop file-manager interface ("org.freedesktop.FileManager1",
// ShowItems) when the session has a file manager that offers it, else by
// opening the folder that holds it. False when the path does not exist or
// neither way worked. rootPath, the folder a viewer would be rooted at, is
// not used by file managers here.
bool selectFile(const QString &fullPath, const QString &rootPath = QString());

} // namespace qor
