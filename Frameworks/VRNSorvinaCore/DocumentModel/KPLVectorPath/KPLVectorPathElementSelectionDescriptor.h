#pragma once

#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"

#include "Runtime/IndexSet.h"

#include <QHash>
#include <QList>

// The selected elements of several vector paths, the input of the commands
// that edit paths across shapes (joining end points). Filled from the
// selected point handles of a document view; lives for one command. Holds
// the paths and their shape representations strongly for that time.
class KPLVectorPathElementSelectionDescriptor
{
public:
    // Adds the index to the path's set. A path met for the first time is
    // appended with its shape representation; a later call for the same path
    // with another representation keeps the first.
    void addElementIndex(qint64 index, const KPLVectorPathPtr &vectorPath,
                         const KPLObjectPtr &shapeRepresentation);
    // A copy of the path's indexes; empty for a path without any.
    platform::IndexSet elementIndexesOfVectorPath(const KPLVectorPath *vectorPath) const;
    // In the order in which each path got its first index.
    const QList<KPLVectorPathPtr> &vectorPaths() const { return m_vectorPaths; }
    // The representation of each path, at the same position.
    const KPLObjectList &shapeRepresentations() const { return m_shapeRepresentations; }

private:
    QHash<const KPLVectorPath *, platform::IndexSet> m_elementIndexesByVectorPath;
    QList<KPLVectorPathPtr> m_vectorPaths;
    KPLObjectList m_shapeRepresentations;
};
