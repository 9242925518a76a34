/*
 * Keeps the ordered sub-objects in m_downlinks together with the owner links that mirror them.
 * Every change of membership here ends in insertObject or removeObjectAtIndex, which announce the
 * change, alter the list, update the sub-object's owner link and then inform the index converter
 * and the hooks; if the owner link cannot be changed, the list is put back. Exchanging and sorting
 * only reorder, so they leave the owner links alone. Each change also drops the cache behind
 * objectsOfKind, and the list itself is released when its last entry goes.
 */
#include "KPLObject.h"

#include "DocumentModel/KPLIndexConverter/KPLIndexConverter.h"
#include "DocumentModel/KPLObject/KPLObjectEnumerator.h"
#include "DocumentModel/KPLObject/KPLObjectReasons.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

// ---- Reading

qint64 KPLObject::count() const
{
    return m_downlinks ? m_downlinks->size() : 0;
}

KPLObjectPtr KPLObject::objectAtIndex(qint64 index) const
{
    const qint64 n = count();
    // Also guards the access below: without a list n is 0, every index raises, and the null
    // pointer is not followed.
    if (index < 0 || index >= n)
        KPLObjectReasons::raiseRange(index, n);
    return m_downlinks->at(index);
}

KPLObjectPtr KPLObject::lastObject() const
{
    return count() ? m_downlinks->constLast() : nullptr;
}

// The caller gets a list of its own, which later insertions and removals here do not alter.
KPLObjectList KPLObject::objects() const
{
    return m_downlinks ? *m_downlinks : KPLObjectList();
}

KPLObjectList KPLObject::objectsAtIndexes(const platform::IndexSet &indexes) const
{
    KPLObjectList result;
    const qint64 n = count();
    for (const platform::Range &range : indexes.ranges()) {
        // The index reported is the last one asked for: with three objects, a range at 2 of length
        // 3 ends at 5 and is reported as index 4.
        if (range.max() > n)
            KPLObjectReasons::raiseRange(range.max() - 1, n);
        for (qint64 i = range.location; i < range.max(); ++i)
            result.append(m_downlinks->at(i));
    }
    return result;
}

KPLObjectList KPLObject::getObjects(const platform::Range &range) const
{
    const qint64 n = count();
    if (range.location < 0 || range.length < 0 || range.max() > n)
        KPLObjectReasons::raiseRange(range.max() - 1, n);
    // An empty range is valid even at the end, such as location 3 of three objects. Testing the
    // length first also avoids following a null list, for which only an empty range gets this far.
    return range.length ? m_downlinks->mid(range.location, range.length) : KPLObjectList();
}

bool KPLObject::containsObject(const KPLObject *object) const
{
    // Asking for null is answered with false here, whereas the index searches below raise.
    if (!object || !m_downlinks)
        return false;
    return std::any_of(m_downlinks->cbegin(), m_downlinks->cend(),
                       [object](const KPLObjectPtr &entry) { return entry.get() == object; });
}

qint64 KPLObject::indexOfObject(const KPLObject *object) const
{
    return indexOfObjectIdenticalTo(object);
}

qint64 KPLObject::indexOfObjectIdenticalTo(const KPLObject *object) const
{
    if (!object)
        KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    if (!m_downlinks)
        return platform::Range::NotFound;
    for (qsizetype i = 0; i < m_downlinks->size(); ++i) {
        // Sub-objects are compared by address, so an equal but distinct object is not found.
        if (m_downlinks->at(i).get() == object)
            return i;
    }
    return platform::Range::NotFound;
}

qint64 KPLObject::indexOfObject(const KPLObject *object, const platform::Range &range) const
{
    return indexOfObjectIdenticalTo(object, range);
}

qint64 KPLObject::indexOfObjectIdenticalTo(const KPLObject *object,
                                           const platform::Range &range) const
{
    if (!object)
        KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    // Stricter than getObjects: an empty range raises here too.
    if (range.length <= 0 || range.location < 0 || range.max() > count())
        KPLObjectReasons::raise(KPLOBJInvalRangeException, KPLOBJInvalRangeException_F);
    for (qint64 i = range.location; i < range.max(); ++i) {
        if (m_downlinks->at(i).get() == object)
            return i;
    }
    return platform::Range::NotFound;
}

KPLObjectEnumerator KPLObject::objectEnumerator() const
{
    return objectEnumeratorWithObjectsKindOfClass(nullptr);
}

KPLObjectEnumerator
KPLObject::objectEnumeratorWithFilterFunction(std::function<bool(KPLObject *, void *)> filter,
                                              void *context) const
{
    // In a const method shared_from_this() gives a pointer to const, which the enumerator does not
    // take, hence the cast. The object must already be held by a shared pointer.
    return KPLObjectEnumerator(std::const_pointer_cast<KPLObject>(
                                   std::static_pointer_cast<const KPLObject>(shared_from_this())),
                               std::move(filter), context);
}

KPLObjectEnumerator
KPLObject::objectEnumeratorWithObjectsKindOfClass(const platform::Class *cls) const
{
    // The class pointer is captured by value, and null lets every object through.
    return objectEnumeratorWithFilterFunction(
        [cls](KPLObject *object, void *) { return !cls || object->isKindOf(*cls); }, nullptr);
}

KPLObjectList KPLObject::reverseObjects() const
{
    KPLObjectList result = objects();
    std::reverse(result.begin(), result.end());
    return result;
}

// The cache remembers one class only, so asking for two classes in turn scans the list each time.
// Its result is right only as long as every change to m_downlinks, its order included, goes with
// invalidateListedLinksCaches.
KPLObjectList KPLObject::objectsOfKind(const platform::Class &cls)
{
    if (m_subObjectCache && m_subObjectCache->cls == &cls)
        return m_subObjectCache->objects;
    invalidateListedLinksCaches();
    KPLObjectList found;
    if (m_downlinks) {
        for (const KPLObjectPtr &object : std::as_const(*m_downlinks)) {
            if (object->isKindOf(cls))
                found.append(object);
        }
    }
    m_subObjectCache = std::make_unique<SubObjectCache>(SubObjectCache{&cls, found});
    return found;
}

KPLObjectList KPLObject::objectsWhichAreMemberOfClass(const platform::Class &cls) const
{
    KPLObjectList found;
    if (m_downlinks) {
        for (const KPLObjectPtr &object : std::as_const(*m_downlinks)) {
            if (object->isMemberOf(cls))
                found.append(object);
        }
    }
    return found;
}

qint64 KPLObject::countObjectsOfKind(const platform::Class &cls) const
{
    if (!m_downlinks)
        return 0;
    return std::count_if(m_downlinks->cbegin(), m_downlinks->cend(),
                         [&cls](const KPLObjectPtr &object) { return object->isKindOf(cls); });
}

KPLObjectPtr KPLObject::firstObjectOfKind(const platform::Class &cls) const
{
    if (m_downlinks) {
        for (const KPLObjectPtr &object : std::as_const(*m_downlinks)) {
            if (object->isKindOf(cls))
                return object;
        }
    }
    return nullptr;
}

// Finds the list index of the object that is number relIndex, from 0, among those of the class. In
// a list A B A B, asked for B, 0 gives 1 and 1 gives 3; 2 is past the last B and gives 4, the
// place right after it. Without a B the result is 0.
qint64 KPLObject::convertRelIndexToAbsIndexWithClass(qint64 relIndex,
                                                     const platform::Class &cls) const
{
    qint64 seen = 0;
    qint64 lastIndex = -1;
    for (qint64 i = 0; i < count(); ++i) {
        if (!m_downlinks->at(i)->isKindOf(cls))
            continue;
        if (seen == relIndex)
            return i;
        ++seen;
        lastIndex = i;
    }
    return lastIndex < 0 ? 0 : lastIndex + 1;
}

void KPLObject::makeListedObjectsPerform(const std::function<void(KPLObject &)> &action) const
{
    // Runs over a snapshot, so the action may change the list: objects it adds are not visited,
    // and those it removes still are.
    for (const KPLObjectList listed = objects(); const KPLObjectPtr &object : listed)
        action(*object);
}

// ---- The two primitives

bool KPLObject::isOwnedThrough(const KPLObject *candidate) const
{
    if (!candidate)
        return false;
    // Asked before every insertion: the walk up copies no owner lists and,
    // while the owners form a chain (the common case), allocates nothing.
    // It runs no other code, so an owner that is alive when its link is read
    // stays alive for the walk: owners are followed by their raw pointers,
    // and those on their way out (whose links have expired) are passed over,
    // without taking a reference to each.
    QVarLengthArray<const KPLObject *, 16> pending;
    QVarLengthArray<const KPLObject *, 32> seen; // searched in order while short
    QSet<const KPLObject *> manySeen;
    const auto firstVisit = [&](const KPLObject *object) {
        if (manySeen.isEmpty()) {
            if (std::find(seen.cbegin(), seen.cend(), object) != seen.cend())
                return false;
            seen.append(object);
            // The 33rd distinct owner moves the search to a set of all 33. From then on manySeen
            // is not empty and seen is no longer consulted.
            if (seen.size() > 32)
                manySeen = QSet<const KPLObject *>(seen.cbegin(), seen.cend());
            return true;
        }
        if (manySeen.contains(object))
            return false;
        manySeen.insert(object);
        return true;
    };
    // Starts from the owners of this object, so asking about the object itself gives true only if
    // its owners lead back to it.
    const KPLObject *current = this;
    for (;;) {
        if (current->m_uplinks) {
            for (const OwnerLink &link : *current->m_uplinks) {
                if (link.weak.expired())
                    continue;
                const KPLObject *owner = link.raw;
                if (owner == candidate)
                    return true;
                // An owner reached along two paths is followed once, which saves work and also
                // ends the walk if the owner links should form a ring.
                if (firstVisit(owner))
                    pending.append(owner);
            }
        }
        if (pending.isEmpty())
            return false;
        // Taking the last entry makes the walk go up one branch before the next; the order has no
        // influence on the answer.
        current = pending.last();
        pending.removeLast();
    }
}

void KPLObject::insertObject(const KPLObjectPtr &object, qint64 index)
{
    if (!object)
        KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    // A listed object always holds an owner link back to this list's owner:
    // an object without one (nearly every insertion) is not listed, and its
    // few links are read instead of the whole list.
    if (object->isSubObjectOf(this) && containsObject(object.get()))
        KPLObjectReasons::raise(KPLOBJDuplicateSubObjectException,
                                KPLOBJDuplicateSubObjectException_F);
    const qint64 n = count();
    // Index n is allowed and appends, whereas removal accepts n - 1 at most.
    if (index < 0 || index > n)
        KPLObjectReasons::raiseRange(index, n);
    constexpr auto Insertion = platform::KeyValueChangeKind::Insertion;
    listWillChange(Insertion, object.get(), index);
    try {
        if (!m_downlinks)
            m_downlinks = std::make_unique<KPLObjectList>();
        // Listed before addOwner is called, so that whatever reacts to the new owner already finds
        // the object in its list.
        m_downlinks->insert(index, object);
        invalidateListedLinksCaches();
        try {
            object->addOwner(selfObject());
        } catch (...) {
            // The owner was refused: the list returns to its former state, to null if it was
            // empty. This removes by position, so addOwner must not have shifted the entries
            // before throwing.
            m_downlinks->removeAt(index);
            if (m_downlinks->isEmpty())
                m_downlinks.reset();
            invalidateListedLinksCaches();
            throw;
        }
        // The converter comes before the hook, so that receivers of the hook find the indexes
        // already adjusted.
        if (const auto converter = indexConverter())
            converter->didInsertSubObjectAtIndex(index);
        didInsertSubObject(object.get(), index);
    } catch (...) {
        // Closes the announcement on failure too, since each listWillChange needs its
        // listDidChange. If the converter or the hook threw, the object stays listed and owned.
        listDidChange(Insertion, object.get(), index);
        throw;
    }
    listDidChange(Insertion, object.get(), index);
}

void KPLObject::removeObjectAtIndex(qint64 index)
{
    const qint64 n = count();
    if (index < 0 || index >= n)
        KPLObjectReasons::raiseRange(index, n);
    // Called while the object is still listed and before the change is announced, so receivers can
    // still look it up by its index.
    willRemoveSubObjectAtIndex(index);
    // The hook may have changed the list; remove the object it was told of.
    const qint64 now = count();
    // With three objects and index 2, a hook that removes one leaves two, and the index no longer
    // exists.
    if (index >= now)
        KPLObjectReasons::raiseRange(index, now);
    // This reference keeps the object alive once the list has let go of it; the owner link, the
    // hook and the closing announcement still need it.
    const KPLObjectPtr object = m_downlinks->at(index);
    constexpr auto Removal = platform::KeyValueChangeKind::Removal;
    listWillChange(Removal, object.get(), index);
    try {
        m_downlinks->removeAt(index);
        invalidateListedLinksCaches();
        try {
            object->removeOwner(this);
        } catch (...) {
            // The object could not be let go, so it returns to its old place before the exception
            // goes on.
            m_downlinks->insert(index, object);
            invalidateListedLinksCaches();
            throw;
        }
        // Released only after removeOwner has succeeded, because the restoring step above needs
        // the list to exist.
        if (m_downlinks->isEmpty())
            m_downlinks.reset();
        if (const auto converter = indexConverter())
            converter->didRemoveSubObjectAtIndex(index);
        didRemoveSubObject(object.get());
    } catch (...) {
        listDidChange(Removal, object.get(), index);
        throw;
    }
    listDidChange(Removal, object.get(), index);
}

// ---- Derived writers

void KPLObject::addObject(const KPLObjectPtr &object)
{
    insertObject(object, count());
}

void KPLObject::addObjectsFromArray(const QList<platform::ObjectPtr> &objects)
{
    for (const platform::ObjectPtr &value : objects) {
        // Values that are not tree nodes are skipped without an error.
        if (auto object = platform::cachedPointerCast<KPLObject>(value))
            addObject(object);
    }
}

void KPLObject::addObjectsFromArray(const KPLObjectList &objects)
{
    for (const KPLObjectPtr &object : objects) {
        if (object)
            addObject(object);
    }
}

void KPLObject::insertObjects(const KPLObjectList &objects, qint64 index)
{
    // Keeps the order of the array: X and Y inserted at 1 into A B give A X Y B. If an insertion
    // raises, the ones before it remain.
    for (qsizetype i = 0; i < objects.size(); ++i)
        insertObject(objects.at(i), index + i);
}

void KPLObject::insertObjects(const KPLObjectList &objects, const platform::IndexSet &indexes)
{
    qsizetype next = 0;
    // The indexes are places in the resulting list, filled in ascending order: X and Y at 0 and 2
    // in A B give first X A B, then X A Y B. It ends when either the indexes or the objects run
    // out.
    for (const platform::Range &range : indexes.ranges()) {
        for (qint64 i = range.location; i < range.max() && next < objects.size(); ++i)
            insertObject(objects.at(next++), i);
    }
}

namespace {

// The checks every ranged removal makes before it removes anything.
void checkRemovalRange(const platform::Range &range, qint64 count)
{
    if (range.length <= 0)
        KPLObjectReasons::raise(KPLOBJInvalRangeException, KPLOBJInvalRangeException_F);
    if (range.location < 0 || range.max() > count)
        KPLObjectReasons::raiseRange(range.max() - 1, count);
}

} // namespace

void KPLObject::removeObjectsInRange(const platform::Range &range)
{
    checkRemovalRange(range, count());
    // From back to front, because each removal moves the later entries down and would otherwise
    // shift those still to be removed.
    for (qint64 i = range.max() - 1; i >= range.location; --i)
        removeObjectAtIndex(i);
}

void KPLObject::removeObjectIdenticalTo(const KPLObject *object, const platform::Range &range)
{
    if (!object)
        KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    checkRemovalRange(range, count());
    for (qint64 i = range.max() - 1; i >= range.location; --i) {
        // A hook of an earlier removal may have shortened the list, so the index is checked again;
        // with the list gone, count() is 0 and the pointer is not followed.
        if (i < count() && m_downlinks->at(i).get() == object)
            removeObjectAtIndex(i);
    }
}

void KPLObject::removeObject(const KPLObject *object, const platform::Range &range)
{
    removeObjectIdenticalTo(object, range);
}

void KPLObject::removeObjectIdenticalTo(const KPLObject *object)
{
    // An object that is not listed is passed over, but on an empty list the range has length 0 and
    // raises.
    removeObjectIdenticalTo(object, platform::Range(0, count()));
}

void KPLObject::removeObject(const KPLObject *object)
{
    removeObjectIdenticalTo(object);
}

void KPLObject::removeObjectsIdenticalToOfArray(const KPLObjectList &objects)
{
    for (const KPLObjectPtr &object : objects) {
        // The index is looked up anew for each object, as earlier removals have moved the entries.
        // Null and unlisted objects are skipped.
        const qint64 index =
            object ? indexOfObjectIdenticalTo(object.get()) : platform::Range::NotFound;
        if (index != platform::Range::NotFound)
            removeObjectAtIndex(index);
    }
}

void KPLObject::removeObjectsOfArray(const KPLObjectList &objects)
{
    removeObjectsIdenticalToOfArray(objects);
}

void KPLObject::removeAllObjects()
{
    // An empty range would raise, so an empty list is left alone.
    if (count())
        removeObjectsInRange(platform::Range(0, count()));
}

void KPLObject::removeObjectsAtIndexes(const platform::IndexSet &indexes)
{
    const QList<platform::Range> ranges = indexes.ranges();
    // Taking the ranges from last to first lets all indexes refer to the list before the call: 1
    // and 3 in A B C D remove D, then B, and leave A C.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
        for (qint64 i = range->max() - 1; i >= range->location; --i)
            removeObjectAtIndex(i);
    }
}

void KPLObject::replaceObjectAtIndex(qint64 index, const KPLObjectPtr &object)
{
    // Both arguments are checked before the old object is taken out, so these errors leave the
    // list as it was.
    if (!object)
        KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    const qint64 n = count();
    if (index < 0 || index >= n)
        KPLObjectReasons::raiseRange(index, n);
    const KPLObjectPtr old = m_downlinks->at(index);
    removeObjectAtIndex(index);
    try {
        insertObject(object, index);
    } catch (...) {
        // The new object was not accepted, so the old one, kept alive by the local reference, goes
        // back to its place and the exception is passed on.
        insertObject(old, index);
        throw;
    }
}

void KPLObject::replaceObjectsAtIndexes(const platform::IndexSet &indexes,
                                        const KPLObjectList &objects)
{
    // Pairs objects and indexes from their ends. With indexes 1, 2 and 4 and the objects X Y, Y
    // goes to 4 and X to 2, while 1 keeps its object; surplus objects at the front go unused.
    qsizetype next = objects.size() - 1;
    const QList<platform::Range> ranges = indexes.ranges();
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
        for (qint64 i = range->max() - 1; i >= range->location && next >= 0; --i)
            replaceObjectAtIndex(i, objects.at(next--));
    }
}

void KPLObject::exchangeObjectAtIndex(qint64 index, qint64 otherIndex)
{
    if (index == otherIndex)
        return;
    const qint64 n = count();
    if (index < 0 || index >= n)
        KPLObjectReasons::raiseRange(index, n);
    if (otherIndex < 0 || otherIndex >= n)
        KPLObjectReasons::raiseRange(otherIndex, n);
    constexpr auto Setting = platform::KeyValueChangeKind::Setting;
    // Null and -1 stand for a change that concerns no single object or index.
    listWillChange(Setting, nullptr, -1);
    m_downlinks->swapItemsAt(index, otherIndex);
    invalidateListedLinksCaches();
    listDidChange(Setting, nullptr, -1);
    // The converter and the hook are informed after the announcement is closed here, unlike in
    // insertion and removal.
    if (const auto converter = indexConverter())
        converter->subObjectAtIndexExchangedWithObjectAtIndex(index, otherIndex);
    subObjectAtIndexExchangedWithObjectAtIndex(index, otherIndex);
}

void KPLObject::moveObjectFromIndex(qint64 from, qint64 to)
{
    if (from == to)
        return;
    const KPLObjectPtr object = objectAtIndex(from);
    removeObjectIdenticalTo(object.get());
    // The target index counts in the list without the object: in A B C D, moving from 0 to 2 gives
    // B C A D. A larger one such as 9 is cut to the end. In between, the object has given up this
    // owner; the local reference keeps it alive.
    insertObject(object, std::clamp<qint64>(to, 0, count()));
}

void KPLObject::sortUsingComparator(const std::function<bool(KPLObject *, KPLObject *)> &less)
{
    if (!m_downlinks)
        return;
    constexpr auto Setting = platform::KeyValueChangeKind::Setting;
    // The order before, for an index converter to follow (also when the
    // comparator throws half-way: the list may be in another order then).
    const auto converter = indexConverter();
    // Copied only if a converter will need it; without one the former order is of no use.
    const KPLObjectList before = converter ? *m_downlinks : KPLObjectList();
    const auto followNewOrder = [&] {
        // Dropped even when no converter exists, because objectsOfKind returns its objects in list
        // order.
        invalidateListedLinksCaches();
        if (!converter)
            return;
        QHash<const KPLObject *, qint64> former;
        for (qint64 i = 0; i < before.size(); ++i)
            former.insert(before[i].get(), i);
        // Entry i holds the former index of the object now at i. C A B sorted to A B C gives 1, 2,
        // 0.
        QList<qint64> formerIndexes;
        formerIndexes.reserve(m_downlinks->size());
        for (const KPLObjectPtr &object : std::as_const(*m_downlinks))
            formerIndexes.append(former.value(object.get()));
        converter->subObjectsWereReordered(formerIndexes);
    };
    listWillChange(Setting, nullptr, -1);
    try {
        // Objects that compare equal keep their order. The comparator works on the live list and
        // must not insert or remove entries, which would invalidate the iterators in use.
        std::stable_sort(m_downlinks->begin(), m_downlinks->end(),
                         [&less](const KPLObjectPtr &a, const KPLObjectPtr &b) {
                             return less(a.get(), b.get());
                         });
    } catch (...) {
        followNewOrder();
        listDidChange(Setting, nullptr, -1);
        throw;
    }
    followNewOrder();
    listDidChange(Setting, nullptr, -1);
}

// ---- Hooks

void KPLObject::didInsertSubObject(KPLObject *object, qint64 index)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplObjectDidInsertSubObject(this, object, index);
    });
}

void KPLObject::willRemoveSubObjectAtIndex(qint64 index)
{
    // Read while the object is still listed; the index must be valid, as removeObjectAtIndex has
    // checked before calling.
    KPLObject *object = m_downlinks->at(index).get();
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplObjectWillRemoveSubObject(this, object);
    });
}

// The object has already left the list and given up this owner; the reference held by
// removeObjectAtIndex keeps it alive during the call.
void KPLObject::didRemoveSubObject(KPLObject *object)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplObjectDidRemoveSubObject(this, object);
    });
}

void KPLObject::subObjectAtIndexExchangedWithObjectAtIndex(qint64 index, qint64 otherIndex)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplObjectSubObjectAtIndex(this, index, otherIndex);
    });
}

// Belongs after every change to m_downlinks, a mere reordering included, or objectsOfKind would go
// on returning the former objects or order.
void KPLObject::invalidateListedLinksCaches()
{
    m_subObjectCache.reset();
}
