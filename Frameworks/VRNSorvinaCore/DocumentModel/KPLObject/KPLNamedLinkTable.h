#pragma once

#include "Runtime/Object.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <vector>

// The named links of one object: a handful of entries (most objects hold
// none or two), kept in one block in key order, so that an object pays for
// its links and not for a map's nodes. Reads and iterates like the map it
// stands for (values in key order; key() and value() on the iterator).
class KPLNamedLinkTable
{
public:
    struct Entry
    {
        QString key;
        platform::ObjectPtr value;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = platform::ObjectPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const platform::ObjectPtr *;
        using reference = const platform::ObjectPtr &;

        const_iterator() = default;
        explicit const_iterator(const Entry *entry) : m_entry(entry) {}
        const QString &key() const { return m_entry->key; }
        const platform::ObjectPtr &value() const { return m_entry->value; }
        const platform::ObjectPtr &operator*() const { return m_entry->value; }
        const_iterator &operator++()
        {
            ++m_entry;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_entry;
            return before;
        }
        bool operator==(const const_iterator &other) const = default;

    private:
        const Entry *m_entry = nullptr;
    };

    KPLNamedLinkTable() = default;
    explicit KPLNamedLinkTable(const QMap<QString, platform::ObjectPtr> &map)
    {
        m_entries.reserve(std::size_t(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            m_entries.push_back({it.key(), it.value()});
    }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const_iterator cbegin() const { return const_iterator(m_entries.data()); }
    const_iterator cend() const { return const_iterator(m_entries.data() + m_entries.size()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }

    bool contains(const QString &key) const { return find(key) != m_entries.end(); }
    platform::ObjectPtr value(const QString &key) const
    {
        const auto it = find(key);
        return it != m_entries.end() ? it->value : nullptr;
    }
    // Sets the value under the key, replacing one that is there.
    void insert(const QString &key, const platform::ObjectPtr &value)
    {
        const auto it = lowerBound(key);
        if (it != m_entries.end() && it->key == key) {
            it->value = value;
            return;
        }
        // Grown one entry at a time: tables stay small, and a spare slot in
        // every object of a large document costs more than the copies.
        if (m_entries.size() == m_entries.capacity()) {
            std::vector<Entry> grown;
            grown.reserve(m_entries.size() + 1);
            const auto at = it - m_entries.begin();
            std::move(m_entries.begin(), m_entries.begin() + at, std::back_inserter(grown));
            grown.push_back({key, value});
            std::move(m_entries.begin() + at, m_entries.end(), std::back_inserter(grown));
            m_entries.swap(grown);
            return;
        }
        m_entries.insert(it, Entry{key, value});
    }
    // The value under the key, removed; null when there is none.
    platform::ObjectPtr take(const QString &key)
    {
        const auto it = lowerBound(key);
        if (it == m_entries.end() || it->key != key)
            return nullptr;
        platform::ObjectPtr value = std::move(it->value);
        m_entries.erase(it);
        if (m_entries.empty())
            std::vector<Entry>().swap(m_entries);
        return value;
    }
    void remove(const QString &key) { take(key); }
    QStringList keys() const
    {
        QStringList result;
        result.reserve(size());
        for (const Entry &entry : m_entries)
            result.append(entry.key);
        return result;
    }
    QMap<QString, platform::ObjectPtr> toMap() const
    {
        QMap<QString, platform::ObjectPtr> result;
        for (const Entry &entry : m_entries)
            result.insert(entry.key, entry.value);
        return result;
    }

private:
    std::vector<Entry>::iterator lowerBound(const QString &key)
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                [](const Entry &entry, const QString &k) { return entry.key < k; });
    }
    std::vector<Entry>::const_iterator find(const QString &key) const
    {
        // Keys are mostly the same shared strings (the link names' constants)
        // as those asked for: the same characters are the same key, found
        // without comparing them.
        const QChar *characters = key.constData();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->key.constData() == characters && it->key.size() == key.size())
                return it;
        const auto it =
            std::lower_bound(m_entries.begin(), m_entries.end(), key,
                             [](const Entry &entry, const QString &k) { return entry.key < k; });
        return it != m_entries.end() && it->key == key ? it : m_entries.end();
    }

    std::vector<Entry> m_entries;
};
