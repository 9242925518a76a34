/*
 * Treats the representations among an object's listed objects as a list of their own, which
 * callers can search, count, index, insert into, remove from and replace. The underlying list can
 * hold other objects too, so two numberings are in play: a relative index counts just the entries
 * of one class, a list index counts each entry. Lookups walk the list and count matches;
 * insertions and replacements turn the relative index into a list index before they touch the
 * list. Searches share one recursive walker that takes the rectangle into each child's own
 * coordinates. Bulk changes check their input first where they can, then run inside a single
 * observer notice.
 */
#include "KPLRepresentation.h"

#include "DocumentModel/KPLObject/KPLObjectReasons.h"
#include "DocumentModel/KPLObjectType/KPLObjectType.h"

#include "Categories/GeometryExtensions.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Range.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// A null class stands for any representation, so the counting and indexing methods can be called
// without naming a kind.
const platform::Class &kindOrRepresentation(const platform::Class *cls)
{
    return cls ? *cls : KPLRepresentation::staticClass();
}

// Infinity and NaN both fail the test, so one such value among the arguments is enough for false.
bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

platform::Rect KPLRepresentation::rectInPlacement(const VRNTransformPrefix &prefix,
                                                  const platform::Rect &rect)
{
    // An item placed by a plain translation (nearly every one) needs no
    // composed transform: its inverse moves each corner by the translation
    // back, and the bounds of the corners are taken as the mapping takes
    // them, to the same numbers.
    const std::optional<platform::Point> t = prefix.plainTranslation();
    // Infinite or NaN values go the general way too: with them the subtraction below can give NaN,
    // for instance infinity minus infinity, and min and max then depend on the order of their
    // arguments.
    if (!t ||
        !allFinite({t->x, t->y, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}))
        return prefix.inverseTransformRect(rect);
    // With a translation of 30, a rectangle at x 100 and 50 wide gets the edges 70 and 120. The
    // far edge is added up first and then moved, because rounding can make that differ from moving
    // the origin and keeping the width.
    const double x0 = rect.origin.x - t->x;
    const double x1 = (rect.origin.x + rect.size.width) - t->x;
    const double y0 = rect.origin.y - t->y;
    const double y1 = (rect.origin.y + rect.size.height) - t->y;
    // Sorting the edges normalises a negative size: origin 10 with width -4 and no translation
    // gives the edges 10 and 6, and so a rectangle from 6 with width 4.
    const double minX = std::min(x0, x1), maxX = std::max(x0, x1);
    const double minY = std::min(y0, y1), maxY = std::max(y0, y1);
    return platform::Rect{{minX, minY}, {maxX - minX, maxY - minY}};
}

// Collects matches depth first: a child that passes comes before whatever its own subtree yields,
// and siblings keep list order. Bit 1 of the flags asks for recursion, and flags of 7 reach the
// next level as 3, since (7 & 2) | 1 is 3. The matches and nested callbacks carry the criterion,
// so both public searches run through the same walk.
void KPLRepresentation::searchSubRepresentationsOf(
    const KPLObject &owner, const platform::Rect &rect, quint64 searchFlags,
    unsigned intersectionMode, const std::function<bool(const KPLRepresentation &)> &matches,
    const NestedSearch &nested, QList<KPLRepresentationPtr> &result)
{
    for (const KPLObjectList listed = owner.objects(); const KPLObjectPtr &object : listed) {
        auto sub = platform::cachedPointerCast<KPLRepresentation>(object);
        if (!sub)
            continue;
        // An empty search rectangle means no restriction. The inner one then stays empty as well,
        // which carries that meaning down to the deeper levels.
        platform::Rect inside;
        bool hit = true;
        if (!rect.isEmpty()) {
            // The rectangle arrives in the owner's coordinates while the child's path bounds are
            // in its own, so it is taken back through the child's placement before the two are
            // compared. The nested search starts from this converted rectangle, so each level
            // undoes just one placement.
            inside = rectInPlacement(*sub->transformPrefix(), rect);
            hit = QORIntersectsRect(int(intersectionMode), sub->pathBounds(), inside);
        }
        if (hit && matches(*sub))
            result.append(sub);
        // Every representation is searched inside, passing or not, with the
        // recursion flag and flag 2 only.
        if (searchFlags & 1)
            result.append(nested(*sub, inside, (searchFlags & 2) | 1));
    }
}

QList<KPLRepresentationPtr>
KPLRepresentation::subRepresentationsOfClass(const platform::Class *cls, const platform::Rect &rect,
                                             quint64 searchFlags, unsigned intersectionMode) const
{
    const platform::Class &kind = kindOrRepresentation(cls);
    // The class is checked before the walk starts, so a wrong one is reported and raised even when
    // there is nothing to search.
    if (!kind.isSubclassOf(KPLRepresentation::staticClass())) {
        const QString reason =
            QStringLiteral("Class to search for must be subclass of KPLRepresentation!");
        VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()),
                         &objectClass(), reason);
        platform::raise(KPLOBJInvalArgException, reason);
    }
    QList<KPLRepresentationPtr> result;
    searchSubRepresentationsOf(
        *this, rect, searchFlags, intersectionMode,
        [&kind](const KPLRepresentation &candidate) { return candidate.isKindOf(kind); },
        [&](const KPLRepresentation &sub, const platform::Rect &inside, quint64 flags) {
            // The resolved class and the unchanged intersection mode go down with each call; only
            // the rectangle and the flags differ from level to level.
            return sub.subRepresentationsOfClass(&kind, inside, flags, intersectionMode);
        },
        result);
    return result;
}

QList<KPLRepresentationPtr> KPLRepresentation::subRepresentationsWithRepresentedDataType(
    const KPLObjectType *type, const platform::Rect &rect, quint64 searchFlags,
    unsigned intersectionMode) const
{
    QList<KPLRepresentationPtr> result;
    searchSubRepresentationsOf(
        *this, rect, searchFlags, intersectionMode,
        [type](const KPLRepresentation &candidate) {
            // Types are compared by identity, and a null type lets each candidate through. A
            // candidate whose data has no type answers null and so fails against a given type.
            return !type || candidate.typeOfRepresentedData().get() == type;
        },
        [&](const KPLRepresentation &sub, const platform::Rect &inside, quint64 flags) {
            return sub.subRepresentationsWithRepresentedDataType(type, inside, flags,
                                                                 intersectionMode);
        },
        result);
    return result;
}

std::shared_ptr<KPLObjectType> KPLRepresentation::typeOfRepresentedData() const
{
    // The cast fails when there is no data or the data is not a KPLObject; the representation then
    // has no type to answer.
    if (auto object = platform::cachedPointerCast<KPLObject>(data()))
        return object->objectType();
    return nullptr;
}

// ---- Counting and reading

qint64 KPLRepresentation::subRepresentationCountWithClass(const platform::Class *cls) const
{
    return countObjectsOfKind(kindOrRepresentation(cls));
}

KPLRepresentationPtr KPLRepresentation::subRepresentationAtIndex(qint64 relativeIndex) const
{
    return subRepresentationAtIndex(relativeIndex, nullptr);
}

KPLRepresentationPtr KPLRepresentation::subRepresentationAtIndex(qint64 relativeIndex,
                                                                 const platform::Class *cls) const
{
    const platform::Class &kind = kindOrRepresentation(cls);
    // Counts just the entries of the wanted kind. In a list of representation A, some other object
    // and representation B, the relative index 1 passes A as number 0, skips the other object and
    // answers B.
    qint64 seen = 0;
    if (relativeIndex >= 0) {
        for (const KPLObjectList listed = objects(); const KPLObjectPtr &object : listed) {
            if (!object->isKindOf(kind))
                continue;
            if (seen++ == relativeIndex)
                return platform::cachedPointerCast<KPLRepresentation>(object);
        }
    }
    // Reached for a negative index as well as for one past the last match. The upper number in the
    // message is the count of matching entries, so it is itself not a valid index.
    platform::raise(KPLOBJRangeException,
                    QStringLiteral("Range exception: Index %1 is out of range (0..%2)")
                        .arg(relativeIndex)
                        .arg(countObjectsOfKind(kind)));
}

qint64 KPLRepresentation::indexOfSubRepresentation(const KPLRepresentation *representation,
                                                   const platform::Class *cls) const
{
    const platform::Class &kind = kindOrRepresentation(cls);
    qint64 seen = 0;
    for (const KPLObjectList listed = objects(); const KPLObjectPtr &object : listed) {
        if (!object->isKindOf(kind))
            continue;
        // The kind is tested before identity: a listed representation that is not of the asked
        // kind answers NotFound, just as an unlisted one does.
        if (object.get() == representation)
            return seen;
        ++seen;
    }
    return platform::Range::NotFound;
}

KPLObjectEnumerator KPLRepresentation::subRepresentationEnumerator() const
{
    return objectEnumeratorWithObjectsKindOfClass(&KPLRepresentation::staticClass());
}

KPLObjectEnumerator KPLRepresentation::subRepresentationEnumeratorWithRepresentationsOfKind(
    const platform::Class &cls) const
{
    // Checked up front, so the caller gets the exception here and not an enumerator that yields
    // something other than representations.
    if (!cls.isSubclassOf(KPLRepresentation::staticClass()))
        platform::raise(KPLOBJInvalArgException,
                        QStringLiteral("%1 is not a kind of KPLRepresentation").arg(cls.name()));
    return objectEnumeratorWithObjectsKindOfClass(&cls);
}

// ---- Observation

qint64 KPLRepresentation::relativeIndexOfListIndex(qint64 listIndex) const
{
    // Tells how many representations stand before a list position. In a list of representation,
    // other object, representation, representation, the list index 3 gives 2. The entry at the
    // position itself is not counted, so an insertion or removal there gets the same answer before
    // and after the change.
    qint64 relative = 0;
    if (const KPLObjectList *listed = downlinks()) {
        // A position beyond the end counts the whole list, which is the relative index of an
        // appended representation.
        const qint64 end = std::min<qint64>(listIndex, listed->size());
        for (qint64 i = 0; i < end; ++i) {
            if (platform::cachedCast<KPLRepresentation>(listed->at(i).get()))
                ++relative;
        }
    }
    return relative;
}

void KPLRepresentation::listWillChange(platform::KeyValueChangeKind kind, KPLObject *object,
                                       qint64 index)
{
    // The base class is told first here and last in listDidChange, so its pair of calls encloses
    // the observer notice.
    Super::listWillChange(kind, object, index);
    if (!hasObservers())
        return;
    // Setting concerns the list as a whole and is announced without indexes. Other changes are
    // announced only when the object is a representation, at its relative index, since observers
    // of this key see no other entries.
    if (kind == platform::KeyValueChangeKind::Setting)
        willChangeValueForKey(KPLSubRepresentationsKey);
    else if (platform::cachedCast<KPLRepresentation>(object))
        willChange(kind, platform::IndexSet(relativeIndexOfListIndex(index)),
                   KPLSubRepresentationsKey);
}

void KPLRepresentation::listDidChange(platform::KeyValueChangeKind kind, KPLObject *object,
                                      qint64 index)
{
    // Has to mirror the choice made in listWillChange, so that each will-change is matched by a
    // did-change of the same kind and index.
    if (hasObservers()) {
        if (kind == platform::KeyValueChangeKind::Setting)
            didChangeValueForKey(KPLSubRepresentationsKey);
        else if (platform::cachedCast<KPLRepresentation>(object))
            didChange(kind, platform::IndexSet(relativeIndexOfListIndex(index)),
                      KPLSubRepresentationsKey);
    }
    Super::listDidChange(kind, object, index);
}

namespace {

// One notice around a change of several sub-representations: the notices of
// the single insertions and removals inside it are part of it. The
// did-change follows also when the change fails.
void announcing(KPLRepresentation &owner, platform::KeyValueChangeKind kind,
                const platform::IndexSet &indexes, const std::function<void()> &change)
{
    // Nothing to announce, yet the change still runs: a removal may have been given
    // representations that are not listed here.
    if (indexes.count() == 0) {
        change();
        return;
    }
    owner.willChange(kind, indexes, KPLSubRepresentationsKey);
    try {
        change();
    } catch (...) {
        owner.didChange(kind, indexes, KPLSubRepresentationsKey);
        throw;
    }
    owner.didChange(kind, indexes, KPLSubRepresentationsKey);
}

// Insertions of several representations refuse a null, an already listed or
// a repeated one before anything changes.
void checkInsertable(const KPLRepresentation &owner,
                     const QList<KPLRepresentationPtr> &representations)
{
    // Catches a representation that occurs twice in the argument, which containsObject cannot see
    // because none of them is listed yet.
    QSet<const KPLRepresentation *> seen;
    for (const KPLRepresentationPtr &representation : representations) {
        if (!representation)
            KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
        if (owner.containsObject(representation.get()) || seen.contains(representation.get()))
            KPLObjectReasons::raise(KPLOBJDuplicateSubObjectException,
                                    KPLOBJDuplicateSubObjectException_F);
        seen.insert(representation.get());
    }
}

} // namespace

// ---- Inserting

void KPLRepresentation::insertSubRepresentation(const KPLRepresentationPtr &representation,
                                                qint64 relativeIndex, const platform::Class *kind)
{
    insertObject(representation,
                 convertRelIndexToAbsIndexWithClass(relativeIndex, kindOrRepresentation(kind)));
}

void KPLRepresentation::insertSubRepresentationsFromArray(
    const QList<KPLRepresentationPtr> &representations, qint64 relativeIndex,
    const platform::Class *kind)
{
    checkInsertable(*this, representations);
    // Without a kind the insertion starts at the front of the list and the relative index is not
    // consulted.
    const qint64 start = kind ? convertRelIndexToAbsIndexWithClass(relativeIndex, *kind) : 0;
    // The start is a list position but observers count representations, so it is converted back.
    // With one other object ahead of it, list position 3 becomes 2, and two new representations
    // are announced at 2 and 3.
    const platform::IndexSet at(
        platform::Range(relativeIndexOfListIndex(start), representations.size()));
    announcing(*this, platform::KeyValueChangeKind::Insertion, at, [&] {
        // Counting up from the start places the new ones side by side in the order of the
        // argument.
        qint64 index = start;
        for (const KPLRepresentationPtr &representation : representations)
            insertObject(representation, index++);
    });
}

void KPLRepresentation::insertObjectsInSubRepresentationsAtIndexes(
    const QList<KPLRepresentationPtr> &representations, const platform::IndexSet &indexes)
{
    const QList<qint64> wanted = indexes.indexes();
    // Pairs each representation with one index; whichever list is longer has its surplus ignored,
    // in the check as well as in the insertion.
    const qsizetype n = std::min(representations.size(), wanted.size());
    checkInsertable(*this, representations.mid(0, n));
    // Where each one ends up: an index beyond the list appends.
    platform::IndexSet at;
    const qint64 before = subRepresentationCount();
    // Before insertion i the owner has before + i representations, and that is the highest place
    // it can take. With 2 present and the wanted indexes 1 and 9, the first lands at 1 and the
    // second at min(9, 3), which is 3.
    for (qsizetype i = 0; i < n; ++i)
        at.add(std::min<qint64>(wanted.at(i), before + i));
    announcing(*this, platform::KeyValueChangeKind::Insertion, at, [&] {
        for (qsizetype i = 0; i < n; ++i)
            insertSubRepresentation(representations.at(i), wanted.at(i));
    });
}

void KPLRepresentation::addSubRepresentationsFromArray(
    const QList<KPLRepresentationPtr> &representations)
{
    checkInsertable(*this, representations);
    // Has to be read before the first one is added: the new ones take the places from the present
    // count onwards.
    const platform::IndexSet at(platform::Range(subRepresentationCount(), representations.size()));
    announcing(*this, platform::KeyValueChangeKind::Insertion, at, [&] {
        for (const KPLRepresentationPtr &representation : representations)
            addSubRepresentation(representation);
    });
}

// ---- Removing and replacing

void KPLRepresentation::removeObjectFromSubRepresentationsAtIndex(qint64 relativeIndex)
{
    // The lookup raises for an index out of range, so nothing is removed in that case.
    removeSubRepresentationIdenticalTo(subRepresentationAtIndex(relativeIndex).get());
}

void KPLRepresentation::removeSubRepresentationIdenticalTo(const KPLRepresentation *representation)
{
    removeObjectIdenticalTo(representation);
}

void KPLRepresentation::removeObjectsFromSubRepresentationsAtIndexes(
    const platform::IndexSet &indexes)
{
    // Every index is checked before anything is removed.
    if (indexes.count() && indexes.lastIndex() >= subRepresentationCount())
        subRepresentationAtIndex(indexes.lastIndex());
    // The indexes describe the list as it was before the first removal, and each removal moves the
    // later representations down by one. Taken from the low end, removing 1 and 3 would go wrong:
    // after the first removal, 3 names the one that used to be 4.
    announcing(*this, platform::KeyValueChangeKind::Removal, indexes, [&] {
        indexes.enumerateIndexes(
            [this](qint64 index, bool &) { removeObjectFromSubRepresentationsAtIndex(index); },
            true);
    });
}

void KPLRepresentation::removeSubRepresentationsOfArray(
    const QList<KPLRepresentationPtr> &representations)
{
    // The indexes are gathered before anything is removed, while they still describe the old list.
    // Representations not listed here are left out of the notice.
    platform::IndexSet at;
    for (const KPLRepresentationPtr &representation : representations) {
        const qint64 index = indexOfSubRepresentation(representation.get());
        if (index != platform::Range::NotFound)
            at.add(index);
    }
    // Equality of tree nodes is identity.
    announcing(*this, platform::KeyValueChangeKind::Removal, at, [&] {
        for (const KPLRepresentationPtr &representation : representations)
            removeObject(representation.get());
    });
}

void KPLRepresentation::replaceSubRepresentationAtIndex(qint64 relativeIndex,
                                                        const KPLRepresentationPtr &representation)
{
    // Raises before any notice is sent when the index is out of range. Holding the old
    // representation here also keeps it alive until the did-change has gone out.
    const KPLRepresentationPtr old = subRepresentationAtIndex(relativeIndex);
    // Observers get the relative index, while the replacement itself needs the list index, which
    // is found again through the old representation's identity.
    announcing(*this, platform::KeyValueChangeKind::Replacement, platform::IndexSet(relativeIndex),
               [&] { replaceObjectAtIndex(indexOfObjectIdenticalTo(old.get()), representation); });
}
