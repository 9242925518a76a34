#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

// A table from the identity of a Qt container (the address of its shared data
// and its size) to a record, for the archive reader and writer, which meet
// the same list or map in several places (not a public interface).
//
// Open addressing in one array of slots, records in blocks: inserting does
// not allocate per record, which matters when every object of an archive
// brings a container of its own. Keys have non-null addresses;
// whoever fills the table keeps the containers alive, so an address cannot be
// reused by another container while the table knows it.
namespace platform::propertylist {

template <typename Record> class ContainerIdentityTable
{
public:
    using Key = std::pair<const void *, qsizetype>;

    // The record of the key, or null; it stays where it is until clear().
    Record *find(const Key &key)
    {
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (!slot.data)
                return nullptr;
            if (slot.data == key.first && slot.size == key.second)
                return &m_records[slot.record];
        }
    }

    // The key must not be in the table yet.
    void insert(const Key &key, Record record)
    {
        if (2 * (m_records.size() + 1) > m_slots.size())
            grow();
        m_records.push_back(std::move(record));
        place(key.first, key.second, m_records.size() - 1);
    }

    void reserve(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * count)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    void clear()
    {
        m_slots.clear();
        m_records.clear();
    }

private:
    struct Slot
    {
        const void *data = nullptr; // null: free
        qsizetype size = 0;
        std::size_t record = 0;
    };

    static std::size_t hash(const Key &key)
    {
        // Heap addresses differ in their middle bits; the multiplication
        // spreads them over the bits the mask keeps.
        const auto bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(key.first) >> 4) ^
                          (std::uint64_t(key.second) << 40);
        return std::size_t((bits * 0x9E3779B97F4A7C15ull) >> 20);
    }

    void place(const void *data, qsizetype size, std::size_t record)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = hash({data, size}) & mask;
        while (m_slots[i].data)
            i = (i + 1) & mask;
        m_slots[i] = Slot{data, size, record};
    }

    void grow() { rehash(m_slots.empty() ? 16 : 2 * m_slots.size()); }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(capacity, Slot{});
        for (const Slot &slot : old) {
            if (slot.data)
                place(slot.data, slot.size, slot.record);
        }
    }

    std::vector<Slot> m_slots;    // a power of two, at most half full
    std::deque<Record> m_records; // grows without moving what it holds
};

} // namespace platform::propertylist
