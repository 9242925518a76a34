#pragma once

#include <QByteArray>
#include <QFile>

namespace testsupport {

// The bytes the process has read through read calls so far (/proc/self/io
// "rchar"); -1 where the system does not say. Two readings around a call
// show whether the call read a file's contents.
inline qint64 bytesReadByProcess()
{
    QFile file(QStringLiteral("/proc/self/io"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace testsupport
