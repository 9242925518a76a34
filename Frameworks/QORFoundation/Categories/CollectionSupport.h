#pragma once

// Small helpers shared by the collection extensions.

#include "Runtime/Object.h"

#include <QVariant>

#include <memory>
#include <type_traits>

namespace QORFoundation::detail {

// Raises InvalidArgumentException "aBlock is nil (in '<method>')".
[[noreturn]] void raiseNilBlock(const char *method);
// Raises RangeException for an index beyond the end of a list.
[[noreturn]] void raiseIndexBeyondBounds(qint64 index, qint64 count);

template <typename T> struct IsSharedPointer : std::false_type
{
};
template <typename T> struct IsSharedPointer<std::shared_ptr<T>> : std::true_type
{
};

// Identity of two elements: the same object for pointers and for objects
// inside QVariants, plain equality for values (which have no identity).
template <typename T> bool identical(const T &a, const T &b)
{
    if constexpr (std::is_pointer_v<T>)
        return a == b;
    else if constexpr (IsSharedPointer<T>::value)
        return a.get() == b.get();
    else if constexpr (std::is_same_v<T, QVariant>) {
        const platform::ObjectPtr objectA = platform::objectFromVariant(a);
        const platform::ObjectPtr objectB = platform::objectFromVariant(b);
        if (objectA || objectB)
            return objectA.get() == objectB.get();
        return a == b;
    } else
        return a == b;
}

} // namespace QORFoundation::detail
