/*
 * Puts a Qt button behind a control whose title and value are kept in its cell. makeWidget picks
 * the widget class from the button type and turns clicks into calls of userChangedValue;
 * updateWidgetFromCell carries title and value the other way, from the cell to the widget.
 */
#include "Interface/Button.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace platform {

PLATFORM_DEFINE_CLASS(Button, [](Class &cls) {
    cls.addAction(QStringLiteral("performClick:"), &Button::performClick);
})

QWidget *Button::makeWidget(QWidget *parent)
{
    QAbstractButton *button = nullptr;
    switch (m_type) {
    case ButtonType::Switch:
        button = new QCheckBox(parent);
        break;
    case ButtonType::Radio:
        button = new QRadioButton(parent);
        break;
    default: {
        auto *push = new QPushButton(parent);
        // Momentary buttons stay uncheckable, so updateWidgetFromCell gives them a title but no
        // checked state.
        push->setCheckable(m_type == ButtonType::PushOnPushOff || m_type == ButtonType::Toggle);
        push->setDefault(m_keyEquivalentReturn);
        push->setAutoDefault(m_keyEquivalentReturn);
        button = push;
        break;
    }
    }
    storeTitle(m_initialTitle);
    storeValue(qlonglong(0));
    // The checkable types take their new value from the widget, 1 or 0, so a click never reports
    // the mixed value -1. The others pass their present value again, so that a click still goes
    // through userChangedValue though nothing changed.
    if (m_type == ButtonType::Switch || m_type == ButtonType::Radio ||
        m_type == ButtonType::PushOnPushOff || m_type == ButtonType::Toggle)
        QObject::connect(button, &QAbstractButton::clicked, button, [this, button](bool checked) {
            (void)button;
            userChangedValue(qlonglong(checked ? 1 : 0), true);
        });
    else
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this] { userChangedValue(objectValue(), true); });
    return button;
}

void Button::updateWidgetFromCell()
{
    auto *button = qobject_cast<QAbstractButton *>(controlWidget());
    if (!button)
        return;
    button->setText(m_cell->title());
    // setChecked does not emit clicked, so copying the cell's value here cannot come back as a
    // user change.
    if (button->isCheckable())
        button->setChecked(m_cell->integerValue() != 0);
    // Runs after setChecked and has the last word for check boxes: -1 was set as checked above and
    // becomes PartiallyChecked here, 0 gives Unchecked and 1 Checked. Tristate is switched off
    // again at the next update with a value of 0 or more.
    if (auto *check = qobject_cast<QCheckBox *>(button)) {
        check->setTristate(m_cell->integerValue() < 0);
        check->setCheckState(m_cell->integerValue() < 0    ? Qt::PartiallyChecked
                             : m_cell->integerValue() != 0 ? Qt::Checked
                                                           : Qt::Unchecked);
    }
}

void Button::setTitle(const QString &title)
{
    m_cell->setTitle(title);
}

void Button::setKeyEquivalentReturn(bool on)
{
    // Kept for the widget made later: dialogs set it before the button is
    // placed in a window.
    m_keyEquivalentReturn = on;
    if (auto *push = qobject_cast<QPushButton *>(controlWidget())) {
        push->setDefault(on);
        push->setAutoDefault(on);
    }
}

void Button::performClick(Object *)
{
    // click() emits clicked as a mouse click does, so both take the same path; Qt ignores it on a
    // disabled button.
    if (auto *button = qobject_cast<QAbstractButton *>(controlWidget()))
        button->click();
}

} // namespace platform
