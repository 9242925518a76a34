#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <vector>

// A table from 64-bit keys (numbers, the bits of reals, addresses) to 64-bit
// values, for the archive writer, which looks one up for every object,
// number and reference it writes (not a public interface).
//
// Open addressing in one array of 16-byte slots (key 0 marks a free slot;
// the value of key 0 itself is kept apart), kept at most half full: a lookup
// is a multiplication and, mostly, one slot; inserting allocates only when
// the table doubles.
namespace platform::propertylist {

class IntegerKeyTable
{
public:
    // The value of the key, or null; valid until the next insert.
    quint64 *find(quint64 key)
    {
        if (key == 0) [[unlikely]]
            return m_hasZero ? &m_zeroValue : nullptr;
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.key == key)
                return &slot.value;
            if (slot.key == 0)
                return nullptr;
        }
    }

    // The key must not be in the table yet.
    void insert(quint64 key, quint64 value)
    {
        if (key == 0) [[unlikely]] {
            m_hasZero = true;
            m_zeroValue = value;
            ++m_count;
            return;
        }
        if (2 * (m_count + 1) > m_slots.size())
            rehash(m_slots.empty() ? 64 : 2 * m_slots.size());
        place(key, value);
        ++m_count;
    }

    void reserve(std::size_t count)
    {
        std::size_t capacity = 64;
        while (capacity < 2 * count)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    std::size_t size() const { return m_count; }

    void clear()
    {
        m_slots.clear();
        m_count = 0;
        m_hasZero = false;
    }

private:
    struct Slot
    {
        quint64 key = 0; // 0: free
        quint64 value = 0;
    };

    static std::size_t slotOf(quint64 key, std::size_t mask)
    {
        // Fibonacci hashing: the high bits of the product depend on every
        // bit of the key (addresses differ in their middle bits, numbers in
        // their low ones).
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }

    void place(quint64 key, quint64 value)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = slotOf(key, mask);
        while (m_slots[i].key != 0)
            i = (i + 1) & mask;
        m_slots[i] = Slot{key, value};
    }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(capacity, Slot{});
        for (const Slot &slot : old) {
            if (slot.key != 0)
                place(slot.key, slot.value);
        }
    }

    std::vector<Slot> m_slots; // a power of two, at most half full
    std::size_t m_count = 0;   // keys, key 0 included
    quint64 m_zeroValue = 0;
    bool m_hasZero = false;
};

} // namespace platform::propertylist
