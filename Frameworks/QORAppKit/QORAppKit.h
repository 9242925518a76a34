#pragma once

#include "Foundation/Bundle.h"

#include <QSet>
#include <QVariantMap>

// The interface kit as a whole: its bundle and what it adds to the
// application's user defaults.
namespace QORAppKit {

QString bundleIdentifier();
platform::BundlePtr bundle();

// The kit's registered defaults (its "UserDefaults" resource); a missing
// resource is an assertion failure, an unreadable one gives an empty map.
QVariantMap defaultValues();
// The keys a reset to defaults restores: the find bar's three settings.
QSet<QString> resetableUserDefaultsKeys();

} // namespace QORAppKit
