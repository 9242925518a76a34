/*
 * Shows the cell's number in a Qt spin box and reports changes made in the box as the user's.
 * Limits, step and wrapping are kept in the control and copied to the box on every update.
 */
#include "Interface/Stepper.h"

#include <QDoubleSpinBox>

namespace platform {

PLATFORM_DEFINE_CLASS(Stepper, [](Class &) {})

QWidget *Stepper::makeWidget(QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setDecimals(6);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    storeValue(0.0);
    QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin,
                     [this](double value) { userChangedValue(value, true); });
    return spin;
}

void Stepper::updateWidgetFromCell()
{
    auto *spin = qobject_cast<QDoubleSpinBox *>(controlWidget());
    if (!spin)
        return;
    // The range goes in before the value because Qt clamps a value to the current range. The
    // blocker keeps both from being reported as changes by the user.
    const QSignalBlocker block(spin);
    spin->setRange(m_min, m_max);
    spin->setSingleStep(m_increment);
    spin->setWrapping(m_wraps);
    spin->setValue(m_cell->doubleValue());
}

void Stepper::setMinValue(double value)
{
    m_min = value;
    refresh();
}

void Stepper::setMaxValue(double value)
{
    m_max = value;
    refresh();
}

void Stepper::setIncrement(double value)
{
    m_increment = value;
    refresh();
}

void Stepper::setValueWraps(bool wraps)
{
    m_wraps = wraps;
    refresh();
}

} // namespace platform
