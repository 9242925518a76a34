#pragma once

#include "Interface/Control.h"

namespace platform {

// Up and down arrows that step a number between a minimum and a maximum.
class Stepper : public Control
{
    PLATFORM_OBJECT(Stepper, Control)

    Stepper() = default;
    explicit Stepper(const Rect &frame) : Control(frame) {}
    double minValue() const { return m_min; }
    void setMinValue(double value);
    double maxValue() const { return m_max; }
    void setMaxValue(double value);
    double increment() const { return m_increment; }
    void setIncrement(double value);
    bool valueWraps() const { return m_wraps; }
    void setValueWraps(bool wraps);

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    double m_min = 0;
    double m_max = 59;
    double m_increment = 1;
    bool m_wraps = false;
};

} // namespace platform
