#pragma once

#include "Geometry/Point.h"

#include <QString>
#include <QtCore/qnamespace.h>

#include <memory>

class QInputEvent;
class QKeyEvent;

namespace platform {

class Window;
class View;
class TrackingArea;

// Kinds of events; the numbers are those recorded events and archives keep.
enum class EventType {
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    AppKitDefined = 13,
    SystemDefined = 14,
    ApplicationDefined = 15,
    Periodic = 16,
    CursorUpdate = 17,
    Rotate = 18,
    ScrollWheel = 22,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
    Magnify = 30,
};

// Modifier flags with their stored bit values. On this system Command is the
// Ctrl key, Option is Alt and Control is the Meta (Super) key.
enum EventModifierFlag : unsigned {
    AlphaShiftKeyMask = 0x10000, // Caps Lock
    ShiftKeyMask = 0x20000,
    ControlKeyMask = 0x40000,
    AlternateKeyMask = 0x80000, // Option
    CommandKeyMask = 0x100000,
    NumericPadKeyMask = 0x200000,
    HelpKeyMask = 0x400000,
    FunctionKeyMask = 0x800000,
    DeviceIndependentModifierFlagsMask = 0xffff0000u,
};
using EventModifierFlags = unsigned;

// Characters that stand for keys without a character of their own (the
// function-key range of the private use area), as charactersIgnoringModifiers
// reports them.
enum FunctionKey : char16_t {
    UpArrowFunctionKey = 0xF700,
    DownArrowFunctionKey = 0xF701,
    LeftArrowFunctionKey = 0xF702,
    RightArrowFunctionKey = 0xF703,
    F1FunctionKey = 0xF704,
    DeleteFunctionKey = 0xF728, // forward delete
    HomeFunctionKey = 0xF729,
    EndFunctionKey = 0xF72B,
    PageUpFunctionKey = 0xF72C,
    PageDownFunctionKey = 0xF72D,
};
// Characters of keys that have one.
constexpr char16_t EnterCharacter = 0x0003;
constexpr char16_t BackspaceCharacter = 0x0008;
constexpr char16_t TabCharacter = 0x0009;
constexpr char16_t NewlineCharacter = 0x000a;
constexpr char16_t CarriageReturnCharacter = 0x000d;
constexpr char16_t BackTabCharacter = 0x0019;
constexpr char16_t EscapeCharacter = 0x001b;
constexpr char16_t DeleteCharacter = 0x007f; // the Backspace key

// One input event: a value, cheap to copy. Events come from Qt through the
// view hosts or are made by code (tests, a synthesized click) with the
// factories below; both kinds travel the same way.
//
// Locations are in window coordinates: the window's content area with its
// origin at the bottom-left corner, y growing upwards, one unit per logical
// pixel. Timestamps are seconds since an arbitrary start (monotonic).
class Event
{
public:
    Event() = default;

    static Event mouseEvent(EventType type, const Point &locationInWindow, EventModifierFlags flags,
                            double timestamp, const std::shared_ptr<Window> &window,
                            int clickCount = 1, double pressure = 1.0);
    static Event keyEvent(EventType type, const Point &locationInWindow, EventModifierFlags flags,
                          double timestamp, const std::shared_ptr<Window> &window,
                          const QString &characters, const QString &charactersIgnoringModifiers,
                          bool isARepeat, unsigned short keyCode);
    static Event enterExitEvent(EventType type, const Point &locationInWindow,
                                EventModifierFlags flags, double timestamp,
                                const std::shared_ptr<Window> &window,
                                const std::shared_ptr<TrackingArea> &trackingArea);
    static Event scrollWheelEvent(const Point &locationInWindow, EventModifierFlags flags,
                                  double timestamp, const std::shared_ptr<Window> &window,
                                  double deltaX, double deltaY, bool hasPreciseDeltas);
    // A touchpad gesture: Magnify with the change of scale (0.1 is ten per
    // cent larger), Rotate with the change of angle in degrees
    // (anticlockwise positive).
    static Event gestureEvent(EventType type, const Point &locationInWindow,
                              EventModifierFlags flags, double timestamp,
                              const std::shared_ptr<Window> &window, double value);
    // A periodic event (drag loops); no window, no location of its own.
    static Event periodicEvent(double timestamp, const Point &mouseLocationInWindow,
                               const std::shared_ptr<Window> &window);

    // The modifier flags of a Qt event (Ctrl as Command, Alt as Option, Meta as
    // Control; keypad keys add NumericPadKeyMask).
    static EventModifierFlags modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
    // A key event from a Qt key event (KeyDown or KeyUp by its type).
    static Event fromQKeyEvent(const QKeyEvent &event, const Point &locationInWindow,
                               const std::shared_ptr<Window> &window);
    // Seconds on the clock that event timestamps use.
    static double currentTimestamp();

    EventType type() const { return m_type; }
    // Null for an event made without a window.
    std::shared_ptr<Window> window() const { return m_window.lock(); }
    const Point &locationInWindow() const { return m_location; }
    // The location in the view's own coordinates (convertPoint from the window).
    Point locationInView(const View &view) const;
    EventModifierFlags modifierFlags() const { return m_flags; }
    double timestamp() const { return m_timestamp; }

    // Mouse events
    int clickCount() const { return m_clickCount; }
    double pressure() const { return m_pressure; }
    // Mouse-moved and dragged events: the movement since the last one, in
    // window units, y growing upwards as the locations do.
    double deltaX() const { return m_deltaX; }
    double deltaY() const { return m_deltaY; }
    void setDelta(double dx, double dy)
    {
        m_deltaX = dx;
        m_deltaY = dy;
    }

    // Scroll wheel: deltas in lines, or in points when hasPreciseScrollingDeltas.
    double scrollingDeltaX() const { return m_deltaX; }
    double scrollingDeltaY() const { return m_deltaY; }
    bool hasPreciseScrollingDeltas() const { return m_precise; }

    // Gestures
    double magnification() const { return m_type == EventType::Magnify ? m_gesture : 0; }
    double rotation() const { return m_type == EventType::Rotate ? m_gesture : 0; }

    // Key events
    const QString &characters() const { return m_characters; }
    const QString &charactersIgnoringModifiers() const { return m_charactersIgnoringModifiers; }
    bool isARepeat() const { return m_isARepeat; }
    unsigned short keyCode() const { return m_keyCode; }

    // Entered, exited and cursor-update events
    std::shared_ptr<TrackingArea> trackingArea() const { return m_trackingArea; }

    bool isMouseEvent() const;
    bool isKeyEvent() const { return m_type == EventType::KeyDown || m_type == EventType::KeyUp; }

    // The same event at another location in the same window.
    Event withLocation(const Point &locationInWindow) const;
    Event withType(EventType type) const;

private:
    // What every kind of event carries.
    static Event basicEvent(EventType type, const Point &locationInWindow, EventModifierFlags flags,
                            double timestamp, const std::shared_ptr<Window> &window);

    EventType m_type = EventType::ApplicationDefined;
    std::weak_ptr<Window> m_window;
    Point m_location;
    EventModifierFlags m_flags = 0;
    double m_timestamp = 0;
    int m_clickCount = 0;
    double m_pressure = 0;
    double m_deltaX = 0;
    double m_deltaY = 0;
    bool m_precise = false;
    double m_gesture = 0;
    QString m_characters;
    QString m_charactersIgnoringModifiers;
    bool m_isARepeat = false;
    unsigned short m_keyCode = 0;
    std::shared_ptr<TrackingArea> m_trackingArea;
};

} // namespace platform
