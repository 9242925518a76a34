#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <memory>

namespace platform {

class Error;
class FileWrapper;
using FileWrapperPtr = std::shared_ptr<FileWrapper>;

// A file or a folder (a document package) in memory: a regular file holds its
// contents, a directory holds child wrappers under file names, and a
// symbolic link inside a folder holds where it points (it is never followed).
// A wrapper read from disk reads a regular file's contents only when they are
// first asked for. Writing carries every file whose contents were not set
// since it was read or written over from where it lies: hard-linked when it
// lies in what the write replaces, else cloned where the file system can
// (a reflink) or copied; only what changed is written anew.
//
// A wrapper belongs to at most one directory at a time. Wrappers are used by
// one thread at a time.
class FileWrapper : public std::enable_shared_from_this<FileWrapper>
{
public:
    enum class Kind { RegularFile, Directory, SymbolicLink };

    static FileWrapperPtr regularFile(const QByteArray &contents,
                                      const QString &preferredFilename = {});
    static FileWrapperPtr directory(const QMap<QString, FileWrapperPtr> &children = {},
                                    const QString &preferredFilename = {});
    // A symbolic link to destination, written as it stands.
    static FileWrapperPtr symbolicLink(const QString &destination,
                                       const QString &preferredFilename = {});
    // Reads the structure under path (folders recursively; files lazily).
    // A symbolic link at path itself is followed (a loop fails with a reason
    // that says so); links inside are kept as links and never followed, so
    // a package never reaches outside itself.
    static FileWrapperPtr readFromPath(const QString &path, Error *error = nullptr);

    Kind kind() const { return m_kind; }
    bool isRegularFile() const { return m_kind == Kind::RegularFile; }
    bool isDirectory() const { return m_kind == Kind::Directory; }
    bool isSymbolicLink() const { return m_kind == Kind::SymbolicLink; }
    // Where a symbolic link points, as it was read or made.
    const QString &symbolicLinkDestination() const { return m_linkDestination; }

    // The name the wrapper would like in its directory, and the name it was
    // read under or written as.
    const QString &preferredFilename() const { return m_preferredFilename; }
    void setPreferredFilename(const QString &name) { m_preferredFilename = name; }
    const QString &filename() const { return m_filename; }
    void setFilename(const QString &name) { m_filename = name; }

    // When set, written as the file's modification time.
    const QDateTime &modificationDate() const { return m_modificationDate; }
    void setModificationDate(const QDateTime &date) { m_modificationDate = date; }

    // A regular file's contents, read now when still on disk (empty when the
    // file can no longer be read; error says why).
    QByteArray regularFileContents(Error *error = nullptr) const;
    // The same, refused (FileReadTooLargeError) when the file holds more
    // than maxSize bytes; a file still on disk is refused from its size,
    // before anything is read.
    QByteArray regularFileContents(qint64 maxSize, Error *error) const;
    // A regular file's size: that of its contents when they were read or
    // set, else the size on disk when it was listed.
    qint64 regularFileSize() const;
    void setRegularFileContents(const QByteArray &contents);

    // A directory's children by file name.
    const QMap<QString, FileWrapperPtr> &fileWrappers() const { return m_children; }
    FileWrapperPtr childNamed(const QString &name) const { return m_children.value(name); }
    // Adds a child under its preferred name, or when a child already has that
    // name under the first free "name 2.ext", "name 3.ext" ...; the child's
    // preferred name becomes the chosen one, which is returned. The preferred
    // name must be a plain file name (not empty, no '/', not "." or "..").
    QString addFileWrapper(const FileWrapperPtr &child);
    QString addRegularFile(const QByteArray &contents, const QString &preferredFilename);
    void removeFileWrapper(const FileWrapperPtr &child);
    QString keyForFileWrapper(const FileWrapperPtr &child) const;

    // The first free name among name, "base 2.ext", "base 3.ext" ... for a
    // directory whose children have the given names.
    static QString uniqueFilename(const QString &name, const QMap<QString, FileWrapperPtr> &taken);

    // Writes the wrapper to path, replacing what is there only once
    // everything is written and flushed to the disk (the new file or package
    // is written beside it, as a hidden ".<name>.saving-…" entry, and swapped
    // in). Afterwards filename() is the path's last component and wrappers
    // that were read lazily read from the new place. A failed save leaves
    // what was at path and nothing beside it; the error says what the
    // system reported (a full disk, a missing permission ...).
    bool writeToPath(const QString &path, Error *error = nullptr);

    // Removes what saves of the document at path that were killed part-way
    // left beside it: the hidden entries of those saves that belong to this
    // user and that no save in progress holds. writeToPath does it first.
    static void removeStaleSaves(const QString &path);

    // Whether what is at path is still what this wrapper was read from or
    // last written to: same kind, same names, same sizes and modification
    // times.
    bool matchesContentsOfPath(const QString &path) const;

private:
    explicit FileWrapper(Kind kind) : m_kind(kind) {}
    static FileWrapperPtr read(const QString &path, int depth, Error *error);
    struct WriteTarget;
    // Writes the wrapper as the entry name of the open folder (a path of
    // its own with AT_FDCWD), for the save the target describes. source,
    // when not -1, is the open folder of the replaced document that holds
    // the wrapper's file under the same name. The entry made at the top is
    // kept open and locked through lockedDescriptor when given.
    bool writeInto(int folder, const char *name, int source, const WriteTarget &target,
                   int *lockedDescriptor) const;
    void didWrite(const QString &path);

    Kind m_kind;
    QString m_linkDestination;
    QString m_preferredFilename;
    QString m_filename;
    QDateTime m_modificationDate;
    QMap<QString, FileWrapperPtr> m_children;
    mutable QByteArray m_contents;
    mutable bool m_loaded = true;
    // Where the wrapper was last read from or written to, with what was seen
    // there (for lazy reading and matchesContentsOfPath): a regular file's
    // size and modification time in milliseconds.
    QString m_diskPath;
    qint64 m_diskSize = -1;
    qint64 m_diskModified = 0;
    // A regular file's size and modification time as the write in progress
    // left it, taken over once that write is in place.
    mutable qint64 m_writtenSize = -1;
    mutable qint64 m_writtenModified = 0;
};

} // namespace platform
