/*
 * Performs commands and records them so that they can be undone and redone. A successful do
 * registers an undo action; running that action calls undo(), which registers a redo action, whose
 * redo() registers an undo again, so one command object travels back and forth. m_commandStack
 * tracks commands in progress, so that a command is registered before the follow-ups it starts.
 * The execute and live-update methods run the step alone and touch neither that stack nor the undo
 * manager.
 */
#include "VRNStandardCommandManager.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

VRNStandardCommandManager::VRNStandardCommandManager(platform::UndoManagerPtr undoManager)
    : m_undoManager(std::move(undoManager))
{
}

namespace {

// Goes through the object's own shared_from_this(), so the manager must already be owned by a
// shared pointer when a step is registered.
std::weak_ptr<VRNCommandManager> weakManager(VRNCommandManager *manager)
{
    auto *object = platform::cachedCast<platform::Object>(manager);
    PLATFORM_ASSERT(object, QStringLiteral("A command manager must be an object"));
    return platform::cachedPointerCast<VRNCommandManager>(object->shared_from_this());
}

} // namespace

void VRNStandardCommandManager::presentError(const platform::Error &error) const
{
    if (m_errorPresenter)
        m_errorPresenter(error);
    else
        platform::log(error.localizedDescription());
}

void VRNStandardCommandManager::registerStep(const VRNCommandPtr &command, Step step)
{
    const platform::UndoManagerPtr undoManager = this->undoManager();
    // Without an undo manager the command still takes effect but leaves nothing to undo.
    if (!undoManager)
        return;
    // The action owns the command and reaches the manager weakly: the manager
    // owns the undo manager, which owns the action.
    std::weak_ptr<VRNCommandManager> manager = weakManager(this);
    undoManager->registerUndo(this, [manager, command, step] {
        // Holds the manager for the whole step, since the command itself links to it only weakly.
        auto strong = manager.lock();
        if (!strong)
            return;
        platform::Error error;
        const bool done =
            step == Step::Undo ? strong->undo(command, &error) : strong->redo(command, &error);
        if (done)
            return;
        // A step may fail without filling error, and presenting a null error would tell the user
        // nothing.
        if (error.isNull())
            error = command->stepFailedError(step == Step::Undo ? QStringLiteral("undo")
                                                                : QStringLiteral("redo"));
        // The cast is valid because the weak pointer was made from this.
        static_cast<VRNStandardCommandManager *>(strong.get())->presentError(error);
    });
}

void VRNStandardCommandManager::registerUndo(const VRNCommandPtr &command)
{
    if (command->undoability() != VRNCommandNotUndoable)
        registerStep(command, Step::Undo);
}

// Uses the same registration call as an undo step; only the captured step differs. undo() has
// already turned away commands that are not undoable.
void VRNStandardCommandManager::registerRedo(const VRNCommandPtr &command)
{
    registerStep(command, Step::Redo);
}

bool VRNStandardCommandManager::doCommand(const VRNCommandPtr &command, platform::Error *error)
{
    // Registers a running command ahead of its follow-up. If A marks its direct changes finished
    // and then does B, A is registered first and B second, so undoing in reverse order takes back
    // B before A.
    if (!m_commandStack.isEmpty() && m_commandStack.last()->hasFinishedDirectChanges()) {
        registerUndo(m_commandStack.last());
        m_commandStack.removeLast();
    }
    m_commandStack.append(command);
    if (!command->doImmediate(error)) {
        m_commandStack.removeLast();
        return false;
    }
    // False when a follow-up has already registered this command; a second registration would undo
    // it twice.
    if (!m_commandStack.isEmpty() && m_commandStack.last() == command) {
        registerUndo(command);
        m_commandStack.removeLast();
    }
    const QString name = command->name();
    const platform::UndoManagerPtr undoManager = this->undoManager();
    // Runs after any follow-ups have set their own names inside doImmediate, so the outermost
    // command's name is the one that stays. An empty name leaves the present action name alone.
    if (!name.isEmpty() && command->isUndoable() && undoManager)
        undoManager->setActionName(name);
    return true;
}

bool VRNStandardCommandManager::undo(const VRNCommandPtr &command, platform::Error *error)
{
    // Answers true, so the undo action presents no error for a command that is skipped.
    if (command->undoability() == VRNCommandNotUndoable)
        return true;
    // A failed undo registers no redo.
    if (!command->undoImmediate(error))
        return false;
    registerRedo(command);
    return true;
}

bool VRNStandardCommandManager::redo(const VRNCommandPtr &command, platform::Error *error)
{
    if (command->undoability() == VRNCommandNotUndoable)
        return true;
    if (!command->redoImmediate(error))
        return false;
    // Registered while redoing, this lands on the undo stack again.
    registerUndo(command);
    return true;
}

// Used by the processor inside an open sequence, where recording waits until the sequence itself
// is processed.
bool VRNStandardCommandManager::executeImmediate(const VRNCommandPtr &command,
                                                 platform::Error *error)
{
    return command->doImmediate(error);
}

bool VRNStandardCommandManager::executeWithLiveUpdate(const VRNCommandPtr &command,
                                                      platform::Error *error)
{
    return command->doImmediateForLiveUpdate(error);
}

// Unlike undo(), this ignores undoability and registers no redo.
bool VRNStandardCommandManager::undoLiveUpdate(const VRNCommandPtr &command, platform::Error *error)
{
    return command->undoImmediate(error);
}

bool VRNStandardCommandManager::redoLiveUpdate(const VRNCommandPtr &command, platform::Error *error)
{
    return command->redoImmediate(error);
}

void VRNStandardCommandManager::disableUndoRegistration()
{
    if (const platform::UndoManagerPtr undoManager = this->undoManager())
        undoManager->disableUndoRegistration();
}

void VRNStandardCommandManager::enableUndoRegistration()
{
    if (const platform::UndoManagerPtr undoManager = this->undoManager())
        undoManager->enableUndoRegistration();
}

bool VRNStandardCommandManager::isUndoRegistrationEnabled() const
{
    const platform::UndoManagerPtr undoManager = this->undoManager();
    // Answers false without an undo manager, as nothing could be registered then.
    return undoManager && undoManager->isUndoRegistrationEnabled();
}

void VRNStandardCommandManager::setTargetDocument(VRNCommandTargetDocument *)
{
    PLATFORM_ASSERT(false, QStringLiteral("Not allowed to set target document."));
}
