/*
 * Moves events, typed text and actions along a chain of responders until one of them handles them.
 * The event defaults call the same method on the next responder, so an override stops the journey
 * unless it calls the base. Key events given to interpretKeyEvents become actions or text;
 * tryToPerform looks for the object that has an action, walking the chain in a loop.
 */
#include "Interface/Responder.h"

#include "Interface/Alert.h"
#include "Interface/Event.h"
#include "Interface/KeyBindings.h"
#include "Interface/Menu.h"

namespace platform {

PLATFORM_DEFINE_CLASS(Responder, [](Class &) {})

void Responder::setNextResponder(const std::shared_ptr<Responder> &responder)
{
    m_nextResponder = responder;
}

// Each event method hands the event on; at the end of the chain it is dropped.
#define PASS_ON(method)                                                                            \
    void Responder::method(const Event &event)                                                     \
    {                                                                                              \
        if (auto next = nextResponder())                                                           \
            next->method(event);                                                                   \
        else                                                                                       \
            noResponderFor(event);                                                                 \
    }

// The local pointer in each generated method keeps the next responder alive during the call. At
// the end of the chain, noResponderFor runs on the last responder.
PASS_ON(mouseDown)
PASS_ON(mouseDragged)
PASS_ON(mouseUp)
PASS_ON(mouseMoved)
PASS_ON(mouseEntered)
PASS_ON(mouseExited)
PASS_ON(rightMouseDown)
PASS_ON(rightMouseDragged)
PASS_ON(rightMouseUp)
PASS_ON(otherMouseDown)
PASS_ON(otherMouseDragged)
PASS_ON(otherMouseUp)
PASS_ON(scrollWheel)
PASS_ON(magnifyWithEvent)
PASS_ON(rotateWithEvent)
PASS_ON(cursorUpdate)
PASS_ON(keyDown)
PASS_ON(keyUp)
PASS_ON(flagsChanged)

#undef PASS_ON

bool Responder::performKeyEquivalent(const Event &)
{
    return false;
}

void Responder::interpretKeyEvents(const QList<Event> &events)
{
    for (const Event &event : events) {
        // A binding wins over text: a bound key runs all its actions in order and inserts nothing,
        // even when no responder has them.
        const QStringList actions = actionsForKeyEvent(event);
        if (!actions.isEmpty()) {
            for (const QString &action : actions)
                doCommandBySelector(action);
            continue;
        }
        const QString text = event.characters();
        // Only the first character is tested. A plain or shifted letter is inserted; the same
        // letter with Command or Control, or a control character, goes to noResponderFor.
        const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                               !(event.modifierFlags() & (CommandKeyMask | ControlKeyMask));
        if (printable)
            insertText(text);
        else
            noResponderFor(event);
    }
}

void Responder::doCommandBySelector(const QString &action)
{
    if (!tryToPerform(action, this))
        beep();
}

void Responder::insertText(const QString &text)
{
    if (auto next = nextResponder())
        next->insertText(text);
    else
        beep();
}

// When no responder ahead has the action, the false result is dropped and there is no beep.
void Responder::cancelOperation(Object *sender)
{
    // Not in the base's action table, so that the chain finds the responder
    // that really handles it; a subclass that registers it and calls the base
    // hands it on.
    if (auto next = nextResponder())
        next->tryToPerform(QStringLiteral("cancelOperation:"), sender);
}

bool Responder::acceptsFirstResponder() const
{
    return false;
}

bool Responder::becomeFirstResponder()
{
    return true;
}

bool Responder::resignFirstResponder()
{
    return true;
}

bool Responder::tryToPerform(const QString &action, Object *sender)
{
    // Calls performAction on each responder, not its tryToPerform, so overrides of the latter
    // further along are not run. The chain must end: one that led back to itself would loop for
    // ever when nothing has the action.
    for (Responder *responder = this; responder;) {
        if (responder->performAction(action, sender))
            return true;
        for (const ObjectPtr &extra : responder->supplementalTargets())
            if (extra && extra->performAction(action, sender))
                return true;
        auto next = responder->nextResponder();
        responder = next.get();
    }
    return false;
}

bool Responder::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    return respondsToAction(item.action());
}

void Responder::noResponderFor(const Event &event)
{
    if (event.type() == EventType::KeyDown)
        beep();
}

std::shared_ptr<UndoManager> Responder::undoManager() const
{
    // The nearest override along the chain answers.
    auto next = nextResponder();
    return next ? next->undoManager() : nullptr;
}

std::shared_ptr<Menu> Responder::menuForEvent(const Event &)
{
    return nullptr;
}

Object *Responder::validRequestorForAction(const QString &action)
{
    return respondsToAction(action) ? this : nullptr;
}

bool objectValidatesItem(Object &target, const UserInterfaceItem &item)
{
    // An object that is both is asked as a Responder. The second cast can succeed though
    // UserInterfaceValidations is not an Object, because dynamic_cast also looks across the
    // object's other bases.
    if (auto *responder = dynamic_cast<Responder *>(&target))
        return responder->validateUserInterfaceItem(item);
    if (auto *validations = dynamic_cast<UserInterfaceValidations *>(&target))
        return validations->validateUserInterfaceItem(item);
    return true;
}

} // namespace platform
