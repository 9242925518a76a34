/*
 * Searches the kernel's list of this process's mappings for a file path that holds the prefix.
 */
#include "MappedLibraries.h"

#include <QFile>

namespace testsupport {

bool isLibraryMapped(const QString &prefix)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // The slash ties the prefix to the start of a name: "libfoo" does not match
    // "/usr/lib/mylibfoo.so".
    const QByteArray name = '/' + prefix.toLocal8Bit();
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.contains(name))
            return true;
    return false;
}

} // namespace testsupport
