#pragma once

#include "Interface/Control.h"

namespace platform {

enum class ButtonType { MomentaryPushIn = 7, PushOnPushOff = 1, Switch = 3, Radio = 4, Toggle = 2 };

// Push, check (switch), radio and toggle buttons.
class Button : public Control
{
    PLATFORM_OBJECT(Button, Control)

    Button() = default;
    Button(const Rect &frame, const QString &title, ButtonType type = ButtonType::MomentaryPushIn)
        : Control(frame), m_type(type), m_initialTitle(title)
    {
    }
    QString title() const { return m_cell->title(); }
    void setTitle(const QString &title);
    ButtonType buttonType() const { return m_type; }
    // 0 off, 1 on, -1 mixed.
    long state() const { return integerValue(); }
    void setState(long state) { setIntegerValue(state); }
    // Return (and Enter) presses it: the default button of a dialog, drawn
    // as such. The window clicks it when Return ends the editing of a field
    // or nothing else takes the key.
    void setKeyEquivalentReturn(bool on);
    bool keyEquivalentReturn() const { return m_keyEquivalentReturn; }
    // Escape presses it (the Cancel button of a dialog): the window clicks
    // it when Escape ends the editing of a field or nothing else takes the
    // key.
    void setKeyEquivalentEscape(bool on) { m_keyEquivalentEscape = on; }
    bool keyEquivalentEscape() const { return m_keyEquivalentEscape; }
    void performClick(Object *sender);

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    ButtonType m_type = ButtonType::MomentaryPushIn;
    QString m_initialTitle;
    bool m_keyEquivalentEscape = false;
    bool m_keyEquivalentReturn = false;
};

} // namespace platform
