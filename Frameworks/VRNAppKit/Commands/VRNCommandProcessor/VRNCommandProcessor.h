#pragma once

#include "Commands/VRNCommandSequence/VRNCommandSequence.h"

#include <QList>

// Carries commands to their command managers. While a command sequence is
// open, commands are done at once and collected in the innermost sequence,
// which becomes one command for its manager when it ends. Main thread only.
//
// The sequence stack is process-wide, not per document: a sequence is opened
// and ended within one gesture in one window (a drag runs a modal loop that
// takes no other window's events), so commands of another document never
// land in it; a refused drag takes the sequences it opened off the stack.
class VRNCommandProcessor : public platform::Object
{
    PLATFORM_OBJECT(VRNCommandProcessor, platform::Object)

    VRNCommandProcessor() = default;

    // The process's processor, made on first use.
    static std::shared_ptr<VRNCommandProcessor> sharedProcessor();

    // Without a target: logs and fails, leaving error untouched.
    bool processCommand(const VRNCommandPtr &command, platform::Error *error);

    // Opens a sequence (made through the application's command entry, so it
    // is aimed at the current document or the application). Sequences nest.
    VRNCommandSequencePtr beginCommandSequence();
    // Closes the sequence; a sequence holding commands is then processed as
    // one command. Anything that is not a sequence fails.
    bool endCommandSequence(const VRNCommandPtr &sequence, platform::Error *error);
    // Undoes what the sequence collected and closes it; a failed undo leaves
    // it open.
    bool abortCommandSequence(const VRNCommandPtr &sequence, platform::Error *error);

    // Takes the sequence off the stack without ending or undoing it: for the
    // entry, when a block's sequence could not be aborted and nobody is left
    // to end it (it would otherwise swallow every later command).
    void discardCommandSequence(const VRNCommandSequencePtr &sequence);

    // These bypass open sequences and undo recording. A command without a
    // target fails silently.
    bool executeImmediateCommand(const VRNCommandPtr &command, platform::Error *error);
    bool executeCommandWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error);
    bool undoCommandWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error);
    bool redoCommandWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error);

    QList<VRNCommandSequencePtr> sequenceStack() const { return m_sequenceStack; }
    QList<VRNCommandPtr> commandStack() const { return m_commandStack; }

private:
    QList<VRNCommandSequencePtr> m_sequenceStack;
    QList<VRNCommandPtr> m_commandStack;
};
