// dynamic_cast with its answer remembered.
//
// A dynamic_cast walks the C++ class hierarchy of the object at every call,
// and between classes defined in different shared libraries it compares type
// names character by character at every step; a failed cross-cast to an
// interface the object does not implement visits every base. The model casts
// objects at every notification, owner link and tree walk, which made the
// casts alone about two fifths of the time of a command.
//
// Where a dynamic_cast lands depends only on the object's dynamic type, the
// source subobject it starts from (its offset from the most-derived object)
// and the target type, so cachedCast<T>(object) keeps, per thread and per
// pair of source and target types, a few of those answers (the target's
// offset from the most-derived object, or "no such base") and answers later
// casts with a table look-up. The first cast from a type runs dynamic_cast
// itself; the answers are the same in every case, ambiguous bases included.
// Types are never unloaded, so a remembered type stays valid.
//
// A thread's tables are made when it first casts between a pair of types
// and freed when it ends. Kept in the thread's own storage, the tables of
// the few hundred pairs in use took over 200 KiB that every new thread
// cleared (page by page, faulting each in) before it ran, whether it ever
// cast or not.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace platform {

namespace detail {

struct CachedCastSlot
{
    const std::type_info *type = nullptr;
    // Offsets from the most-derived object; the target's is NoSuchBase when
    // the object has no base of the target type.
    std::int32_t sourceOffset = 0;
    std::int32_t targetOffset = 0;
    static constexpr std::int32_t NoSuchBase = std::numeric_limits<std::int32_t>::min();
};

// A new table of count empty slots for the calling thread, whose address is
// also stored in *holder, which must be a thread_local of that thread. The
// table is freed and *holder set back to null when the thread ends; once
// the thread's tables are gone (its thread_local objects being destroyed),
// nothing is made and null is returned.
CachedCastSlot *newThreadCastTable(CachedCastSlot **holder, std::size_t count);

// Slots of one pair of source and target types, on the calling thread; null
// while the thread ends.
template <typename T, typename U> struct CachedCastSlots
{
    // Room for a few dozen classes from one source type (a model-wide cast
    // such as Object to KPLObject meets them all) with few collisions.
    static constexpr std::size_t count = 64;
    static CachedCastSlot *slots()
    {
        static thread_local CachedCastSlot *table = nullptr;
        if (table) [[likely]]
            return table;
        return newThreadCastTable(&table, count);
    }
};

} // namespace detail

namespace detail {

// The answer a filled slot keeps, for an object whose most-derived object
// starts at top.
template <typename T> T *answerOf(const CachedCastSlot &slot, const char *top)
{
    if (slot.targetOffset == CachedCastSlot::NoSuchBase)
        return nullptr;
    return reinterpret_cast<T *>(const_cast<char *>(top) + slot.targetOffset);
}

// A cast neither slot of its pair knew: made by dynamic_cast and kept in
// slot, whose earlier answer moves to other. Out of line, so that a cast
// answered from the table takes no registers to keep across a call.
template <typename T, typename U>
[[gnu::noinline]] T *castAndKeep(U *object, const char *top, std::ptrdiff_t sourceOffset,
                                 CachedCastSlot *slot, CachedCastSlot *other)
{
    T *cast = dynamic_cast<T *>(object);
    const std::ptrdiff_t targetOffset =
        cast ? reinterpret_cast<const char *>(cast) - top : CachedCastSlot::NoSuchBase;
    // Offsets that do not fit a slot are not kept (no object is that
    // large). A source offset that does not fit is kept cut short and so
    // never matches: such a cast always comes here.
    if (cast && (targetOffset < 0 || targetOffset > std::numeric_limits<std::int32_t>::max()))
        return cast;
    if (slot->type)
        *other = *slot; // kept as the second way
    slot->type = &typeid(*object);
    slot->sourceOffset = std::int32_t(sourceOffset);
    slot->targetOffset = std::int32_t(targetOffset);
    return cast;
}

// The cast through a table of Count slots.
template <typename T, std::size_t Count, typename U>
T *castThroughSlots(U *object, CachedCastSlot *slots)
{
    static_assert(std::is_polymorphic_v<U>, "cachedCast needs a polymorphic source");
    if (!object)
        return nullptr;
    const std::type_info &type = typeid(*object);
    const char *top = static_cast<const char *>(dynamic_cast<const void *>(object));
    const char *source = reinterpret_cast<const char *>(object);
    const std::ptrdiff_t sourceOffset = source - top;
    const auto key = reinterpret_cast<std::uintptr_t>(&type);
    // Two ways per set: two types whose slots collide (a common case with a
    // few dozen classes in play) take turns in a pair of slots instead of
    // pushing each other out, each time at the cost of a dynamic_cast.
    // The type's address mixed so that neighbouring type records (a
    // library's classes lie side by side) spread over the whole table.
    static_assert(Count >= 2 && std::has_single_bit(Count), "slots go in pairs");
    const std::uint64_t mixed =
        (std::uint64_t(key) ^ std::uint64_t(sourceOffset)) * 0x9E3779B97F4A7C15ull;
    const std::size_t index = std::size_t(mixed >> (64 - (std::bit_width(Count) - 1)));
    CachedCastSlot *slot = &slots[index];
    if (slot->type == &type && slot->sourceOffset == sourceOffset) [[likely]]
        return answerOf<T>(*slot, top);
    CachedCastSlot *other = &slots[index ^ 1];
    if (other->type == &type && other->sourceOffset == sourceOffset)
        return answerOf<T>(*other, top);
    return castAndKeep<T>(object, top, sourceOffset, slot, other);
}

} // namespace detail

template <typename T, typename U> T *cachedCast(U *object)
{
    using Source = std::remove_cv_t<U>;
    using Target = std::remove_cv_t<T>;
    using Slots = detail::CachedCastSlots<Target, Source>;
    detail::CachedCastSlot *const slots = Slots::slots();
    if (!slots) [[unlikely]]
        return dynamic_cast<T *>(object); // the thread's tables are gone
    return detail::castThroughSlots<T, Slots::count>(object, slots);
}

// The same answers kept by their owner rather than per thread: for one
// object (an archive reader, a walk) that casts every object it meets to
// one type, where reaching the thread's own table would cost more than
// the look-up. Not for use from several threads at once.
template <typename T, typename U> class CastCache
{
public:
    T *operator()(U *object) { return detail::castThroughSlots<T, Count>(object, m_slots); }

private:
    // Room for every class of a document with few collisions (each costs a
    // full dynamic_cast when its object comes again).
    static constexpr std::size_t Count = 256;
    detail::CachedCastSlot m_slots[Count];
};

template <typename T, typename U>
std::shared_ptr<T> cachedPointerCast(const std::shared_ptr<U> &object)
{
    if (T *cast = cachedCast<T>(object.get()))
        return std::shared_ptr<T>(object, cast);
    return nullptr;
}

} // namespace platform
