#pragma once

#include "Runtime/Error.h"
#include "Runtime/IndexSet.h"

#include <QString>

class KPLObject;

// Code of VRNSorvinaCoreErrorDomain: a command was given an argument it
// cannot work with (an index out of range, an object of another document, a
// style its manager does not hold). The error's user info names the
// argument under VRNCommandArgumentKey.
inline constexpr qint64 VRNSorvinaCoreCommandArgumentError = 1001;
extern const QString VRNCommandArgumentKey; // "VRNCommandArgument"

// Fills the error for a refused argument of the command class and answers
// false, so that a preparation can end with `return VRNRefuseCommandArgument(...)`.
bool VRNRefuseCommandArgument(platform::Error *error, const QString &commandClass,
                              const QString &argument, const QString &reason);

// The text of a command name key in one of the framework's string tables.
QString VRNCommandName(const QString &key, const QString &table);

// Whether two model objects belong to the same document model (objects
// outside every document belong together only with each other).
bool VRNBelongToSameDocument(const KPLObject *object, const KPLObject *other);

// Whether every index of the set lies below count.
bool VRNIndexesBelow(const platform::IndexSet &indexes, qint64 count);
