/*
 * Pays no attention to the entries it is given and answers with whatever
 * VRNTextStorage::textStorage() supplies.
 */
#include "VRNSimpleIndexFormatter.h"

PLATFORM_DEFINE_CLASS(VRNSimpleIndexFormatter, [](platform::Class &c) { c.setVersion(1); })

VRNTextStoragePtr
VRNSimpleIndexFormatter::textStorageForIndexEntrys(const QList<platform::ObjectPtr> &) const
{
    return VRNTextStorage::textStorage();
}
