/*
 * Applies changes to a representation so that they can be undone and redone without limit. Each
 * function first registers a call to itself with the new and old values exchanged, then applies
 * the new value. When that call runs during undo it registers its own opposite, which becomes the
 * redo step. The old value comes from the caller and is not read from the representation, so a
 * change already shown live during a drag can still be recorded against the value it started from.
 */
#include "KPLRepresentationControllerUndoables.h"

namespace KPLRepresentationControllerUndoables {

namespace {

// Registers the inverse. The undo manager carries the step's name over to
// the step that undo or redo records, so the name survives the round trip.
void registerInverse(platform::UndoManager &undoManager, const void *document,
                     platform::UndoManager::Action inverse)
{
    undoManager.registerUndo(document, std::move(inverse));
}

std::weak_ptr<platform::Object> weakManager(platform::UndoManager &undoManager)
{
    // A weak reference, because the manager stores the actions: a strong one inside an action
    // would keep the manager alive through itself.
    return undoManager.weak_from_this();
}

// Runs the operation with the manager when it still lives.
template <typename Operation>
platform::UndoManager::Action withManager(platform::UndoManager &undoManager, Operation operation)
{
    return [manager = weakManager(undoManager), operation] {
        // weak_from_this() gives a pointer to the base class, hence the cast back. If the manager
        // is gone the action does nothing.
        if (auto live = std::static_pointer_cast<platform::UndoManager>(manager.lock()))
            operation(*live);
    };
}

} // namespace

void setTransformPrefix(platform::UndoManager &undoManager, const void *document,
                        const KPLRepresentationPtr &representation,
                        const VRNTransformPrefixPtr &prefix, const VRNTransformPrefixPtr &oldPrefix,
                        KPLTransformMode transformMode)
{
    // One null prefix and one real prefix count as a change; two nulls or two equal prefixes do
    // not.
    if (!representation || (prefix && oldPrefix && prefix->isEqual(*oldPrefix)) ||
        (!prefix && !oldPrefix))
        return;
    // Private copies, since the caller may go on altering its prefix objects after this call,
    // which would otherwise change what undo restores.
    const VRNTransformPrefixPtr next = prefix ? prefix->copy() : nullptr;
    const VRNTransformPrefixPtr previous = oldPrefix ? oldPrefix->copy() : nullptr;
    registerInverse(
        undoManager, document, withManager(undoManager, [=](platform::UndoManager &manager) {
            setTransformPrefix(manager, document, representation, previous, next, transformMode);
        }));
    // The representation gets a further copy, so later edits of its live prefix cannot reach the
    // one held by the registered action.
    representation->setTransformPrefix(next ? next->copy() : nullptr, transformMode);
}

void changeRepresentationFlag(platform::UndoManager &undoManager, const void *document,
                              const KPLRepresentationPtr &representation, quint64 flag, bool state,
                              bool oldState)
{
    if (!representation || state == oldState)
        return;
    registerInverse(
        undoManager, document, withManager(undoManager, [=](platform::UndoManager &manager) {
            // Setting a flag from false to true registers a call with state false and old state
            // true; running that one registers true and false again.
            changeRepresentationFlag(manager, document, representation, flag, oldState, state);
        }));
    representation->changeRepresentationFlag(flag, state);
}

void setRepresentationFlags(platform::UndoManager &undoManager, const void *document,
                            const KPLRepresentationPtr &representation, quint64 flags,
                            quint64 oldFlags)
{
    // This replaces the whole set of flags at once, where changeRepresentationFlag() touches one.
    // Going from 1 to 5 registers a step back from 5 to 1.
    if (!representation || flags == oldFlags)
        return;
    registerInverse(undoManager, document,
                    withManager(undoManager, [=](platform::UndoManager &manager) {
                        setRepresentationFlags(manager, document, representation, oldFlags, flags);
                    }));
    representation->setRepresentationFlags(flags);
}

void setPathBounds(platform::UndoManager &undoManager, const void *document,
                   const KPLRepresentationPtr &representation, const platform::Rect &bounds,
                   const platform::Rect &oldBounds, KPLTransformMode resizeMode)
{
    if (!representation || bounds == oldBounds)
        return;
    registerInverse(
        undoManager, document, withManager(undoManager, [=](platform::UndoManager &manager) {
            // The resize mode is passed on unchanged, so undo and redo treat the contents in the
            // same way as the first change did.
            setPathBounds(manager, document, representation, oldBounds, bounds, resizeMode);
        }));
    representation->setPathBounds(bounds, resizeMode);
}

} // namespace KPLRepresentationControllerUndoables
