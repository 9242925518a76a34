/*
 * Removes listed objects from a copy, since removeAllObjects passes m_objects itself, which
 * removeAll would alter mid-walk.
 */
#include "AppKit/Inspectors/VRNInspectionSet.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNInspectionSet, [](Class &) {})

void VRNInspectionSet::removeObjectsInArray(const QList<ObjectPtr> &objects)
{
    const QList<ObjectPtr> copy = objects;
    for (auto it = copy.crbegin(); it != copy.crend(); ++it)
        m_objects.removeAll(*it);
}
