/*
 * Runs a command's do, undo and redo as a small state machine around overridable hooks. The
 * immediate methods set a running state, call the hook, set the finished state and then notify; a
 * failing hook ends the step at once, leaving the running state in place and sending no notice.
 * The simple variants follow the same path without the notice and insist on an active command.
 * Unless a target is set, it is looked up through the last item and held weakly, so the items have
 * to be in place before the target is asked for.
 */
#include "VRNCommand.h"

#include "VRNCommandManagerOwner.h"
#include "VRNCommandSubject.h"

#include "AppKitExtensions/ErrorExtensions.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(VRNCommand, [](platform::Class &) {})

QString VRNCommand::defaultName()
{
    return QStringLiteral("Missing command name.");
}

bool VRNCommand::doImmediate(platform::Error *error)
{
    return doImmediate(error, false);
}

bool VRNCommand::doImmediateForLiveUpdate(platform::Error *error)
{
    return doImmediate(error, true);
}

// An inactive command skips the step and its state changes, yet still notifies and returns true.
// With liveUpdate the state ends at LiveUpdated instead of Done, so setTarget stays allowed and
// the command can still be done in full afterwards.
bool VRNCommand::doImmediate(platform::Error *error, bool liveUpdate)
{
    // Keeps the command alive while its steps may drop the last outside
    // reference to it.
    const VRNCommandPtr keep = selfCommand();
    if (isActive()) {
        setCommandState(VRNCommandStateDoing);
        if (liveUpdate) {
            if (!doLiveUpdate(error))
                return false;
            setCommandState(VRNCommandStateLiveUpdated);
            doNotify();
            return true;
        }
        if (!doCommand(error))
            return false;
        setCommandState(VRNCommandStateDone);
    }
    doNotify();
    return true;
}

bool VRNCommand::undoImmediate(platform::Error *error)
{
    const VRNCommandPtr keep = selfCommand();
    if (isActive()) {
        setCommandState(VRNCommandStateUndoing);
        if (!undo(error))
            return false;
        setCommandState(VRNCommandStateUndone);
    }
    doNotify();
    return true;
}

bool VRNCommand::redoImmediate(platform::Error *error)
{
    const VRNCommandPtr keep = selfCommand();
    if (isActive()) {
        setCommandState(VRNCommandStateRedoing);
        if (!redo(error))
            return false;
        setCommandState(VRNCommandStateRedone);
    }
    doNotify();
    return true;
}

bool VRNCommand::simpleDoImmediate(platform::Error *error)
{
    PLATFORM_ASSERT(isActive(), QStringLiteral("Cannot do as command is inactive."));
    setCommandState(VRNCommandStateDoing);
    if (!doCommand(error))
        return false;
    setCommandState(VRNCommandStateDone);
    return true;
}

bool VRNCommand::simpleUndoImmediate(platform::Error *error)
{
    PLATFORM_ASSERT(isActive(), QStringLiteral("Cannot undo as command is inactive."));
    setCommandState(VRNCommandStateUndoing);
    if (!undo(error))
        return false;
    setCommandState(VRNCommandStateUndone);
    return true;
}

bool VRNCommand::simpleRedoImmediate(platform::Error *error)
{
    PLATFORM_ASSERT(isActive(), QStringLiteral("Cannot redo as command is inactive."));
    // Unlike redoImmediate, this demands a completed undo: a command in Done, or one left in
    // Undoing by a failed undo, trips the assertion.
    PLATFORM_ASSERT(commandState() == VRNCommandStateUndone,
                    QStringLiteral("Cannot redo as command is not in undone state."));
    setCommandState(VRNCommandStateRedoing);
    if (!redo(error))
        return false;
    setCommandState(VRNCommandStateRedone);
    return true;
}

// The command stacks of the processor and the standard manager test this mark when a follow-up
// command arrives, and move this command out ahead of it. A repeated call only logs.
void VRNCommand::finishedDirectChanges()
{
    if (m_hasFinishedDirectChanges) {
        platform::log(
            QStringLiteral("Warning: VRNCommand -finishedDirectChanges called too many times."));
        return;
    }
    m_hasFinishedDirectChanges = true;
}

bool VRNCommand::hasFinishedDirectChanges() const
{
    if (commandState() == VRNCommandStateDone)
        return true;
    return m_hasFinishedDirectChanges;
}

QString VRNCommand::name() const
{
    std::lock_guard guard(m_lock);
    // m_hasName decides, not emptiness: a name set to the empty string stays empty instead of
    // falling back to the class default. The default is fetched once and then kept.
    if (!m_hasName) {
        m_name = classDefaultName();
        m_hasName = true;
    }
    return m_name;
}

void VRNCommand::setName(const QString &name)
{
    std::lock_guard guard(m_lock);
    m_name = name.isNull() ? QStringLiteral("") : name;
    m_hasName = true;
}

QList<platform::ObjectPtr> VRNCommand::items() const
{
    std::lock_guard guard(m_lock);
    return m_items;
}

void VRNCommand::setItems(const QList<platform::ObjectPtr> &items)
{
    std::lock_guard guard(m_lock);
    m_items = items;
}

void VRNCommand::appendItem(const platform::ObjectPtr &item)
{
    m_items.append(item);
}

platform::ObjectPtr VRNCommand::storedTarget() const
{
    std::lock_guard guard(m_lock);
    return m_target.lock();
}

// Checks no state, unlike setTarget, and is const so that lookUpTarget overrides can call it.
void VRNCommand::storeTarget(const platform::ObjectPtr &target) const
{
    std::lock_guard guard(m_lock);
    m_target = target;
}

platform::ObjectPtr VRNCommand::target() const
{
    std::lock_guard guard(m_lock);
    if (platform::ObjectPtr target = m_target.lock())
        return target;
    // Takes m_lock a second time on this thread, which works because the mutex is recursive. If
    // the lookup finds nothing, the lock() below gives null.
    lookUpTarget();
    return m_target.lock();
}

void VRNCommand::lookUpTarget() const
{
    std::lock_guard guard(m_lock);
    if (m_items.isEmpty())
        return;
    // Asks the last item alone, never an earlier one. When it is no owner or has no manager,
    // m_target keeps its former value.
    const auto *owner = platform::cachedCast<const VRNCommandManagerOwner>(m_items.last().get());
    if (!owner)
        return;
    if (platform::ObjectPtr manager = owner->commandManager())
        m_target = manager;
}

void VRNCommand::setTarget(const platform::ObjectPtr &target)
{
    std::lock_guard guard(m_lock);
    // Doing (0) and LiveUpdated (1) pass. Undone (4) fails like Done (2), so a command cannot be
    // aimed at another manager between its undo and its redo.
    PLATFORM_ASSERT(m_commandState.load(std::memory_order_relaxed) <= VRNCommandStateLiveUpdated,
                    QStringLiteral("Cannot set target. Command already done."));
    m_target = target;
}

VRNCommandState VRNCommand::commandState() const
{
    return m_commandState.load(std::memory_order_acquire);
}

void VRNCommand::setCommandState(VRNCommandState state)
{
    std::lock_guard guard(m_lock);
    // Setting the current state again runs no hook. A new command starts in Doing, so its first do
    // returns here without a willDoCommand call.
    if (state == m_commandState.load(std::memory_order_relaxed))
        return;
    switch (state) {
    case VRNCommandStateDoing:
    case VRNCommandStateUndoing:
    case VRNCommandStateRedoing:
        willDoCommand(state);
        break;
    case VRNCommandStateDone:
    case VRNCommandStateUndone:
    case VRNCommandStateRedone:
        didDoCommand(state);
        break;
    case VRNCommandStateLiveUpdated:
        break;
    }
    // Stored after the hook, so a hook that reads commandState() gets the previous state: within
    // didDoCommand(Done) it is still Doing. The release order pairs with the acquire load in
    // commandState().
    m_commandState.store(state, std::memory_order_release);
}

QString VRNCommand::creatorIdentifier() const
{
    std::lock_guard guard(m_propertyLock);
    return m_creatorIdentifier;
}

void VRNCommand::setCreatorIdentifier(const QString &identifier)
{
    std::lock_guard guard(m_propertyLock);
    m_creatorIdentifier = identifier;
}

VRNCommand::CallbackBlock VRNCommand::callbackBlock() const
{
    std::lock_guard guard(m_propertyLock);
    return m_callbackBlock;
}

void VRNCommand::setCallbackBlock(CallbackBlock block)
{
    std::lock_guard guard(m_propertyLock);
    // The flag is taken before the move below, after which block no longer tells whether it held a
    // function.
    m_hasCallbackBlock.store(bool(block), std::memory_order_release);
    m_callbackBlock = std::move(block);
}

bool VRNCommand::doCommand(platform::Error *)
{
    platform::raise(
        platform::InvalidArgumentException,
        QStringLiteral("-[%1 do:]: unrecognized selector sent to instance").arg(className()));
}

bool VRNCommand::doLiveUpdate(platform::Error *)
{
    PLATFORM_ASSERT(false, QStringLiteral("This command does not suport live update."));
    return false;
}

// Keeping this default for undo and redo suits a command whose doCommand reverses itself when run
// again, for example by swapping a stored value with the current one.
bool VRNCommand::undo(platform::Error *error)
{
    return doCommand(error);
}

bool VRNCommand::redo(platform::Error *error)
{
    return doCommand(error);
}

void VRNCommand::willDoCommand(VRNCommandState) {}

void VRNCommand::didDoCommand(VRNCommandState) {}

void VRNCommand::doNotify()
{
    if (!m_hasCallbackBlock.load(std::memory_order_acquire))
        return;
    // Works on a copy, so m_propertyLock is free while the block runs. That mutex is not
    // recursive, and a block that replaces the callback would otherwise deadlock.
    if (const CallbackBlock block = callbackBlock())
        block(selfCommand());
}

// Looks up even when a live target is stored and replaces it if a manager is found, whereas
// target() looks up only when none is alive.
void VRNCommand::setupTarget()
{
    lookUpTarget();
}

void VRNCommand::reset()
{
    m_items.clear();
}

bool VRNCommand::verifyArguments(platform::Error *)
{
    // May store a target as a side effect, since target() runs the lookup when none is alive. A
    // failure leaves error unfilled.
    return target() != nullptr;
}

void VRNCommand::doNotifyItemsWithAffectedKeyPaths(const QStringList &keyPaths)
{
    const QList<platform::ObjectPtr> snapshot = items();
    const VRNCommandPtr command = selfCommand();
    // The lock is already released here, and a subject that edits the items from change() does not
    // disturb the loop. Items that are not subjects are skipped.
    for (const platform::ObjectPtr &item : snapshot) {
        if (auto *subject = platform::cachedCast<VRNCommandSubject>(item.get()))
            subject->change(command, keyPaths);
    }
}

platform::Error VRNCommand::stepFailedError(const QString &step) const
{
    // The three-argument arg() fills all places in one pass, so a name that itself contains "%3"
    // is kept as it is. With step "undo" and name "Move" the text starts: Could not undo “Move”.
    return platform::Error::withDescription(
        VRNAppKit::VRNAppKitErrorDomain, VRNAppKit::VRNAppKitCommandStepFailedError,
        QStringLiteral("Could not %1 \u201c%2\u201d (%3).").arg(step, name(), className()));
}

QString VRNCommand::description() const
{
    return QStringLiteral("<%1: %2 state %3>")
        .arg(className(), name())
        .arg(quint64(commandState()));
}
