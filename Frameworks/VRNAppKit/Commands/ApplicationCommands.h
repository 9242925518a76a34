#pragma once

#include "Commands/VRNCommandSequence/VRNCommandSequence.h"

#include "Runtime/Class.h"
#include "Runtime/Error.h"

#include <functional>

// The application's command entry: every command of the system is created
// and processed through these functions (main thread only).
namespace VRNAppKit {

// What the entry needs of the application, which installs it at launch.
struct CommandEntryHooks
{
    // The application object (a command manager and model-change notification
    // provider when it implements those interfaces).
    std::function<platform::ObjectPtr()> application;
    // The current document of the document controller (the main window's).
    std::function<platform::ObjectPtr()> currentDocument;
    // Shows a failure to the user.
    std::function<void(const platform::Error &error)> presentError;
};
void setCommandEntryHooks(CommandEntryHooks hooks);
const CommandEntryHooks &commandEntryHooks();
// The installed application object, or null.
platform::ObjectPtr application();

// A new command of the class, aimed at the current document when it is a
// command manager, else at the application when it is one. The class must
// be a command class.
VRNCommandPtr createCommandOfClass(const platform::Class &commandClass);
template <typename T> std::shared_ptr<T> createCommand()
{
    return std::static_pointer_cast<T>(createCommandOfClass(T::staticClass()));
}

using PreparationBlock = std::function<bool(const VRNCommandPtr &command, platform::Error *error)>;
// Creates a command, lets the block prepare it and processes it; a command
// whose preparation failed is never processed (the block's error is handed on).
bool createAndProcessCommandOfClass(const platform::Class &commandClass,
                                    const PreparationBlock &preparation, platform::Error *error);
// The command must have a target that is a command manager.
bool processCommand(const VRNCommandPtr &command, platform::Error *error);
// Processes the command later on the main operation queue; a failure is
// presented through the hooks.
void scheduleCommand(const VRNCommandPtr &command);

using SequenceBlock =
    std::function<bool(const VRNCommandSequencePtr &sequence, platform::Error *error)>;
// Runs the block inside a command sequence: ends the sequence when the block
// succeeds, aborts it otherwise (handing on the block's error).
bool processCommandSequenceWithBlock(const SequenceBlock &block, platform::Error *error);

VRNCommandSequencePtr beginCommandSequence();
bool endCommandSequence(const VRNCommandPtr &sequence, platform::Error *error);
bool abortCommandSequence(const VRNCommandPtr &sequence, platform::Error *error);
bool executeImmediateCommand(const VRNCommandPtr &command, platform::Error *error);
bool executeCommandWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error);
bool undoCommandWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error);
bool redoCommandWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error);

} // namespace VRNAppKit
