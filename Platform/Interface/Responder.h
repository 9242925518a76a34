#pragma once

#include "Runtime/Object.h"

#include <QList>
#include <QString>

#include <memory>

namespace platform {

class Event;
class Menu;
class UndoManager;
class Responder;
using ResponderPtr = std::shared_ptr<Responder>;

// An interface item that the responder chain validates: a menu item, a
// toolbar item or a control. Validation may change the item (a title, a
// check mark) through the item itself.
class UserInterfaceItem
{
public:
    virtual ~UserInterfaceItem() = default;
    virtual QString action() const = 0;
    virtual long tag() const { return 0; }
};

// An object that takes part in event handling and in the action chain.
//
// The next responder is a back link (weak): views point to their superview,
// the content view to its window, edit modes splice themselves in between.
// Each event method's default passes the event to the next responder; at the
// end of the chain the event is dropped (key events beep, see noResponderFor).
//
// Actions: tryToPerform(action, sender) calls the first object along the
// chain whose class's action table has the action (Class::addAction), and
// validates items the same way (validateUserInterfaceItem on the object that
// would perform the action). A responder that keeps other objects which act
// for it (a window's delegate, a controller's document) adds them through
// supplementalTargets.
class Responder : public Object
{
    PLATFORM_OBJECT(Responder, Object)

    // Virtual for responders whose successor is computed (an overlay
    // container hands on to the document view of its scroll view).
    virtual std::shared_ptr<Responder> nextResponder() const { return m_nextResponder.lock(); }
    virtual void setNextResponder(const std::shared_ptr<Responder> &responder);

    // Mouse
    virtual void mouseDown(const Event &event);
    virtual void mouseDragged(const Event &event);
    virtual void mouseUp(const Event &event);
    virtual void mouseMoved(const Event &event);
    virtual void mouseEntered(const Event &event);
    virtual void mouseExited(const Event &event);
    virtual void rightMouseDown(const Event &event);
    virtual void rightMouseDragged(const Event &event);
    virtual void rightMouseUp(const Event &event);
    virtual void otherMouseDown(const Event &event);
    virtual void otherMouseDragged(const Event &event);
    virtual void otherMouseUp(const Event &event);
    virtual void scrollWheel(const Event &event);
    // Touchpad gestures (pinch and rotate).
    virtual void magnifyWithEvent(const Event &event);
    virtual void rotateWithEvent(const Event &event);
    virtual void cursorUpdate(const Event &event);

    // Keys
    virtual void keyDown(const Event &event);
    virtual void keyUp(const Event &event);
    virtual void flagsChanged(const Event &event);
    // Key equivalents (shortcuts) offered before the key goes to the first
    // responder; true when handled. The base answers false.
    virtual bool performKeyEquivalent(const Event &event);
    // Turns key events into actions through the key-binding table and sends
    // each to doCommandBySelector; keys without a binding that carry text go
    // to insertText.
    void interpretKeyEvents(const QList<Event> &events);
    // Performs the action on this object or the first next responder that has
    // it; at the end of the chain, noResponderFor (a beep).
    virtual void doCommandBySelector(const QString &action);
    // Text typed by the user. The base passes it on to the next responder.
    virtual void insertText(const QString &text);
    // Escape; the base passes it on to the next responder.
    virtual void cancelOperation(Object *sender);

    // Whether a click or a call of makeFirstResponder may make this the first
    // responder (base: false), and its answers when it becomes or stops being
    // it (base: true, meaning the change may happen).
    virtual bool acceptsFirstResponder() const;
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();

    // The action chain.
    // Performs the action on this object or, failing that, on the first next
    // responder (or a supplemental target) that has it; false when none did.
    virtual bool tryToPerform(const QString &action, Object *sender);
    // Whether the item may be used now. The base answers true for an action
    // the class can perform. Overrides answer for their own actions and leave
    // the rest to the base.
    virtual bool validateUserInterfaceItem(const UserInterfaceItem &item);
    // Objects that stand behind this responder in the action chain but are not
    // responders of their own (a window's delegate, a controller's document);
    // asked after the responder itself and before its next responder.
    virtual QList<ObjectPtr> supplementalTargets() const { return {}; }

    // The end of an unhandled event: key-down events beep.
    virtual void noResponderFor(const Event &event);

    // The undo manager that undo and redo of this responder use: the base
    // asks the next responder (null at the end of the chain).
    virtual std::shared_ptr<UndoManager> undoManager() const;

    // A context menu for a click; the base has none.
    virtual std::shared_ptr<Menu> menuForEvent(const Event &event);

    // The object that validates items for this responder: itself when it has
    // the action in its class's table, else null.
    Object *validRequestorForAction(const QString &action);

private:
    std::weak_ptr<Responder> m_nextResponder;
};

// Something that is not a responder but is asked to validate items it
// performs actions for (a delegate, a document). Objects that are Responders
// validate through Responder::validateUserInterfaceItem instead.
class UserInterfaceValidations
{
public:
    virtual ~UserInterfaceValidations() = default;
    virtual bool validateUserInterfaceItem(const UserInterfaceItem &item) = 0;
};

// An object of the action chain that keeps an undo manager (a document).
// The window asks its supplemental targets for one.
class UndoManagerOwner
{
public:
    virtual ~UndoManagerOwner() = default;
    virtual std::shared_ptr<UndoManager> undoManager() const = 0;
};

// Whether an object that has the action accepts the item now: its own
// validation when it is a Responder or has UserInterfaceValidations, else true.
bool objectValidatesItem(Object &target, const UserInterfaceItem &item);

} // namespace platform
