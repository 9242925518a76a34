#include "Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

bool moveItemToTrash(const QString &path, QString *pathInTrash)
{
    // Without the data home the trash location comes out empty, and the
    // item would go to "files" of the current folder.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    QString trashed;
    if (!QFile::moveToTrash(path, &trashed))
        return false;
    if (!QFileInfo(trashed).isAbsolute()) {
        // No real trash after all: put the item back.
        QFile::rename(trashed, path);
        return false;
    }
    if (pathInTrash)
        *pathInTrash = trashed;
    return true;
}

} // namespace platform
