#pragma once

// Deep copying of any object through the entry points every object has.

#include "Categories/QORDeepObjectCopyingProtocol.h"

namespace QORFoundation {

// copyWithZone(object, nullptr, spec). An object that does not adopt
// QORDeepObjectCopyingProtocol raises a platform::Exception named "Cannot copy
// object using copyWithCopySpec" (reason "object does not support
// QORDeepObjectCopyingProtocol"). A null object gives null.
platform::ObjectPtr copyWithCopySpec(const platform::ObjectPtr &object, QORCopySpec spec);

// The top-level copy: maps spec (asking the object's copySpec() for 3, 4 and
// 5, then resolving the composites 6, 7 and 8), makes a new reference table
// and hands both specifications to the object's copyWithZone(). An object that
// does not adopt the protocol raises "Cannot copy object using
// copyWithZone:copySpec:" with the same reason; no copy is made.
platform::ObjectPtr copyWithZone(const platform::ObjectPtr &object, void *zone, QORCopySpec spec);

// Returns the specification to hand on. For the composites 6, 7 and 8 it also
// writes the sub-copy specification (when subCopySpec is not null); for every
// other value it returns the value and leaves *subCopySpec untouched.
QORCopySpec copySpecForCopySpec(QORCopySpec spec, QORCopySpec *subCopySpec);

} // namespace QORFoundation
