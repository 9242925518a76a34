#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>

// A table from 64-bit keys (numbers, the bits of reals, addresses) to 64-bit
// values, for the archive writer, which looks one up for every object,
// number and reference it writes (not a public interface).
//
// Open addressing, kept at most half full: a lookup is a multiplication and,
// mostly, one slot; inserting allocates only when the table doubles. Beside
// the 16-byte slots a byte per slot holds a few bits of the key's hash (0
// marks a free slot), and a lookup reads a slot only when its byte matches.
// Most keys looked up are new ones, and the bytes are a sixteenth of the
// slots: a table of a large archive's objects outgrows the cache, its bytes
// mostly do not, so a key that is not there costs no miss.
namespace platform::propertylist {

class IntegerKeyTable
{
public:
    // The value of the key, or null; valid until the next insert.
    quint64 *find(quint64 key)
    {
        if (m_capacity == 0)
            return nullptr;
        const quint64 hash = hashOf(key);
        const quint8 tag = tagOf(hash);
        const std::size_t mask = m_capacity - 1;
        for (std::size_t i = slotOf(hash, mask);; i = (i + 1) & mask) {
            const quint8 at = m_tags[i];
            if (at == tag && m_slots[i].key == key)
                return &m_slots[i].value;
            if (at == 0)
                return nullptr;
        }
    }

    // The key must not be in the table yet.
    void insert(quint64 key, quint64 value)
    {
        if (2 * (m_count + 1) > m_capacity)
            rehash(m_capacity == 0 ? 64 : 2 * m_capacity);
        place(key, value);
        ++m_count;
    }

    void reserve(std::size_t count)
    {
        std::size_t capacity = 64;
        while (capacity < 2 * count)
            capacity *= 2;
        if (capacity > m_capacity)
            rehash(capacity);
    }

    std::size_t size() const { return m_count; }

    // Empties the table and gives its memory back.
    void clear()
    {
        m_tags.reset();
        m_slots.reset();
        m_capacity = 0;
        m_count = 0;
    }

private:
    struct Slot
    {
        quint64 key; // meaningful only where the tag is not 0
        quint64 value;
    };

    static quint64 hashOf(quint64 key)
    {
        // Fibonacci hashing: the high bits of the product depend on every
        // bit of the key (addresses differ in their middle bits, numbers in
        // their low ones).
        return key * 0x9E3779B97F4A7C15ull;
    }

    static std::size_t slotOf(quint64 hash, std::size_t mask)
    {
        return std::size_t(hash >> 32) & mask;
    }

    // The top bits, which pick the slot only in tables of more than 2^25.
    static quint8 tagOf(quint64 hash) { return quint8(0x80 | (hash >> 57)); }

    void place(quint64 key, quint64 value)
    {
        const quint64 hash = hashOf(key);
        const std::size_t mask = m_capacity - 1;
        std::size_t i = slotOf(hash, mask);
        while (m_tags[i] != 0)
            i = (i + 1) & mask;
        m_tags[i] = tagOf(hash);
        m_slots[i] = Slot{key, value};
    }

    void rehash(std::size_t capacity)
    {
        std::unique_ptr<quint8[]> oldTags = std::move(m_tags);
        std::unique_ptr<Slot[]> oldSlots = std::move(m_slots);
        const std::size_t oldCapacity = m_capacity;
        m_tags.reset(new quint8[capacity]()); // all free
        m_slots.reset(new Slot[capacity]);    // left uninitialised
        m_capacity = capacity;
        for (std::size_t i = 0; i < oldCapacity; ++i) {
            if (oldTags[i] != 0)
                place(oldSlots[i].key, oldSlots[i].value);
        }
    }

    std::unique_ptr<quint8[]> m_tags; // per slot: 0 free, else 0x80 and 7 bits of the hash
    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_capacity = 0; // a power of two, at most half full
    std::size_t m_count = 0;
};

} // namespace platform::propertylist
