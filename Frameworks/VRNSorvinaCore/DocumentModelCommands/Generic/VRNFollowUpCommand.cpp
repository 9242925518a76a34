/*
 * Drives the steps that subclasses supply. A failure of the command's own change ends doCommand
 * before a sequence is opened; a failed follow-up leads through aborting the sequence to rollBack.
 * Errors met while cleaning up go to the log, so the caller still receives the one from the
 * follow-up.
 */
#include "VRNFollowUpCommand.h"

#include "Commands/VRNCommandProcessor/VRNCommandProcessor.h"

#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(VRNFollowUpCommand, [](platform::Class &) {})

bool VRNFollowUpCommand::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    if (!doDirectModifications(error))
        return false;
    finishedDirectChanges();

    const std::shared_ptr<VRNCommandProcessor> processor = VRNCommandProcessor::sharedProcessor();
    const VRNCommandSequencePtr sequence = processor->beginCommandSequence();
    if (givesSequenceItsTarget())
        if (const platform::ObjectPtr own = target())
            sequence->setTarget(own);
    if (processFollowUpCommands(error))
        return processor->endCommandSequence(sequence, error);

    // When this command itself ran inside an enclosing sequence, the
    // processor moved it into this sequence, and aborting undoes it there.
    bool undoneWithSequence = false;
    // Looked up before the abort, on the commands the sequence holds at the moment of failure.
    for (const VRNCommandPtr &command : sequence->commands())
        if (command.get() == this)
            undoneWithSequence = true;
    platform::Error abortError;
    if (!processor->abortCommandSequence(sequence, &abortError)) {
        platform::log(QStringLiteral("Warning: could not abort the follow-up commands of %1: %2")
                          .arg(description(), abortError.localizedDescription()));
        processor->discardCommandSequence(sequence);
    }
    rollBack(undoneWithSequence);
    return false;
}

void VRNFollowUpCommand::rollBack(bool undoneWithSequence)
{
    // In this case the abort covers this command's own undo, and a second one would reverse the
    // same change twice.
    if (undoneWithSequence)
        return;
    platform::Error undoError;
    if (!undoDirectModifications(&undoError))
        platform::log(QStringLiteral("Warning: could not take back the changes of %1: %2")
                          .arg(description(), undoError.localizedDescription()));
}
