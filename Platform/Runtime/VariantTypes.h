#pragma once

#include <QVariant>

namespace platform {

// Whether a QVariant holds an integer of any width (not a boolean).
bool isIntegerVariant(const QVariant &value);
// Whether a QVariant holds a number: an integer of any width, a float or a
// double (not a boolean; callers that count booleans as numbers test them too).
bool isNumberVariant(const QVariant &value);

} // namespace platform
