#pragma once

#include <QString>
#include <QStringList>

// Raising the tree's exceptions with their reason texts.
namespace KPLObjectReasons {

// The reason format with its "%ld" and "%@" placeholders filled in order.
QString filled(QString format, const QStringList &arguments);
[[noreturn]] void raise(const QString &name, const QString &reason);
// KPLOBJRangeException naming the index and the count.
[[noreturn]] void raiseRange(qint64 index, qint64 count);

} // namespace KPLObjectReasons
