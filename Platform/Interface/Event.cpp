/*
 * Makes event values and translates Qt key events into them. The factories start from basicEvent,
 * directly or through mouseEvent, and then fill in the fields of their own kind; the remaining
 * fields keep the defaults of a fresh Event. fromQKeyEvent draws on modifierFlagsFromQt,
 * functionCharacter and currentTimestamp and hands the result to keyEvent. The with... methods
 * leave their event as it is and return a changed copy.
 */
#include "Interface/Event.h"

#include "Interface/View.h"
#include "Interface/Window.h"

#include <QElapsedTimer>
#include <QKeyEvent>

namespace platform {

Event Event::basicEvent(EventType type, const Point &locationInWindow, EventModifierFlags flags,
                        double timestamp, const std::shared_ptr<Window> &window)
{
    Event event;
    event.m_type = type;
    event.m_location = locationInWindow;
    event.m_flags = flags;
    event.m_timestamp = timestamp;
    // Held weakly: a stored event does not keep its window alive, and window() gives null once the
    // window is gone.
    event.m_window = window;
    return event;
}

Event Event::mouseEvent(EventType type, const Point &locationInWindow, EventModifierFlags flags,
                        double timestamp, const std::shared_ptr<Window> &window, int clickCount,
                        double pressure)
{
    Event event = basicEvent(type, locationInWindow, flags, timestamp, window);
    event.m_clickCount = clickCount;
    event.m_pressure = pressure;
    return event;
}

Event Event::keyEvent(EventType type, const Point &locationInWindow, EventModifierFlags flags,
                      double timestamp, const std::shared_ptr<Window> &window,
                      const QString &characters, const QString &charactersIgnoringModifiers,
                      bool isARepeat, unsigned short keyCode)
{
    Event event = basicEvent(type, locationInWindow, flags, timestamp, window);
    event.m_characters = characters;
    event.m_charactersIgnoringModifiers = charactersIgnoringModifiers;
    event.m_isARepeat = isARepeat;
    event.m_keyCode = keyCode;
    return event;
}

Event Event::enterExitEvent(EventType type, const Point &locationInWindow, EventModifierFlags flags,
                            double timestamp, const std::shared_ptr<Window> &window,
                            const std::shared_ptr<TrackingArea> &trackingArea)
{
    // The zeros are passed explicitly because mouseEvent would otherwise default to one click at
    // full pressure. The tracking area, unlike the window, is held strongly and lives at least as
    // long as the event.
    Event event = mouseEvent(type, locationInWindow, flags, timestamp, window, 0, 0);
    event.m_trackingArea = trackingArea;
    return event;
}

Event Event::scrollWheelEvent(const Point &locationInWindow, EventModifierFlags flags,
                              double timestamp, const std::shared_ptr<Window> &window,
                              double deltaX, double deltaY, bool hasPreciseDeltas)
{
    Event event =
        mouseEvent(EventType::ScrollWheel, locationInWindow, flags, timestamp, window, 0, 0);
    // These are the fields that setDelta writes for mouse movement, so deltaX() and
    // scrollingDeltaX() read the same number; the event type tells which meaning applies.
    event.m_deltaX = deltaX;
    event.m_deltaY = deltaY;
    event.m_precise = hasPreciseDeltas;
    return event;
}

Event Event::gestureEvent(EventType type, const Point &locationInWindow, EventModifierFlags flags,
                          double timestamp, const std::shared_ptr<Window> &window, double value)
{
    Event event = basicEvent(type, locationInWindow, flags, timestamp, window);
    // One field serves both gestures. magnification() and rotation() check the type before
    // returning it, so the type given here decides which of them reports the value.
    event.m_gesture = value;
    return event;
}

Event Event::periodicEvent(double timestamp, const Point &mouseLocationInWindow,
                           const std::shared_ptr<Window> &window)
{
    // The flags are 0 whatever keys are held, so modifierFlags() tells nothing about the keyboard
    // here.
    Event event =
        mouseEvent(EventType::Periodic, mouseLocationInWindow, 0, timestamp, window, 0, 0);
    return event;
}

EventModifierFlags Event::modifierFlagsFromQt(Qt::KeyboardModifiers modifiers)
{
    // Bits add up: Ctrl with Shift gives 0x100000 | 0x20000 = 0x120000. Caps Lock has no Qt
    // modifier, so AlphaShiftKeyMask is not set here.
    EventModifierFlags flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ShiftKeyMask;
    if (modifiers & Qt::ControlModifier)
        flags |= CommandKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= AlternateKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= ControlKeyMask;
    if (modifiers & Qt::KeypadModifier)
        flags |= NumericPadKeyMask;
    return flags;
}

namespace {

// The character a key without text stands for, and whether it is a function key.
QString functionCharacter(int key, bool *isFunction)
{
    *isFunction = true;
    // Keys matched here or in the F-key range below leave isFunction true, which makes the caller
    // add FunctionKeyMask.
    switch (key) {
    case Qt::Key_Up:
        return QString(QChar(UpArrowFunctionKey));
    case Qt::Key_Down:
        return QString(QChar(DownArrowFunctionKey));
    case Qt::Key_Left:
        return QString(QChar(LeftArrowFunctionKey));
    case Qt::Key_Right:
        return QString(QChar(RightArrowFunctionKey));
    case Qt::Key_Delete:
        return QString(QChar(DeleteFunctionKey));
    case Qt::Key_Home:
        return QString(QChar(HomeFunctionKey));
    case Qt::Key_End:
        return QString(QChar(EndFunctionKey));
    case Qt::Key_PageUp:
        return QString(QChar(PageUpFunctionKey));
    case Qt::Key_PageDown:
        return QString(QChar(PageDownFunctionKey));
    default:
        break;
    }
    // Both ranges run without gaps, so the offset carries over: F5 gives 0xF704 + 4 = 0xF708, and
    // F35 gives 0xF726, still below DeleteFunctionKey.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QString(QChar(char16_t(F1FunctionKey + (key - Qt::Key_F1))));
    *isFunction = false;
    // These keys have control characters of their own. Return and the keypad's Enter stay distinct
    // (0x0d and 0x03), and Backspace gives 0x7f, not 0x08. An empty result tells the caller to use
    // the text of the Qt event instead.
    switch (key) {
    case Qt::Key_Escape:
        return QString(QChar(EscapeCharacter));
    case Qt::Key_Backspace:
        return QString(QChar(DeleteCharacter));
    case Qt::Key_Tab:
        return QString(QChar(TabCharacter));
    case Qt::Key_Backtab:
        return QString(QChar(BackTabCharacter));
    case Qt::Key_Return:
        return QString(QChar(CarriageReturnCharacter));
    case Qt::Key_Enter:
        return QString(QChar(EnterCharacter));
    default:
        return {};
    }
}

} // namespace

Event Event::fromQKeyEvent(const QKeyEvent &qevent, const Point &locationInWindow,
                           const std::shared_ptr<Window> &window)
{
    // A modifier key going down or up changes the flags: it types nothing.
    Qt::KeyboardModifier modifierKey = Qt::NoModifier;
    switch (qevent.key()) {
    case Qt::Key_Shift:
        modifierKey = Qt::ShiftModifier;
        break;
    case Qt::Key_Control:
        modifierKey = Qt::ControlModifier;
        break;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        modifierKey = Qt::AltModifier;
        break;
    case Qt::Key_Meta:
        modifierKey = Qt::MetaModifier;
        break;
    default:
        break;
    }
    if (modifierKey != Qt::NoModifier) {
        Qt::KeyboardModifiers held = qevent.modifiers();
        // The key's own flag is set or cleared explicitly, so the result does not depend on
        // whether Qt already counts it. With Ctrl held, pressing Shift gives 0x120000 and
        // releasing it gives 0x100000.
        held.setFlag(modifierKey, qevent.type() != QEvent::KeyRelease);
        return keyEvent(EventType::FlagsChanged, locationInWindow, modifierFlagsFromQt(held),
                        currentTimestamp(), window, QString(), QString(), false,
                        quint16(qevent.nativeScanCode()));
    }
    const EventType type =
        qevent.type() == QEvent::KeyRelease ? EventType::KeyUp : EventType::KeyDown;
    EventModifierFlags flags = modifierFlagsFromQt(qevent.modifiers());
    bool isFunction = false;
    QString ignoring = functionCharacter(qevent.key(), &isFunction);
    QString characters = ignoring;
    if (isFunction)
        flags |= FunctionKeyMask;
    // Keys known to functionCharacter skip this block and report the same string with and without
    // modifiers.
    if (ignoring.isEmpty()) {
        characters = qevent.text();
        // Without modifiers: the key's own character, lower case unless Shift.
        if (qevent.key() >= Qt::Key_Space && qevent.key() <= Qt::Key_AsciiTilde) {
            // Qt's key codes in this range equal the ASCII codes, with letters as capitals. The A
            // key is 0x41 and gives "a", or "A" with Shift.
            QChar c(qevent.key());
            ignoring = (flags & ShiftKeyMask) ? QString(c) : QString(c).toLower();
        } else {
            // A key outside ASCII has no character to derive from its code, so its text stands in,
            // with the modifiers' effect still in it.
            ignoring = characters;
        }
        // Command combinations carry control characters as text in Qt; the
        // platform's characters are the typed letter.
        if (!characters.isEmpty() && characters.at(0).unicode() < 0x20 &&
            characters.at(0).unicode() != TabCharacter)
            characters = ignoring;
    }
    // With Ctrl+C the text is the control character 0x03, so both strings have become "c" by now.
    // The scan code is cut to its low 16 bits.
    return keyEvent(type, locationInWindow, flags, currentTimestamp(), window, characters, ignoring,
                    qevent.isAutoRepeat(), quint16(qevent.nativeScanCode()));
}

double Event::currentTimestamp()
{
    // Started once, by the first call, and shared by later ones, so timestamps can be compared
    // within one run of the program but not between runs. 1,500,000,000 ns come out as 1.5
    // seconds.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) * 1e-9;
}

Point Event::locationInView(const View &view) const
{
    // The null source view stands for window coordinates. The event's own window is not consulted,
    // so the view should belong to the window the location was measured in.
    return view.convertPointFromView(m_location, nullptr);
}

bool Event::isMouseEvent() const
{
    // MouseEntered, MouseExited, CursorUpdate, Periodic and the gestures do not count, even where
    // mouseEvent built them.
    switch (m_type) {
    case EventType::LeftMouseDown:
    case EventType::LeftMouseUp:
    case EventType::RightMouseDown:
    case EventType::RightMouseUp:
    case EventType::MouseMoved:
    case EventType::LeftMouseDragged:
    case EventType::RightMouseDragged:
    case EventType::OtherMouseDown:
    case EventType::OtherMouseUp:
    case EventType::OtherMouseDragged:
    case EventType::ScrollWheel:
        return true;
    default:
        return false;
    }
}

Event Event::withLocation(const Point &locationInWindow) const
{
    // Timestamp, click count and deltas stay as they were; the deltas are not recomputed from the
    // new location.
    Event event = *this;
    event.m_location = locationInWindow;
    return event;
}

Event Event::withType(EventType type) const
{
    // The other fields are carried over unchecked. A Magnify event retyped to Rotate would report
    // its change of scale as an angle.
    Event event = *this;
    event.m_type = type;
    return event;
}

} // namespace platform
