#pragma once

// Operations on ordered lists of objects: block application, filtering by class
// or key, identity tests, and binary search and insertion in lists kept sorted
// by a comparison.
//
// A comparison takes the object being placed and an element of the list and
// answers positive when the object belongs after the element, 0 when they are
// equal and negative when it belongs before. Indexes that are not found are
// platform::Range::NotFound.

#include "Categories/CollectionSupport.h"
#include "Runtime/IndexSet.h"
#include "Runtime/Range.h"

#include <QList>
#include <QSet>
#include <QVariantList>

#include <functional>
#include <type_traits>

namespace QORFoundation {

template <typename T>
using Comparison = std::type_identity_t<std::function<qint64(const T &object, const T &element)>>;

// Calls block for each element in order; setting *stop ends the walk. An empty
// block raises InvalidArgumentException "aBlock is nil (in
// 'makeObjectsPerformBlock:')".
template <typename T>
void makeObjectsPerformBlock(
    const QList<T> &array,
    const std::type_identity_t<std::function<void(const T &, qsizetype index, bool *stop)>> &block)
{
    if (!block)
        detail::raiseNilBlock("makeObjectsPerformBlock:");
    bool stop = false;
    for (qsizetype i = 0; i < array.size() && !stop; ++i)
        block(array.at(i), i, &stop);
}

template <typename T>
void makeObjectsPerformBlock(
    const QSet<T> &set,
    const std::type_identity_t<std::function<void(const T &, bool *stop)>> &block)
{
    if (!block)
        detail::raiseNilBlock("makeObjectsPerformBlock:");
    bool stop = false;
    for (auto it = set.cbegin(); it != set.cend() && !stop; ++it)
        block(*it, &stop);
}

// The value standing for "no object" in a transformed list: a QVariant holding
// nullptr (valid, unlike an empty QVariant).
QVariant nullPlaceholder();
bool isNullPlaceholder(const QVariant &value);

// The transformator's results in order, nullPlaceholder() where it gives an
// invalid QVariant. An empty transformator gives an empty list.
QVariantList
transformedArrayUsingTransformator(const QVariantList &array,
                                   const std::function<QVariant(const QVariant &)> &transformator);

// Ordered sets are lists whose elements are unique; their transform keeps the
// first of equal results, so equal results collapse into one entry.
QVariantList transformedOrderedSetUsingTransformator(
    const QVariantList &orderedSet, const std::function<QVariant(const QVariant &)> &transformator);

template <typename T>
QList<std::shared_ptr<T>> arrayWithObjectsKindOfClass(const QList<std::shared_ptr<T>> &array,
                                                      const platform::Class &cls)
{
    QList<std::shared_ptr<T>> result;
    for (const auto &element : array)
        if (element && element->isKindOf(cls))
            result.append(element);
    return result;
}

template <typename T>
QList<std::shared_ptr<T>> arrayWithObjectsMemberOfClass(const QList<std::shared_ptr<T>> &array,
                                                        const platform::Class &cls)
{
    QList<std::shared_ptr<T>> result;
    for (const auto &element : array)
        if (element && element->isMemberOf(cls))
            result.append(element);
    return result;
}

template <typename T>
bool containObjectsKindOfClass(const QList<std::shared_ptr<T>> &array, const platform::Class &cls)
{
    for (const auto &element : array)
        if (element && element->isKindOf(cls))
            return true;
    return false;
}

// Whether this very object is an element (identity, not equality).
template <typename T> bool containsObjectIdenticalTo(const QList<T> &array, const T &object)
{
    for (const T &element : array)
        if (detail::identical(element, object))
            return true;
    return false;
}

// The elements at the set's indexes, in index order; indexes at or beyond the
// end are ignored.
template <typename T>
QList<T> arrayFromIndexes(const QList<T> &array, const platform::IndexSet &indexes)
{
    QList<T> result;
    for (const platform::Range &range : indexes.ranges()) {
        if (range.location >= array.size())
            break;
        const qint64 end = std::min<qint64>(range.max(), array.size());
        for (qint64 i = range.location; i < end; ++i)
            result.append(array.at(i));
    }
    return result;
}

// The elements whose value for the key (or key path) equals value. An invalid
// value matches nothing.
QList<platform::ObjectPtr> arrayFromArrayForKey(const QList<platform::ObjectPtr> &array,
                                                const QString &key, const QVariant &value);
QList<platform::ObjectPtr> arrayFromArrayForKeyPath(const QList<platform::ObjectPtr> &array,
                                                    const QString &keyPath, const QVariant &value);

// Where object belongs in a list sorted by compare: 0..count. An element that
// is the object itself, or compares equal, answers its own index (with equal
// elements, one of them, not necessarily the first).
template <typename T>
qint64 indexWhereObjectWouldBelong(const QList<T> &array, const T &object,
                                   const Comparison<T> &compare)
{
    const qint64 count = array.size();
    qint64 step = 1;
    while (step <= count)
        step <<= 1;
    qint64 position = 0;
    while (step != 0) {
        step >>= 1;
        const qint64 probe = position + step;
        if (probe >= count)
            continue;
        const T &element = array.at(probe);
        if (detail::identical(element, object))
            return probe;
        const qint64 order = compare(object, element);
        if (order > 0)
            position = probe + 1;
        else if (order == 0)
            return probe;
    }
    return position;
}

// The index of an element that compares equal to object in a sorted list; with
// identical set, the index of the object itself among the run of equal
// elements. NotFound when there is none.
template <typename T>
qint64 indexOfObject(const QList<T> &array, const T &object, bool identical,
                     const Comparison<T> &compare)
{
    const qint64 count = array.size();
    const qint64 index = indexWhereObjectWouldBelong(array, object, compare);
    if (index >= count)
        return platform::Range::NotFound;
    if (!identical)
        return compare(object, array.at(index)) == 0 ? index : platform::Range::NotFound;
    for (qint64 i = index; i >= 0 && compare(object, array.at(i)) == 0; --i)
        if (detail::identical(array.at(i), object))
            return i;
    for (qint64 i = index + 1; i < count && compare(object, array.at(i)) == 0; ++i)
        if (detail::identical(array.at(i), object))
            return i;
    return platform::Range::NotFound;
}

template <typename T>
qint64 indexOfObjectIdenticalTo(const QList<T> &array, const T &object,
                                const Comparison<T> &compare)
{
    return indexOfObject(array, object, true, compare);
}

template <typename T>
void insertObjectInArraySorted(QList<T> &array, const T &object, const Comparison<T> &compare)
{
    array.insert(indexWhereObjectWouldBelong(array, object, compare), object);
}

// Removes the object itself from a sorted list; an absent object changes
// nothing.
template <typename T>
void removeObjectIdenticalTo(QList<T> &array, const T &object, const Comparison<T> &compare)
{
    const qint64 index = indexOfObjectIdenticalTo(array, object, compare);
    if (index != platform::Range::NotFound)
        array.removeAt(index);
}

// Removes every element whose class is not exactly cls.
template <typename T>
void removeAllObjectsWhichNotMemberOfClass(QList<std::shared_ptr<T>> &array,
                                           const platform::Class &cls)
{
    array.removeIf([&cls](const std::shared_ptr<T> &element) {
        return !element || !element->isMemberOf(cls);
    });
}

// Inserts the elements of objects in order at index, index + 1, ... An index
// beyond the end raises RangeException.
template <typename T>
void insertObjectsFromArray(QList<T> &array, const QList<T> &objects, qint64 index)
{
    if (index < 0 || index > array.size())
        detail::raiseIndexBeyondBounds(index, array.size());
    for (const T &object : objects)
        array.insert(index++, object);
}

} // namespace QORFoundation
