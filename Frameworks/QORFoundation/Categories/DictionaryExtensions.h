#pragma once

#include <QList>

namespace QORFoundation {

// Copies the values of the given keys from source, in order; keys source does
// not hold are skipped and leave the receiver's entry alone. Works with QMap,
// QHash (and so QVariantMap, QVariantHash).
template <typename Map>
void addEntriesFromDictionary(Map &map, const Map &source,
                              const QList<typename Map::key_type> &keys)
{
    for (const auto &key : keys) {
        const auto found = source.constFind(key);
        if (found != source.constEnd())
            map.insert(key, found.value());
    }
}

// Copies the entries of source whose keys the receiver does not have yet;
// never replaces an entry.
template <typename Map> void addEntriesFromDictionaryIfAbsent(Map &map, const Map &source)
{
    for (auto it = source.constBegin(); it != source.constEnd(); ++it)
        if (!map.contains(it.key()))
            map.insert(it.key(), it.value());
}

} // namespace QORFoundation
