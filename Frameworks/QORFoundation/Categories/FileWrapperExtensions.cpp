/*
 * Finds the extension of a path by index, ignoring trailing slashes, and uses that split to number
 * a file name until no sibling has it. Adding a child to a directory goes through the same search.
 */
#include "Categories/FileWrapperExtensions.h"

namespace QORFoundation {

namespace {

// Position of the dot that starts the extension, or -1.
qsizetype extensionDot(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end; // trailing slashes belong to no component
    const qsizetype componentStart = path.lastIndexOf(u'/', end - 1) + 1;
    const qsizetype dot = path.lastIndexOf(u'.', end - 1);
    // A dot before the component belongs to a folder, one at its start marks a hidden name, and a
    // final one has nothing after it. In "a.b/c" the dot is at 1 and the component starts at 4, so
    // there is no extension.
    if (dot <= componentStart || dot == end - 1)
        return -1;
    return dot;
}

qsizetype componentEnd(const QString &path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    return end;
}

} // namespace

QString pathExtension(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot + 1, componentEnd(path) - dot - 1);
}

QString stringByDeletingPathExtension(const QString &path)
{
    const qsizetype dot = extensionDot(path);
    // Cutting at the dot also drops trailing slashes: "a.txt/" gives "a", but "a/" comes back
    // unchanged.
    return dot < 0 ? path : path.left(dot);
}

QString uniqueFileWrapperName(const QString &preferredName, const QSet<QString> &takenNames)
{
    if (preferredName.isEmpty())
        return preferredName;
    const QString extension = pathExtension(preferredName);
    const QString stem = stringByDeletingPathExtension(preferredName);
    QString name = preferredName;
    // Each try starts from the original stem, so a taken "photo 2.jpg" becomes "photo 2 2.jpg".
    for (qint64 counter = 2; takenNames.contains(name); ++counter) {
        name = stem + QStringLiteral(" %1").arg(counter);
        if (!extension.isEmpty())
            name += u'.' + extension;
    }
    return name;
}

QString addFileWrapperWithUniqueFileName(platform::FileWrapper &directory,
                                         const platform::FileWrapperPtr &child)
{
    const QString preferred = child->preferredFilename();
    if (preferred.isEmpty())
        return directory.addFileWrapper(child);
    const QList<QString> keys = directory.fileWrappers().keys();
    const QString name = uniqueFileWrapperName(preferred, QSet<QString>(keys.begin(), keys.end()));
    if (name != preferred)
        child->setPreferredFilename(name);
    return directory.addFileWrapper(child);
}

} // namespace QORFoundation
