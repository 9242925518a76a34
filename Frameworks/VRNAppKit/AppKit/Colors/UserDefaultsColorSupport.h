#pragma once

// Colours, and any archivable object, kept in the user defaults as archived
// data (a keyed archive with the value under "root").

#include "Foundation/UserDefaults.h"
#include "Graphics/Color.h"
#include "Runtime/Object.h"

#include <QList>

namespace VRNAppKit {

void setColorForKey(platform::UserDefaults &defaults, const platform::Color &color,
                    const QString &key);
// The colour stored under the key; an invalid colour when there is none or
// the data is not a colour archive.
platform::Color colorForKey(const platform::UserDefaults &defaults, const QString &key);

// Stores the archive of an object whose class implements platform::Coding;
// any other object raises platform::Exception "Object cannot be archived
// cause it does not support NSCoding protocol" (reason "could not set to user
// defaults") and stores nothing.
void setObjectByArchiving(platform::UserDefaults &defaults, const platform::ObjectPtr &object,
                          const QString &key);
// The object stored under the key, made only of the allowed classes (the
// defaults file is outside input); null when there is none or it cannot be
// read.
platform::ObjectPtr objectByUnarchivingForKey(const platform::UserDefaults &defaults,
                                              const QString &key,
                                              const QList<const platform::Class *> &allowed);

} // namespace VRNAppKit
