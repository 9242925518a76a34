#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>

// Tables from 64-bit keys (numbers, the bits of reals, addresses) to 64-bit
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

// Fibonacci hashing: the high bits of the product depend on every bit of the
// key (addresses differ in their middle bits, numbers in their low ones).
inline quint64 mixedKey(quint64 key)
{
    return key * 0x9E3779B97F4A7C15ull;
}

// Numbers and the bits of reals: spread over the whole table.
struct NumberKeys
{
    static std::size_t slotOf(quint64 key, std::size_t mask)
    {
        return std::size_t(mixedKey(key) >> 32) & mask;
    }
};

// The addresses of objects. Objects made one after the other mostly lie in
// the same page of memory and are archived one after the other, so a page's
// addresses go to one run of 256 slots, by their 16-byte unit (no two of
// them to the same slot), and the runs spread over the table by the page: an
// archive of more objects than the cache holds reads the bytes and slots of
// a page together rather than one line per object.
struct AddressKeys
{
    static std::size_t slotOf(quint64 key, std::size_t mask)
    {
        const std::size_t run = std::size_t(mixedKey(key >> 12) >> 32);
        return ((run << 8) | std::size_t((key >> 4) & 0xFF)) & mask;
    }
};

template <typename Keys> class KeyTable
{
public:
    // The value of the key, or null; valid until the next insert.
    quint64 *find(quint64 key)
    {
        if (m_capacity == 0)
            return nullptr;
        const quint8 tag = tagOf(key);
        const std::size_t mask = m_capacity - 1;
        for (std::size_t i = Keys::slotOf(key, mask);; i = (i + 1) & mask) {
            const quint8 at = m_tags[i];
            if (at == tag && m_slots[i].key == key)
                return &m_slots[i].value;
            if (at == 0)
                return nullptr;
        }
    }

    // Asks for the memory that looking the key up (or inserting it) reads,
    // ahead of the lookup.
    void prefetch(quint64 key) const
    {
        if (m_capacity == 0)
            return;
        const std::size_t i = Keys::slotOf(key, m_capacity - 1);
        __builtin_prefetch(&m_tags[i]);
        __builtin_prefetch(&m_slots[i], 1);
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

    // The top bits of the mixed key, which pick the slot of a number only in
    // tables of more than 2^25.
    static quint8 tagOf(quint64 key) { return quint8(0x80 | (mixedKey(key) >> 57)); }

    void place(quint64 key, quint64 value)
    {
        const std::size_t mask = m_capacity - 1;
        std::size_t i = Keys::slotOf(key, mask);
        while (m_tags[i] != 0)
            i = (i + 1) & mask;
        m_tags[i] = tagOf(key);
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

using IntegerKeyTable = KeyTable<NumberKeys>;
using AddressKeyTable = KeyTable<AddressKeys>;

} // namespace platform::propertylist
