/*
 * Shows the cell's number as the position of a Qt slider and turns the user's moves back into
 * numbers. The Qt slider counts whole steps, so makeWidget and updateWidgetFromCell scale through
 * the two limits in opposite directions.
 */
#include "Interface/Slider.h"

#include <QSlider>

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(Slider, [](Class &) {})

namespace {
constexpr int sliderSteps = 10000;
}

QWidget *Slider::makeWidget(QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, sliderSteps);
    storeValue(0.0);
    auto value = [this, slider] {
        return m_min + (m_max - m_min) * slider->value() / double(sliderSteps);
    };
    QObject::connect(slider, &QSlider::valueChanged, slider, [this, slider, value] {
        if (slider->isSliderDown())
            userChangedValue(value(), false);
        else
            userChangedValue(value(), true);
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider,
                     [this, value] { userChangedValue(value(), true); });
    return slider;
}

void Slider::updateWidgetFromCell()
{
    auto *slider = qobject_cast<QSlider *>(controlWidget());
    if (!slider)
        return;
    if (frame().height() > frame().width())
        slider->setOrientation(Qt::Vertical);
    const double span = m_max - m_min;
    // With limits 10 and 20, a value of 12.5 gives 0.25 and so step 2500. Equal limits give 0
    // instead of a division by zero.
    const double position = span != 0 ? (m_cell->doubleValue() - m_min) / span : 0;
    // Without the blocker, setValue would emit valueChanged and report this update as the user's.
    const QSignalBlocker block(slider);
    slider->setValue(int(std::lround(std::clamp(position, 0.0, 1.0) * sliderSteps)));
}

void Slider::setMinValue(double value)
{
    m_min = value;
    refresh();
}

void Slider::setMaxValue(double value)
{
    m_max = value;
    refresh();
}

} // namespace platform
