/*
 * Declares a control that keeps its two limits itself, while the current value is read from the
 * control's cell as a double.
 */
#pragma once

#include "Interface/Control.h"

namespace platform {

// A slider between a minimum and a maximum (doubles).
class Slider : public Control
{
    PLATFORM_OBJECT(Slider, Control)

    Slider() = default;
    explicit Slider(const Rect &frame) : Control(frame) {}
    double minValue() const { return m_min; }
    void setMinValue(double value);
    double maxValue() const { return m_max; }
    void setMaxValue(double value);

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    // The limits may be equal; the slider then stands at its start.
    double m_min = 0;
    double m_max = 1;
};

} // namespace platform
