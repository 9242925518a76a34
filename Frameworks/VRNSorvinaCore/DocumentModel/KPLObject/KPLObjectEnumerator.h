#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

#include <functional>

// Walks the listed sub-objects of an object, giving those that pass a filter.
// The list is read again on every step, so it may change between calls.
// Without a filter no object passes.
class KPLObjectEnumerator
{
public:
    using Filter = std::function<bool(KPLObject *object, void *context)>;

    KPLObjectEnumerator(KPLObjectPtr object, Filter filter, void *context);
    static KPLObjectEnumerator enumeratorWithObject(KPLObjectPtr object, Filter filter,
                                                    void *context)
    {
        return KPLObjectEnumerator(std::move(object), std::move(filter), context);
    }

    // The next sub-object that passes, or null past the end.
    KPLObjectPtr nextObject();
    KPLObjectList allObjects();

private:
    Filter m_filterFunction;
    void *m_context;
    qint64 m_index = 0;
    KPLObjectPtr m_anObject; // kept alive for the walk
};
