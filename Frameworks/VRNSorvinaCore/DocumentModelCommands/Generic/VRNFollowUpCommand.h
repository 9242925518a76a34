#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

// The shape of a command that changes the model further through other
// commands (follow-up commands): it makes its own direct modifications,
// marks them finished, then processes the follow-ups inside a command
// sequence, which the undo manager records right after this command. If a
// follow-up cannot be prepared or done, the sequence is aborted (undoing the
// follow-ups already done, last first) and this command's own direct
// modifications are undone too, so a failed command leaves no change that
// undo does not know about.
class VRNFollowUpCommand : public VRNCommand
{
    PLATFORM_OBJECT(VRNFollowUpCommand, VRNCommand)

    VRNFollowUpCommand() = default;

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override { return undoDirectModifications(error); }
    bool redo(platform::Error *error) override { return redoDirectModifications(error); }

protected:
    // The command's own change. A failure must leave the model unchanged.
    virtual bool doDirectModifications(platform::Error *error) = 0;
    virtual bool undoDirectModifications(platform::Error *error) = 0;
    virtual bool redoDirectModifications(platform::Error *error)
    {
        return doDirectModifications(error);
    }
    // Creates, prepares and processes the follow-up commands; each joins the
    // open sequence. False (with the error) when one fails.
    virtual bool processFollowUpCommands(platform::Error *error) = 0;
    // Whether the sequence is aimed at this command's target.
    virtual bool givesSequenceItsTarget() const { return false; }

private:
    // Undoes the direct modifications after a failure, keeping the first error.
    void rollBack(bool undoneWithSequence);
};
