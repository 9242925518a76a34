/*
 * Climbs from an object through its model-layer owners and returns the ways up as lists, topmost
 * object first and direct owner last. One recursive search does the work: a filter decides which
 * objects enter a path, a stop check ends the climb, and the public queries differ in what they
 * pass for the two and what they pick from the result. The rest keeps a cache, its criteria, a
 * super object and an index converter as named links, so replacing one of them follows the link
 * and owner rules of KPLObject.
 */
#include "KPLObject.h"

#include "DocumentModel/KPLIndexConverter/KPLIndexConverter.h"
#include "DocumentModel/KPLObject/KPLObjectReasons.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// Null entries in the list are skipped. An empty list stops nothing, so the climb then goes on to
// objects without model-layer owners.
bool isStopObject(KPLObject *object, const QList<const platform::Class *> &stopClasses)
{
    for (const platform::Class *cls : stopClasses) {
        if (cls && object->isKindOf(*cls))
            return true;
    }
    return false;
}

bool pathContains(const KPLStructurePath &path, const KPLObject *object)
{
    for (const KPLObjectPtr &entry : path) {
        if (entry.get() == object)
            return true;
    }
    return false;
}

void assertModelClass(const platform::Class &cls)
{
    const platform::ObjectPtr probe = cls.allocInstance();
    auto *object = platform::cachedCast<KPLObject>(probe.get());
    // A class that is not a KPLObject passes: the cast gives null and there is no layer to
    // compare.
    PLATFORM_ASSERT(!object || object->classLayer() == KPLObjectModelClassLayer,
                    QStringLiteral("class has to be of KPLObjectModelClassLayer."));
}

// The check above once per class and thread: it makes an instance of the
// class, which costs more than the walks that ask for it.
void assertModelClassOnce(const platform::Class &cls)
{
    thread_local QSet<const platform::Class *> checked;
    if (checked.contains(&cls))
        return;
    assertModelClass(cls);
    // Recorded only after the check has returned, so a class whose check is left by an exception
    // is examined again next time.
    checked.insert(&cls);
}

} // namespace

QList<KPLStructurePath>
KPLObject::filteredStructurePaths(const StructureFilter &filter, const StopCheck &stopCheck,
                                  const QList<const platform::Class *> &stopClasses) const
{
    // Shared by the whole recursion and holds the objects between the start and the current one,
    // not everything visited so far.
    QSet<const KPLObject *> walking;
    return structurePaths(filter, stopCheck, stopClasses, walking);
}

// Each owner's own paths are asked for first and the owner is appended behind them. For an object
// in A, with A in B, the call on A gives [B] and the call on the object turns that into [B, A]. An
// owner the filter refuses is left out, but the path through it is kept.
QList<KPLStructurePath> KPLObject::structurePaths(const StructureFilter &filter,
                                                  const StopCheck &stopCheck,
                                                  const QList<const platform::Class *> &stopClasses,
                                                  QSet<const KPLObject *> &walking) const
{
    std::lock_guard guard(objectLock());
    QList<KPLStructurePath> result;
    walking.insert(this);
    for (const KPLObjectPtr &owner : owners()) {
        // An owner already on the way up closes a loop: no way up leads
        // through it again.
        if (owner->cachedClassLayer() != KPLObjectModelClassLayer || walking.contains(owner.get()))
            continue;
        const bool stops = stopCheck && stopCheck(owner.get(), stopClasses);
        bool found = false;
        if (!stops) {
            for (KPLStructurePath path :
                 owner->structurePaths(filter, stopCheck, stopClasses, walking)) {
                found = true;
                if (pathContains(path, owner.get()))
                    continue;
                if (!filter || filter(owner.get()))
                    path.append(owner);
                result.append(path);
            }
        }
        // A path starts at this owner only if nothing came from above: it is the top, it is a stop
        // object, or the filter accepted nothing further up. A stop object therefore still appears
        // in the path if the filter accepts it.
        if (found)
            continue;
        if (!filter || filter(owner.get()))
            result.append(KPLStructurePath{owner});
    }
    // Taken out again so that another branch may pass through this object. With two owners A and
    // B, both owned by D, the result is [D, A] and [D, B]; without this line the second would lack
    // D.
    walking.remove(this);
    return result;
}

QList<KPLStructurePath>
KPLObject::structurePathsWithStopAtInstanceOfClass(const platform::Class &stop) const
{
    return structurePathsWithStopAtInstanceOfClasses({&stop});
}

QList<KPLStructurePath> KPLObject::structurePathsWithStopAtInstanceOfClasses(
    const QList<const platform::Class *> &stops) const
{
    return filteredStructurePaths({}, isStopObject, stops);
}

QList<KPLStructurePath>
KPLObject::structurePathsWithObjectsOfKind(const platform::Class &cls,
                                           const platform::Class &stop) const
{
    assertModelClass(stop);
    return structurePathsWithObjectsOfKind(cls, QList<const platform::Class *>{&stop});
}

QList<KPLStructurePath>
KPLObject::structurePathsWithObjectsOfKind(const platform::Class &cls,
                                           const QList<const platform::Class *> &stops) const
{
    assertModelClass(cls);
    // The stop check sees owners the filter refuses too, so a stop object of another class ends
    // the climb without entering the path. The lambda's reference to cls is good because the
    // search finishes before this call returns.
    return filteredStructurePaths([&cls](KPLObject *object) { return object->isKindOf(cls); },
                                  isStopObject, stops);
}

KPLObjectPtr KPLObject::singleSuperObjectOfClass(const platform::Class &cls,
                                                 const platform::Class &stop) const
{
    // The class sought is a stop class as well, so the nearest object of that class ends each way
    // up.
    const QList<const platform::Class *> stops{&cls, &stop};
    // Most objects have one owner on every level up to the one sought (a
    // text container below its frame, asked for by each of its views as it
    // is made): that chain is followed without building the paths. The
    // first object of the class or the stop class on it ends the way up.
    // Where an object has several owners, the full search answers with its
    // last way up.
    assertModelClassOnce(cls);
    QVarLengthArray<const KPLObject *, 16> walked{this};
    KPLObjectPtr held;
    const KPLObject *object = this;
    for (;;) {
        KPLObjectPtr up;
        bool several = false;
        {
            std::lock_guard guard(object->objectLock());
            const OwnerList *list = object->m_uplinks.get();
            for (qsizetype i = 0; list && i < list->size() && !several; ++i) {
                auto owner = std::static_pointer_cast<KPLObject>((*list)[i].weak.lock());
                if (!owner || owner->cachedClassLayer() != KPLObjectModelClassLayer)
                    continue;
                // A second link counts as several even if it names the same owner again.
                several = up != nullptr;
                up = std::move(owner);
            }
        }
        if (several)
            break;
        // A loop of owners leads nowhere, as in the full search.
        if (!up || std::find(walked.cbegin(), walked.cend(), up.get()) != walked.cend())
            return nullptr;
        // Both classes end the climb, but only the one sought is an answer; meeting the stop class
        // first gives null.
        if (isStopObject(up.get(), stops))
            return up->isKindOf(cls) ? up : nullptr;
        walked.append(up.get());
        // Keeps the object alive while its owners are read in the next round, since object is a
        // plain pointer.
        held = std::move(up);
        object = held.get();
    }
    // Starts again from this object, not from the fork. As the climb stops at cls and the filter
    // keeps only cls, each path here holds exactly one object.
    const QList<KPLStructurePath> paths = structurePathsWithObjectsOfKind(cls, stops);
    if (paths.isEmpty() || paths.last().isEmpty())
        return nullptr;
    return paths.last().last();
}

// Gives the nearest object of the class for each path, as that one stands last. Objects are not
// made unique: two owners that both lie in the same C yield C twice.
KPLObjectList KPLObject::firstSuperObjectsOfClass(const platform::Class &cls,
                                                  const platform::Class &stop) const
{
    KPLObjectList result;
    for (const KPLStructurePath &path : structurePathsWithObjectsOfKind(cls, stop)) {
        if (!path.isEmpty())
            result.append(path.last());
    }
    return result;
}

QList<KPLStructurePath> KPLObject::structurePathsContainingObjectIdenticalTo(
    const KPLObject *object, const QList<const platform::Class *> &stops) const
{
    PLATFORM_ASSERT(object && object->classLayer() == KPLObjectModelClassLayer,
                    QStringLiteral("object has to be of KPLObjectModelClassLayer."));
    QList<KPLStructurePath> result;
    for (const KPLStructurePath &path : structurePathsWithStopAtInstanceOfClasses(stops)) {
        if (pathContains(path, object))
            result.append(path);
    }
    return result;
}

// An empty path stands for both no match and several matches.
KPLStructurePath KPLObject::singleStructurePathContainingObjectIdenticalTo(
    const KPLObject *object, const QList<const platform::Class *> &stops) const
{
    const QList<KPLStructurePath> paths = structurePathsContainingObjectIdenticalTo(object, stops);
    return paths.size() == 1 ? paths.first() : KPLStructurePath();
}

// The search begins next to startIndex, never at it, so a found index can be passed back in to get
// the next hit. In a path of 5 with startIndex 2, upward looks at 3 and 4, otherwise at 1 and 0.
// NotFound begins at the first or the last entry. An empty path returns before foundIndex is
// written.
KPLObjectPtr KPLObject::nextSuperObjectInPath(const KPLStructurePath &path,
                                              const platform::Class &cls, qint64 startIndex,
                                              bool upward, qint64 *foundIndex)
{
    if (path.isEmpty())
        return nullptr;
    const qint64 n = path.size();
    qint64 i;
    if (startIndex == platform::Range::NotFound)
        i = upward ? 0 : n - 1;
    else
        i = upward ? startIndex + 1 : startIndex - 1;
    for (; i >= 0 && i < n; i += upward ? 1 : -1) {
        if (path.at(i)->isKindOf(cls)) {
            if (foundIndex)
                *foundIndex = i;
            return path.at(i);
        }
    }
    if (foundIndex)
        *foundIndex = platform::Range::NotFound;
    return nullptr;
}

// ---- Caching

platform::ObjectPtr KPLObject::cacheRepository() const
{
    return linkedObjectForKey(KPLObjectCacheRepository);
}

void KPLObject::setCacheRepository(const platform::ObjectPtr &repository)
{
    overlinkObjectForKey(KPLObjectCacheRepository, repository);
}

void KPLObject::addCache(const QVariant &cache, const QString &key)
{
    auto repository = platform::cachedPointerCast<KPLCacheRepository>(cacheRepository());
    if (!repository) {
        repository = platform::create<KPLCacheRepository>();
        // The first entry goes in before the repository is linked, so code told of the new link
        // already finds it filled.
        repository->entries.insert(key, cache);
        setCacheRepository(repository);
        return;
    }
    repository->entries.insert(key, cache);
}

QVariant KPLObject::cacheForKey(const QString &key) const
{
    const auto repository = platform::cachedPointerCast<KPLCacheRepository>(cacheRepository());
    return repository ? repository->entries.value(key) : QVariant();
}

void KPLObject::clearCache()
{
    unlinkObjectForKey(KPLObjectCacheRepository);
}

platform::ObjectPtr KPLObject::cacheCriteriaDescriptor() const
{
    return linkedObjectForKey(KPLObjectCacheCriteria);
}

void KPLObject::setCacheCriteriaDescriptor(const platform::ObjectPtr &descriptor)
{
    // What was cached under the old criteria goes first, even when the same descriptor is set
    // again.
    clearCache();
    overlinkObjectForKey(KPLObjectCacheCriteria, descriptor);
}

// ---- Inheritance

KPLObjectPtr KPLObject::superObject() const
{
    return platform::cachedPointerCast<KPLObject>(linkedObjectForKey(KPLObjectLinkInheritsFrom));
}

void KPLObject::setSuperObject(const KPLObjectPtr &superObject)
{
    if (!superObject) {
        unlinkObjectForKey(KPLObjectLinkInheritsFrom);
        unlinkObjectForKey(KPLObjectLinkIndexConverter);
        return;
    }
    // A super object must have exactly this class, not a subclass, and may be neither this object
    // nor one it contains.
    if (&superObject->objectClass() != &objectClass() || containsObject(superObject.get()) ||
        superObject.get() == this)
        KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    // The converter starts out covering the present sub-objects, so with 3 of them the range has
    // location 0 and length 3.
    setIndexConverter(KPLIndexConverter::createWithRange(platform::Range(0, count())));
    overlinkObjectForKey(KPLObjectLinkInheritsFrom, superObject);
}

std::shared_ptr<KPLIndexConverter> KPLObject::indexConverter() const
{
    // Most objects have none: they are told so without the lock and the
    // keyed look-up.
    if (!m_hasIndexConverter.load(std::memory_order_relaxed))
        return nullptr;
    return platform::cachedPointerCast<KPLIndexConverter>(
        linkedObjectForKey(KPLObjectLinkIndexConverter));
}

void KPLObject::setIndexConverter(const std::shared_ptr<KPLIndexConverter> &converter)
{
    overlinkObjectForKey(KPLObjectLinkIndexConverter, converter);
}
