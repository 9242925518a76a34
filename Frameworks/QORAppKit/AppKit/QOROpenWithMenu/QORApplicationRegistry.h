#pragma once

#include "QORDesktopEntry.h"

#include <QUrl>

#include <optional>
#include <vector>

// The applications installed for the user (freedesktop desktop entries in
// the XDG data folders) and which of them open which files (the entries'
// MimeType keys and the mimeapps.list files in the XDG config and data
// folders). Read afresh on each question, so newly installed applications
// show at once.
class QORApplicationRegistry
{
public:
    // Every application entry that is shown to users, by desktop-file id;
    // an id found in an earlier folder hides later ones.
    static std::vector<QORDesktopEntry> installedApplications();
    static std::optional<QORDesktopEntry> applicationWithId(const QString &desktopId);

    // The file's type, by name and contents.
    static QString mimeTypeOfURL(const QUrl &url);
    // The applications that can open the file: the added associations of the
    // mimeapps.list files first, then the entries that name the type (or a
    // type it derives from), without the removed associations.
    static std::vector<QORDesktopEntry> applicationsForURL(const QUrl &url);
    // The default application of the file's type: the first installed entry
    // under "[Default Applications]", else the first capable application.
    static std::optional<QORDesktopEntry> defaultApplicationForURL(const QUrl &url);

    // Starts the application with the files as its arguments (no shell);
    // false when the Exec line is unusable or the program cannot start.
    static bool openURLsWithApplication(const QList<QUrl> &urls, const QORDesktopEntry &app);

private:
    static QStringList applicationFolders();
    static QStringList mimeAppsListFiles();
};
