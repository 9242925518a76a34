#pragma once

#include "Graphics/Color.h"
#include "Interface/Control.h"

namespace platform {

// A colour swatch; a click opens the colour panel (the desktop's colour
// dialog) and each colour chosen there becomes the value and sends the action.
class ColorWell : public Control
{
    PLATFORM_OBJECT(ColorWell, Control)

    ColorWell() = default;
    explicit ColorWell(const Rect &frame) : Control(frame) {}
    Color color() const { return m_color; }
    void setColor(const Color &color);
    // Opens the colour panel for this well.
    void activate(bool exclusive);

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    Color m_color = Color::white();
};

} // namespace platform
