#pragma once

#include "Runtime/Object.h"

// An object that knows the command manager for commands that change it (a
// model object answers its document when that document is a command
// manager). A command without a target asks its last item.
class VRNCommandManagerOwner
{
public:
    virtual ~VRNCommandManagerOwner() = default;
    // The command manager, or null.
    virtual platform::ObjectPtr commandManager() const = 0;
};
