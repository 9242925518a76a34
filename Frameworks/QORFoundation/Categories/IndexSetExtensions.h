#pragma once

#include "Runtime/IndexSet.h"

namespace QORFoundation {

// The set's indexes that lie in range.
platform::IndexSet indexesInRange(const platform::IndexSet &set, const platform::Range &range);

// The indexes in ascending order with separator between them ("1, 2, 7" for
// ", "); the empty string for an empty set.
QString stringValueWithSeparator(const platform::IndexSet &set, const QString &separator);

} // namespace QORFoundation
