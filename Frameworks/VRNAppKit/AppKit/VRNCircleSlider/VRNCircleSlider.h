#pragma once

#include "AppKit/VRNValueBindings/VRNValueBindings.h"
#include "Foundation/Coding.h"
#include "Interface/Control.h"
#include "Interface/Event.h"

// A circular dial for an angle: a grey ring with a centre dot, a line from
// the centre to a knob on the ring. Dragging anywhere in the control sets the
// value to the angle of the pointer around the centre (0 at three o'clock,
// 90 at six, 180 at nine, 270 at twelve); Shift snaps to 45 degrees, Control
// to the multiple of 10 at or below. The action goes continuously and
// trackingState tells a client where in the drag it is, so that it can run
// one undoable operation from mouse-down to mouse-up.
//
// Coordinates are not flipped (y grows upward); the dial sits at the origin.
class VRNCircleSliderCell : public platform::Cell, public platform::Coding
{
    PLATFORM_OBJECT(VRNCircleSliderCell, platform::Cell)

public:
    enum TrackingState : unsigned { Idle = 0, MouseDown = 1, Dragging = 2, MouseUp = 3 };
    enum class Size { Regular, Small };

    void init() override;

    // Clamps to the maximum, then to the minimum; an invalid value is stored
    // as it is (numeric getters then read 0).
    void setObjectValue(const QVariant &value) override;
    int compare(const VRNCircleSliderCell &other) const;

    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    Size controlSize() const { return m_size; }
    void setControlSize(Size size);
    // The side of the square the dial of its control size is drawn in: a
    // control smaller than that cuts the dial.
    double dialSide() const;
    unsigned trackingState() const { return m_trackingState; }

    // A new cell with the same range and value (through single precision).
    std::shared_ptr<VRNCircleSliderCell> copy() const;

    // The angle, 0 up to 360, of a point (control coordinates) around the
    // centre of a dial of the given size, snapped by the modifier flags.
    static double angleForPoint(const platform::Point &point, Size size,
                                platform::EventModifierFlags flags);
    static double shiftSnapped(double angle);
    static double controlSnapped(double angle);
    // The value for an angle, and the angle drawn for the value.
    double valueForAngle(double angle) const;
    double angleForValue() const;

    // Runs a drag from the mouse-down event until the button goes up; false
    // (and nothing sent) when the control is disabled.
    bool trackMouse(const platform::Event &mouseDown, platform::Control &control);

    bool drawsItself() const override { return true; }
    void drawInteriorWithFrame(const platform::Rect &frame, platform::View &view,
                               platform::GraphicsContext &context) override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    void sendAndPropagate(platform::Control &control);
    double m_minValue = 0;
    double m_maxValue = 360;
    Size m_size = Size::Regular;
    unsigned m_trackingState = Idle;
};

class VRNCircleSlider : public platform::Control
{
    PLATFORM_OBJECT(VRNCircleSlider, platform::Control)

public:
    VRNCircleSlider() = default;
    explicit VRNCircleSlider(const platform::Rect &frame) : platform::Control(frame) {}
    void init() override;

    std::shared_ptr<VRNCircleSliderCell> circleCell() const;
    double minValue() const { return circleCell()->minValue(); }
    void setMinValue(double value) { circleCell()->setMinValue(value); }
    double maxValue() const { return circleCell()->maxValue(); }
    void setMaxValue(double value) { circleCell()->setMaxValue(value); }
    VRNCircleSliderCell::Size controlSize() const { return circleCell()->controlSize(); }
    void setControlSize(VRNCircleSliderCell::Size size) { circleCell()->setControlSize(size); }
    unsigned trackingState() const { return circleCell()->trackingState(); }

    // The "value" and "enabled" bindings. A nil "enabled" disables the control.
    VRNValueBindings &bindings() { return m_bindings; }
    void bindValue(const platform::ObjectPtr &object, const QString &keyPath);
    void bindEnabled(const platform::ObjectPtr &object, const QString &keyPath);

    bool isFlipped() const override { return false; }
    bool acceptsFirstMouse(const platform::Event *event) override;
    void mouseDown(const platform::Event &event) override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

protected:
    // The control has no widget of its own: every change of the cell redraws.
    void updateWidgetFromCell() override { setNeedsDisplay(true); }

private:
    VRNValueBindings m_bindings;
};
