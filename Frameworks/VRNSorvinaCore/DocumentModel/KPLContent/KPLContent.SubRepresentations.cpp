/*
 * Treats a content's object list as an ordered stack of representations, skipping objects of other
 * classes. Callers use relative indexes, counted among objects of one class, and the editing
 * methods turn these into absolute positions or object identities before they change the list.
 * Methods that put a representation in first call refuseCycle, so that the tree stays free of
 * loops. Searches hand the traversal to KPLRepresentation and supply only the matching test and
 * the step into nested representations. The unions gather extents, and the oversize one goes
 * through a per-thread cache that is filled only while a KPLSteadyModelScope is alive.
 */
#include "KPLContent.h"
#include "KPLSteadyModelScope.h"

#include "DocumentModel/KPLObject/KPLObjectReasons.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "Categories/GeometryExtensions.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Range.h"

#include <QHash>

namespace {

// A null class stands for every representation, so callers can leave the filter out.
const platform::Class &kindOrAnyRepresentation(const platform::Class *cls)
{
    return cls ? *cls : KPLRepresentation::staticClass();
}

using RepresentationList = QList<std::shared_ptr<KPLRepresentation>>;

} // namespace

RepresentationList KPLContent::subRepresentations() const
{
    RepresentationList result;
    for (const KPLObjectList listed = objects(); const KPLObjectPtr &object : listed) {
        if (auto representation = platform::cachedPointerCast<KPLRepresentation>(object))
            result.append(representation);
    }
    return result;
}

// Counts by the object's class in the whole list, without building a list of representations
// first.
qint64 KPLContent::subRepresentationCountWithClass(const platform::Class *cls) const
{
    return countObjectsOfKind(kindOrAnyRepresentation(cls));
}

// The index counts only objects of the class asked for: with a representation A, some other object
// and a representation B in the list, index 1 gives B, though B is third among all objects.
// Negative indexes and those at or past the size raise a range error before the list is read.
std::shared_ptr<KPLRepresentation>
KPLContent::subRepresentationAtIndex(qint64 relativeIndex, const platform::Class *cls) const
{
    const RepresentationList list = subRepresentationsOfClass(cls);
    if (relativeIndex < 0 || relativeIndex >= list.size())
        KPLObjectReasons::raiseRange(relativeIndex, list.size());
    return list.at(relativeIndex);
}

// With no class given, the position is counted among objects of the representation's own class,
// whereas subRepresentationAtIndex then counts all kinds. Pass the same class to both when an
// index found here is used there. A null or unlisted representation gives NotFound.
qint64 KPLContent::indexOfSubRepresentation(const KPLRepresentation *representation,
                                            const platform::Class *cls) const
{
    if (!representation)
        return platform::Range::NotFound;
    const RepresentationList list =
        subRepresentationsOfClass(cls ? cls : &representation->objectClass());
    for (qint64 i = 0; i < list.size(); ++i) {
        // Compared by address: an equal copy is not a match.
        if (list.at(i).get() == representation)
            return i;
    }
    return platform::Range::NotFound;
}

void KPLContent::refuseCycle(const KPLRepresentation *representation) const
{
    // A representation that holds this content, directly or further up (a
    // group put into its own content), would hold itself.
    if (representation && isOwnedThrough(representation))
        KPLObjectReasons::raise(KPLOBJInvalArgException,
                                QStringLiteral("Cannot insert %1 into %2: it holds that content.")
                                    .arg(representation->className(), className()));
}

void KPLContent::insertSubRepresentation(const std::shared_ptr<KPLRepresentation> &representation,
                                         qint64 relativeIndex, const platform::Class *kind)
{
    // The cycle is refused before the index is converted or the list touched, so a refusal leaves
    // the content as it was.
    refuseCycle(representation.get());
    insertObject(representation,
                 convertRelIndexToAbsIndexWithClass(relativeIndex, kindOrAnyRepresentation(kind)));
}

void KPLContent::insertSubRepresentationsFromArray(const RepresentationList &array,
                                                   qint64 relativeIndex,
                                                   const platform::Class *kind)
{
    // Unlike the single insertion, this one needs a class, because it is dereferenced below
    // without a fallback.
    PLATFORM_ASSERT(kind != nullptr, QStringLiteral("aClass != nil"));
    // All are checked before the first goes in; checking inside the insertion loop could leave
    // half the array inserted when a later one is refused.
    for (const auto &representation : array)
        refuseCycle(representation.get());
    // Converted once, then counted up in absolute positions, so the array stays together and in
    // order: from absolute index 4, three representations land at 4, 5 and 6.
    qint64 index = convertRelIndexToAbsIndexWithClass(relativeIndex, *kind);
    for (const auto &representation : array)
        insertObject(representation, index++);
}

void KPLContent::addSubRepresentation(const std::shared_ptr<KPLRepresentation> &representation)
{
    // Right after the last sub-representation (at the start when there is
    // none), as inserting at the count of them places it: looked for from
    // the end, where it nearly always is, rather than by counting the list
    // twice from the start at every shape added.
    refuseCycle(representation.get());
    const KPLObjectList *listed = downlinks();
    qint64 index = listed ? listed->size() : 0;
    const platform::Class &kind = KPLRepresentation::staticClass();
    // Steps back over trailing objects of other classes. With two representations followed by one
    // other object, index goes from 3 to 2 and the new one lands between them. Without a list
    // index is 0, so the null pointer is not followed.
    while (index > 0 && !listed->at(index - 1)->isKindOf(kind))
        --index;
    insertObject(representation, index);
}

void KPLContent::addSubRepresentationsFromArray(const RepresentationList &array,
                                                const platform::Point &offset)
{
    // The shift comes before the insertion, so whoever is told of the insertion finds the
    // representations already at their new place.
    if (offset.x != 0 || offset.y != 0) {
        for (const auto &representation : array)
            representation->translateRelativeBy(offset, KPLTransformMode::Carry);
    }
    insertSubRepresentationsFromArray(array, subRepresentationCount(),
                                      &KPLRepresentation::staticClass());
}

void KPLContent::removeSubRepresentationIdenticalTo(const KPLRepresentation *representation)
{
    removeObjectIdenticalTo(representation);
}

void KPLContent::removeSubRepresentationAtIndex(qint64 relativeIndex)
{
    // The shared pointer returned by the lookup lives until the end of this statement and so keeps
    // the object alive while it is being removed.
    removeObjectIdenticalTo(subRepresentationAtIndex(relativeIndex).get());
}

void KPLContent::removeSubRepresentationsOfArray(const RepresentationList &array)
{
    // Removing by identity needs no index correction as the list gets shorter.
    for (const auto &representation : array)
        removeObjectIdenticalTo(representation.get());
}

void KPLContent::removeSubRepresentationsOfKind(const platform::Class *cls)
{
    // The matches are collected into a list of their own first, so the removals do not disturb the
    // list being walked.
    removeSubRepresentationsOfArray(subRepresentationsOfClass(cls));
}

void KPLContent::replaceSubRepresentationAtIndex(
    qint64 relativeIndex, const std::shared_ptr<KPLRepresentation> &representation)
{
    refuseCycle(representation.get());
    // The relative index is turned into the object and that into its absolute position, since
    // replaceObjectAtIndex counts all objects. Holding old also keeps the replaced object alive
    // until the method returns.
    const auto old = subRepresentationAtIndex(relativeIndex);
    replaceObjectAtIndex(indexOfObjectIdenticalTo(old.get()), representation);
}

// ---- Searches

RepresentationList KPLContent::subRepresentationsOfClass(const platform::Class *cls,
                                                         const platform::Rect &rect,
                                                         quint64 searchFlags,
                                                         unsigned intersectionMode) const
{
    const platform::Class &kind = kindOrAnyRepresentation(cls);
    // A class outside the representation family could match nothing here, so it is treated as a
    // caller's mistake: reported with this content as the source, then raised.
    if (!kind.isSubclassOf(KPLRepresentation::staticClass())) {
        const QString reason =
            QStringLiteral("Class to search for must be subclass of KPLRepresentation!");
        VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()),
                         &objectClass(), reason);
        platform::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    }
    RepresentationList result;
    // The first function decides whether a candidate goes into the result; the second continues
    // the same search inside a nested representation, with the rectangle and flags the traversal
    // hands it.
    KPLRepresentation::searchSubRepresentationsOf(
        *this, rect, searchFlags, intersectionMode,
        [&kind](const KPLRepresentation &candidate) { return candidate.isKindOf(kind); },
        [&](const KPLRepresentation &sub, const platform::Rect &inside, quint64 flags) {
            return sub.subRepresentationsOfClass(&kind, inside, flags, intersectionMode);
        },
        result);
    return result;
}

RepresentationList KPLContent::subRepresentationsOfClass(const platform::Class *cls,
                                                         const QList<platform::Rect> &rects,
                                                         quint64 searchFlags) const
{
    RepresentationList result;
    // The search runs with an empty rectangle and with the lowest flag bit cleared (flags 5 become
    // 4), because the test against the rectangles is made here. Only the centre of the transformed
    // bounds counts: a representation that overlaps a rectangle but has its centre outside is left
    // out.
    for (const auto &representation :
         subRepresentationsOfClass(cls, platform::Rect(), searchFlags & ~quint64(1))) {
        const platform::Rect bounds = representation->transformedBounds();
        if (QORPointInRects(bounds.center(), std::span<const platform::Rect>(rects)))
            result.append(representation);
    }
    return result;
}

RepresentationList KPLContent::subRepresentationsWithRepresentedDataType(
    const KPLObjectType *type, const platform::Rect &rect, quint64 searchFlags,
    unsigned intersectionMode) const
{
    RepresentationList result;
    KPLRepresentation::searchSubRepresentationsOf(
        *this, rect, searchFlags, intersectionMode,
        [type](const KPLRepresentation &candidate) {
            // Types are compared by address, and a null type accepts every candidate.
            return !type || candidate.typeOfRepresentedData().get() == type;
        },
        [&](const KPLRepresentation &sub, const platform::Rect &inside, quint64 flags) {
            return sub.subRepresentationsWithRepresentedDataType(type, inside, flags,
                                                                 intersectionMode);
        },
        result);
    return result;
}

// ---- Stacking order

void KPLContent::moveSubRepresentationFromIndex(qint64 from, qint64 to)
{
    moveObjectFromIndex(from, to);
}

void KPLContent::orderSubRepresentationToFront(const KPLRepresentation *representation)
{
    const qint64 index = indexOfSubRepresentation(representation);
    if (index != platform::Range::NotFound)
        moveSubRepresentationFromIndex(index, subRepresentationCount());
}

void KPLContent::orderSubRepresentationToBack(const KPLRepresentation *representation)
{
    const qint64 index = indexOfSubRepresentation(representation);
    if (index != platform::Range::NotFound)
        moveSubRepresentationFromIndex(index, 0);
}

void KPLContent::orderSubRepresentationOneStepToFront(const KPLRepresentation *representation)
{
    const qint64 index = indexOfSubRepresentation(representation);
    if (index != platform::Range::NotFound)
        moveSubRepresentationFromIndex(index, index + 1);
}

void KPLContent::orderSubRepresentationOneStepToBack(const KPLRepresentation *representation)
{
    const qint64 index = indexOfSubRepresentation(representation);
    // The backmost one stays where it is; otherwise the target index would be -1.
    if (index != platform::Range::NotFound && index != 0)
        moveSubRepresentationFromIndex(index, index - 1);
}

// ---- Unions

platform::Rect KPLContent::unionOfBoundsOf(const RepresentationList &representations)
{
    platform::Rect result;
    // A flag marks the start, not an empty result, so an empty first rectangle still takes part in
    // the union; unionOf below replaces it instead.
    bool first = true;
    for (const auto &representation : representations) {
        const platform::Rect bounds = representation->transformedBounds();
        result = first ? bounds : QORUnionRect(result, bounds);
        first = false;
    }
    return result;
}

namespace {
// The member pointer chooses which extent is joined. While the result is empty the next rectangle
// replaces it, so the starting value does not pull the union to the origin: spans 10 to 20 and 30
// to 40 give 10 to 40, not 0 to 40.
platform::Rect unionOf(const RepresentationList &representations,
                       platform::Rect (KPLRepresentation::*extent)() const)
{
    platform::Rect result;
    for (const auto &representation : representations) {
        const platform::Rect rect = (representation.get()->*extent)();
        result = result.isEmpty() ? rect : result.united(rect);
    }
    return result;
}
} // namespace

platform::Rect KPLContent::unionOfSubRepresentationsBounds() const
{
    // Read where they are listed, as unionOf takes them: asked for the page
    // layer of every spread that is re-paired, where a list of the pages
    // cost about as much as their bounds.
    platform::Rect result;
    const KPLObjectList *listed = downlinks();
    if (!listed)
        return result;
    for (const KPLObjectPtr &object : *listed) {
        const auto *representation =
            object ? platform::cachedCast<KPLRepresentation>(object.get()) : nullptr;
        if (!representation)
            continue;
        const platform::Rect rect = representation->transformedBounds();
        result = result.isEmpty() ? rect : result.united(rect);
    }
    return result;
}

platform::Rect KPLContent::unionOfSubRepresentationsBoundsOversize() const
{
    // The function runs only when no union is kept for this content; outside a scope that is at
    // each call.
    return KPLSteadyModelScope::unionOfExtents(this, [this] {
        return unionOf(subRepresentations(), &KPLRepresentation::transformedBoundsOversize);
    });
}

// ---- Steady model scopes

namespace {
// The state of one thread's scopes. The keys are plain addresses that hold nothing, so a kept
// union is good only while its content stays alive and its extents unchanged.
struct SteadyModel
{
    int depth = 0;
    QHash<const KPLContent *, platform::Rect> unionsOfExtents;
};

SteadyModel &steadyModel()
{
    // One instance per thread: no lock is needed, and a scope has no effect on other threads.
    thread_local SteadyModel model;
    return model;
}
} // namespace

KPLSteadyModelScope::KPLSteadyModelScope()
{
    ++steadyModel().depth;
}

KPLSteadyModelScope::~KPLSteadyModelScope()
{
    SteadyModel &model = steadyModel();
    // Only the outermost scope clears the unions: leaving an inner one takes depth from 2 to 1 and
    // keeps them, and the last step to 0 drops them.
    if (--model.depth == 0)
        model.unionsOfExtents.clear();
}

bool KPLSteadyModelScope::isActive()
{
    return steadyModel().depth > 0;
}

platform::Rect KPLSteadyModelScope::unionOfExtents(const KPLContent *content,
                                                   const std::function<platform::Rect()> &compute)
{
    SteadyModel &model = steadyModel();
    if (model.depth == 0)
        return compute();
    if (const auto found = model.unionsOfExtents.constFind(content);
        found != model.unionsOfExtents.cend())
        return *found;
    // No iterator into the hash is held across this call, so compute may add unions of other
    // contents on its way. If it throws, nothing is stored and the next call tries again.
    const platform::Rect result = compute();
    model.unionsOfExtents.insert(content, result);
    return result;
}
