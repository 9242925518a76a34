#pragma once

#include "Runtime/Object.h"

#include <QList>

// The ordered objects the inspectors show. Adding keeps duplicates; removal
// goes by identity.
class VRNInspectionSet : public platform::Object
{
    PLATFORM_OBJECT(VRNInspectionSet, platform::Object)

    void addObject(const platform::ObjectPtr &object) { m_objects.append(object); }
    void addObjectsFromArray(const QList<platform::ObjectPtr> &objects)
    {
        m_objects.append(objects);
    }
    // Every entry that is that very object.
    void removeObject(const platform::ObjectPtr &object) { m_objects.removeAll(object); }
    void removeObjectsInArray(const QList<platform::ObjectPtr> &objects);
    void removeAllObjects() { removeObjectsInArray(m_objects); }
    bool containsObject(const platform::ObjectPtr &object) const
    {
        return m_objects.contains(object);
    }
    QList<platform::ObjectPtr> allObjects() const { return m_objects; }
    qsizetype count() const { return m_objects.size(); }

private:
    QList<platform::ObjectPtr> m_objects;
};

using VRNInspectionSetPtr = std::shared_ptr<VRNInspectionSet>;

// A controller on the responder chain that wants objects inspected.
class VRNInspectableControllerProtocol
{
public:
    virtual ~VRNInspectableControllerProtocol() = default;
    virtual void addInspectedObjects(VRNInspectionSet &set) = 0;
};
