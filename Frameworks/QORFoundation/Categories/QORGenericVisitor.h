#pragma once

#include "Categories/QORObjectVisitor.h"

#include <mutex>
#include <unordered_set>

// A visitor that records which objects it has seen, so that a walk visits each
// object once. The recorded objects are held strongly. Safe to share between
// threads: every call locks the visitor.
class QORGenericVisitor : public platform::Object, public QORObjectVisitor
{
    PLATFORM_OBJECT(QORGenericVisitor, platform::Object)

    using ObjectSet = std::unordered_set<platform::ObjectPtr>;

    void init() override;

    // True while the object has not been visited yet.
    bool shouldVisitObject(const platform::ObjectPtr &object) override;
    // Records the object; leaves *stop alone.
    void visitObject(const platform::ObjectPtr &object, bool *stop) override;

    // A snapshot: later visits do not change it.
    ObjectSet visitedObjects() const;

private:
    mutable std::mutex m_mutex;
    ObjectSet m_visitedObjects;
};
