#include "KPLRepresentation.h"

#include "DocumentModel/KPLObjectType/KPLObjectType.h"

#include "Categories/GeometryExtensions.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Runtime/Exception.h"
#include "Runtime/Range.h"

namespace {

const platform::Class &kindOrRepresentation(const platform::Class *cls)
{
    return cls ? *cls : KPLRepresentation::staticClass();
}

// The search shared by the class and data-type searches: each match before
// the matches found inside it.
void searchSubRepresentations(const KPLRepresentation &owner, const platform::Rect &rect,
                              quint64 searchFlags, unsigned intersectionMode,
                              const std::function<bool(const KPLRepresentation &)> &matches,
                              QList<KPLRepresentationPtr> &result)
{
    for (const KPLRepresentationPtr &sub : owner.subRepresentations()) {
        platform::Rect inside;
        bool hit = true;
        if (!rect.isEmpty()) {
            inside = sub->transformPrefix()->inverseTransformRect(rect);
            hit = QORIntersectsRect(int(intersectionMode), sub->pathBounds(), inside);
        }
        if (hit && matches(*sub))
            result.append(sub);
        if (searchFlags & 1)
            searchSubRepresentations(*sub, inside, searchFlags, intersectionMode, matches, result);
    }
}

} // namespace

QList<KPLRepresentationPtr>
KPLRepresentation::subRepresentationsOfClass(const platform::Class *cls, const platform::Rect &rect,
                                             quint64 searchFlags, unsigned intersectionMode) const
{
    const platform::Class &kind = kindOrRepresentation(cls);
    if (!kind.isSubclassOf(KPLRepresentation::staticClass())) {
        const QString reason =
            QStringLiteral("Class to search for must be subclass of KPLRepresentation!");
        VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()),
                         &objectClass(), reason);
        platform::raise(KPLOBJInvalArgException, reason);
    }
    QList<KPLRepresentationPtr> result;
    searchSubRepresentations(
        *this, rect, searchFlags, intersectionMode,
        [&kind](const KPLRepresentation &candidate) { return candidate.isKindOf(kind); }, result);
    return result;
}

QList<KPLRepresentationPtr> KPLRepresentation::subRepresentationsWithRepresentedDataType(
    const KPLObjectType *type, const platform::Rect &rect, quint64 searchFlags,
    unsigned intersectionMode) const
{
    QList<KPLRepresentationPtr> result;
    searchSubRepresentations(
        *this, rect, searchFlags, intersectionMode,
        [type](const KPLRepresentation &candidate) {
            return !type || candidate.typeOfRepresentedData().get() == type;
        },
        result);
    return result;
}

std::shared_ptr<KPLObjectType> KPLRepresentation::typeOfRepresentedData() const
{
    if (auto object = std::dynamic_pointer_cast<KPLObject>(data()))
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
    qint64 seen = 0;
    if (relativeIndex >= 0) {
        for (const KPLObjectPtr &object : objects()) {
            if (!object->isKindOf(kind))
                continue;
            if (seen++ == relativeIndex)
                return std::dynamic_pointer_cast<KPLRepresentation>(object);
        }
    }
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
    for (const KPLObjectPtr &object : objects()) {
        if (!object->isKindOf(kind))
            continue;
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
    if (!cls.isSubclassOf(KPLRepresentation::staticClass()))
        platform::raise(KPLOBJInvalArgException,
                        QStringLiteral("%1 is not a kind of KPLRepresentation").arg(cls.name()));
    return objectEnumeratorWithObjectsKindOfClass(&cls);
}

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
    qint64 index = kind ? convertRelIndexToAbsIndexWithClass(relativeIndex, *kind) : 0;
    for (const KPLRepresentationPtr &representation : representations)
        insertObject(representation, index++);
}

void KPLRepresentation::insertObjectsInSubRepresentationsAtIndexes(
    const QList<KPLRepresentationPtr> &representations, const platform::IndexSet &indexes)
{
    const QList<qint64> at = indexes.indexes();
    for (qsizetype i = 0; i < representations.size() && i < at.size(); ++i)
        insertSubRepresentation(representations.at(i), at.at(i));
}

void KPLRepresentation::addSubRepresentationsFromArray(
    const QList<KPLRepresentationPtr> &representations)
{
    for (const KPLRepresentationPtr &representation : representations)
        addSubRepresentation(representation);
}

// ---- Removing and replacing

void KPLRepresentation::removeObjectFromSubRepresentationsAtIndex(qint64 relativeIndex)
{
    removeSubRepresentationIdenticalTo(subRepresentationAtIndex(relativeIndex).get());
}

void KPLRepresentation::removeSubRepresentationIdenticalTo(const KPLRepresentation *representation)
{
    removeObjectIdenticalTo(representation);
}

void KPLRepresentation::removeObjectsFromSubRepresentationsAtIndexes(
    const platform::IndexSet &indexes)
{
    indexes.enumerateIndexes(
        [this](qint64 index, bool &) { removeObjectFromSubRepresentationsAtIndex(index); }, true);
}

void KPLRepresentation::removeSubRepresentationsOfArray(
    const QList<KPLRepresentationPtr> &representations)
{
    // Equality of tree nodes is identity.
    for (const KPLRepresentationPtr &representation : representations)
        removeObject(representation.get());
}

void KPLRepresentation::replaceSubRepresentationAtIndex(qint64 relativeIndex,
                                                        const KPLRepresentationPtr &representation)
{
    const KPLRepresentationPtr old = subRepresentationAtIndex(relativeIndex);
    replaceObjectAtIndex(indexOfObjectIdenticalTo(old.get()), representation);
}
