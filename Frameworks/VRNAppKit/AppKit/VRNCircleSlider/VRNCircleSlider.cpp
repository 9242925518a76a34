/*
 * Implements a round dial whose cell holds the value, range and drag state, while the control
 * supplies events, bindings and redrawing. A mouse-down enters the cell's trackMouse, which turns
 * each pointer position into an angle, the angle into a value, and then sends the action and
 * updates the "value" binding. Drawing goes the opposite way, from the value back to an angle that
 * places the line and knob. The tracking state changes before each stage of sends, so an action
 * can tell the start, middle and end of a drag apart.
 */
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"

#include "AppKit/VRNControlDrawing/VRNControlDrawing.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/RunLoop.h"
#include "Interface/Application.h"
#include "Runtime/Exception.h"

#include <cmath>
#include <numbers>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNCircleSliderCell, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNCircleSlider, [](Class &) {})

namespace {

struct DialMetrics
{
    double track;      // side of the track square
    double radius;     // knob distance from the centre
    double knobOffset; // from the line's end to the knob's origin
    double lineWidth;
};

DialMetrics metricsFor(VRNCircleSliderCell::Size size)
{
    if (size == VRNCircleSliderCell::Size::Regular)
        return {77, 30, 10, 2.5};
    return {39, 15, 6, 1.5};
}

void drawTrack(GraphicsContext &context, VRNCircleSliderCell::Size size)
{
    const Color grey = Color::calibratedGray(0.5);
    // Two concentric ovals under the even-odd rule fill only the band between them: (63 - 57) / 2
    // = 3 points wide for the regular size, (32 - 29) / 2 = 1.5 for the small one. With a nonzero
    // rule the inner disc could be filled too.
    BezierPath ring;
    if (size == VRNCircleSliderCell::Size::Regular) {
        ring.appendOvalInRect(Rect(39 - 31.5, 39 - 31.5, 63, 63));
        ring.appendOvalInRect(Rect(39 - 28.5, 39 - 28.5, 57, 57));
    } else {
        ring.appendOvalInRect(Rect(19.5 - 16, 19.5 - 16, 32, 32));
        ring.appendOvalInRect(Rect(19.5 - 14.5, 19.5 - 14.5, 29, 29));
    }
    ring.setWindingRule(WindingRule::EvenOdd);
    VRNFillWithInnerShadow(context, ring, grey);
    const Rect dot =
        size == VRNCircleSliderCell::Size::Regular ? Rect(37, 37, 4, 4) : Rect(18, 18, 3, 3);
    VRNFillWithInnerShadow(context, BezierPath::withOvalInRect(dot), grey);
}

enum class Knob { Normal, Pressed, Clear };

// The origin is moved to the knob's corner first, so all rectangles below are local to the knob.
// Pressed darkens the disc and its outline, Clear lightens both; the regular size also gets a
// wider grey disc underneath that shows as a rim.
void drawKnob(GraphicsContext &context, VRNCircleSliderCell::Size size, Knob kind,
              const Point &origin)
{
    context.saveGState();
    context.translateCTM(origin.x, origin.y);
    double inner = 0.833;
    Color stroke = VRNDarkGrayColor();
    if (kind == Knob::Pressed) {
        inner = 0.601;
        stroke = Color::calibratedGray(0.183);
    } else if (kind == Knob::Clear) {
        inner = 0.919;
        stroke = size == VRNCircleSliderCell::Size::Regular ? Color::calibratedGray(0.833)
                                                            : VRNLightGrayColor();
    }
    if (size == VRNCircleSliderCell::Size::Regular) {
        context.setFillColor(Color::calibratedGray(0.833));
        context.fillPath(BezierPath::withOvalInRect(Rect(1.5, 1.5, 18, 18)));
        const BezierPath disc = BezierPath::withOvalInRect(Rect(2.5, 2.5, 16, 16));
        VRNFillWithInnerShadow(context, disc, Color::calibratedGray(inner));
        VRNStrokePath(context, disc, stroke, 1);
    } else {
        const BezierPath disc = BezierPath::withOvalInRect(Rect(0.5, 0.5, 10, 10));
        VRNFillWithInnerShadow(context, disc, Color::calibratedGray(inner));
        VRNStrokePath(context, disc, stroke, 1);
    }
    context.restoreGState();
}

} // namespace

// --- cell

void VRNCircleSliderCell::init()
{
    Cell::init();
    // setObjectValue clamps against these limits, so they are set before the first value.
    m_minValue = 0;
    m_maxValue = 360;
    setIntegerValue(0);
    setContinuous(true);
    m_trackingState = Idle;
}

// The minimum is applied last and so wins if the limits are crossed: with minimum 10 and maximum
// 5, a value of 7 becomes 5 and then 10. Null and invalid values skip the clamp.
void VRNCircleSliderCell::setObjectValue(const QVariant &value)
{
    QVariant stored = value;
    if (stored.isValid() && !stored.isNull()) {
        double v = stored.toDouble();
        if (v > m_maxValue)
            v = m_maxValue;
        if (v < m_minValue)
            v = m_minValue;
        stored = v;
    }
    Cell::setObjectValue(stored);
    if (auto *control = controlView())
        control->setNeedsDisplay(true);
}

int VRNCircleSliderCell::compare(const VRNCircleSliderCell &other) const
{
    const double a = doubleValue(), b = other.doubleValue();
    return a < b ? -1 : a > b ? 1 : 0;
}

// Changing a limit does not clamp the stored value again; that happens the next time a value is
// set. The same holds for setMaxValue.
void VRNCircleSliderCell::setMinValue(double value)
{
    m_minValue = value;
    if (auto *control = controlView())
        control->setNeedsDisplay(true);
}

void VRNCircleSliderCell::setMaxValue(double value)
{
    m_maxValue = value;
    if (auto *control = controlView())
        control->setNeedsDisplay(true);
}

void VRNCircleSliderCell::setControlSize(Size size)
{
    m_size = size;
    if (auto *control = controlView())
        control->setNeedsDisplay(true);
}

double VRNCircleSliderCell::dialSide() const
{
    return metricsFor(m_size).track;
}

std::shared_ptr<VRNCircleSliderCell> VRNCircleSliderCell::copy() const
{
    // The tracking state is not carried over, so a copy taken during a drag starts out Idle.
    auto cell = create<VRNCircleSliderCell>();
    cell->setTarget(target());
    cell->setAction(action());
    cell->setEnabled(isEnabled());
    cell->setTag(tag());
    cell->m_size = m_size;
    cell->setDoubleValue(double(float(doubleValue())));
    cell->m_minValue = m_minValue;
    cell->m_maxValue = m_maxValue;
    return cell;
}

double VRNCircleSliderCell::angleForPoint(const Point &point, Size size, EventModifierFlags flags)
{
    const double track = metricsFor(size).track;
    // Centre and pointer are both cut to whole points: the centre is 38 for the regular dial and
    // 19 for the small one.
    const double cx = std::trunc(track / 2), cy = std::trunc(track / 2);
    const double dx = std::trunc(point.x) - cx;
    const double dy = std::trunc(point.y) - cy;
    double angle = 0;
    // A pointer exactly on the centre has no direction and counts as angle 0.
    if (dx != 0 || dy != 0) {
        // Negating dy makes angles grow clockwise although y grows upward. On the regular dial the
        // point (38, 8) gives dx = 0, dy = -30 and so 90, at six o'clock.
        angle = std::atan2(-dy, dx) * 180 / std::numbers::pi;
        if (angle < 0)
            angle += 360;
        if (angle >= 360)
            angle -= 360;
    }
    // Shift is tested first and wins when both keys are down.
    if (flags & ShiftKeyMask)
        return shiftSnapped(angle);
    if (flags & ControlKeyMask)
        return controlSnapped(angle);
    return angle;
}

// Folds the lower and upper half turn onto one table: 200 becomes 20, snaps to 0 and returns 180.
// Angles from 338 up return 360, not 0, so valueForAngle then gives the maximum rather than the
// minimum.
double VRNCircleSliderCell::shiftSnapped(double angle)
{
    const double t = std::trunc(angle);
    const double m = t > 180 ? t - 180 : t;
    double snapped = m <= 22.5 ? 0 : m <= 67.5 ? 45 : m <= 112.5 ? 90 : m <= 157.5 ? 135 : 180;
    return t > 180 ? snapped + 180 : snapped;
}

// Works within a quarter turn, then adds its base back: 197 has base 180 and rest 17, which step 1
// accepts (17 <= 19.5), giving 190. A rest of exactly 90 passes no step and keeps the preset 90,
// so 180 stays 180.
double VRNCircleSliderCell::controlSnapped(double angle)
{
    const double t = std::trunc(angle);
    const double base = t > 270 ? 270 : t > 180 ? 180 : t > 90 ? 90 : 0;
    const double r = t - base;
    double snapped = 90;
    for (int step = 0; step <= 8; ++step) {
        if (r <= step * 10 + 9.5) {
            snapped = step * 10;
            break;
        }
    }
    return base + snapped;
}

double VRNCircleSliderCell::valueForAngle(double angle) const
{
    // The range is laid once around the dial, starting at the minimum.
    return m_minValue + angle * (m_maxValue - m_minValue) / 360;
}

// Inverse of valueForAngle: in a range from -100 to 100 the value 50 gives 150 * 360 / 200 = 270.
// An empty range would divide by zero, so it draws at angle 0.
double VRNCircleSliderCell::angleForValue() const
{
    const double span = m_maxValue - m_minValue;
    if (span == 0)
        return 0;
    return (double(float(doubleValue())) - m_minValue) * 360 / span;
}

void VRNCircleSliderCell::sendAndPropagate(Control &control)
{
    // The action may drop the last outside reference to the control, which is still needed for the
    // binding below.
    auto keep = control.shared_from_this();
    control.sendAction(action(), target().get());
    // The value is read after the action has run, so a change made by the action is what reaches
    // the bound object. Other kinds of control only get the action.
    if (auto *slider = dynamic_cast<VRNCircleSlider *>(&control))
        slider->bindings().propagateValue(objectValue(), QStringLiteral("value"));
}

bool VRNCircleSliderCell::trackMouse(const Event &mouseDown, Control &control)
{
    if (!control.isEnabled())
        return false;
    // Actions run many times inside this loop and could replace the cell, so it holds itself until
    // tracking ends.
    auto keepCell = shared_from_this();
    auto *app = Application::instance();
    m_trackingState = MouseDown;
    // This first send goes out before the value changes, so the client still sees the old value in
    // the MouseDown state.
    sendAndPropagate(control);

    m_trackingState = Dragging;
    control.setNeedsDisplay(true);
    Event current = mouseDown;
    double angle = 0;
    const unsigned long long mask =
        eventMaskFor(EventType::LeftMouseDragged) | eventMaskFor(EventType::LeftMouseUp);
    for (;;) {
        // The first pass uses the mouse-down event itself, so a click without a drag also moves
        // the knob. Such a click sends three times: MouseDown, Dragging and MouseUp.
        angle = angleForPoint(current.locationInView(control), m_size, current.modifierFlags());
        setDoubleValue(valueForAngle(angle));
        sendAndPropagate(control);
        std::optional<Event> next;
        if (app)
            next = app->nextEventMatchingMask(mask, -1, EventTrackingRunLoopMode);
        // The mouse-up position is not evaluated; the last angle from the loop stays. Having no
        // application or no further event ends the drag in the same way.
        if (!next || next->type() == EventType::LeftMouseUp)
            break;
        current = *next;
    }

    // The final value is sent once more under MouseUp, and the state returns to Idle only
    // afterwards, so the client gets a clear end of the drag.
    m_trackingState = MouseUp;
    setDoubleValue(valueForAngle(angle));
    sendAndPropagate(control);
    m_trackingState = Idle;
    control.setNeedsDisplay(true);
    return true;
}

void VRNCircleSliderCell::drawInteriorWithFrame(const Rect &, View &, GraphicsContext &context)
{
    const DialMetrics metrics = metricsFor(m_size);
    context.saveGState();
    // The inner saved state limits the reduced alpha to the track; line and knob of a disabled
    // dial are drawn at full opacity.
    context.saveGState();
    context.setAlpha(isEnabled() ? 1.0 : 0.6);
    drawTrack(context, m_size);
    context.restoreGState();

    const double theta = angleForValue() * std::numbers::pi / 180;
    const Point centre(metrics.track / 2, metrics.track / 2);
    // The sine is subtracted to match angleForPoint: at 90 degrees the regular dial's line ends at
    // (38.5, 8.5), below the centre.
    const Point end(centre.x + metrics.radius * std::cos(theta),
                    centre.y - metrics.radius * std::sin(theta));
    BezierPath line;
    line.moveTo(centre);
    line.lineTo(end);
    VRNStrokePath(context, line, VRNDarkGrayColor(), metrics.lineWidth);

    const Knob knob = !isEnabled()                  ? Knob::Clear
                      : m_trackingState == Dragging ? Knob::Pressed
                                                    : Knob::Normal;
    drawKnob(context, m_size, knob, Point(end.x - metrics.knobOffset, end.y - metrics.knobOffset));
    context.restoreGState();
}

// Only value and range are archived here; control size, target and action are not.
void VRNCircleSliderCell::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeDouble(doubleValue(), QStringLiteral("_value"));
    coder.encodeDouble(m_minValue, QStringLiteral("_minValue"));
    coder.encodeDouble(m_maxValue, QStringLiteral("_maxValue"));
}

bool VRNCircleSliderCell::initWithCoder(KeyedUnarchiver &coder)
{
    // The limits are decoded before the value, which would otherwise be clamped against the old
    // range.
    m_minValue = coder.decodeDouble(QStringLiteral("_minValue"));
    m_maxValue = coder.decodeDouble(QStringLiteral("_maxValue"));
    setDoubleValue(coder.decodeDouble(QStringLiteral("_value")));
    setContinuous(true);
    m_trackingState = Idle;
    return true;
}

// --- control

void VRNCircleSlider::init()
{
    m_cell = create<VRNCircleSliderCell>();
    Control::init();
}

// The cast is unchecked, so the control's cell must be a VRNCircleSliderCell, as init installs.
// The range, size and tracking accessors all rely on it.
std::shared_ptr<VRNCircleSliderCell> VRNCircleSlider::circleCell() const
{
    return std::static_pointer_cast<VRNCircleSliderCell>(cell());
}

void VRNCircleSlider::bindValue(const ObjectPtr &object, const QString &keyPath)
{
    // Carries changes from the bound object to the dial. The other direction is sendAndPropagate,
    // which must use the same name, "value".
    m_bindings.bind(QStringLiteral("value"), object, keyPath,
                    [this](const QVariant &value) { setObjectValue(value); });
}

void VRNCircleSlider::bindEnabled(const ObjectPtr &object, const QString &keyPath)
{
    m_bindings.bind(QStringLiteral("enabled"), object, keyPath, [this](const QVariant &value) {
        // A nil value disables the control instead of failing.
        setEnabled(value.isValid() && !value.isNull() && value.toBool());
        setNeedsDisplay(true);
    });
}

bool VRNCircleSlider::acceptsFirstMouse(const Event *)
{
    return true;
}

void VRNCircleSlider::mouseDown(const Event &event)
{
    // Keeps the control alive through the whole drag, since an action sent from the tracking loop
    // may release it.
    auto keep = shared_from_this();
    circleCell()->trackMouse(event, *this);
}

void VRNCircleSlider::drawRect(const Rect &, GraphicsContext &context)
{
    cell()->drawInteriorWithFrame(bounds(), *this, context);
}
