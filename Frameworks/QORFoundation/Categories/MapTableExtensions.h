#pragma once

namespace QORFoundation {

// Stores object under key only when the map has nothing for that key yet.
// Works with std::unordered_map (the reference tables of deep copying),
// std::map, QHash and QMap.
template <typename Map, typename Key, typename Value>
void setObjectIfAbsent(Map &map, const Value &object, const Key &key)
{
    if (map.find(key) == map.end())
        map[key] = object;
}

// The object stored under key, or a default-constructed value (null for
// pointers).
template <typename Map, typename Key>
typename Map::mapped_type objectForKey(const Map &map, const Key &key)
{
    const auto found = map.find(key);
    if (found == map.end())
        return typename Map::mapped_type();
    if constexpr (requires { found->second; })
        return found->second;
    else
        return found.value();
}

} // namespace QORFoundation
