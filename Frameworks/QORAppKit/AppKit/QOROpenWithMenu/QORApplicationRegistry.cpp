/*
 * Finds installed applications and decides which of them open a URL, reading desktop entries and
 * mimeapps.list files from the XDG folders on every call, with nothing cached. A query turns the
 * URL into a MIME type plus its ancestors, merges the association files, scans the installed
 * entries and matches the two by desktop id. List order is the ranking throughout: earlier
 * folders, earlier files and more specific types win. The default lookup falls back to the first
 * application of the general lookup, and launching hands the entry's argument list to a detached
 * process.
 */
#include "QORApplicationRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>

namespace {

// An unset variable and one set to nothing both give the fallback. Empty segments are dropped, so
// "/a::/b" yields "/a" and "/b".
QStringList envList(const char *name, const QString &fallback)
{
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        value = fallback;
    QStringList list;
    for (const QString &item : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        list << item;
    return list;
}

QString dataHome()
{
    const QString value = qEnvironmentVariable("XDG_DATA_HOME");
    return value.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : value;
}

QString configHome()
{
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    return value.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : value;
}

// Merged associations, keyed by MIME type. The lists keep file order because position is rank;
// removals need only a membership test, hence the set.
struct Associations
{
    QHash<QString, QStringList> defaults;
    QHash<QString, QStringList> added;
    QHash<QString, QSet<QString>> removed;
};

Associations readAssociations(const QStringList &files)
{
    Associations result;
    // Earlier files take precedence: their entries come first.
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Starts empty for each file, so lines ahead of a file's first group header match no group
        // and are ignored.
        QString group;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('['))) {
                group = line;
                continue;
            }
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // Skips lines without "=" and lines whose key is empty.
            if (eq <= 0)
                continue;
            const QString type = line.left(eq).trimmed();
            // "text/plain=a.desktop;b.desktop;" gives the type "text/plain" with two ids; the
            // closing semicolon adds no empty third one.
            const QStringList ids =
                line.mid(eq + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (group == QLatin1String("[Default Applications]"))
                result.defaults[type] << ids;
            else if (group == QLatin1String("[Added Associations]"))
                result.added[type] << ids;
            else if (group == QLatin1String("[Removed Associations]"))
                for (const QString &id : ids)
                    result.removed[type].insert(id);
        }
    }
    return result;
}

// The type itself comes first, then its ancestors without repeats. Callers walk the list in order,
// so a match on the exact type outranks one on a parent. A name unknown to the MIME database gives
// a list of just that name.
QStringList typesWithAncestors(const QString &type)
{
    QStringList types{type};
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    if (mime.isValid())
        for (const QString &ancestor : mime.allAncestors())
            if (!types.contains(ancestor))
                types << ancestor;
    return types;
}

} // namespace

// The user's own folder leads, which lets an entry there replace a system-wide one with the same
// id.
QStringList QORApplicationRegistry::applicationFolders()
{
    QStringList folders{dataHome() + QStringLiteral("/applications")};
    for (const QString &dir :
         envList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders << dir + QStringLiteral("/applications");
    return folders;
}

// Config folders come before data folders, and the user's before the system's; readAssociations
// turns this order into precedence.
QStringList QORApplicationRegistry::mimeAppsListFiles()
{
    QStringList files{configHome() + QStringLiteral("/mimeapps.list")};
    for (const QString &dir : envList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        files << dir + QStringLiteral("/mimeapps.list");
    for (const QString &folder : applicationFolders())
        files << folder + QStringLiteral("/mimeapps.list");
    return files;
}

std::vector<QORDesktopEntry> QORApplicationRegistry::installedApplications()
{
    std::vector<QORDesktopEntry> entries;
    QSet<QString> seen;
    for (const QString &folder : applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths << it.next();
        // Directory iteration has no guaranteed order; sorting keeps the result the same from call
        // to call.
        paths.sort();
        for (const QString &path : paths) {
            // The id is the path below the folder with slashes turned into dashes:
            // "kde/viewer.desktop" becomes "kde-viewer.desktop".
            QString id = QDir(folder).relativeFilePath(path);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Recorded before the entry is parsed or filtered, so a hidden, unreadable or
            // uninstalled entry still masks the same id in later folders. A user's copy with
            // Hidden=true thus removes a system application. Entries with NoDisplay stay in the
            // list; applicationsForURL deals with them.
            seen.insert(id);
            auto entry = QORDesktopEntry::fromFile(path, id);
            if (entry && !entry->isHidden() && entry->isInstalled())
                entries.push_back(*entry);
        }
    }
    return entries;
}

// Scans all folders again on each call and compares the whole id, including the ".desktop" ending
// and any folder prefix.
std::optional<QORDesktopEntry> QORApplicationRegistry::applicationWithId(const QString &desktopId)
{
    for (const QORDesktopEntry &entry : installedApplications())
        if (entry.desktopId() == desktopId)
            return entry;
    return std::nullopt;
}

QString QORApplicationRegistry::mimeTypeOfURL(const QUrl &url)
{
    QMimeDatabase db;
    if (url.isLocalFile())
        return db.mimeTypeForFile(url.toLocalFile()).name();
    return db.mimeTypeForUrl(url).name();
}

std::vector<QORDesktopEntry> QORApplicationRegistry::applicationsForURL(const QUrl &url)
{
    const QStringList types = typesWithAncestors(mimeTypeOfURL(url));
    const Associations assoc = readAssociations(mimeAppsListFiles());
    const std::vector<QORDesktopEntry> installed = installedApplications();
    std::vector<QORDesktopEntry> result;
    QSet<QString> taken;
    // A removal listed under any type in the chain, ancestors included, rules the application out
    // in both passes below.
    auto removed = [&](const QString &id) {
        for (const QString &type : types)
            if (assoc.removed.value(type).contains(id))
                return true;
        return false;
    };
    // Keeps the first occurrence of each id, so an application found by several routes holds its
    // best rank.
    auto take = [&](const QORDesktopEntry &entry) {
        if (taken.contains(entry.desktopId()) || removed(entry.desktopId()))
            return;
        taken.insert(entry.desktopId());
        result.push_back(entry);
    };
    // Explicit associations come first and skip the NoDisplay test, so they can bring in an entry
    // the second pass would leave out. Ids of applications that are not installed match nothing.
    for (const QString &type : types)
        for (const QString &id : assoc.added.value(type))
            for (const QORDesktopEntry &entry : installed)
                if (entry.desktopId() == id)
                    take(entry);
    // Types form the outer loop, so an application naming the exact type precedes one that names
    // only a parent type, whatever their order in the installed list.
    for (const QString &type : types)
        for (const QORDesktopEntry &entry : installed)
            if (!entry.noDisplay() && entry.mimeTypes().contains(type))
                take(entry);
    return result;
}

// Goes by type first, then by file precedence, and skips ids that are not installed. Neither
// removals nor NoDisplay are consulted here, so the result need not appear in applicationsForURL.
std::optional<QORDesktopEntry> QORApplicationRegistry::defaultApplicationForURL(const QUrl &url)
{
    const QStringList types = typesWithAncestors(mimeTypeOfURL(url));
    const Associations assoc = readAssociations(mimeAppsListFiles());
    const std::vector<QORDesktopEntry> installed = installedApplications();
    for (const QString &type : types)
        for (const QString &id : assoc.defaults.value(type))
            for (const QORDesktopEntry &entry : installed)
                if (entry.desktopId() == id)
                    return entry;
    const std::vector<QORDesktopEntry> capable = applicationsForURL(url);
    if (!capable.empty())
        return capable.front();
    return std::nullopt;
}

// True means that the process was started, not that it opened the files. The process is detached
// and outlives this application.
bool QORApplicationRegistry::openURLsWithApplication(const QList<QUrl> &urls,
                                                     const QORDesktopEntry &app)
{
    const QStringList command = app.commandForFiles(urls);
    if (command.isEmpty())
        return false;
    // The program and its arguments go to the system as they are: no shell.
    return QProcess::startDetached(command.first(), command.mid(1));
}
