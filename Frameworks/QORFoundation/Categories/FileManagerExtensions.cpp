/*
 * Turns a folder kind and a domain mask into a file URL: standardPath finds the path,
 * standardFolder picks the domain and folderURL gives the result its final slash. An empty string
 * or empty QUrl travels through these steps as the answer for a missing folder. The named getters
 * only look folders up, while findOrCreateDirectory also makes them on disk.
 */
#include "Categories/FileManagerExtensions.h"

#include <QDir>
#include <QStandardPaths>

#include <filesystem>

namespace QORFoundation {

namespace {

QUrl folderURL(const QString &path)
{
    if (path.isEmpty())
        return QUrl();
    // cleanPath strips a trailing slash except from the root, so the test below adds exactly one:
    // "/a/b/" becomes "/a/b" and then "/a/b/", while "/" stays as it is.
    QString folder = QDir::cleanPath(path);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return QUrl::fromLocalFile(folder);
}

QString standardPath(SearchPathDirectory directory, SearchPathDomain domain)
{
    switch (directory) {
    case SearchPathDirectory::Documents:
        return domain == UserDomain
                   ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                   : QString();
    case SearchPathDirectory::Users:
        if (domain != LocalDomain)
            return QString();
        {
            // The parent of the home folder, such as "/home" for "/home/user"; cdUp fails when
            // there is no parent.
            QDir home = QDir::home();
            return home.cdUp() ? home.absolutePath() : QString();
        }
    case SearchPathDirectory::ApplicationSupport: {
        const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (domain == UserDomain)
            return user;
        const QStringList all =
            QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        // The list starts with the user's writable folder, so the first entry that differs from it
        // is the machine's.
        for (const QString &path : all)
            if (path != user)
                return path;
        return QString();
    }
    }
    return QString();
}

QUrl standardFolder(SearchPathDirectory directory, unsigned domainMask)
{
    // The order of this list gives the user's folder precedence. With both bits set (3), Users has
    // no path for UserDomain, so the loop goes on to LocalDomain.
    for (SearchPathDomain domain : {UserDomain, LocalDomain})
        if (domainMask & domain)
            if (const QString path = standardPath(directory, domain); !path.isEmpty())
                return folderURL(path);
    return QUrl();
}

} // namespace

QUrl documentsDirectory()
{
    return standardFolder(SearchPathDirectory::Documents, UserDomain);
}

QUrl usersDirectory()
{
    return standardFolder(SearchPathDirectory::Users, LocalDomain);
}

QUrl applicationSupportDirectory()
{
    return standardFolder(SearchPathDirectory::ApplicationSupport, LocalDomain);
}

QUrl userApplicationSupportDirectory()
{
    return standardFolder(SearchPathDirectory::ApplicationSupport, UserDomain);
}

QUrl temporaryFolder()
{
    return folderURL(QDir::tempPath());
}

QUrl findOrCreateDirectory(SearchPathDirectory directory, unsigned domainMask,
                           const QString &appendPathComponent, platform::Error *error)
{
    QUrl url = standardFolder(directory, domainMask);
    if (url.isEmpty()) {
        platform::setError(error, platform::Error::withDescription(
                                      platform::PlatformErrorDomain, platform::FileNoSuchFileError,
                                      QStringLiteral("There is no such standard folder.")));
        return QUrl();
    }
    QString path = url.toLocalFile();
    // path already ends in a slash, so plain joining is enough.
    if (!appendPathComponent.isEmpty())
        url = folderURL(path + appendPathComponent);
    path = url.toLocalFile();

    std::error_code failure;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), failure);
    // An error code alone does not count as failure: if the folder is there after all, the goal is
    // reached.
    if (failure && !QFileInfo(path).isDir()) {
        platform::setError(
            error, platform::Error(platform::POSIXErrorDomain, failure.value(),
                                   {{platform::LocalizedDescriptionKey,
                                     QStringLiteral("The folder \"%1\" could not be made: %2")
                                         .arg(path, QString::fromStdString(failure.message()))},
                                    {platform::FilePathErrorKey, path}}));
        return QUrl();
    }
    platform::setError(error, platform::Error());
    return url;
}

} // namespace QORFoundation
