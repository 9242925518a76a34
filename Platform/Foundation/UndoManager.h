#pragma once

#include "Notification.h"
#include "RunLoop.h"
#include "Runtime/Object.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// Posted through the default notification centre with the undo manager as
// sender.
// The checkpoint is posted when a nested group opens, when a group closes and
// before an undo or a redo.
extern const QString UndoManagerCheckpointNotification;
extern const QString UndoManagerWillUndoChangeNotification;
extern const QString UndoManagerDidUndoChangeNotification;
extern const QString UndoManagerWillRedoChangeNotification;
extern const QString UndoManagerDidRedoChangeNotification;
extern const QString UndoManagerDidOpenUndoGroupNotification;
extern const QString UndoManagerWillCloseUndoGroupNotification;
extern const QString UndoManagerDidCloseUndoGroupNotification;

// Records how to take changes back, in groups; undoes and redoes whole groups.
//
// An action is a function registered with a target. Run during undo, it makes
// the change back and registers, the same way, the action that redoes it (and
// during redo the one that undoes it again). A registration made while
// neither undoing nor redoing clears the redo stack.
//
// Grouping: groups nest, and a nested group becomes part of the group around
// it, so the undo step is always the outermost group. With groupsByEvent (the
// default) the first registration outside every group opens a group that
// closes at the end of the current turn of the run loop (in runLoopModes), so
// everything registered while one event is handled is one undo step.
//
// Naming: setActionName names the outermost open group (the last name given
// wins), or, with no group open, the last group recorded. Undo keeps the name
// for the redo step and redo for the undo step.
//
// Used on one thread, the one whose run loop closes its groups.
class UndoManager : public Object
{
    PLATFORM_OBJECT(UndoManager, Object)

    using Action = std::function<void()>;

    // The end-of-turn order at which automatic groups close.
    static constexpr int CloseGroupingRunLoopOrder = 350000;

    UndoManager();
    ~UndoManager() override;

    // target identifies the action for removeAllActionsWithTarget; it is
    // compared by identity only and never dereferenced. Ignored while
    // registration is disabled. Throws InternalInconsistencyException when
    // no group is open and groupsByEvent is off.
    void registerUndo(const void *target, Action action);

    void beginUndoGrouping();
    // Throws InternalInconsistencyException when no group is open.
    void endUndoGrouping();
    int groupingLevel() const { return m_level; }

    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent);
    // Modes in which an automatic group closes (default: DefaultRunLoopMode,
    // so that a drag or another nested loop stays one step).
    QStringList runLoopModes() const { return m_runLoopModes; }
    void setRunLoopModes(const QStringList &modes);

    // Undoes the last group. With groupsByEvent an open outermost group is
    // closed first; with more groups open it throws
    // InternalInconsistencyException. Nothing to undo does nothing.
    void undo();
    // Redoes the last undone group; the same rules.
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    void setActionName(const QString &name);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo <name>", or "Undo" alone for an unnamed step; the same for redo.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;
    virtual QString undoMenuTitleForUndoActionName(const QString &name) const;
    virtual QString redoMenuTitleForUndoActionName(const QString &name) const;

    // Counted: registration is enabled again when every disable was matched
    // by an enable. An enable without a disable throws
    // InternalInconsistencyException.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disableCount == 0; }

    // The number of undo steps kept (older ones are dropped); 0 keeps all.
    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);

    // Empties both stacks and the open group. Open groups stay open (their
    // begin/end pairs stay balanced) and the disable count is kept.
    void removeAllActions();
    // Removes the target's actions; steps left empty disappear.
    void removeAllActionsWithTarget(const void *target);

    int undoCount() const { return int(m_undoStack.size()); }
    int redoCount() const { return int(m_redoStack.size()); }

    // A point that later edits are not folded across: an editor that makes
    // one step of a run of small edits (typing) starts a new step after it.
    // A document marks one whenever it is saved or autosaved, so that what
    // is typed next is a change of its own and not part of a step that
    // ended before the save.
    void markCoalescingBoundary() { ++m_coalescingBoundaries; }
    quint64 coalescingBoundaries() const { return m_coalescingBoundaries; }

private:
    struct Entry
    {
        const void *target = nullptr;
        Action action;
    };
    struct Group
    {
        std::vector<Entry> actions;
        QString name;
    };

    void post(const QString &name);
    // Whether the default centre has an observer of the manager's notice of
    // that number; the answers are kept until the centre's observers change,
    // so that the notices nobody hears cost next to nothing.
    bool isObserved(int notice);
    void closeAutomaticGroup();
    void push(std::vector<Group> &stack, Group group);
    void perform(std::vector<Group> &from, bool undoing);

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    Group m_open; // the outermost open group, nested ones included
    int m_level = 0;
    bool m_automaticGroup = false;
    PerformToken m_closeRequest;
    bool m_groupsByEvent = true;
    QStringList m_runLoopModes;
    bool m_undoing = false;
    bool m_redoing = false;
    int m_disableCount = 0;
    int m_levelsOfUndo = 0;
    quint64 m_coalescingBoundaries = 0;
    quint64 m_observersGeneration = 0;
    quint32 m_observedKnown = 0; // a bit for each notice whose answer is kept
    quint32 m_observed = 0;
    // Each notice is made once and posted again: it is immutable and names
    // the manager weakly.
    std::array<NotificationPtr, 8> m_notices;
};

using UndoManagerPtr = std::shared_ptr<UndoManager>;

} // namespace platform
