#pragma once

// Lists of pointers that do not own what they point to. An entry is not
// cleared when its object goes away: holders remove it before that happens.

#include "Runtime/Object.h"

#include <QList>

namespace QORFoundation {

using WeakObjectPointerArray = QList<platform::Object *>;

inline WeakObjectPointerArray qor_pointerArrayWithWeakObjects()
{
    return {};
}

// The last pointer, or null for an empty list.
template <typename T> T *lastPointer(const QList<T *> &array)
{
    return array.isEmpty() ? nullptr : array.last();
}

// Removes the last occurrence of pointer; true when one was removed.
template <typename T> bool removePointerIdenticalTo(QList<T *> &array, const T *pointer)
{
    for (qsizetype i = array.size() - 1; i >= 0; --i) {
        if (array.at(i) == pointer) {
            array.removeAt(i);
            return true;
        }
    }
    return false;
}

template <typename T> bool containsPointer(const QList<T *> &array, const T *pointer)
{
    return array.contains(pointer);
}

template <typename T> void addPointersFromPointerArray(QList<T *> &array, const QList<T *> &other)
{
    array.append(other);
}

} // namespace QORFoundation
