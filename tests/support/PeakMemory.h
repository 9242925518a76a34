#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

// The most memory this process has held resident since it started its
// program (VmHWM), in kilobytes; -1 when it cannot be read. Unlike the peak
// getrusage gives, it does not carry the peak of the process that started
// this one (a test run in a second process starts as a copy of its parent).
inline qint64 peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace testsupport
