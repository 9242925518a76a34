/*
 * Creates commands, gives them a target and hands them to the shared command processor, which does
 * the actual executing, undoing and sequencing. The application supplies its objects and its error
 * display through one set of hooks, kept here for the whole process. Install the hooks before
 * creating commands: without them a new command gets no target, and processCommand asserts one.
 */
#include "ApplicationCommands.h"

#include "Commands/VRNCommandProcessor/VRNCommandManager.h"
#include "Commands/VRNCommandProcessor/VRNCommandProcessor.h"

#include "Foundation/OperationQueue.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

namespace VRNAppKit {

namespace {

CommandEntryHooks &hooks()
{
    // Built on first use, so it can be reached during static initialisation. It starts with empty
    // functions, which is why callers test a hook before calling it.
    static CommandEntryHooks installed;
    return installed;
}

bool isCommandManager(const platform::ObjectPtr &object)
{
    return platform::cachedCast<VRNCommandManager>(object.get()) != nullptr;
}

} // namespace

void setCommandEntryHooks(CommandEntryHooks newHooks)
{
    hooks() = std::move(newHooks);
}

const CommandEntryHooks &commandEntryHooks()
{
    return hooks();
}

platform::ObjectPtr application()
{
    return hooks().application ? hooks().application() : nullptr;
}

VRNCommandPtr createCommandOfClass(const platform::Class &commandClass)
{
    PLATFORM_PARAMETER_ASSERT(commandClass.isSubclassOf(VRNCommand::staticClass()));
    auto command = platform::cachedPointerCast<VRNCommand>(commandClass.createInstance());
    PLATFORM_PARAMETER_ASSERT(command != nullptr);
    const platform::ObjectPtr document =
        hooks().currentDocument ? hooks().currentDocument() : nullptr;
    // A document that is no command manager does not block the application from being chosen. If
    // neither qualifies, the command is returned without a target and the caller must set one
    // before processing it.
    if (document && isCommandManager(document)) {
        command->setTarget(document);
    } else if (platform::ObjectPtr app = application(); app && isCommandManager(app)) {
        command->setTarget(app);
    }
    return command;
}

bool createAndProcessCommandOfClass(const platform::Class &commandClass,
                                    const PreparationBlock &preparation, platform::Error *error)
{
    const VRNCommandPtr command = createCommandOfClass(commandClass);
    // The block gets a real error object even when the caller passed null. A missing block counts
    // as a failed preparation and hands on an empty error.
    platform::Error blockError;
    if (preparation && preparation(command, &blockError))
        return processCommand(command, error);
    platform::setError(error, blockError);
    return false;
}

bool processCommand(const VRNCommandPtr &command, platform::Error *error)
{
    // The null check has to come first, as the next line dereferences the command.
    PLATFORM_PARAMETER_ASSERT(command != nullptr);
    PLATFORM_PARAMETER_ASSERT(isCommandManager(command->target()));
    return VRNCommandProcessor::sharedProcessor()->processCommand(command, error);
}

void scheduleCommand(const VRNCommandPtr &command)
{
    // The captured pointer keeps the command alive until the operation runs. Its target is checked
    // then, not at the time of scheduling.
    platform::OperationQueue::mainQueue().addOperation([command] {
        platform::Error error;
        if (processCommand(command, &error))
            return;
        if (hooks().presentError)
            hooks().presentError(error);
        else
            platform::log(error.localizedDescription());
    });
}

bool processCommandSequenceWithBlock(const SequenceBlock &block, platform::Error *error)
{
    const VRNCommandSequencePtr sequence = beginCommandSequence();
    platform::Error blockError;
    if (block && block(sequence, &blockError))
        return endCommandSequence(sequence, error);
    // When aborting fails, the sequence is discarded instead. The abort's own error is dropped so
    // that the caller receives the block's error, the cause of the failure.
    if (!abortCommandSequence(sequence, nullptr))
        VRNCommandProcessor::sharedProcessor()->discardCommandSequence(sequence);
    platform::setError(error, blockError);
    return false;
}

VRNCommandSequencePtr beginCommandSequence()
{
    return VRNCommandProcessor::sharedProcessor()->beginCommandSequence();
}

bool endCommandSequence(const VRNCommandPtr &sequence, platform::Error *error)
{
    return VRNCommandProcessor::sharedProcessor()->endCommandSequence(sequence, error);
}

bool abortCommandSequence(const VRNCommandPtr &sequence, platform::Error *error)
{
    return VRNCommandProcessor::sharedProcessor()->abortCommandSequence(sequence, error);
}

bool executeImmediateCommand(const VRNCommandPtr &command, platform::Error *error)
{
    return VRNCommandProcessor::sharedProcessor()->executeImmediateCommand(command, error);
}

bool executeCommandWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error)
{
    return VRNCommandProcessor::sharedProcessor()->executeCommandWithLiveUpdate(command, error);
}

bool undoCommandWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error)
{
    return VRNCommandProcessor::sharedProcessor()->undoCommandWithLiveUpdate(command, error);
}

bool redoCommandWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error)
{
    return VRNCommandProcessor::sharedProcessor()->redoCommandWithLiveUpdate(command, error);
}

} // namespace VRNAppKit
