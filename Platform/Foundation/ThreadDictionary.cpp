#include "ThreadDictionary.h"

#include <QHash>
#include <QMutex>
#include <QThread>
#include <QVariantMap>

namespace platform {

namespace {
struct Dictionaries
{
    QMutex mutex;
    QHash<QThread *, QVariantMap> byThread;
};

Dictionaries &dictionaries()
{
    static Dictionaries *instance = new Dictionaries; // lives for the process
    return *instance;
}

QThread *resolve(QThread *thread)
{
    return thread ? thread : QThread::currentThread();
}
} // namespace

QVariant threadDictionaryValue(const QString &key, QThread *thread)
{
    Dictionaries &d = dictionaries();
    QMutexLocker locker(&d.mutex);
    auto it = d.byThread.constFind(resolve(thread));
    return it == d.byThread.constEnd() ? QVariant() : it->value(key);
}

namespace {
// Drops a thread's entries when its QThread object goes away.
void dropWithThread(QThread *thread)
{
    // The values are released outside the lock: their destructors may
    // touch thread dictionaries themselves.
    QObject::connect(thread, &QObject::destroyed, [thread] {
        QVariantMap dropped;
        {
            Dictionaries &dd = dictionaries();
            QMutexLocker locker(&dd.mutex);
            dropped = dd.byThread.take(thread);
        }
    });
}
} // namespace

void setThreadDictionaryValue(const QString &key, const QVariant &value, QThread *thread)
{
    thread = resolve(thread);
    Dictionaries &d = dictionaries();
    bool first = false;
    {
        QMutexLocker locker(&d.mutex);
        first = !d.byThread.contains(thread);
        d.byThread[thread].insert(key, value);
    }
    if (first)
        dropWithThread(thread);
}

void changeThreadDictionaryValue(const QString &key,
                                 const std::function<bool(QVariant &, QVariant &)> &change,
                                 QThread *thread)
{
    thread = resolve(thread);
    Dictionaries &d = dictionaries();
    QVariant dropped;
    bool first = false;
    {
        QMutexLocker locker(&d.mutex);
        auto entries = d.byThread.find(thread);
        if (entries != d.byThread.end()) {
            auto it = entries->find(key);
            if (it != entries->end()) {
                if (change(*it, dropped) && !it->isValid())
                    entries->erase(it); // invalid: nothing left to release
            } else {
                QVariant value;
                if (change(value, dropped) && value.isValid())
                    entries->insert(key, std::move(value));
            }
        } else {
            QVariant value;
            if (change(value, dropped) && value.isValid()) {
                d.byThread[thread].insert(key, std::move(value));
                first = true;
            }
        }
    }
    if (first)
        dropWithThread(thread);
}

void removeThreadDictionaryValue(const QString &key, QThread *thread)
{
    QVariant dropped;
    Dictionaries &d = dictionaries();
    QMutexLocker locker(&d.mutex);
    auto it = d.byThread.find(resolve(thread));
    if (it != d.byThread.end())
        dropped = it->take(key);
}

} // namespace platform
