/*
 * Steps a cursor through an object's listed sub-objects and hands back those the filter accepts;
 * collecting them into a list drains the same cursor, so it gives only what earlier calls left
 * over.
 */
#include "KPLObjectEnumerator.h"

KPLObjectEnumerator::KPLObjectEnumerator(KPLObjectPtr object, Filter filter, void *context)
    : m_filterFunction(std::move(filter)), m_context(context), m_anObject(std::move(object))
{
}

KPLObjectPtr KPLObjectEnumerator::nextObject()
{
    if (!m_anObject || !m_filterFunction)
        return nullptr;
    while (m_index < m_anObject->count()) {
        // The index moves on before the filter runs, so a rejected object is not tested again.
        KPLObjectPtr candidate = m_anObject->objectAtIndex(m_index++);
        if (m_filterFunction(candidate.get(), m_context))
            return candidate;
    }
    return nullptr;
}

KPLObjectList KPLObjectEnumerator::allObjects()
{
    KPLObjectList result;
    while (KPLObjectPtr object = nextObject())
        result.append(object);
    return result;
}
