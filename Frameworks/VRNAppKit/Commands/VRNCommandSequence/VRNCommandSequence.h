#pragma once

#include "Commands/VRNCommand/VRNCommand.h"
#include "Commands/VRNCommand/VRNCommandArray.h"

// Commands carried out one by one as they are processed into the sequence,
// then undone and redone together as one step.
class VRNCommandSequence : public VRNCommand, public VRNCommandArray
{
    PLATFORM_OBJECT(VRNCommandSequence, VRNCommand)

    VRNCommandSequence() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // The first command added to an empty sequence that still has no name of
    // its own (empty or the default name) gives the sequence its name.
    void addCommand(const VRNCommandPtr &command) override;
    void prependCommand(const VRNCommandPtr &command) override;
    // The sequence's own list.
    QList<VRNCommandPtr> commands() const override { return m_commandArray; }
    quint64 count() const override { return quint64(m_commandArray.size()); }

    void beginSequence() {}
    bool endSequence(platform::Error *) { return true; }
    // Undoes the commands already in the sequence, last to first.
    bool abortSequence(platform::Error *error);

    // The commands were done when they were processed into the sequence:
    // doing the sequence changes nothing.
    bool doCommand(platform::Error *error) override;
    // Last to first, skipping commands that are not undoable; stops at the
    // first failure, whose error is handed on (a command that fails without
    // one gets an error naming it and the step).
    bool undo(platform::Error *error) override;
    // First to last, skipping what undo skipped; fails as undo does.
    bool redo(platform::Error *error) override;

    // The stored target, else the target of the first command.
    platform::ObjectPtr target() const override;
    void setupTarget() override;

protected:
    void lookUpTarget() const override;

private:
    void takeNameOf(const VRNCommandPtr &command);
    enum class Direction { Undo, Redo };
    bool walk(Direction direction, platform::Error *error);

    QList<VRNCommandPtr> m_commandArray;
};

using VRNCommandSequencePtr = std::shared_ptr<VRNCommandSequence>;
