/*
 * Gives a button a themed cell and hands its look settings on to that cell, which holds them. init
 * installs the cell before the base class runs its own init, and the setters do nothing when the
 * current cell is of another class. Pointer events go to the base class first, then to the cell,
 * and then the widget is asked to repaint.
 */
#include "QORTButton.h"

#include "Interface/Button.h"

#include <QWidget>

PLATFORM_DEFINE_CLASS(QORTButton, [](platform::Class &) {})

void QORTButton::init()
{
    auto cell = platform::create<QORTButtonCell>();
    cell->setButtonType(unsigned(buttonType()));
    m_cell = cell;
    platform::Button::init();
}

std::shared_ptr<QORTButtonCell> QORTButton::themedCell() const
{
    // Null when there is no cell or it has another class, so callers test the result.
    return std::dynamic_pointer_cast<QORTButtonCell>(cell());
}

void QORTButton::setThemeKey(const QString &key)
{
    if (auto c = themedCell())
        c->setThemeKey(key);
}

void QORTButton::setHighlightBackgroundMode(QORHighlightBackgroundMode mode)
{
    if (auto c = themedCell())
        c->setHighlightBackgroundMode(mode);
}

void QORTButton::setStateBackgroundMode(unsigned mode)
{
    if (auto c = themedCell())
        c->setStateBackgroundMode(mode);
}

void QORTButton::setBorderSideMask(unsigned mask)
{
    if (auto c = themedCell())
        c->setBorderSideMask(mask);
}

void QORTButton::mouseEntered(const platform::Event &event)
{
    platform::Button::mouseEntered(event);
    if (auto c = themedCell()) {
        c->mouseEntered();
        if (controlWidget())
            controlWidget()->update();
    }
}

void QORTButton::mouseExited(const platform::Event &event)
{
    platform::Button::mouseExited(event);
    if (auto c = themedCell()) {
        c->mouseExited();
        if (controlWidget())
            controlWidget()->update();
    }
}
