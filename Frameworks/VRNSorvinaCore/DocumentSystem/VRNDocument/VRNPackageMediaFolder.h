#pragma once

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Foundation/FileWrapper.h"

#include <QString>
#include <QUrl>

// The folder of a package directory (VRNDocumentImageDirectory ...) inside a
// package's wrapper, made with the folders above it when the package has none
// (a package of the older layout, or a new one); null when an entry of another
// kind stands in the way.
inline platform::FileWrapperPtr VRNPackageMediaFolder(const platform::FileWrapperPtr &package,
                                                      quint64 directory)
{
    const QUrl path =
        VRNDocument::URLForPackageDirectory(directory, QUrl::fromLocalFile(QStringLiteral("/")));
    platform::FileWrapperPtr folder = package;
    for (const QString &component : path.path().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        platform::FileWrapperPtr child = folder->childNamed(component);
        if (!child) {
            child = platform::FileWrapper::directory({}, component);
            folder->addFileWrapper(child);
        }
        if (!child->isDirectory())
            return nullptr;
        folder = child;
    }
    return folder;
}
