#pragma once

#include "Foundation/FileWrapper.h"

#include <QSet>
#include <QString>

namespace QORFoundation {

// The name under which a child with preferredName joins a directory whose
// children have takenNames (compared case-sensitively): preferredName when it
// is free, otherwise the stem, a blank and a counter from 2 on, and the
// extension again: "photo.jpg" -> "photo 2.jpg", "photo 3.jpg"; "Notes" ->
// "Notes 2". An empty preferred name is given back as it is.
QString uniqueFileWrapperName(const QString &preferredName, const QSet<QString> &takenNames);

// Adds child to the directory wrapper under a name none of its children has
// yet (uniqueFileWrapperName) and gives that name; the child's preferred name
// becomes the chosen one. A child without a preferred name is added as it is,
// under the name the directory gives it.
QString addFileWrapperWithUniqueFileName(platform::FileWrapper &directory,
                                         const platform::FileWrapperPtr &child);

// The extension of a file name or path ("jpg" for "a/photo.jpg"); a leading
// dot ("/a/.hidden") starts no extension. Empty when there is none.
QString pathExtension(const QString &path);
// The path without its extension and the dot before it.
QString stringByDeletingPathExtension(const QString &path);

} // namespace QORFoundation
