/*
 * Implements the base edit mode: its tool state, cursor, children, place on the manager's stack,
 * and default answers for the hooks that subclasses override. The stack itself belongs to the
 * shared VRNEditModeManager, which this code asks each time instead of keeping its own record.
 * Operation reports travel down that stack from mode to mode, while drag preparation and grab
 * point clicks travel along the responder chain. Identity strings and the default cursor are
 * guarded by one lock; the remaining state is not.
 */
#include "VRNEditMode.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Interface/Cursor.h"
#include "Interface/Menu.h"
#include "Interface/View.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNEditMode, [](platform::Class &c) { c.setVersion(1); })

// --- responder messages ---------------------------------------------------

bool VRNAppKit::prepareDragging(platform::Responder *responder, const platform::Event &event,
                                platform::Error *error)
{
    // Holding the result of self() keeps the current responder alive while it is being asked.
    for (auto next = responder ? responder->self() : nullptr; next;) {
        auto *r = static_cast<platform::Responder *>(next.get());
        // The first responder with this interface ends the walk, even when it answers false. A
        // plain VRNEditMode matches too, and its own prepareDragging then starts a new walk at its
        // next responder.
        if (auto *preparation = dynamic_cast<VRNDraggingPreparation *>(r))
            return preparation->prepareDragging(event, error);
        next = r->nextResponder();
    }
    return false;
}

void VRNAppKit::grabpointClicked(platform::Responder *responder, const VRNEvent &event)
{
    // Walks the chain as prepareDragging does; the first handler takes the click and nobody after
    // it sees it.
    for (auto next = responder ? responder->self() : nullptr; next;) {
        auto *r = static_cast<platform::Responder *>(next.get());
        if (auto *handler = dynamic_cast<VRNGrabpointClickHandler *>(r)) {
            handler->grabpointClicked(event);
            return;
        }
        next = r->nextResponder();
    }
}

// --- the mode -------------------------------------------------------------

VRNEditMode::VRNEditMode() : m_defaultCursor(platform::Cursor::arrowCursor()) {}

VRNEditMode::~VRNEditMode() = default;

// The base state must go first: isBaseTool() reads true only while m_isTool is still set, and
// setIsBaseTool(false) also clears the BaseMode flag. With the order reversed the flag would stay
// set on a mode that is no longer a tool.
void VRNEditMode::setIsTool(bool isTool)
{
    if (!isTool && isBaseTool())
        setIsBaseTool(false);
    m_isTool = isTool;
}

// The two setters call each other but cannot loop, because each makes the call just for the
// opposite case: true goes to setIsTool(true), false to setIsBaseTool(false).
void VRNEditMode::setIsBaseTool(bool isBaseTool)
{
    if (isBaseTool && !m_isTool)
        setIsTool(true);
    m_isBaseTool = isBaseTool;
    changeEditModeFlag(VRNEditModeFlag::BaseMode, isBaseTool);
}

// The mask may hold several bits, and bits outside it are kept: flags 0x5 with mask 0x1 and state
// false become 0x4.
void VRNEditMode::changeEditModeFlag(quint64 mask, bool state)
{
    if (!mask)
        return;
    if (state)
        m_editModeFlags |= mask;
    else
        m_editModeFlags &= ~mask;
}

void VRNEditMode::setCursor(const std::shared_ptr<platform::Cursor> &cursor)
{
    if (cursor == m_cursor)
        return;
    // The default is taken at this moment; a later setDefaultCursor does not change the stored
    // cursor.
    m_cursor = cursor ? cursor : defaultCursor();
    if (isActiveEditMode())
        VRNEditModeManager::updateDocumentCursor();
}

std::shared_ptr<platform::Cursor> VRNEditMode::defaultCursor() const
{
    // m_propertyLock is not recursive, so code that holds it must not call any of the getters or
    // setters that take it. The getters return copies, which stay valid after the lock is
    // released.
    std::lock_guard lock(m_propertyLock);
    return m_defaultCursor;
}

void VRNEditMode::setDefaultCursor(const std::shared_ptr<platform::Cursor> &cursor)
{
    std::lock_guard lock(m_propertyLock);
    m_defaultCursor = cursor;
}

QString VRNEditMode::title() const
{
    std::lock_guard lock(m_propertyLock);
    return m_title;
}

void VRNEditMode::setTitle(const QString &title)
{
    std::lock_guard lock(m_propertyLock);
    m_title = title;
}

QString VRNEditMode::identifier() const
{
    std::lock_guard lock(m_propertyLock);
    return m_identifier;
}

void VRNEditMode::setIdentifier(const QString &identifier)
{
    std::lock_guard lock(m_propertyLock);
    m_identifier = identifier;
}

QString VRNEditMode::subIdentifier() const
{
    std::lock_guard lock(m_propertyLock);
    return m_subIdentifier;
}

void VRNEditMode::setSubIdentifier(const QString &subIdentifier)
{
    std::lock_guard lock(m_propertyLock);
    m_subIdentifier = subIdentifier;
}

// --- children ---------------------------------------------------------------

void VRNEditMode::addEditMode(const VRNEditModePtr &child)
{
    if (!child)
        return;
    // There is no check for duplicates: adding a child twice lists it twice, and a tool is then
    // handed to the tool box twice as well.
    m_children.append(child);
    if (child->isTool())
        if (auto toolBox = VRNEditModeManager::toolBox())
            toolBox->addElementsForTool(child);
}

void VRNEditMode::removeEditMode(const VRNEditModePtr &child)
{
    if (!child)
        return;
    // The tool box finds the elements by identifier and sub-identifier, so a child has to keep the
    // pair it had when it was added.
    if (child->isTool())
        if (auto toolBox = VRNEditModeManager::toolBox())
            toolBox->removeElementsWithEditModeIdentifier(child->identifier(),
                                                          child->subIdentifier());
    // Removes every occurrence of the child, in case it was added more than once.
    m_children.removeAll(child);
}

void VRNEditMode::removeAllEditModes()
{
    // Iterates over a copy, since removeEditMode changes m_children during the loop.
    const auto children = m_children;
    for (const auto &child : children)
        removeEditMode(child);
}

// --- stack helpers --------------------------------------------------------

bool VRNEditMode::isOnStack() const
{
    const auto stack = VRNEditModeManager::sharedEditModeManager()->editModeStack();
    for (const auto &mode : stack)
        if (mode.get() == this)
            return true;
    return false;
}

bool VRNEditMode::isActiveEditMode() const
{
    return VRNEditModeManager::sharedEditModeManager()->activeEditMode().get() == this;
}

bool VRNEditMode::popFromStack()
{
    return VRNEditModeManager::sharedEditModeManager()->popEditModeFromStack();
}

bool VRNEditMode::popFromStackAndResendEvent(const platform::Event &event)
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    if (!manager->popEditModeFromStack())
        return false;
    // Sent after the pop has succeeded, since before it this mode would still be the one to get
    // the click.
    manager->mouseDown(event);
    return true;
}

// The two descriptors are handled separately, so a conflict in one does not stop the other. If
// this mode already has a valid mouse descriptor but no drag, it takes over the drag and reports
// an error for the mouse. Clearing the other mode's valid flag leaves one owner for the operation
// under way.
void VRNEditMode::prepareStartUsingDesciptorsOf(VRNEditMode &other)
{
    static const QString message = QStringLiteral("edit mode already started!");
    if (m_draggingDescriptor.valid) {
        VRN_REPORT_ERROR(self(), &objectClass(), message);
    } else {
        m_draggingDescriptor = other.m_draggingDescriptor;
        other.m_draggingDescriptor.valid = false;
    }
    if (m_mouseDescriptor.valid) {
        VRN_REPORT_ERROR(self(), &objectClass(), message);
    } else {
        m_mouseDescriptor = other.m_mouseDescriptor;
        other.m_mouseDescriptor.valid = false;
    }
}

// --- operation reports ----------------------------------------------------

namespace {

// The mode below the given one on the shared stack, replaced by its parent
// when it stands for it; null at the bottom or off the stack.
VRNEditModePtr reportReceiverBelow(const VRNEditMode &mode, bool *atBottom)
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto stack = manager->editModeStack();
    qsizetype index = -1;
    for (qsizetype i = 0; i < stack.size(); ++i)
        if (stack[i].get() == &mode)
            index = i;
    *atBottom = index <= 0;
    // Covers both the bottom mode (index 0) and a mode that is not on the stack (index still -1).
    if (index <= 0)
        return nullptr;
    auto below = stack[index - 1];
    // With a stack of A, B, C, a report from C goes to B, or to B's parent when B carries the
    // flag. If B has the flag but the manager knows no parent, B itself receives it.
    if (below->checkEditModeFlag(VRNEditModeFlag::StandsForParent))
        if (auto parent = manager->parentOf(*below))
            return parent;
    return below;
}

} // namespace

bool VRNEditMode::sendEditModeDidFinishOperation(quint64 operation,
                                                 const platform::ObjectPtr &object)
{
    // Starts at this mode's own virtual method, so an override in the sending class sees the
    // report before the modes below do.
    return editModeDidFinishOperation(*this, operation, object);
}

bool VRNEditMode::sendEditModeDidAbortOperation(quint64 operation)
{
    return editModeDidAbortOperation(*this, operation);
}

// Each receiver repeats the lookup from its own place on the stack, so the report moves down until
// an override answers it or the bottom is reached. The mode argument stays the original sender all
// the way, while the receiver changes at each step.
bool VRNEditMode::editModeDidFinishOperation(VRNEditMode &mode, quint64 operation,
                                             const platform::ObjectPtr &object)
{
    bool atBottom = false;
    auto receiver = reportReceiverBelow(*this, &atBottom);
    // The receiver can be this mode itself, when the mode below is a child that stands for it.
    // Passing the report on would then call this method again without end.
    if (!receiver || receiver.get() == this)
        return true;
    return receiver->editModeDidFinishOperation(mode, operation, object);
}

// Takes the same path down the stack as a finish report, with the same guard against a mode
// receiving its own report.
bool VRNEditMode::editModeDidAbortOperation(VRNEditMode &mode, quint64 operation)
{
    bool atBottom = false;
    auto receiver = reportReceiverBelow(*this, &atBottom);
    if (!receiver || receiver.get() == this)
        return true;
    return receiver->editModeDidAbortOperation(mode, operation);
}

// Returns -1, 0 or 1, ready for sorting. Group 1 with order 5 comes before group 2 with order 0,
// because the order counts only within equal groups.
int VRNEditMode::displayGroupNumberCompareWith(const VRNEditMode &other) const
{
    if (!isTool() || !other.isTool())
        throw platform::Exception(
            QStringLiteral("Cannot compare display group number of edit modes"),
            QStringLiteral("Receiver or tool to compare with is not a tool."));
    // Compared as signed numbers, so a value stored from a negative number sorts before 0 instead
    // of after all others.
    const auto group = qint64(m_displayGroupNumber),
               otherGroup = qint64(other.m_displayGroupNumber);
    if (group != otherGroup)
        return group < otherGroup ? -1 : 1;
    const auto order = qint64(m_displayOrderInGroup),
               otherOrder = qint64(other.m_displayOrderInGroup);
    if (order != otherOrder)
        return order < otherOrder ? -1 : 1;
    return 0;
}

// --- hooks ----------------------------------------------------------------

void VRNEditMode::drawRect(const platform::Rect &) {}

bool VRNEditMode::acceptsFirstResponder() const
{
    return true;
}

platform::ObjectPtr VRNEditMode::selectionDescriptor() const
{
    return nullptr;
}

std::shared_ptr<platform::Menu> VRNEditMode::contextMenuForEvent(const platform::Event &)
{
    return nullptr;
}

// The base agrees to both activation questions, so a parent that must hold a child back has to
// override them.
bool VRNEditMode::subEditModeBecomeFirstResponder(VRNEditMode &)
{
    return true;
}

bool VRNEditMode::subEditModeResignsFirstResponder(VRNEditMode &)
{
    return true;
}

void VRNEditMode::hasBeenAddedToStack() {}

void VRNEditMode::hasBeenRemovedFromStack() {}

// The base has no action of its own to stop and agrees at once. A subclass that returns false here
// keeps the manager from going on to abort().
bool VRNEditMode::abortCurrentAction()
{
    return true;
}

bool VRNEditMode::abort()
{
    return true;
}

QList<std::shared_ptr<VRNGrabpointRepresentation>> VRNEditMode::validateGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints)
{
    return grabpoints;
}

// The import hooks belong together: a subclass that answers true here also needs its own file
// types and importContentWithURLs, as the base versions offer no types and import nothing.
bool VRNEditMode::wantsToHandleImport()
{
    return false;
}

QStringList VRNEditMode::fileTypesForImport()
{
    return {};
}

QString VRNEditMode::titleForOpenPanel()
{
    return {};
}

bool VRNEditMode::allowMultiFileImport()
{
    return false;
}

// Fails without filling in the error, so a caller cannot count on one being set.
bool VRNEditMode::importContentWithURLs(const QList<QUrl> &, const QVariantMap &, platform::Error *)
{
    return false;
}

platform::ObjectPtr VRNEditMode::inputContext()
{
    return nullptr;
}

bool VRNEditMode::validateUserInterfaceItem(const platform::UserInterfaceItem &)
{
    return true;
}

// Goes with processShortcutEvent, which does nothing in the base; a subclass that claims an event
// here has to handle it there.
bool VRNEditMode::hasShortcutForEvent(const platform::Event &)
{
    return false;
}

void VRNEditMode::processShortcutEvent(const platform::Event &) {}

// A subclass that turns snapping on must also override snapPoint, because the base version leaves
// the point and rectangle unchanged and returns 0 for not snapped.
bool VRNEditMode::wantsSnapping()
{
    return false;
}

long VRNEditMode::snapTypeForEvent(const platform::Event &)
{
    return 0;
}

long VRNEditMode::snapPoint(platform::Point &, platform::Rect *, platform::View *, long)
{
    return 0;
}

void VRNEditMode::doActionForDoubleClickOnToolIcon() {}

void VRNEditMode::inspectEditorViewController(const platform::ObjectPtr &) {}

void VRNEditMode::inspectDocumentView(const std::shared_ptr<platform::View> &) {}

void VRNEditMode::inspectedWindowDidBecomeMain(platform::Window *) {}

void VRNEditMode::inspectedWindowDidResignMain(platform::Window *) {}

void VRNEditMode::inspectedWindowDidBecomeKey(platform::Window *) {}

void VRNEditMode::inspectedWindowDidResignKey(platform::Window *) {}

// Asks the manager at each call, so the answer follows a change of editor without this mode
// storing anything.
platform::ObjectPtr VRNEditMode::currentEditorViewController() const
{
    return VRNEditModeManager::sharedEditModeManager()->currentEditorViewController();
}

std::shared_ptr<platform::View> VRNEditMode::currentDocumentView() const
{
    return VRNEditModeManager::sharedEditModeManager()->currentDocumentView();
}

// The search starts at the next responder, not at this mode. This mode implements the interface
// itself, so starting here would find it again and recurse without end.
bool VRNEditMode::prepareDragging(const platform::Event &event, platform::Error *error)
{
    return VRNAppKit::prepareDragging(nextResponder().get(), event, error);
}

// Starts behind this mode for the same reason as prepareDragging. A subclass that overrides this
// and still wants others to see the click must call the base.
void VRNEditMode::grabpointClicked(const VRNEvent &event)
{
    VRNAppKit::grabpointClicked(nextResponder().get(), event);
}

QString VRNEditMode::description() const
{
    // Passing all three strings in one arg() call keeps a percent sequence inside an identifier
    // from being replaced in turn. A mode without a sub-identifier ends in a bare slash.
    return QStringLiteral("<%1 %2/%3>").arg(objectClass().name(), identifier(), subIdentifier());
}
