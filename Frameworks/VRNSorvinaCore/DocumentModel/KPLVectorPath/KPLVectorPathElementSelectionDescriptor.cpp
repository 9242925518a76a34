/*
 * Collects selected element indexes per vector path, keyed by the path's address, while two
 * parallel lists keep each path and its shape representation in first-seen order.
 */
#include "KPLVectorPathElementSelectionDescriptor.h"

void KPLVectorPathElementSelectionDescriptor::addElementIndex(
    qint64 index, const KPLVectorPathPtr &vectorPath, const KPLObjectPtr &shapeRepresentation)
{
    if (!vectorPath)
        return;
    auto found = m_elementIndexesByVectorPath.find(vectorPath.get());
    // Both lists grow only here and together, so one position in each belongs to the same path.
    if (found == m_elementIndexesByVectorPath.end()) {
        found = m_elementIndexesByVectorPath.insert(vectorPath.get(), platform::IndexSet());
        m_vectorPaths.append(vectorPath);
        m_shapeRepresentations.append(shapeRepresentation);
    }
    found->add(index);
}

platform::IndexSet KPLVectorPathElementSelectionDescriptor::elementIndexesOfVectorPath(
    const KPLVectorPath *vectorPath) const
{
    return m_elementIndexesByVectorPath.value(vectorPath);
}
