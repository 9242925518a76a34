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
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace platform {

namespace detail {

struct CachedCastSlot
{
    const std::type_info *type = nullptr;
    std::ptrdiff_t sourceOffset = 0;
    std::ptrdiff_t targetOffset = 0;
    bool found = false;
};

// Slots of one pair of source and target types.
template <typename T, typename U> struct CachedCastSlots
{
    static constexpr std::size_t count = 32;
    static CachedCastSlot *slots()
    {
        static thread_local CachedCastSlot table[count];
        return table;
    }
};

} // namespace detail

template <typename T, typename U> T *cachedCast(U *object)
{
    static_assert(std::is_polymorphic_v<U>, "cachedCast needs a polymorphic source");
    if (!object)
        return nullptr;
    using Source = std::remove_cv_t<U>;
    using Target = std::remove_cv_t<T>;
    const std::type_info &type = typeid(*object);
    const char *top = static_cast<const char *>(dynamic_cast<const void *>(object));
    const char *source = reinterpret_cast<const char *>(object);
    const std::ptrdiff_t sourceOffset = source - top;
    const auto key = reinterpret_cast<std::uintptr_t>(&type);
    detail::CachedCastSlot &slot = detail::CachedCastSlots<
        Target, Source>::slots()[((key >> 4) ^ (key >> 11) ^ std::uintptr_t(sourceOffset)) %
                                 detail::CachedCastSlots<Target, Source>::count];
    if (slot.type != &type || slot.sourceOffset != sourceOffset) {
        T *cast = dynamic_cast<T *>(object);
        slot.type = &type;
        slot.sourceOffset = sourceOffset;
        slot.found = cast != nullptr;
        slot.targetOffset = cast ? reinterpret_cast<const char *>(cast) - top : 0;
        return cast;
    }
    if (!slot.found)
        return nullptr;
    return reinterpret_cast<T *>(const_cast<char *>(top) + slot.targetOffset);
}

template <typename T, typename U>
std::shared_ptr<T> cachedPointerCast(const std::shared_ptr<U> &object)
{
    if (T *cast = cachedCast<T>(object.get()))
        return std::shared_ptr<T>(object, cast);
    return nullptr;
}

} // namespace platform
