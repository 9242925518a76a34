#pragma once

#include "Runtime/Object.h"

#include <QtGlobal>

#include <unordered_map>

// How an object is copied (the copy specification) and how its sub-objects are
// copied (the sub-copy specification). The values 6, 7 and 8 are composites,
// mapped once at the top of a copy by QORFoundation::copySpecForCopySpec:
//   6 -> specification 3, sub-copy specification 1
//   7 -> specification 0, sub-copy specification 3
//   8 -> specification 0, sub-copy specification 4
// 3, 4 and 5 are first offered to the object's copySpec(). Every other value
// passes through. What the values mean beyond that is up to the adopters.
using QORCopySpec = qint64;

// The reference table of one top-level copy: every object of the source graph
// that has been dealt with, mapped to its copy (or to itself when it was only
// referenced). Keys and values are held strongly; the table lives as long as
// that one copy runs and belongs to the copying thread.
using QORReferenceTable = std::unordered_map<platform::ObjectPtr, platform::ObjectPtr>;

// Adopted (by multiple inheritance) by platform::Object subclasses that can be
// deep-copied. An adopter looks each sub-object up in the reference table
// before copying it, returns the entry when there is one, and enters each new
// copy with QORFoundation::setObjectIfAbsent, so that an object reached along
// several paths is copied once and the copies share it as the originals did.
class QORDeepObjectCopyingProtocol
{
public:
    virtual ~QORDeepObjectCopyingProtocol();

    // The copy, owned by the caller. zone has no meaning here: callers pass
    // nullptr and adopters ignore it.
    virtual platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable,
                                             QORCopySpec copySpec, QORCopySpec subCopySpec) = 0;

    // The specification the object wants in place of 3, 4 or 5.
    virtual QORCopySpec copySpec(QORCopySpec spec) = 0;
};
