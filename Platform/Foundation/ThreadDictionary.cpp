#include "ThreadDictionary.h"

#include <QHash>
#include <QMutex>
#include <QThread>

#include <utility>
#include <vector>

namespace platform {

namespace {
// One thread's dictionary. A thread holds a handful of keys, asked for many
// times in a drawing pass (the drawing contexts keep their stacks here), so
// they are kept in a short list: callers name a key by the same string
// constant every time, and a key is first looked for by the address of its
// characters, then by its text.
class Entries
{
public:
    using Entry = std::pair<QString, QVariant>;

    QVariant *find(const QString &key)
    {
        Entry *entry = entryFor(key);
        return entry ? &entry->second : nullptr;
    }
    void insert(const QString &key, QVariant value)
    {
        if (QVariant *found = find(key))
            *found = std::move(value);
        else
            m_entries.emplace_back(key, std::move(value));
    }
    // The value under the key, taken out (invalid when there is none).
    QVariant take(const QString &key)
    {
        Entry *entry = entryFor(key);
        if (!entry)
            return {};
        QVariant value = std::move(entry->second);
        m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
        return value;
    }

private:
    Entry *entryFor(const QString &key)
    {
        for (Entry &entry : m_entries)
            if (entry.first.constData() == key.constData() && entry.first.size() == key.size())
                return &entry;
        for (Entry &entry : m_entries)
            if (entry.first == key)
                return &entry;
        return nullptr;
    }

    std::vector<Entry> m_entries;
};

struct Dictionaries
{
    QMutex mutex;
    QHash<QThread *, Entries> byThread;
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
    auto it = d.byThread.find(resolve(thread));
    if (it == d.byThread.end())
        return {};
    const QVariant *value = it->find(key);
    return value ? *value : QVariant();
}

namespace {
// Drops a thread's entries when its QThread object goes away.
void dropWithThread(QThread *thread)
{
    // The values are released outside the lock: their destructors may
    // touch thread dictionaries themselves.
    QObject::connect(thread, &QObject::destroyed, [thread] {
        Entries dropped;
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
    QVariant dropped;
    {
        QMutexLocker locker(&d.mutex);
        auto it = d.byThread.find(thread);
        if (it == d.byThread.end()) {
            first = true;
            it = d.byThread.insert(thread, Entries());
        }
        if (QVariant *found = it->find(key))
            dropped = std::exchange(*found, value);
        else
            it->insert(key, value);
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
    QVariant removed;
    bool first = false;
    {
        QMutexLocker locker(&d.mutex);
        auto entries = d.byThread.find(thread);
        if (entries != d.byThread.end()) {
            if (QVariant *value = entries->find(key)) {
                if (change(*value, dropped) && !value->isValid())
                    removed = entries->take(key); // invalid: nothing left to release
            } else {
                QVariant fresh;
                if (change(fresh, dropped) && fresh.isValid())
                    entries->insert(key, std::move(fresh));
            }
        } else {
            QVariant fresh;
            if (change(fresh, dropped) && fresh.isValid()) {
                d.byThread[thread].insert(key, std::move(fresh));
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
