/*
 * Backs a graph walk with one set of object pointers: the walk asks shouldVisitObject, and only a
 * following visitObject call puts the object in the set, so asking alone changes nothing.
 */
#include "Categories/QORGenericVisitor.h"

QORObjectVisitor::~QORObjectVisitor() = default;

PLATFORM_DEFINE_CLASS(QORGenericVisitor, [](platform::Class &) {})

void QORGenericVisitor::init()
{
    Object::init();
    m_visitedObjects.reserve(20);
}

bool QORGenericVisitor::shouldVisitObject(const platform::ObjectPtr &object)
{
    std::lock_guard lock(m_mutex);
    return !m_visitedObjects.contains(object);
}

void QORGenericVisitor::visitObject(const platform::ObjectPtr &object, bool *)
{
    std::lock_guard lock(m_mutex);
    m_visitedObjects.insert(object);
}

QORGenericVisitor::ObjectSet QORGenericVisitor::visitedObjects() const
{
    std::lock_guard lock(m_mutex);
    return m_visitedObjects;
}
