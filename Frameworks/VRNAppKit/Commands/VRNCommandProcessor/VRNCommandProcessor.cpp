/*
 * Routes each command to the manager that is its target. With no sequence open, the manager does
 * and records the command; with one open, the manager only executes it and the innermost sequence
 * collects it. m_commandStack holds the commands being executed inside sequences, so that a
 * command and its follow-ups are collected in the order their changes were made. Ending a sequence
 * takes it off m_sequenceStack and sends it through processCommand like any other command.
 */
#include "VRNCommandProcessor.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommandProcessor/VRNCommandManager.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(VRNCommandProcessor, [](platform::Class &) {})

std::shared_ptr<VRNCommandProcessor> VRNCommandProcessor::sharedProcessor()
{
    static const std::shared_ptr<VRNCommandProcessor> processor =
        platform::create<VRNCommandProcessor>();
    return processor;
}

namespace {

// The pointer returned owns nothing, so callers hold the target in a shared pointer for as long as
// they use it.
VRNCommandManager *managerOf(const platform::ObjectPtr &target)
{
    auto *manager = platform::cachedCast<VRNCommandManager>(target.get());
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Target of command has to conform to VRNCommandManager"));
    return manager;
}

} // namespace

bool VRNCommandProcessor::processCommand(const VRNCommandPtr &command, platform::Error *error)
{
    const platform::ObjectPtr target = command ? command->target() : nullptr;
    if (!target) {
        platform::log(QStringLiteral("Warning: No target for command:%1")
                          .arg(command ? command->description() : QStringLiteral("(null)")));
        return false;
    }
    VRNCommandManager *manager = managerOf(target);
    if (m_sequenceStack.isEmpty())
        return manager->doCommand(command, error);

    const VRNCommandSequencePtr sequence = m_sequenceStack.last();
    // A running command that has made its direct changes goes into the sequence before its
    // follow-up. If A marks itself finished and then processes B, the order is A, B; without the
    // mark, B completes first and the order is B, A.
    if (!m_commandStack.isEmpty() && m_commandStack.last()->hasFinishedDirectChanges()) {
        sequence->addCommand(m_commandStack.last());
        m_commandStack.removeLast();
    }
    m_commandStack.append(command);
    if (!manager->executeImmediate(command, error)) {
        // A command that failed after processing follow-ups was moved off
        // the stack into their sequence already.
        m_commandStack.removeOne(command);
        return false;
    }
    // False when a follow-up has already moved the command into the sequence; adding it again
    // would collect it twice.
    if (!m_commandStack.isEmpty() && m_commandStack.last() == command) {
        sequence->addCommand(command);
        m_commandStack.removeLast();
    }
    return true;
}

VRNCommandSequencePtr VRNCommandProcessor::beginCommandSequence()
{
    auto sequence = std::static_pointer_cast<VRNCommandSequence>(
        VRNAppKit::createCommandOfClass(VRNCommandSequence::staticClass()));
    // Pushed before beginSequence(), so the sequence is already the innermost one while it begins.
    m_sequenceStack.append(sequence);
    sequence->beginSequence();
    return sequence;
}

bool VRNCommandProcessor::endCommandSequence(const VRNCommandPtr &command, platform::Error *error)
{
    auto sequence = platform::cachedPointerCast<VRNCommandSequence>(command);
    if (!sequence || !sequence->endSequence(error))
        return false;
    // Has to come off the stack before processCommand, which would otherwise add the sequence to
    // itself. With an outer sequence still open, this one becomes a single entry of it; else its
    // manager records it as one undo step.
    m_sequenceStack.removeOne(sequence);
    // An empty sequence succeeds without reaching a manager, so it leaves no undo step behind.
    if (sequence->count() == 0)
        return true;
    return processCommand(sequence, error);
}

bool VRNCommandProcessor::abortCommandSequence(const VRNCommandPtr &command, platform::Error *error)
{
    auto sequence = platform::cachedPointerCast<VRNCommandSequence>(command);
    if (!sequence || !sequence->abortSequence(error))
        return false;
    m_sequenceStack.removeOne(sequence);
    return true;
}

void VRNCommandProcessor::discardCommandSequence(const VRNCommandSequencePtr &sequence)
{
    // Does nothing when the sequence is not on the stack.
    m_sequenceStack.removeOne(sequence);
}

bool VRNCommandProcessor::executeImmediateCommand(const VRNCommandPtr &command,
                                                  platform::Error *error)
{
    const platform::ObjectPtr target = command ? command->target() : nullptr;
    // The test of target covers both a null command and one without a manager, and keeps managerOf
    // from asserting on null. The three methods below rely on the same test.
    return target && managerOf(target)->executeImmediate(command, error);
}

bool VRNCommandProcessor::executeCommandWithLiveUpdate(const VRNCommandPtr &command,
                                                       platform::Error *error)
{
    const platform::ObjectPtr target = command ? command->target() : nullptr;
    return target && managerOf(target)->executeWithLiveUpdate(command, error);
}

bool VRNCommandProcessor::undoCommandWithLiveUpdate(const VRNCommandPtr &command,
                                                    platform::Error *error)
{
    const platform::ObjectPtr target = command ? command->target() : nullptr;
    return target && managerOf(target)->undoLiveUpdate(command, error);
}

bool VRNCommandProcessor::redoCommandWithLiveUpdate(const VRNCommandPtr &command,
                                                    platform::Error *error)
{
    const platform::ObjectPtr target = command ? command->target() : nullptr;
    return target && managerOf(target)->redoLiveUpdate(command, error);
}
