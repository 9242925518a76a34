#pragma once

#include "Runtime/Object.h"

// A document that commands change.
class VRNCommandTargetDocument
{
public:
    virtual ~VRNCommandTargetDocument() = default;
    // The document's model root.
    virtual platform::ObjectPtr dataModel() const = 0;
};
