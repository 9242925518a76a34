#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QThread;

namespace platform {

// Each thread's dictionary: values under string keys that live as long as the
// thread (objects travel as ObjectPtr inside the QVariant). Any thread may read
// or write any thread's dictionary; a null thread means the current one. The
// entries of a thread are dropped when its QThread object goes away.
QVariant threadDictionaryValue(const QString &key, QThread *thread = nullptr);
void setThreadDictionaryValue(const QString &key, const QVariant &value, QThread *thread = nullptr);
void removeThreadDictionaryValue(const QString &key, QThread *thread = nullptr);

// Reads or changes the value under the key in place, in one hold of the
// dictionaries' lock, without copying it out and storing it back (a list
// kept under a key grows and shrinks where it lies). `change` gets the value
// (invalid when the key is absent) and answers whether it changed it; a
// changed value that is invalid removes the key. Whatever `change` moves
// into its second argument is released after the lock, for values whose
// destructors may use thread dictionaries themselves. `change` must not use
// thread dictionaries.
void changeThreadDictionaryValue(
    const QString &key, const std::function<bool(QVariant &value, QVariant &dropped)> &change,
    QThread *thread = nullptr);

} // namespace platform
