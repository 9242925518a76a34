#pragma once

#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The state of a command. A failed step leaves Doing, Undoing or Redoing.
// The numbers are fixed (descriptions and logs show them); the phases are
// ordered, so a state up to LiveUpdated means not yet done.
enum class VRNCommandState : quint64 {
    Doing = 0,
    LiveUpdated = 1,
    Done = 2,
    Undoing = 3,
    Undone = 4,
    Redoing = 5,
    Redone = 6,
};
inline constexpr VRNCommandState VRNCommandStateDoing = VRNCommandState::Doing;
inline constexpr VRNCommandState VRNCommandStateLiveUpdated = VRNCommandState::LiveUpdated;
inline constexpr VRNCommandState VRNCommandStateDone = VRNCommandState::Done;
inline constexpr VRNCommandState VRNCommandStateUndoing = VRNCommandState::Undoing;
inline constexpr VRNCommandState VRNCommandStateUndone = VRNCommandState::Undone;
inline constexpr VRNCommandState VRNCommandStateRedoing = VRNCommandState::Redoing;
inline constexpr VRNCommandState VRNCommandStateRedone = VRNCommandState::Redone;

// undoability value of a command that is never recorded for undo.
inline constexpr quint64 VRNCommandNotUndoable = 1;

// One change of a document: knows the objects it changes (its items), how to
// do, undo and redo the change, and the command manager that carries it out
// (target). Concrete commands override do/undo/redo (and doLiveUpdate for
// those that follow a drag) and announce their changes in doNotify.
//
// Ownership: a command owns its items (and whatever its subclass captured to
// undo the change). It does not own its command manager: the manager (a
// document or the application) owns its undo manager, whose actions own the
// recorded commands, so the link back is weak and a closed document is freed
// with its undo stack. Whoever processes a command keeps its manager alive
// for the length of the step; a command whose manager is gone has no target.
//
// Commands live on the main thread. name, items, target and the state are
// guarded by a recursive lock of the command; willDoCommand/didDoCommand run
// with it held. The state is also kept atomically, so that reading it (every
// observer of every notice does) takes no lock.
class VRNCommand : public platform::Object
{
    PLATFORM_OBJECT(VRNCommand, platform::Object)

    using CallbackBlock = std::function<void(const std::shared_ptr<VRNCommand> &command)>;

    VRNCommand() = default;

    static QString defaultName();
    // The class-side default name of this command's class; concrete commands
    // override it to answer their localized undo action name.
    virtual QString classDefaultName() const { return defaultName(); }

    // Steps run by command managers. Each returns true on success and may fill
    // error on failure; the notifying ones call doNotify after a completed step.
    bool doImmediate(platform::Error *error);
    bool doImmediateForLiveUpdate(platform::Error *error);
    bool undoImmediate(platform::Error *error);
    bool redoImmediate(platform::Error *error);
    // The same steps without notification; the command must be active.
    bool simpleDoImmediate(platform::Error *error);
    bool simpleUndoImmediate(platform::Error *error);
    bool simpleRedoImmediate(platform::Error *error);

    // Marks the direct changes of do() as made, before follow-up commands are
    // processed, so that the command is recorded before them.
    void finishedDirectChanges();
    // True in the done state, else whether finishedDirectChanges was called.
    bool hasFinishedDirectChanges() const;

    QString name() const;
    // A null name stores the empty string.
    void setName(const QString &name);

    // A copy of the items.
    QList<platform::ObjectPtr> items() const;
    void setItems(const QList<platform::ObjectPtr> &items);
    void appendItem(const platform::ObjectPtr &item);

    // The command manager; looked up through the items when none is set or
    // the one set is gone. Held weakly (see above).
    virtual platform::ObjectPtr target() const;
    // Allowed while doing or live-updated only.
    void setTarget(const platform::ObjectPtr &target);

    VRNCommandState commandState() const;
    void setCommandState(VRNCommandState state);

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    quint64 undoability() const { return m_undoability; }
    void setUndoability(quint64 undoability) { m_undoability = undoability; }
    bool isUndoable() const { return m_undoability != VRNCommandNotUndoable; }

    QString creatorIdentifier() const;
    void setCreatorIdentifier(const QString &identifier);
    CallbackBlock callbackBlock() const;
    void setCallbackBlock(CallbackBlock block);

    // Override points.
    // The base raises InvalidArgumentException: every concrete command does
    // its change here.
    virtual bool doCommand(platform::Error *error);
    // The base asserts: only commands that follow a drag support live update.
    virtual bool doLiveUpdate(platform::Error *error);
    // The base calls doCommand.
    virtual bool undo(platform::Error *error);
    virtual bool redo(platform::Error *error);
    virtual void willDoCommand(VRNCommandState state);
    virtual void didDoCommand(VRNCommandState state);
    // Runs the callback block with the command.
    virtual void doNotify();
    virtual void setupTarget();
    // Empties the items, so that a live-update command can be prepared again.
    virtual void reset();
    // True when a target is known.
    virtual bool verifyArguments(platform::Error *error);

    // The error for a step of this command that failed without saying why:
    // step is "do", "undo" or "redo".
    platform::Error stepFailedError(const QString &step) const;

    // Sends change(this, keyPaths) to every item that is a command subject, in
    // item order (over a snapshot of the items).
    void doNotifyItemsWithAffectedKeyPaths(const QStringList &keyPaths);

    std::shared_ptr<VRNCommand> selfCommand()
    {
        return std::static_pointer_cast<VRNCommand>(shared_from_this());
    }

    QString description() const override;

protected:
    // The lookup through the last item's command manager.
    virtual void lookUpTarget() const;
    std::recursive_mutex &lock() const { return m_lock; }
    // The stored target while it lives, without lookup.
    platform::ObjectPtr storedTarget() const;
    void storeTarget(const platform::ObjectPtr &target) const;

private:
    bool doImmediate(platform::Error *error, bool liveUpdate);

    mutable std::recursive_mutex m_lock;
    bool m_hasFinishedDirectChanges = false;
    mutable QString m_name;
    mutable bool m_hasName = false;
    QList<platform::ObjectPtr> m_items;
    mutable std::weak_ptr<platform::Object> m_target;
    std::atomic<VRNCommandState> m_commandState{VRNCommandState::Doing};
    bool m_active = true;
    quint64 m_undoability = 0;
    mutable std::mutex m_propertyLock; // creatorIdentifier and callbackBlock
    QString m_creatorIdentifier;
    CallbackBlock m_callbackBlock;
    std::atomic<bool> m_hasCallbackBlock{false}; // doNotify skips the lock without one
};

using VRNCommandPtr = std::shared_ptr<VRNCommand>;
