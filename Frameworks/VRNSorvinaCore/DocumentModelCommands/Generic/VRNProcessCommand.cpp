/*
 * Wraps the caller's preparation block so that the command already has its target when the block
 * runs.
 */
#include "VRNProcessCommand.h"

#include "Commands/ApplicationCommands.h"

bool VRNProcessCommandForTarget(const platform::Class &commandClass,
                                const platform::ObjectPtr &target,
                                const std::function<bool(VRNCommand &, platform::Error *)> &prepare,
                                platform::Error *error)
{
    return VRNAppKit::createAndProcessCommandOfClass(
        commandClass,
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            // Without a target given, the command keeps the one it has.
            if (target)
                command->setTarget(target);
            return prepare(*command, prepareError);
        },
        error);
}
