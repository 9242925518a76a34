/*
 * Keeps two stacks of recorded change groups and moves work between them. Registrations gather in
 * m_open, which goes onto a stack when m_level returns to 0: the redo stack while undoing,
 * otherwise the undo stack. An undo or redo pops a group and runs it inside a fresh group, so the
 * inverse actions registered meanwhile become the step for the other direction. Outside explicit
 * groups, the first registration opens a group and asks the run loop to close it at the end of the
 * turn. Notices go through a cache that skips those without an observer.
 */
#include "UndoManager.h"

#include "NotificationCenter.h"
#include "Runtime/Exception.h"

#include <iterator>

namespace platform {

// The address of each constant matters as well as its text: noticeNumber() finds a notice by
// comparing pointers.
const QString UndoManagerCheckpointNotification =
    QStringLiteral("UndoManagerCheckpointNotification");
const QString UndoManagerWillUndoChangeNotification =
    QStringLiteral("UndoManagerWillUndoChangeNotification");
const QString UndoManagerDidUndoChangeNotification =
    QStringLiteral("UndoManagerDidUndoChangeNotification");
const QString UndoManagerWillRedoChangeNotification =
    QStringLiteral("UndoManagerWillRedoChangeNotification");
const QString UndoManagerDidRedoChangeNotification =
    QStringLiteral("UndoManagerDidRedoChangeNotification");
const QString UndoManagerDidOpenUndoGroupNotification =
    QStringLiteral("UndoManagerDidOpenUndoGroupNotification");
const QString UndoManagerWillCloseUndoGroupNotification =
    QStringLiteral("UndoManagerWillCloseUndoGroupNotification");
const QString UndoManagerDidCloseUndoGroupNotification =
    QStringLiteral("UndoManagerDidCloseUndoGroupNotification");

// Publishes these properties by name to the runtime. Just levelsOfUndo and groupsByEvent come with
// a setter; the others are derived from the stacks and the open group.
PLATFORM_DEFINE_CLASS(UndoManager, [](Class &c) {
    c.addProperty(QStringLiteral("canUndo"), &UndoManager::canUndo);
    c.addProperty(QStringLiteral("canRedo"), &UndoManager::canRedo);
    c.addProperty(QStringLiteral("undoActionName"), &UndoManager::undoActionName);
    c.addProperty(QStringLiteral("redoActionName"), &UndoManager::redoActionName);
    c.addProperty(QStringLiteral("undoMenuItemTitle"), &UndoManager::undoMenuItemTitle);
    c.addProperty(QStringLiteral("redoMenuItemTitle"), &UndoManager::redoMenuItemTitle);
    c.addProperty(QStringLiteral("levelsOfUndo"), &UndoManager::levelsOfUndo,
                  &UndoManager::setLevelsOfUndo);
    c.addProperty(QStringLiteral("groupsByEvent"), &UndoManager::groupsByEvent,
                  &UndoManager::setGroupsByEvent);
})

UndoManager::UndoManager() : m_runLoopModes{DefaultRunLoopMode} {}

// The pending end-of-turn request captures a bare this, so it has to be cancelled before the
// object goes away.
UndoManager::~UndoManager()
{
    m_closeRequest.cancel();
}

namespace {

// The notices the manager posts, numbered by their place here.
const QString *const managerNotices[] = {
    &UndoManagerCheckpointNotification,         &UndoManagerWillUndoChangeNotification,
    &UndoManagerDidUndoChangeNotification,      &UndoManagerWillRedoChangeNotification,
    &UndoManagerDidRedoChangeNotification,      &UndoManagerDidOpenUndoGroupNotification,
    &UndoManagerWillCloseUndoGroupNotification, &UndoManagerDidCloseUndoGroupNotification,
};

// A notice's place in the table is also its bit in m_observed and its index in m_notices. Adding a
// notice means enlarging that array as well as this number.
static_assert(std::size(managerNotices) == 8, "one kept notice for each");

// Compares addresses, not text, which makes the lookup cheap. A copy of a name with equal text
// gives -1, and post() then takes its uncached path.
int noticeNumber(const QString &name)
{
    for (int i = 0; i < int(std::size(managerNotices)); ++i)
        if (managerNotices[i] == &name)
            return i;
    return -1;
}

// A notice of the manager, which it keeps and posts again: it names the
// manager weakly, so that the manager can keep it.
class UndoManagerNotice : public Notification
{
    // The base class gets a null sender and object() is overridden to lock the weak pointer. A
    // strong sender here would form a cycle, manager to m_notices to manager, and neither would be
    // freed.
    PLATFORM_OBJECT(UndoManagerNotice, Notification)

    UndoManagerNotice() = default;
    UndoManagerNotice(const QString &name, std::weak_ptr<Object> sender)
        : Notification(name, nullptr), m_sender(std::move(sender))
    {
    }

    // Null once the manager is gone, so an observer that holds on to a notice must expect that.
    ObjectPtr object() const override { return m_sender.lock(); }

private:
    std::weak_ptr<Object> m_sender;
};

} // namespace

PLATFORM_DEFINE_CLASS(UndoManagerNotice, [](Class &) {})

bool UndoManager::isObserved(int notice)
{
    // Two masks are needed to tell "no observer" from "not asked yet". For notice 3 the bit is 8:
    // set in m_observedKnown alone it means asked and unheard, set in both it means heard.
    const quint32 bit = 1u << notice;
    const auto &center = NotificationCenter::defaultCenter();
    const quint64 generation = center->observersGeneration();
    // A new generation means observers came or went, so every kept answer is dropped and asked for
    // again on demand.
    if (generation != m_observersGeneration) {
        m_observersGeneration = generation;
        m_observedKnown = 0;
        m_observed = 0;
    }
    if (!(m_observedKnown & bit)) {
        m_observedKnown |= bit;
        if (center->hasObserver(*managerNotices[notice], this))
            m_observed |= bit;
    }
    return m_observed & bit;
}

// Posts a name through the cached route when it is one of the manager's own constants, otherwise
// directly with the manager as sender.
void UndoManager::post(const QString &name)
{
    const int notice = noticeNumber(name);
    if (notice < 0) {
        NotificationCenter::defaultCenter()->post(name, weak_from_this().lock());
        return;
    }
    // Most of the dozen notices of each step have no observer: those are
    // not posted at all.
    if (!isObserved(notice))
        return;
    // Made on first use rather than in the constructor, where weak_from_this() would still be
    // empty.
    NotificationPtr &made = m_notices[size_t(notice)];
    if (!made)
        made = create<UndoManagerNotice>(name, weak_from_this());
    NotificationCenter::defaultCenter()->post(made);
}

// Appends to m_open whatever the nesting depth, which is how nested groups merge into the
// outermost one.
void UndoManager::registerUndo(const void *target, Action action)
{
    if (!isUndoRegistrationEnabled())
        return;
    // No group is open. With groupsByEvent off this is a caller error, raised before anything is
    // changed, so the redo stack survives it.
    if (m_level == 0) {
        if (!m_groupsByEvent)
            raise(InternalInconsistencyException,
                  QStringLiteral("registerUndo: must begin a group before registering undo"));
        beginUndoGrouping();
        m_automaticGroup = true;
        // Drops a request left from an earlier group that was closed by hand or by undo(), so that
        // one close request is pending for the new group.
        m_closeRequest.cancel();
        m_closeRequest = RunLoop::current().performAtEndOfTurn(
            [this] { closeAutomaticGroup(); }, CloseGroupingRunLoopOrder, m_runLoopModes);
    }
    // A fresh edit makes the recorded redo steps obsolete. Registrations made by a running undo or
    // redo must not do this, or undoing twice would lose the first redo step.
    if (!m_undoing && !m_redoing)
        m_redoStack.clear();
    m_open.actions.push_back(Entry{target, std::move(action)});
}

// Runs at the end of a run loop turn. endUndoGrouping() clears m_automaticGroup when the outermost
// group closes, so a request that outlives its group does nothing.
void UndoManager::closeAutomaticGroup()
{
    if (!m_automaticGroup)
        return;
    if (m_level > 1) {
        // A nested group is still open: the step ends with the next turn.
        m_closeRequest = RunLoop::current().performAtEndOfTurn(
            [this] { closeAutomaticGroup(); }, CloseGroupingRunLoopOrder, m_runLoopModes);
        return;
    }
    if (m_level == 1)
        endUndoGrouping();
    m_automaticGroup = false;
}

// The checkpoint is posted before the level rises, so its observers still see the outer level; the
// outermost group opens without one.
void UndoManager::beginUndoGrouping()
{
    if (m_level > 0)
        post(UndoManagerCheckpointNotification);
    ++m_level;
    post(UndoManagerDidOpenUndoGroupNotification);
}

// Closes one level. A nested close just lowers the count, since its actions are already in m_open;
// closing the outermost level turns m_open into a step.
void UndoManager::endUndoGrouping()
{
    if (m_level == 0)
        raise(InternalInconsistencyException,
              QStringLiteral("endUndoGrouping called without matching beginUndoGrouping"));
    // Both notices precede the decrement, so an observer that registers an action in response
    // still adds it to the group being closed.
    post(UndoManagerWillCloseUndoGroupNotification);
    post(UndoManagerCheckpointNotification);
    --m_level;
    if (m_level == 0) {
        m_automaticGroup = false;
        // m_open is emptied before the push, so the next group starts without old actions or an
        // old name. A group without actions is dropped, so opening and closing one leaves no empty
        // undo step.
        Group group = std::move(m_open);
        m_open = Group();
        if (!group.actions.empty())
            push(m_undoing ? m_redoStack : m_undoStack, std::move(group));
    }
    post(UndoManagerDidCloseUndoGroupNotification);
}

// Drops the oldest steps, at the front, when a limit is set. With a limit of 3 and a fourth group
// pushed, the erase runs from begin() to end() - 3 and removes one.
void UndoManager::push(std::vector<Group> &stack, Group group)
{
    stack.push_back(std::move(group));
    if (m_levelsOfUndo > 0 && int(stack.size()) > m_levelsOfUndo)
        stack.erase(stack.begin(), stack.end() - m_levelsOfUndo);
}

// Affects later registrations and undo or redo calls. An automatic group that is already open
// stays open and still closes through its pending request.
void UndoManager::setGroupsByEvent(bool groupsByEvent)
{
    m_groupsByEvent = groupsByEvent;
}

void UndoManager::setRunLoopModes(const QStringList &modes)
{
    m_runLoopModes = modes;
}

// The group being recorded is closed first, so edits made in the current turn are themselves the
// step taken back. This applies to an explicitly opened group at level 1 too.
void UndoManager::undo()
{
    if (m_level == 1 && m_groupsByEvent)
        endUndoGrouping();
    if (m_level != 0)
        raise(InternalInconsistencyException,
              QStringLiteral("undo was called with too many nested undo groups"));
    // Checked after the close above, since that may just have pushed the first step.
    if (m_undoStack.empty())
        return;
    post(UndoManagerCheckpointNotification);
    post(UndoManagerWillUndoChangeNotification);
    perform(m_undoStack, true);
    post(UndoManagerDidUndoChangeNotification);
}

// Mirrors undo() with the redo stack as source. If the close above pushes fresh edits, their
// registration has already cleared the redo stack and nothing is redone.
void UndoManager::redo()
{
    if (m_level == 1 && m_groupsByEvent)
        endUndoGrouping();
    if (m_level != 0)
        raise(InternalInconsistencyException,
              QStringLiteral("redo was called with too many nested undo groups"));
    if (m_redoStack.empty())
        return;
    post(UndoManagerCheckpointNotification);
    post(UndoManagerWillRedoChangeNotification);
    perform(m_redoStack, false);
    post(UndoManagerDidRedoChangeNotification);
}

// Runs the last group of the stack backwards inside a group of its own, which
// collects what the actions register and lands on the other stack.
void UndoManager::perform(std::vector<Group> &from, bool undoing)
{
    // The group is moved out before its actions run, so an action that clears or alters the stacks
    // does not touch the list being walked.
    Group group = std::move(from.back());
    from.pop_back();
    (undoing ? m_undoing : m_redoing) = true;
    // Opened with the flag already set, so that observers of the notice see the manager as undoing
    // or redoing, and what they register leaves the redo stack alone.
    beginUndoGrouping();
    // Carries the name to the opposite stack. An action may still replace it through
    // setActionName(), which names the open group.
    m_open.name = group.name;
    struct Restore
    {
        UndoManager *manager;
        bool undoing;
        // Runs on normal return as well. The level is forced to 1 so that groups an action left
        // open collapse into one close, and the flag is cleared last because endUndoGrouping()
        // reads m_undoing to choose the stack.
        ~Restore()
        {
            // Also when an action threw: what was registered so far is kept,
            // so the part already taken back can be made again.
            if (manager->m_level > 0)
                manager->m_level = 1;
            try {
                if (manager->m_level == 1)
                    manager->endUndoGrouping();
            } catch (...) {
                // A destructor must not throw; the action's own exception is on its way.
            }
            (undoing ? manager->m_undoing : manager->m_redoing) = false;
        }
    } restore{this, undoing};
    // Last registered runs first, so each action meets the state it was recorded in. For a group
    // [a, b], undo runs b then a, which register b' and a'; redo then runs a' before b'. An empty
    // function is skipped, as calling it would throw.
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        if (it->action)
            it->action();
}

// Actions still in the open group count, because undo() can close that group first. During an undo
// they are the coming redo step and are left out.
bool UndoManager::canUndo() const
{
    return !m_undoStack.empty() || (!m_undoing && !m_open.actions.empty());
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

// With no group open and an empty undo stack the name is dropped.
void UndoManager::setActionName(const QString &name)
{
    if (m_level > 0)
        m_open.name = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().name = name;
}

// Follows the same rule as canUndo(): the open group comes first if it holds actions, even when it
// has no name yet, then the top of the undo stack.
QString UndoManager::undoActionName() const
{
    if (!m_undoing && !m_open.actions.empty())
        return m_open.name;
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

QString UndoManager::undoMenuItemTitle() const
{
    return undoMenuTitleForUndoActionName(undoActionName());
}

QString UndoManager::redoMenuItemTitle() const
{
    return redoMenuTitleForUndoActionName(redoActionName());
}

// Virtual, so a subclass can supply other wording; undoMenuItemTitle() calls it with the current
// action name.
QString UndoManager::undoMenuTitleForUndoActionName(const QString &name) const
{
    return name.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo %1").arg(name);
}

QString UndoManager::redoMenuTitleForUndoActionName(const QString &name) const
{
    return name.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo %1").arg(name);
}

void UndoManager::disableUndoRegistration()
{
    ++m_disableCount;
}

// The count is checked first so that it cannot go below zero, where isUndoRegistrationEnabled()
// would stay false.
void UndoManager::enableUndoRegistration()
{
    if (m_disableCount == 0)
        raise(InternalInconsistencyException,
              QStringLiteral("enableUndoRegistration called without matching "
                             "disableUndoRegistration"));
    --m_disableCount;
}

// A negative limit becomes 0, which means unlimited. A lower limit trims both stacks at once,
// oldest first: going from 5 steps to a limit of 2 keeps the last 2.
void UndoManager::setLevelsOfUndo(int levels)
{
    m_levelsOfUndo = std::max(0, levels);
    if (m_levelsOfUndo > 0) {
        if (int(m_undoStack.size()) > m_levelsOfUndo)
            m_undoStack.erase(m_undoStack.begin(), m_undoStack.end() - m_levelsOfUndo);
        if (int(m_redoStack.size()) > m_levelsOfUndo)
            m_redoStack.erase(m_redoStack.begin(), m_redoStack.end() - m_levelsOfUndo);
    }
}

// m_level and m_automaticGroup are left alone, so a pending close still finds its group; being
// empty, that group then adds no step.
void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_open.actions.clear();
    m_open.name.clear();
}

// A target whose actions capture it should call this before it is destroyed, or a later undo would
// run them on a dead object.
void UndoManager::removeAllActionsWithTarget(const void *target)
{
    auto strip = [target](Group &group) {
        group.actions.erase(
            std::remove_if(group.actions.begin(), group.actions.end(),
                           [target](const Entry &entry) { return entry.target == target; }),
            group.actions.end());
    };
    for (auto *stack : {&m_undoStack, &m_redoStack}) {
        for (Group &group : *stack)
            strip(group);
        stack->erase(std::remove_if(stack->begin(), stack->end(),
                                    [](const Group &group) { return group.actions.empty(); }),
                     stack->end());
    }
    // The open group is stripped but kept even when empty, since its end is still to come.
    strip(m_open);
}

} // namespace platform
