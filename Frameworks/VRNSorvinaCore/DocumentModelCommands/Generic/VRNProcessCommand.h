#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

#include <functional>

// Creates a command of the class through the application's command entry,
// aims it at the target (a command manager, usually a document: services
// and commands that work on one document's model must not depend on which
// document is current), prepares it with the block and processes it. A
// command whose preparation fails is not processed.
bool VRNProcessCommandForTarget(const platform::Class &commandClass,
                                const platform::ObjectPtr &target,
                                const std::function<bool(VRNCommand &, platform::Error *)> &prepare,
                                platform::Error *error);

template <typename T>
bool VRNProcessCommandForTarget(const platform::ObjectPtr &target,
                                const std::function<bool(T &, platform::Error *)> &prepare,
                                platform::Error *error)
{
    return VRNProcessCommandForTarget(
        T::staticClass(), target,
        [&](VRNCommand &command, platform::Error *prepareError) {
            return prepare(static_cast<T &>(command), prepareError);
        },
        error);
}
