/*
 * Holds commands in one list and replays them together. Adding a command stores it in
 * m_commandArray; undo, abort and redo all hand over to walk, which goes through a copy of that
 * list, calls undoImmediate or redoImmediate on each undoable command and stops at the first
 * failure. The target is taken from the first command when first asked for, and the stored one
 * answers from then on.
 */
#include "VRNCommandSequence.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNCommandSequence, [](platform::Class &) {})

QString VRNCommandSequence::defaultName()
{
    return QStringLiteral("Missing Command Sequence Name.");
}

void VRNCommandSequence::takeNameOf(const VRNCommandPtr &command)
{
    // Has to run before the list grows: the emptiness test is what limits naming to the first
    // command.
    if (!m_commandArray.isEmpty() || !command)
        return;
    const QString current = name();
    if (current.isEmpty() || current == classDefaultName())
        setName(command->name());
}

void VRNCommandSequence::addCommand(const VRNCommandPtr &command)
{
    PLATFORM_PARAMETER_ASSERT(command != nullptr);
    takeNameOf(command);
    m_commandArray.append(command);
}

void VRNCommandSequence::prependCommand(const VRNCommandPtr &command)
{
    PLATFORM_PARAMETER_ASSERT(command != nullptr);
    takeNameOf(command);
    m_commandArray.prepend(command);
}

bool VRNCommandSequence::doCommand(platform::Error *)
{
    return true;
}

bool VRNCommandSequence::walk(Direction direction, platform::Error *error)
{
    const bool undoing = direction == Direction::Undo;
    // A snapshot: a step may not change the list being walked.
    const QList<VRNCommandPtr> commands = m_commandArray;
    const qsizetype count = commands.size();
    for (qsizetype step = 0; step < count; ++step) {
        // With three commands, undo visits indexes 2, 1, 0 and redo visits 0, 1, 2.
        const VRNCommandPtr &command = commands[undoing ? count - 1 - step : step];
        // Undo leaves a command that is not undoable as it was, so redo
        // skips it too: redoing it would make its change a second time.
        if (command->undoability() == VRNCommandNotUndoable)
            continue;
        platform::Error failure;
        const bool done =
            undoing ? command->undoImmediate(&failure) : command->redoImmediate(&failure);
        // Commands walked before the failing one are not rolled back.
        if (!done) {
            if (failure.isNull())
                failure = command->stepFailedError(undoing ? QStringLiteral("undo")
                                                           : QStringLiteral("redo"));
            platform::setError(error, failure);
            return false;
        }
    }
    return true;
}

bool VRNCommandSequence::undo(platform::Error *error)
{
    return walk(Direction::Undo, error);
}

bool VRNCommandSequence::abortSequence(platform::Error *error)
{
    return walk(Direction::Undo, error);
}

bool VRNCommandSequence::redo(platform::Error *error)
{
    return walk(Direction::Redo, error);
}

platform::ObjectPtr VRNCommandSequence::target() const
{
    // lookUpTarget takes this lock again while the guard is held, so the lock must allow re-entry
    // by its own thread.
    std::lock_guard guard(lock());
    if (!storedTarget())
        lookUpTarget();
    return storedTarget();
}

void VRNCommandSequence::setupTarget()
{
    lookUpTarget();
}

void VRNCommandSequence::lookUpTarget() const
{
    std::lock_guard guard(lock());
    if (m_commandArray.isEmpty())
        return;
    storeTarget(m_commandArray.first()->target());
}
