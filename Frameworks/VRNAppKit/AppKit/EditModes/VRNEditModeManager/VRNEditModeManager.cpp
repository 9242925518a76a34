/*
 * Keeps the registered edit modes and the stack of those in use, and links the top of the stack
 * into the responder chain as view, manager, effective mode, then the view's former next
 * responder. Pushing, popping and replacing ask the modes and their parents for consent, change
 * the stack, relink the chain, post a notification and set the document cursor. The effective mode
 * is read from the chain, not from the stack, so it exists only while a document view is linked.
 * Three locks guard the stack, the registrations and the current objects; the stack lock is the
 * outer one and is taken again by nested calls on the same thread, so it has to be recursive.
 */
#include "VRNEditModeManager.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Categories/ObjectExtensions.h"
#include "Documents/Document.h"
#include "Documents/WindowController.h"
#include "Interface/Cursor.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMutexLocker>

#include <algorithm>
#include <vector>

using platform::Responder;
using platform::View;

const QString VRNEditModeManagerStackDidChangeNotification =
    QStringLiteral("VRNEditModeManagerStackDidChange");
const QString VRNEditModeManagerEditModeArrayDidChangeNotification =
    QStringLiteral("VRNEditModeManagerEditModeArrayDidChange");
const QString VRNEditModeManagerDocumentViewDidChangeNotification =
    QStringLiteral("VRNEditModeManagerDocumentViewDidChange");

PLATFORM_DEFINE_CLASS(VRNEditModeManager, [](platform::Class &c) {
    c.setVersion(1);
    // Escape, through the key bindings.
    c.addAction(QStringLiteral("cancelOperation:"), &VRNEditModeManager::cancelOperation);
})

namespace {

std::once_flag gSharedOnce;
VRNEditModeManagerPtr gShared;
// Held weakly, so the tool box belongs to someone else and toolBox() returns null once it is gone.
std::weak_ptr<VRNEditModeToolBox> gToolBox;

// Ends a Command override before a key-down that carries Command reaches any
// window, so that the key goes to the overridden mode.
class OverrideEndingFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Reads gShared directly, so that a key press does not create the manager. The event
        // itself is not consumed and goes on to its window after the override has ended.
        if (event->type() == QEvent::KeyPress &&
            (static_cast<QKeyEvent *>(event)->modifiers() & Qt::ControlModifier) && gShared &&
            gShared->overriddenEditMode())
            gShared->endEditModeOverride();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

VRNEditModeManager::VRNEditModeManager() = default;

// The window observations hold the manager weakly and are dropped with their
// windows; the process's notification centre may be gone before the shared
// manager, so the destructor does not reach for it.
VRNEditModeManager::~VRNEditModeManager() = default;

// Runs when the application object is destroyed. The shared manager is a static and outlives it,
// so the modes and references it holds are let go here instead of at the end of the process.
void VRNEditModeManager::releaseSharedContents()
{
    if (!gShared)
        return;
    VRNEditModeManager &manager = *gShared;
    {
        QMutexLocker lock(&manager.m_stackLock);
        manager.m_editModeStack.clear();
    }
    {
        QMutexLocker lock(&manager.m_registrationLock);
        manager.m_editModes.clear();
    }
    std::lock_guard lock(manager.m_propertyLock);
    manager.m_defaultTool.reset();
    manager.m_overriddenEditMode.reset();
    manager.m_currentDocument.reset();
    manager.m_currentEditorViewController.reset();
    manager.m_currentDocumentView.reset();
}

// Only the first call's factory is used. A caller that wants another manager type has to come
// before anything that calls sharedEditModeManager(), because later factories are ignored.
void VRNEditModeManager::createShared(const std::function<VRNEditModeManagerPtr()> &make)
{
    std::call_once(gSharedOnce, [&] {
        // Assigned before the filter is installed, since the filter looks at gShared. Without an
        // application object at this moment neither the filter nor the clean-up is set up, and the
        // once flag rules out a later attempt.
        gShared = make();
        // Command is the Ctrl key here.
        if (auto *application = QCoreApplication::instance()) {
            // The application is the filter's parent and deletes it.
            application->installEventFilter(new OverrideEndingFilter(application));
            qAddPostRoutine(&VRNEditModeManager::releaseSharedContents);
        }
    });
}

VRNEditModeManagerPtr VRNEditModeManager::sharedEditModeManager()
{
    createShared([] { return platform::create<VRNEditModeManager>(); });
    return gShared;
}

VRNEditModePtr VRNEditModeManager::editModeWithIdentifierInShared(const QString &identifier,
                                                                  const QString &subIdentifier)
{
    return sharedEditModeManager()->editModeWithIdentifier(identifier, subIdentifier);
}

std::shared_ptr<VRNEditModeToolBox> VRNEditModeManager::toolBox()
{
    return gToolBox.lock();
}

void VRNEditModeManager::setToolBox(const std::shared_ptr<VRNEditModeToolBox> &toolBox)
{
    gToolBox = toolBox;
}

void VRNEditModeManager::postNotification(const QString &name)
{
    platform::NotificationCenter::defaultCenter()->post(name, self());
}

// --- registration -----------------------------------------------------------

void VRNEditModeManager::addEditMode(const VRNEditModePtr &mode)
{
    if (!mode)
        return;
    {
        // The lock covers just the list and is released before the tool box is called, so the tool
        // box can query the registrations. A mode added twice is listed twice.
        QMutexLocker lock(&m_registrationLock);
        m_editModes.append(mode);
    }
    if (mode->isTool())
        if (auto tools = toolBox())
            tools->addElementsForTool(mode);
}

// Drops each entry for the mode from the registrations. The stack is not touched, so a mode in use
// stays in use.
void VRNEditModeManager::removeEditMode(const VRNEditModePtr &mode)
{
    QMutexLocker lock(&m_registrationLock);
    m_editModes.removeAll(mode);
}

void VRNEditModeManager::removeEditModeWithIdentifier(const QString &identifier,
                                                      const QString &subIdentifier)
{
    if (auto mode = editModeWithIdentifier(identifier, subIdentifier))
        removeEditMode(mode);
}

void VRNEditModeManager::registerDefaultTool(const VRNEditModePtr &tool)
{
    // A null mode is refused in the same way as one that is not a tool, by an exception, and the
    // old default tool stays.
    if (!tool || !tool->isTool())
        throw platform::Exception(QStringLiteral("Cannot register edit mode as default tool."),
                                  QStringLiteral("Edit mode to register is not a tool."));
    std::lock_guard lock(m_propertyLock);
    if (tool != m_defaultTool)
        m_defaultTool = tool;
}

VRNEditModePtr VRNEditModeManager::defaultTool() const
{
    std::lock_guard lock(m_propertyLock);
    return m_defaultTool;
}

// To be called after registrations have changed. If no mode is effective yet, the default tool is
// pushed; the null sender marks it as not pushed by another mode, which matters to
// setBaseEditMode().
void VRNEditModeManager::processChanges()
{
    auto tool = defaultTool();
    if (!effectiveEditMode() && tool)
        pushEditModeToStack(tool, nullptr);
    postNotification(VRNEditModeManagerEditModeArrayDidChangeNotification);
}

namespace {

// Searches depth first and tests a mode before its children. A null sub-identifier matches
// whatever the mode has, so for a parent and children sharing one identifier the parent is found
// first, which parentOf() relies on.
VRNEditModePtr findMode(const QList<VRNEditModePtr> &modes, const QString &identifier,
                        const QString &subIdentifier)
{
    for (const auto &mode : modes) {
        if (mode->identifier() == identifier &&
            (subIdentifier.isNull() || subIdentifier == mode->subIdentifier()))
            return mode;
        if (auto found = findMode(mode->childrenArray(), identifier, subIdentifier))
            return found;
    }
    return nullptr;
}

} // namespace

VRNEditModePtr VRNEditModeManager::editModeWithIdentifier(const QString &identifier,
                                                          const QString &subIdentifier) const
{
    // Works on a copy of the list, so the registration lock is not held while the modes are asked.
    return findMode(editModes(), identifier, subIdentifier);
}

QList<VRNEditModePtr> VRNEditModeManager::editModesWithOwnerClass(const platform::Class *cls) const
{
    QList<VRNEditModePtr> result;
    for (const auto &mode : editModes())
        if (mode->ownerClass() == cls)
            result.append(mode);
    return result;
}

QList<VRNEditModePtr> VRNEditModeManager::editModes() const
{
    QMutexLocker lock(&m_registrationLock);
    return m_editModes;
}

QList<VRNEditModePtr> VRNEditModeManager::toolRepresentationEditModesArray() const
{
    QList<VRNEditModePtr> result;
    for (const auto &mode : editModes())
        if (mode->isTool())
            result.append(mode);
    return result;
}

// --- the stack --------------------------------------------------------------

QList<VRNEditModePtr> VRNEditModeManager::editModeStack() const
{
    QMutexLocker lock(&m_stackLock);
    return m_editModeStack;
}

VRNEditModePtr VRNEditModeManager::baseEditMode() const
{
    QMutexLocker lock(&m_stackLock);
    // The bottom of the stack is the base mode and the end is the active one.
    return m_editModeStack.isEmpty() ? nullptr : m_editModeStack.first();
}

VRNEditModePtr VRNEditModeManager::activeEditMode() const
{
    QMutexLocker lock(&m_stackLock);
    return m_editModeStack.isEmpty() ? nullptr : m_editModeStack.last();
}

// The mode that receives events, which is the manager's next responder. It differs from the active
// mode when that is a child standing for its parent, since setNextResponder() then links the
// parent. Null when the next responder is not an edit mode.
VRNEditModePtr VRNEditModeManager::effectiveEditMode() const
{
    QMutexLocker lock(&m_stackLock);
    return std::dynamic_pointer_cast<VRNEditMode>(nextResponder());
}

VRNEditModePtr VRNEditModeManager::overriddenEditMode() const
{
    std::lock_guard lock(m_propertyLock);
    return m_overriddenEditMode;
}

// A child carries its parent's identifier, so a search without a sub-identifier leads to the
// parent. The parent must be registered to be found.
VRNEditModePtr VRNEditModeManager::parentOf(const VRNEditMode &mode) const
{
    return editModeWithIdentifier(mode.identifier(), QString());
}

// Consent is given when the mode is no child or its parent is not found; otherwise the parent
// decides.
bool VRNEditModeManager::parentAgreesToResign(VRNEditMode &mode)
{
    if (!mode.isChildMode())
        return true;
    auto parent = parentOf(mode);
    return !parent || parent->subEditModeResignsFirstResponder(mode);
}

bool VRNEditModeManager::parentAgreesToBecome(VRNEditMode &mode)
{
    if (!mode.isChildMode())
        return true;
    auto parent = parentOf(mode);
    return !parent || parent->subEditModeBecomeFirstResponder(mode);
}

// Returns true only if the mode is on the stack and linked. The consents are gathered before the
// stack changes, so the list is left as it was when one of the modes refuses.
bool VRNEditModeManager::pushEditModeToStack(const VRNEditModePtr &mode,
                                             const platform::ObjectPtr &sender)
{
    if (!mode)
        return false;
    QMutexLocker lock(&m_stackLock);
    // A base mode does not go on top; it takes the place of the whole stack.
    if (mode->checkEditModeFlag(VRNEditModeFlag::BaseMode))
        return setBaseEditMode(mode);
    if (m_editModeStack.contains(mode)) {
        VRN_REPORT_ERROR(self(), &objectClass(),
                         QStringLiteral("Edit mode already on stack. No recursive stack allowed!"));
        return false;
    }
    // Remembered for setBaseEditMode(), which does not pop a mode that another mode has pushed.
    mode->changeEditModeFlag(VRNEditModeFlag::PushedByMode, sender != nullptr);
    if (auto active = activeEditMode()) {
        if (!active->resignFirstResponder() || !parentAgreesToResign(*active))
            return false;
    }
    if (!mode->acceptsFirstResponder() || !mode->becomeFirstResponder())
        return false;
    mode->setCursor(mode->defaultCursor());
    if (!parentAgreesToBecome(*mode))
        return false;

    // The order matters: the chain functions read the top of the stack, so the mode has to be
    // appended first, and the old effective mode must be unlinked before the new one is put in.
    // The mode is told last, when stack, chain and cursor already agree.
    m_editModeStack.append(mode);
    removeEffectiveEditModeFromResponderChain();
    insertActiveEditModeIntoResponderChain();
    postNotification(VRNEditModeManagerStackDidChangeNotification);
    setDocumentCursorForEditMode(mode);
    mode->hasBeenAddedToStack();
    return true;
}

// Pushes the mode and sends it the event that caused the push, so that one press can both switch
// modes and start work in the new one. The event goes through the window's normal dispatch.
// Without a view or window the push still counts and true is returned.
bool VRNEditModeManager::pushEditModeToStack(const VRNEditModePtr &mode,
                                             const platform::Event &event,
                                             const platform::ObjectPtr &sender)
{
    // Held during the dispatch as well; handlers reached from there lock it again on the same
    // thread.
    QMutexLocker lock(&m_stackLock);
    // Events are compared by content because a handler may hold a copy.
    const auto sameEvent = [&event](const platform::Event &other) {
        return other.type() == event.type() && other.timestamp() == event.timestamp() &&
               other.locationInWindow() == event.locationInWindow() &&
               other.window() == event.window();
    };
    // Main thread: the events being handed over to a pushed mode, innermost
    // last. An event is handed over once: while it is with a mode (which may
    // hand it back down the stack), handing it over again is refused, so two
    // modes can never pass one press back and forth.
    static std::vector<platform::Event> handedOver;
    if (std::any_of(handedOver.begin(), handedOver.end(), sameEvent))
        return false;
    if (!pushEditModeToStack(mode, sender))
        return false;
    if (auto view = currentDocumentView())
        if (auto window = view->window()) {
            handedOver.push_back(event);
            try {
                window->sendEvent(event);
            } catch (...) {
                // Taken off on the failing path too, or the same event could not be handed over
                // again later.
                handedOver.pop_back();
                throw;
            }
            handedOver.pop_back();
        }
    return true;
}

bool VRNEditModeManager::popEditModeFromStack()
{
    QMutexLocker lock(&m_stackLock);
    // The last mode is never popped, so the stack does not become empty this way; replacing it is
    // the task of setBaseEditMode().
    if (m_editModeStack.size() < 2)
        return false;
    auto top = m_editModeStack.last();
    if (!top->resignFirstResponder() || !parentAgreesToResign(*top))
        return false;
    // A gesture in progress ends with its mode, so both descriptors are cleared before the mode
    // below takes over.
    invalidateDraggingDescriptorOfEditMode(*top);
    invalidateMouseDescriptorOfEditMode(*top);
    auto below = m_editModeStack[m_editModeStack.size() - 2];
    if (!below->acceptsFirstResponder() || !below->becomeFirstResponder() ||
        !parentAgreesToBecome(*below))
        return false;

    m_editModeStack.removeLast();
    removeEffectiveEditModeFromResponderChain();
    insertActiveEditModeIntoResponderChain();
    postNotification(VRNEditModeManagerStackDidChangeNotification);
    setDocumentCursorForEditMode(activeEditMode());
    // The local pointer keeps the mode alive for these calls, although the stack has let go of it.
    top->hasBeenRemovedFromStack();
    top->invalidateUserData();
    if (auto view = currentDocumentView())
        view->updateTrackingAreas();
    return true;
}

// Makes the mode the sole entry of the stack. The caller holds the stack lock, and with
// askPrevious the stack must not be empty, as its first mode is read.
bool VRNEditModeManager::replaceStackWith(const VRNEditModePtr &mode, bool askPrevious)
{
    if (askPrevious) {
        auto remaining = m_editModeStack.first();
        // The parent is asked about the mode on the stack, but the resignation goes to the
        // effective mode, which may be the parent itself. Both are asked before the result is
        // judged.
        const bool parentAgrees = parentAgreesToResign(*remaining);
        auto effective = effectiveEditMode();
        const bool resigned = effective ? effective->resignFirstResponder() : true;
        if (!parentAgrees || !resigned)
            return false;
    }
    if (!mode->acceptsFirstResponder() || !mode->becomeFirstResponder() ||
        !parentAgreesToBecome(*mode))
        return false;
    m_editModeStack = {mode};
    mode->setCursor(mode->defaultCursor());
    removeEffectiveEditModeFromResponderChain();
    insertActiveEditModeIntoResponderChain();
    postNotification(VRNEditModeManagerStackDidChangeNotification);
    setDocumentCursorForEditMode(mode);
    mode->hasBeenAddedToStack();
    return true;
}

// Clears the stack down to the given mode, or replaces the last remaining mode with it. Returns
// false when a mode in between refuses to go or has to stay.
bool VRNEditModeManager::setBaseEditMode(const VRNEditModePtr &mode)
{
    if (!mode)
        return false;
    QMutexLocker lock(&m_stackLock);
    // A mode already on top counts as done, whatever lies below it.
    if (mode == activeEditMode())
        return true;
    if (m_editModeStack.isEmpty())
        return replaceStackWith(mode, false);

    // The smallest stack size that popping may reach. A mode pushed by another one above the
    // wanted mode raises it: in A, B, C with A wanted and B pushed by a mode, the limit becomes 2,
    // so C is popped, B stays and the result is false. Without such a mode the limit is 1 and the
    // stack shrinks to A.
    qsizetype limit = 1;
    if (m_editModeStack.contains(mode)) {
        qsizetype position = -1;
        for (qsizetype i = 0; i < m_editModeStack.size(); ++i)
            if (m_editModeStack[i].get() == mode.get())
                position = i;
        if (position < 0)
            throw platform::Exception(QStringLiteral("VRNEditModeManagerStackEception"),
                                      QStringLiteral("Could not find edit mode on stack"));
        for (qsizetype i = position + 1; i < m_editModeStack.size(); ++i)
            if (m_editModeStack[i]->checkEditModeFlag(VRNEditModeFlag::PushedByMode))
                limit = i + 1;
    }
    while (m_editModeStack.size() >= 2 && m_editModeStack.size() > limit)
        if (!popEditModeFromStack())
            break;
    // If the wanted mode lay in the middle, the pops have removed it too. For A, B, C with B
    // wanted, A is left over and is now replaced by B.
    if (m_editModeStack.size() == 1) {
        if (m_editModeStack.first() == mode)
            return true;
        return replaceStackWith(mode, true);
    }
    return false;
}

// Lets the active mode abort, and then the modes below it for as long as each one agrees to leave
// the stack. True means that at least one mode aborted something, which the drag loop uses to
// decide whether Escape ended the drag.
bool VRNEditModeManager::abortCurrentAction()
{
    QMutexLocker lock(&m_stackLock);
    auto mode = activeEditMode();
    // The child leaves the decision to its parent, which is also the mode linked in the responder
    // chain.
    if (mode && mode->checkEditModeFlag(VRNEditModeFlag::StandsForParent) && mode->isChildMode())
        mode = parentOf(*mode);
    if (!mode)
        return false;
    bool firstPass = true;
    while (mode) {
        // A refusal on the first pass means nothing happened. On a later pass an upper mode has
        // already aborted, so the result is true.
        if (!mode->abortCurrentAction())
            return !firstPass;
        firstPass = false;
        bool tookOff = false;
        // Having aborted its action, the mode may also leave the stack if it is effective, is not
        // the default tool and agrees through abort(). With one mode left there is nothing to pop
        // to, so the default tool replaces it.
        if (mode == effectiveEditMode() && mode != defaultTool() && mode->abort()) {
            if (m_editModeStack.size() < 2)
                tookOff = defaultTool() && setBaseEditMode(defaultTool());
            else
                tookOff = popEditModeFromStack();
        }
        if (!tookOff)
            return true;
        mode = activeEditMode();
        // A base tool is the resting state, and the walk down stops without aborting it.
        if (!mode || mode->isBaseTool())
            return true;
    }
    return true;
}

void VRNEditModeManager::endEditModeOverride()
{
    QMutexLocker lock(&m_stackLock);
    if (!overriddenEditMode())
        return;
    popEditModeFromStack();
    // Taken only after the pop, which needs this lock itself through currentDocumentView().
    std::lock_guard propertyLock(m_propertyLock);
    m_overriddenEditMode.reset();
}

// Pops modes until a tool is effective: a tool with two other modes above it takes two pops. It
// stops early when a mode refuses or just one is left. While a fallback is scheduled the call does
// nothing, as the scheduled one will do the work.
void VRNEditModeManager::fallbackToTool()
{
    if (m_scheduledFallbackToTool)
        return;
    QMutexLocker lock(&m_stackLock);
    for (auto mode = effectiveEditMode(); mode && !mode->isTool(); mode = effectiveEditMode())
        if (!popEditModeFromStack())
            break;
}

void VRNEditModeManager::scheduleFallbackToTool()
{
    if (m_scheduledFallbackToTool)
        return;
    // Further requests before the block runs are merged into this one.
    m_scheduledFallbackToTool = true;
    QORFoundation::performBlockOnMainThread(
        self(),
        [](const platform::ObjectPtr &target) {
            auto &manager = static_cast<VRNEditModeManager &>(*target);
            // Has to be cleared first, because fallbackToTool() returns at once while the flag is
            // set.
            manager.m_scheduledFallbackToTool = false;
            manager.fallbackToTool();
        },
        false);
}

// --- the responder chain ----------------------------------------------------

void VRNEditModeManager::setNextResponder(const std::shared_ptr<Responder> &responder)
{
    std::shared_ptr<Responder> next = responder;
    if (auto mode = std::dynamic_pointer_cast<VRNEditMode>(responder))
        if (mode->checkEditModeFlag(VRNEditModeFlag::StandsForParent) && mode->isChildMode())
            next = parentOf(*mode);
    Responder::setNextResponder(next);
    activeEditModeHasChanged();
}

void VRNEditModeManager::activeEditModeHasChanged()
{
    auto view = currentDocumentView();
    if (auto *documentView = dynamic_cast<VRNEditModeDocumentView *>(view.get()))
        documentView->activeEditModeHasChanged();
}

void VRNEditModeManager::insertIntoResponderChain()
{
    auto view = currentDocumentView();
    if (!view)
        return;
    // Read before anything is linked, since the view's next responder is overwritten below. From
    // view, N the chain becomes view, manager, effective mode, N, or view, manager, N while the
    // stack is empty.
    auto next = view->nextResponder();
    if (auto active = activeEditMode()) {
        setNextResponder(active);
        if (auto effective = effectiveEditMode())
            effective->setNextResponder(next);
        view->setNextResponder(std::static_pointer_cast<Responder>(self()));
    } else {
        view->setNextResponder(std::static_pointer_cast<Responder>(self()));
        setNextResponder(next);
    }
}

// Undoes insertIntoResponderChain() and gives the view back the responder behind the effective
// mode. It works on the current document view, so it must run before that is exchanged.
void VRNEditModeManager::removeFromResponderChain()
{
    auto view = currentDocumentView();
    if (!view)
        return;
    // Modes above the base are popped first, as far as they agree and were not pushed by another
    // mode.
    if (auto base = baseEditMode())
        setBaseEditMode(base);
    auto effective = effectiveEditMode();
    view->setNextResponder(effective ? effective->nextResponder() : nextResponder());
    if (effective)
        effective->setNextResponder(nullptr);
    setNextResponder(nullptr);
}

// Turns manager, effective mode, N into manager, N. The manager thus holds N until
// insertActiveEditModeIntoResponderChain() puts the new mode in front of it.
void VRNEditModeManager::removeEffectiveEditModeFromResponderChain()
{
    if (auto effective = effectiveEditMode()) {
        setNextResponder(effective->nextResponder());
        effective->setNextResponder(nullptr);
    }
}

void VRNEditModeManager::insertActiveEditModeIntoResponderChain()
{
    auto view = currentDocumentView();
    auto active = activeEditMode();
    // Without a document view the stack changes but the mode is not linked;
    // insertIntoResponderChain() does that when a view arrives.
    if (!view || !active)
        return;
    auto next = nextResponder();
    setNextResponder(active);
    if (auto effective = effectiveEditMode())
        effective->setNextResponder(next);
    view->setNextResponder(std::static_pointer_cast<Responder>(self()));
}

// --- the current objects ----------------------------------------------------

std::shared_ptr<platform::Document> VRNEditModeManager::currentDocument() const
{
    std::lock_guard lock(m_propertyLock);
    // The document, controller and view are held weakly, so these getters return null once the
    // object is gone, and the caller's pointer keeps it alive during use.
    return m_currentDocument.lock();
}

platform::ObjectPtr VRNEditModeManager::currentEditorViewController() const
{
    std::lock_guard lock(m_propertyLock);
    return m_currentEditorViewController.lock();
}

std::shared_ptr<View> VRNEditModeManager::currentDocumentView() const
{
    std::lock_guard lock(m_propertyLock);
    return m_currentDocumentView.lock();
}

void VRNEditModeManager::inspectDocument(const std::shared_ptr<platform::Document> &document)
{
    if (document == currentDocument())
        return;
    {
        std::lock_guard lock(m_propertyLock);
        m_currentDocument = document;
    }
    updateDocumentCursor();
}

void VRNEditModeManager::inspectEditorViewController(const platform::ObjectPtr &controller)
{
    auto old = currentEditorViewController();
    if (controller == old)
        return;
    // The old controller is withdrawn while it is still the current one, and the new one is
    // announced after the field is set, so the mode's calls back into the manager match what it is
    // told.
    if (old)
        if (auto effective = effectiveEditMode())
            effective->inspectEditorViewController(nullptr);
    {
        std::lock_guard lock(m_propertyLock);
        m_currentEditorViewController = controller;
    }
    if (controller)
        if (auto effective = effectiveEditMode())
            effective->inspectEditorViewController(controller);
    updateDocumentCursor();
}

void VRNEditModeManager::observeWindow(platform::Window *window)
{
    auto center = platform::NotificationCenter::defaultCenter();
    if (!window)
        return;
    auto sender = window->self();
    const std::pair<QString, void (VRNEditMode::*)(platform::Window *)> handlers[] = {
        {platform::WindowDidBecomeMainNotification, &VRNEditMode::inspectedWindowDidBecomeMain},
        {platform::WindowDidResignMainNotification, &VRNEditMode::inspectedWindowDidResignMain},
        {platform::WindowDidBecomeKeyNotification, &VRNEditMode::inspectedWindowDidBecomeKey},
        {platform::WindowDidResignKeyNotification, &VRNEditMode::inspectedWindowDidResignKey},
    };
    // A strong pointer in the observer would keep the manager alive as long as the observation
    // lasts.
    std::weak_ptr<VRNEditModeManager> weakSelf =
        std::static_pointer_cast<VRNEditModeManager>(self());
    for (const auto &[name, handler] : handlers) {
        // Copied to a plain variable because a structured binding cannot be captured by a lambda
        // before C++20.
        auto method = handler;
        center->addObserver(
            name, sender,
            [weakSelf, method](const platform::NotificationPtr &notification) {
                auto manager = weakSelf.lock();
                if (!manager)
                    return;
                auto window = std::dynamic_pointer_cast<platform::Window>(notification->object());
                // Looked up when the notification arrives, so it reaches the mode effective then
                // and not the one at the time of registration.
                if (auto effective = manager->effectiveEditMode())
                    ((*effective).*method)(window.get());
                updateDocumentCursor();
            },
            this);
    }
    m_observedWindow = std::static_pointer_cast<platform::Window>(sender);
}

void VRNEditModeManager::inspectDocumentView(const std::shared_ptr<View> &view)
{
    auto old = currentDocumentView();
    if (view == old)
        return;
    auto center = platform::NotificationCenter::defaultCenter();
    if (old) {
        // The mode learns that the view is leaving while it is still linked, because removing the
        // chain makes the effective mode unreachable. Both steps need the old view to be current,
        // so they precede the exchange.
        if (auto effective = effectiveEditMode())
            effective->inspectDocumentView(nullptr);
        removeFromResponderChain();
    }
    // The previous window is no longer heard, also when its view is gone.
    if (auto window = m_observedWindow.lock())
        center->removeObserver(this, QString(), window);
    else
        center->removeObserver(this);
    m_observedWindow.reset();
    {
        std::lock_guard lock(m_propertyLock);
        m_currentDocumentView = view;
    }
    if (view) {
        // The field is already set, as linking reads it. The mode can be told of the view only
        // after linking, since the effective mode is found through the chain.
        insertIntoResponderChain();
        observeWindow(view->window().get());
        if (auto effective = effectiveEditMode())
            effective->inspectDocumentView(view);
    }
    postNotification(VRNEditModeManagerDocumentViewDidChangeNotification);
    updateDocumentCursor();
}

// Follows the focus, but only into document views. When some other responder gets the focus the
// current view stays, so the modes keep working on it, whereas a null responder withdraws the
// view.
void VRNEditModeManager::inspectedFirstResponderChanged(const std::shared_ptr<Responder> &responder)
{
    auto current = currentDocumentView();
    if (responder == current)
        return;
    if (!responder) {
        if (current)
            inspectDocumentView(nullptr);
        return;
    }
    if (auto view = std::dynamic_pointer_cast<View>(responder))
        if (dynamic_cast<VRNEditModeDocumentView *>(view.get()))
            inspectDocumentView(view);
}

// --- the document cursor ----------------------------------------------------

std::shared_ptr<platform::Cursor>
VRNEditModeManager::documentCursorForEditMode(const VRNEditModePtr &mode) const
{
    auto stack = editModeStack();
    auto target = mode ? mode : (stack.isEmpty() ? nullptr : stack.last());
    if (!target)
        return nullptr;
    if (auto cursor = target->cursor())
        return cursor;
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        if (auto cursor = (*it)->defaultCursor())
            return cursor;
    return nullptr;
}

void VRNEditModeManager::setDocumentCursorForEditMode(const VRNEditModePtr &mode)
{
    auto document = currentDocument();
    if (!document)
        return;
    auto cursor = documentCursorForEditMode(mode);
    // Clients always get a cursor: the arrow is used when no mode offers one.
    if (!cursor)
        cursor = platform::Cursor::arrowCursor();
    for (const auto &controller : document->windowControllers())
        if (auto *client = dynamic_cast<VRNDocumentCursorClient *>(controller.get()))
            client->setDocumentCursor(cursor);
}

// Works on the shared manager whichever instance triggers it, and creates that manager if there is
// none yet.
void VRNEditModeManager::updateDocumentCursor()
{
    sharedEditModeManager()->setDocumentCursorForEditMode(nullptr);
}

std::shared_ptr<platform::Cursor> VRNEditModeManager::documentCursor()
{
    return sharedEditModeManager()->documentCursorForEditMode(nullptr);
}

// --- forwarding -------------------------------------------------------------

bool VRNEditModeManager::validateEditMode(VRNEditMode &mode)
{
    auto view = currentDocumentView();
    auto *documentView = dynamic_cast<VRNEditModeDocumentView *>(view.get());
    // The document view decides. Without one, or with a view of another kind, no mode is valid.
    return documentView && documentView->validateEditMode(mode);
}

QList<std::shared_ptr<VRNGrabpointRepresentation>> VRNEditModeManager::validateGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints)
{
    if (auto effective = effectiveEditMode())
        return effective->validateGrabpoints(grabpoints);
    // Without an effective mode no grab point passes, so the list comes back empty instead of
    // unchanged.
    return {};
}

void VRNEditModeManager::drawRect(const platform::Rect &rect)
{
    if (auto effective = effectiveEditMode())
        effective->drawRect(rect);
}
