// Downcasts of runtime objects through the class registry.
//
// objectCast<T>(object) answers the object as a T when its registered class
// is T's or a subclass of it, else null. The test walks the chain of
// registered superclasses (a few pointer comparisons), where a dynamic_cast
// between classes defined in different shared libraries compares type names
// character by character at every step of the C++ hierarchy; tree walks
// that cast every node (hit tests, searches) use this form.
//
// T must declare PLATFORM_OBJECT itself: a class without it answers its
// nearest registered ancestor's class, and the test would then accept that
// ancestor's other subclasses.
#pragma once

#include "Runtime/Class.h"
#include "Runtime/Object.h"

#include <memory>

namespace platform {

template <typename T> T *objectCast(Object *object)
{
    return object && object->isKindOf(T::staticClass()) ? static_cast<T *>(object) : nullptr;
}

template <typename T> const T *objectCast(const Object *object)
{
    return object && object->isKindOf(T::staticClass()) ? static_cast<const T *>(object) : nullptr;
}

template <typename T, typename U> std::shared_ptr<T> objectCast(const std::shared_ptr<U> &object)
{
    Object *base = object.get();
    if (T *cast = objectCast<T>(base))
        return std::shared_ptr<T>(object, cast);
    return nullptr;
}

} // namespace platform
