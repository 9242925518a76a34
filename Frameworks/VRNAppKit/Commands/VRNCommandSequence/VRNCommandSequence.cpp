#include "VRNCommandSequence.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNCommandSequence, [](platform::Class &) {})

QString VRNCommandSequence::defaultName()
{
    return QStringLiteral("Missing Command Sequence Name.");
}

void VRNCommandSequence::takeNameOf(const VRNCommandPtr &command)
{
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

bool VRNCommandSequence::undoWalk(platform::Error *error)
{
    platform::Error shared;
    // A snapshot: undoing may not change the list being walked.
    const QList<VRNCommandPtr> commands = m_commandArray;
    for (auto it = commands.crbegin(); it != commands.crend(); ++it) {
        if ((*it)->undoability() == VRNCommandNotUndoable)
            continue;
        if (!(*it)->undoImmediate(&shared))
            break;
    }
    if (!shared.isNull()) {
        platform::setError(error, shared);
        return false;
    }
    return true;
}

bool VRNCommandSequence::undo(platform::Error *error)
{
    return undoWalk(error);
}

bool VRNCommandSequence::abortSequence(platform::Error *error)
{
    return undoWalk(error);
}

bool VRNCommandSequence::redo(platform::Error *error)
{
    platform::Error shared;
    const QList<VRNCommandPtr> commands = m_commandArray;
    for (const VRNCommandPtr &command : commands) {
        // Undo left a command that is not undoable as it was: redoing it
        // would make its change a second time.
        if (command->undoability() == VRNCommandNotUndoable)
            continue;
        if (!command->redoImmediate(&shared))
            break;
    }
    if (!shared.isNull()) {
        platform::setError(error, shared);
        return false;
    }
    return true;
}

platform::ObjectPtr VRNCommandSequence::target() const
{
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
