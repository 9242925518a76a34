#pragma once

#include "QORTButtonCell.h"

#include "Interface/Button.h"

// A push, toggle, check or radio button drawn by a themed cell. The setters
// hand their value to the cell and do not redraw by themselves.
class QORTButton : public platform::Button
{
    PLATFORM_OBJECT(QORTButton, platform::Button)

    QORTButton() = default;
    QORTButton(const platform::Rect &frame, const QString &title = {},
               platform::ButtonType type = platform::ButtonType::MomentaryPushIn)
        : platform::Button(frame, title, type)
    {
    }
    void init() override;

    std::shared_ptr<QORTButtonCell> themedCell() const;
    void setThemeKey(const QString &key);
    void setHighlightBackgroundMode(QORHighlightBackgroundMode mode);
    void setStateBackgroundMode(unsigned mode);
    void setBorderSideMask(unsigned mask);

    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
};
