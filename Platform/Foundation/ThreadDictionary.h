#pragma once

#include <QString>
#include <QVariant>

class QThread;

namespace platform {

// Each thread's dictionary: values under string keys that live as long as the
// thread (objects travel as ObjectPtr inside the QVariant). Any thread may read
// or write any thread's dictionary; a null thread means the current one. The
// entries of a thread are dropped when its QThread object goes away.
QVariant threadDictionaryValue(const QString &key, QThread *thread = nullptr);
void setThreadDictionaryValue(const QString &key, const QVariant &value, QThread *thread = nullptr);
void removeThreadDictionaryValue(const QString &key, QThread *thread = nullptr);

} // namespace platform
